/*
 * Fetches a small JSON document over HTTPS and turns it into a release or a sentence about what
 * went wrong. The handlers that fetch hangs on the reply share one Transfer: those for size and
 * time store a problem there and abort, which ends the reply like any other finish. Apart from an
 * address refused at the start, the finished handler alone calls `done`, with what resultOf makes
 * of the reply. Only a body that arrived whole with status 200 gets as far as parseFeed.
 */
#include "UpdateFeed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace TideWarden::Platform::UpdateFeed {
namespace {

bool isHttps(const QUrl &url)
{
    return url.isValid() && url.scheme() == u"https"_s && !url.host().isEmpty();
}

// What one fetch has seen so far; shared by the reply's handlers.
struct Transfer
{
    QByteArray body;
    QString problem; // set when the fetch itself cut the transfer short

    // Takes what has arrived, one byte beyond the limit at most; false beyond the limit.
    bool take(QNetworkReply *reply, qint64 maxBytes)
    {
        // With a limit of 65536 and 65000 bytes held, at most 537 are read. The one extra byte
        // tells a body over the limit from one that just fills it, and the rest is never buffered.
        body += reply->read(maxBytes + 1 - body.size());
        return body.size() <= maxBytes;
    }
};

const QString tooLarge = u"The update feed is larger than expected."_s;

Result resultOf(QNetworkReply *reply, const Transfer &transfer)
{
    // Goes first because an aborted reply reports a cancelled operation, which would hide the real
    // reason.
    if (!transfer.problem.isEmpty())
        return {std::nullopt, transfer.problem};
    if (reply->error() == QNetworkReply::InsecureRedirectError)
        return {std::nullopt, u"The update feed redirected to an address without HTTPS."_s};
    // An answer with another status is an error to the reply too; its status says more.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200)
        return {std::nullopt, u"The update server answered with status %1."_s.arg(status.toInt())};
    if (reply->error() != QNetworkReply::NoError)
        return {std::nullopt, u"Couldn't reach the update server: %1"_s.arg(reply->errorString())};
    if (auto release = parseFeed(transfer.body))
        return {std::move(release), {}};
    return {std::nullopt, u"The update feed could not be read."_s};
}

} // namespace

std::optional<QVersionNumber> parseVersion(const QString &text)
{
    // Nine digits at most keep each number within an int. One to four numbers pass, so "1.4.0"
    // does, while "v1.4" and "1.4.0-rc1" do not.
    static const QRegularExpression dotted(u"^[0-9]{1,9}(\\.[0-9]{1,9}){0,3}$"_s);
    if (!dotted.match(text).hasMatch())
        return std::nullopt;
    return QVersionNumber::fromString(text);
}

std::optional<Release> parseFeed(const QByteArray &document)
{
    const QJsonDocument json = QJsonDocument::fromJson(document);
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject feed = json.object();
    // A missing key or a value that is not a string becomes an empty string here, which
    // parseVersion rejects.
    const auto version = parseVersion(feed.value(u"version"_s).toString());
    const QUrl page(feed.value(u"releasePage"_s).toString(), QUrl::StrictMode);
    if (!version || !isHttps(page))
        return std::nullopt;
    return Release{*version, page};
}

bool isNewer(const QVersionNumber &latest, const QVersionNumber &current)
{
    // QVersionNumber ranks 1.4.0 above 1.4 for its extra segment. Without trailing zeros both are
    // 1.4 and compare as equal.
    return QVersionNumber::compare(latest.normalized(), current.normalized()) > 0;
}

void fetch(QNetworkAccessManager &network, const Request &request, QObject *context,
           std::function<void(const Result &)> done)
{
    if (!isHttps(request.address)) {
        // Queued, so that `done` never runs inside the call to fetch, on this path as on the
        // others.
        QMetaObject::invokeMethod(
            context,
            [done] {
                done({std::nullopt, u"The update feed must be reached over HTTPS."_s});
            },
            Qt::QueuedConnection);
        return;
    }
    QNetworkRequest get(request.address);
    get.setSslConfiguration(request.tls.value_or(QSslConfiguration::defaultConfiguration()));
    get.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::NoLessSafeRedirectPolicy);
    get.setMaximumRedirectsAllowed(3);
    get.setRawHeader("Accept", "application/json");
    QNetworkReply *reply = network.get(get);

    auto transfer = std::make_shared<Transfer>();
    // The first problem stands. It is stored before abort(), which can emit finished before it
    // returns, and the finished handler reads it.
    const auto cutShort = [reply, transfer](const QString &problem) {
        if (transfer->problem.isEmpty())
            transfer->problem = problem;
        reply->abort();
    };
    // Refuses a body by its announced length before reading it. A missing header counts as 0 and
    // passes, so the readyRead handler still has to measure what arrives.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [=] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > request.maxBytes)
            cutShort(tooLarge);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [=] {
        if (!transfer->take(reply, request.maxBytes))
            cutShort(tooLarge);
    });
    // A server that trickles bytes never trips an idle timeout; this bounds the whole fetch.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply,
                     [=] { cutShort(u"The update server did not answer in time."_s); });
    deadline->start(request.timeout);

    QObject::connect(reply, &QNetworkReply::finished, context, [=] {
        reply->deleteLater();
        // Bytes can still be unread when the reply finishes, so they are taken and measured once
        // more. A problem stored earlier, such as the deadline's, is kept.
        if (!transfer->take(reply, request.maxBytes) && transfer->problem.isEmpty())
            transfer->problem = tooLarge;
        done(resultOf(reply, *transfer));
    });
}

} // namespace TideWarden::Platform::UpdateFeed
