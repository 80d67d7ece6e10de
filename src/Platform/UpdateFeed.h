#pragma once

// The release feed: one small JSON document at an HTTPS address, naming the newest
// version and the page that describes it, for example
//     {"version": "1.4.0", "releasePage": "https://example.org/releases/1.4.0"}
// It is only read. Nothing it names is downloaded or run; its page is opened for the user
// to look at, and only an https page is accepted, so a feed cannot open a local file or
// start a program through a URL handler.

#include <QByteArray>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QObject;

namespace TideWarden::Platform::UpdateFeed {

struct Release
{
    QVersionNumber version;
    QUrl page;
    friend bool operator==(const Release &, const Release &) = default;
};

// Dotted decimal numbers only ("1.4.0"); absent for anything else.
std::optional<QVersionNumber> parseVersion(const QString &text);

// Absent when the document is not the feed's object, its version is no version or its
// page is no https address.
std::optional<Release> parseFeed(const QByteArray &document);

// 1.4 and 1.4.0 are the same version.
bool isNewer(const QVersionNumber &latest, const QVersionNumber &current);

struct Request
{
    QUrl address;
    // Whom to trust; absent: the system's authorities. The default configuration is taken
    // only when a fetch starts, since reading it loads the TLS libraries.
    std::optional<QSslConfiguration> tls;
    qint64 maxBytes = 64 * 1024;
    std::chrono::milliseconds timeout = std::chrono::seconds(20); // for the whole fetch
};

// Either the release or, when the fetch failed, a sentence for the user.
struct Result
{
    std::optional<Release> release;
    QString problem;
};

// Fetches and reads the feed without blocking; `done` runs once, from the event loop, in
// the thread of `context`, unless `context` is gone by then. Only https is fetched, also
// after a redirect.
void fetch(QNetworkAccessManager &network, const Request &request, QObject *context,
           std::function<void(const Result &)> done);

} // namespace TideWarden::Platform::UpdateFeed
