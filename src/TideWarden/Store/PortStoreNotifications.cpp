// What the user's answers to the program's notifications do.

#include "PortStore.h"

#include <QDesktopServices>

namespace TideWarden {

using namespace Qt::StringLiterals;

void PortStore::handleNotificationAction(const QString &action, std::optional<Port> port,
                                         const std::optional<PortHolder> &holder)
{
    if (action == u"kill-all") {
        performKillAll();
        return;
    }
    if (!port)
        return;
    QList<ListeningPort> onPort = m_ports;
    onPort.removeIf([&](const ListeningPort &listener) { return listener.port != *port; });

    if (action == u"kill-free") {
        // The port may have changed hands since the notice: only the process that the notice
        // named is stopped.
        if (!holder || onPort.isEmpty())
            return;
        for (const ListeningPort &listener : onPort) {
            if (listener.pid == holder->pid && listener.startTicks == holder->startTicks) {
                perform(listener, /*force=*/false, /*announceFree=*/true);
                return;
            }
        }
        showToast(u"Another process holds :%1 now; nothing was stopped"_s.arg(*port));
    } else if (action == u"open") {
        if (!onPort.isEmpty()) {
            open(onPort.first());
            return;
        }
        const QString host =
            m_settings.data().host == AddressHost::localhost ? u"localhost"_s : u"127.0.0.1"_s;
        QDesktopServices::openUrl(QUrl(u"http://%1:%2"_s.arg(host).arg(*port)));
    }
}

} // namespace TideWarden
