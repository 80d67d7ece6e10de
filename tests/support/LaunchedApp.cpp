/*
 * Starts the whole application in this process on a given engine and configuration folder, and
 * hands it over already launched.
 */
#include "LaunchedApp.h"

#include "FixedStore.h"

#include <QCoreApplication>
#include <QFile>

using TideWarden::Shell::AppDelegate;

std::unique_ptr<AppDelegate> launchedApp(const QTemporaryDir &config,
                                         TideWarden::PortStore::Engine engine,
                                         TideWarden::SettingsData data)
{
    // Stays set after the return, while the folder belongs to `config`, which the caller therefore
    // keeps as long as the app.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    data.hasOnboarded = true;
    auto app = std::make_unique<AppDelegate>(
        std::move(data), AppDelegate::Environment{false, QCoreApplication::applicationFilePath(),
                                                  std::move(engine)});
    app->launch();
    return app;
}
