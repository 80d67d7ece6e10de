#pragma once

// The whole application as it starts, for the tests that drive it through its tray panel
// and windows.

#include "AppDelegate.h"
#include "FixedStore.h"

#include <QTemporaryDir>

#include <memory>

// Launched on a machine where `engine` scans (by default one without listeners), with the
// settings `data` and the welcome already seen, the settings document in `config`
// (XDG_CONFIG_HOME points there from now on). It changes no login item.
std::unique_ptr<TideWarden::Shell::AppDelegate>
launchedApp(const QTemporaryDir &config, TideWarden::PortStore::Engine engine = emptyMachine(),
            TideWarden::SettingsData data = {});
