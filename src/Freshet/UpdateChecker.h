#pragma once

// The application's update checker over the updater of the desktop services, with the
// window that shows what a check found. The start-up creates the application's one checker
// and keeps it for the run; the "Check for Updates…" entries and the About tab call
// checkForUpdates(), and the About tab shows automaticallyChecks as a switch, greyed out when
// isEnabled() is false: a build without a release feed address is a test build, whose
// updater is never started.

#include "Updater.h"

#include <QObject>

#include <memory>

namespace TideWarden::Freshet {

class UpdateWindow;

class UpdateChecker : public QObject
{
    Q_OBJECT

public:
    // This build's feed address and version, with the switch and the time of the last check
    // kept in `stateFile`.
    static Platform::UpdaterSettings thisBuild(const QString &stateFile);

    explicit UpdateChecker(Platform::UpdaterSettings settings, QObject *parent = nullptr);
    ~UpdateChecker() override;

    bool isEnabled() const { return m_updater.isEnabled(); }
    bool automaticallyChecks() const { return m_updater.automaticallyChecks(); }
    // Takes effect at once: it starts or stops the daily checks.
    void setAutomaticallyChecks(bool on) { m_updater.setAutomaticallyChecks(on); }

    // Brings the update window forward; in a test build it says that updates are off,
    // otherwise it checks the feed and shows what it found in the same window, without
    // bringing it forward a second time.
    void checkForUpdates();

    // The window that shows the checks; null until there has been something to show.
    UpdateWindow *window() const { return m_window.get(); }

private:
    void showResult(const Platform::UpdateFeed::Result &result, bool userInitiated);
    UpdateWindow &ensureWindow();

    const QVersionNumber m_currentVersion;
    Platform::Updater m_updater;
    std::unique_ptr<UpdateWindow> m_window;
};

} // namespace TideWarden::Freshet
