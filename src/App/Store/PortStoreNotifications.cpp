// What the user's answers to the program's notifications do.

#include "PortStore.h"

#include "Handover.h"

#include "PortScanner.h"

#include <QDesktopServices>

namespace TideWarden {

using namespace Qt::StringLiterals;

QString PortStore::anotherHolderText(Port port)
{
    return u"Another process holds :%1 now; nothing was stopped"_s.arg(port);
}

void PortStore::handleNotificationAction(const QString &action, std::optional<Port> port,
                                         const std::optional<PortHolder> &holder)
{
    if (action == u"kill-all") {
        performKillAll();
        return;
    }
    if (!port)
        return;
    if (action == u"kill-free") {
        if (holder)
            freePort(*port, *holder);
    } else if (action == u"open") {
        for (const ListeningPort &listener : m_ports) {
            if (listener.port == *port) {
                open(listener);
                return;
            }
        }
        const QString host =
            m_settings.data().host == AddressHost::localhost ? u"localhost"_s : u"127.0.0.1"_s;
        QDesktopServices::openUrl(QUrl(u"http://%1:%2"_s.arg(host).arg(*port)));
    }
}

// The port may have changed hands since the notice, also within the last scan's interval:
// the process that the notice named is stopped only while both the last scan and the
// kernel show it on the port.
void PortStore::freePort(Port port, PortHolder holder)
{
    inBackground(
        this,
        [port, holder] {
            return TideWardenKit::PortScanner::holding(port, holder.pid, holder.startTicks);
        },
        [this, port, holder](const TideWardenKit::PortScanner::PortHolding &now) {
            if (now.byProcess) {
                for (const ListeningPort &listener : m_ports) {
                    if (listener.port == port && listener.pid == holder.pid &&
                        listener.startTicks == holder.startTicks) {
                        perform(listener, /*force=*/false, /*announceFree=*/true);
                        return;
                    }
                }
            }
            if (now.held)
                showToast(anotherHolderText(port));
        });
}

} // namespace TideWarden
