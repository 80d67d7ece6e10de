// The comparison of each applied scan with the previous one: the notices about watched
// ports, new development servers and port conflicts, and the bookkeeping that the next
// comparison needs. The first applied scan only sets the baseline.

#include "PortStore.h"

#include "Formatting.h"

#include <algorithm>

namespace TideWarden {

using namespace Qt::StringLiterals;
using TideWardenKit::PortCategory;
namespace Format = TideWardenKit::Format;

namespace {

// How long an announced conflict lights the status item's badge.
constexpr double activeConflictSeconds = 90;

QList<PortStore::Port> sorted(const QSet<PortStore::Port> &ports)
{
    QList<PortStore::Port> list(ports.begin(), ports.end());
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

void PortStore::handleAlerts(const QList<ListeningPort> &newPorts,
                             const QList<PortConflict> &conflicts)
{
    const SettingsData settings = m_settings.data();
    const QSet<Port> watched(settings.watchedPorts.begin(), settings.watchedPorts.end());
    QSet<Port> ports;
    QSet<Pid> projectPIDs;
    for (const ListeningPort &listener : newPorts) {
        ports.insert(listener.port);
        if (listener.category() == PortCategory::project)
            projectPIDs.insert(listener.pid);
    }
    const auto notify = [this](const QString &title, const QString &body) {
        if (postNotification)
            postNotification(title, body);
    };

    if (m_hasLoaded) {
        for (const Port port : sorted(watched)) {
            if (settings.notifyStart && ports.contains(port) && !m_previousPorts.contains(port))
                notify(u"Port %1 is listening"_s.arg(port),
                       u"A server just started on :%1."_s.arg(port));
        }
        for (const Port port : sorted(watched)) {
            if (settings.notifyStop && !ports.contains(port) && m_previousPorts.contains(port) &&
                !m_expectedStops.contains(port))
                notify(u"Port %1 stopped"_s.arg(port),
                       u"The server on :%1 exited unexpectedly."_s.arg(port));
        }
        if (settings.notifyNewDev) {
            for (const ListeningPort &listener : newPorts) {
                if (listener.category() == PortCategory::project &&
                    !m_previousPIDs.contains(listener.pid) && !listener.isInspector())
                    notify(u"New dev server"_s, Format::isolated(displayName(listener)) +
                                                    u" is listening on :"_s +
                                                    QString::number(listener.port) + u'.');
            }
        }
        for (const PortConflict &conflict : conflicts)
            announceConflict(conflict);
    }

    // A kill marks its ports before it signals; a scan may still see them while the process
    // shuts down, so each mark lasts until a scan no longer sees its port.
    m_expectedStops &= ports;
    m_previousPorts = std::move(ports);
    m_previousPIDs = std::move(projectPIDs);
}

// Each challenger is announced once per port.
void PortStore::announceConflict(const PortConflict &conflict)
{
    const QString key = u"%1:%2"_s.arg(conflict.port).arg(conflict.challengerPID);
    if (m_notifiedConflicts.contains(key))
        return;
    m_notifiedConflicts.insert(key);
    setActiveConflict(conflict);
    if (postConflict)
        postConflict(conflict);
    clock().start(activeConflictSeconds, this, [this, conflict] {
        if (m_activeConflict == conflict)
            setActiveConflict(std::nullopt);
    });
}

} // namespace TideWarden
