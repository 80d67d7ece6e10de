/*
 * Asks the file manager over the session bus to show the folder, and opens the folder itself
 * through DesktopLauncher when there is no bus or the call fails, a timeout included.
 */
#include "FileManager.h"

#include "DesktopLauncher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace TideWarden::Platform::FileManager {

namespace {

// A file manager started by bus activation may take a while to answer.
constexpr int replyTimeoutMs = 10000;

} // namespace

void reveal(const QString &folder)
{
    const QUrl url = QUrl::fromLocalFile(folder);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        DesktopLauncher::openWithDefault(url);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        u"org.freedesktop.FileManager1"_s, u"/org/freedesktop/FileManager1"_s,
        u"org.freedesktop.FileManager1"_s, u"ShowItems"_s);
    // The interface takes a list of URLs and a startup id, which is left empty here.
    call << QStringList{url.toString(QUrl::FullyEncoded)} << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, replyTimeoutMs));
    // The watcher has no parent, so this handler must delete it. `url` is captured by value
    // because reveal() has returned by then.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, url] {
        if (watcher->isError())
            DesktopLauncher::openWithDefault(url);
        watcher->deleteLater();
    });
}

} // namespace TideWarden::Platform::FileManager
