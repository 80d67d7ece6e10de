#include "LaunchedApp.h"

#include "FixedStore.h"

#include <QCoreApplication>
#include <QFile>

using TideWarden::AppDelegate;

std::unique_ptr<AppDelegate> launchedApp(const QTemporaryDir &config)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    TideWarden::SettingsData data;
    data.hasOnboarded = true;
    auto app = std::make_unique<AppDelegate>(
        data, AppDelegate::Environment{false, QCoreApplication::applicationFilePath(),
                                       emptyMachine()});
    app->launch();
    return app;
}
