#pragma once

// The tray application's start-up: owns the settings holder, the update checker, the store,
// the tray icon with its panel and the windows for the whole run, and connects them.
// Nothing else refers to two of them at once. It keeps the hot key and the login item in
// step with the settings.

#include "AppSettings.h"
#include "HotKey.h"
#include "PortStore.h"
#include "SettingsTypes.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class QAction;

namespace TideWarden::Freshet {
class UpdateChecker;
}

namespace TideWarden::Shell {

class StatusItemController;
class WindowManager;

class AppDelegate : public QObject
{
    Q_OBJECT

public:
    // What the start-up takes from its surroundings; the defaults are the real ones.
    struct Environment
    {
        // Only an installed program changes the login item.
        bool runsInstalled;
        // What the login item starts.
        QString executable;
        PortStore::Engine engine;

        static Environment system();
    };

    // Loads the settings document; shows nothing yet.
    explicit AppDelegate(QObject *parent = nullptr);
    AppDelegate(SettingsData data, Environment environment, QObject *parent = nullptr);
    ~AppDelegate() override;

    // Builds and connects everything, once, with the event loop about to run.
    void launch();

    AppSettings &settings() { return m_settings; }
    PortStore *store() const { return m_store.get(); }
    StatusItemController *statusController() const { return m_statusController; }
    WindowManager *windows() const { return m_windows; }
    Freshet::UpdateChecker *updateChecker() const { return m_updateChecker.get(); }

public slots:
    // Shows the panel when it is hidden and hides it when it is shown.
    void togglePanel();
    void openSettings();
    void checkForUpdates();

private:
    // The launch steps, in the order launch() takes them.
    void startUpdateChecker();
    void installMainMenu();
    void activateNotifier();
    void setUpHotKey();
    void adoptLoginItem();
    void observeSettings();
    void subscribeToSleep();

    void tellRefusedSave(int refusal);
    void applySettings();
    void applyHotKey();
    void applyLoginItem();

    AppSettings m_settings;
    Environment m_environment;
    GlobalHotKey m_hotKey;
    std::unique_ptr<Freshet::UpdateChecker> m_updateChecker;
    std::unique_ptr<PortStore> m_store;
    StatusItemController *m_statusController = nullptr;
    WindowManager *m_windows = nullptr;
    QList<QAction *> m_mainMenu;
    // What applySettings() applied last; absent before its first run.
    std::optional<std::optional<HotKeyCombo>> m_appliedHotKey;
    std::optional<bool> m_appliedLogin;
    // How many times saving has gone from working to refused.
    int m_refusals = 0;
};

} // namespace TideWarden::Shell
