// The comparison of each applied scan with the previous one.

#include "PortStore.h"

namespace TideWarden {

void PortStore::handleAlerts(const QList<ListeningPort> &newPorts,
                             [[maybe_unused]] const QList<PortConflict> &conflicts)
{
    QSet<Port> ports;
    QSet<Pid> projectPIDs;
    for (const ListeningPort &listener : newPorts) {
        ports.insert(listener.port);
        if (listener.category() == TideWardenKit::PortCategory::project)
            projectPIDs.insert(listener.pid);
    }
    // The baseline for the next comparison, also after the first scan.
    setPreviousPorts(std::move(ports));
    setPreviousPIDs(std::move(projectPIDs));
    setExpectedStops({});
}

} // namespace TideWarden
