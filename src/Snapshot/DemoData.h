#pragma once

// The believable machine that the snapshot mode renders: development servers of four
// frameworks (one running for more than a day), the debugger port of one of them, a Docker
// Compose project, two services started at boot and a desktop application's server.
// Nothing in the tray application's start-up uses it.

#include "Models.h"

#include <QList>

#include <memory>

namespace TideWarden {
class AppSettings;
class PortStore;
} // namespace TideWarden

namespace TideWarden::Snapshot::DemoData {

// The nine listeners, built on the first call from the home folder and the clock of that
// moment; every later call returns the same list.
const QList<TideWardenKit::ListeningPort> &ports();

// A store of these listeners that never polls, scans or samples.
std::unique_ptr<PortStore> store(AppSettings &settings);

} // namespace TideWarden::Snapshot::DemoData
