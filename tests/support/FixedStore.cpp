/*
 * Builds a port store for tests whose scans find nothing, and fills it by hand with the given
 * listeners.
 */
#include "FixedStore.h"

using namespace TideWarden;
using namespace TideWardenKit;

PortStore::Engine emptyMachine()
{
    PortStore::Engine engine;
    engine.scan = [](const ScanOptions &) { return QList<ListeningPort>(); };
    return engine;
}

FixedStore::FixedStore(const QList<ListeningPort> &listeners, SettingsData data)
    : settings(std::move(data), false),
      store(settings,
            PortStore::Engine{&clock, [](const ScanOptions &) { return QList<ListeningPort>{}; }})
{
    // Put in directly, since the scan function above returns no ports.
    store.setPorts(listeners);
}
