#pragma once

// A store over fixed listeners, with settings that are not saved and a clock that only
// moves when told: what a view test needs to show a listener.

#include "AppSettings.h"
#include "FakeClock.h"
#include "PortStore.h"

// The engine of a machine on which `listeners` listen, the same at every scan, and no
// process ever asks for a port that one of them holds.
TideWarden::PortStore::Engine machineWith(const QList<TideWardenKit::ListeningPort> &listeners);
// The engine of a machine on which nothing listens.
TideWarden::PortStore::Engine emptyMachine();
// The engine's own scanner, narrowed to this test program's children: other programs on
// this machine are never listed, so never stopped.
TideWarden::PortStore::Engine ownChildren();

struct FixedStore
{
    explicit FixedStore(const QList<TideWardenKit::ListeningPort> &listeners = {},
                        TideWarden::SettingsData data = {});

    FakeClock clock;
    TideWarden::AppSettings settings;
    TideWarden::PortStore store;
};
