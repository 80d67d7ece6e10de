#pragma once

// The settings window and the welcome window: each built on first use and kept for the
// rest of the run, brought to the front on request, its height following its content
// with the top edge in place. The settings window's title follows the selected tab;
// closing the welcome window, or its start button, ends the first-launch flow.

#include "SettingsNav.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QAction;
class QWidget;

namespace TideWarden::Freshet {
class UpdateChecker;
}

namespace TideWarden {
class AppSettings;
class PortStore;
} // namespace TideWarden

namespace TideWarden::Shell {

class WindowManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int settingsWidth = 620;
    static constexpr int settingsInitialHeight = 600;
    static constexpr int welcomeSize = 560;

    // The About tab's update switch and button act on `updates`; without one they are off,
    // as in a test build.
    WindowManager(PortStore &store, AppSettings &settings,
                  Freshet::UpdateChecker *updates = nullptr, QObject *parent = nullptr);
    ~WindowManager() override;

    SettingsNav &nav() { return m_nav; }
    // Opens the settings window on `tab`, or on the tab selected last.
    void showSettings(std::optional<SettingsTab> tab = std::nullopt);
    void showWelcome();
    // The welcome window's start button: onboarding done, the window closed, then
    // onWelcomeFinished.
    void finishWelcome();

    QWidget *settingsWindow() const { return m_settingsWindow; }
    QWidget *welcomeWindow() const { return m_welcomeWindow; }
    // The settings or the welcome window is on the screen, not minimized.
    bool showsWindow() const;

    // Set by the start-up to open the panel.
    std::function<void()> onWelcomeFinished;
    // The application's shortcuts (Settings…, Quit), given to each window as it is built.
    void setWindowActions(QList<QAction *> actions);

private:
    void updateTitle();
    void markOnboarded();

    PortStore &m_store;
    AppSettings &m_settings;
    Freshet::UpdateChecker *m_updates;
    SettingsNav m_nav;
    QList<QAction *> m_actions;
    QPointer<QWidget> m_settingsWindow;
    QPointer<QWidget> m_welcomeWindow;
};

} // namespace TideWarden::Shell
