/*
 * Makes engines with the scan step replaced, and a store that is filled by hand instead of by a
 * scan.
 */
#include "FixedStore.h"

#include <unistd.h>

using namespace TideWarden;
using namespace TideWardenKit;

PortStore::Engine machineWith(const QList<ListeningPort> &listeners)
{
    PortStore::Engine engine;
    engine.scan = [listeners](const ScanOptions &) { return listeners; };
    // Young processes elsewhere on the machine never challenge the listeners made up here.
    engine.conflicts = [](const QSet<Port> &, const QList<ListeningPort> &, double) {
        return QList<PortConflict>();
    };
    return engine;
}

PortStore::Engine emptyMachine()
{
    return machineWith({});
}

PortStore::Engine ownChildren()
{
    PortStore::Engine engine = PortStore::Engine::standard();
    // The standard scan is copied into the lambda before the assignment replaces it, so the new
    // scan calls the old one and not itself.
    engine.scan = [scan = engine.scan](const ScanOptions &options) {
        QList<ListeningPort> listeners = scan(options);
        listeners.removeIf([](const ListeningPort &l) { return l.parentPID != ::getpid(); });
        return listeners;
    };
    return engine;
}

FixedStore::FixedStore(const QList<ListeningPort> &listeners, SettingsData data)
    : settings(std::move(data), false),
      store(settings,
            PortStore::Engine{&clock, [](const ScanOptions &) { return QList<ListeningPort>{}; }})
{
    // This store's engine scans to an empty list, so the listeners have to be put in directly.
    store.setPorts(listeners);
}
