#pragma once

// The program's own small updater: it tells the user when a newer release is out and
// opens its page; it never downloads or runs anything. Once started it checks the release
// feed once a day while the automatic checks are on; the user can check at any time. A
// build without a feed address has updates off.
//
// The automatic-check switch and the time of the last check are the updater's own, kept in
// a small file of its own beside the settings, never in the settings document.

#include "UpdateFeed.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVersionNumber>

#include <chrono>
#include <memory>

namespace Platform {

class UpdateWindow;

struct UpdaterSettings
{
    UpdateFeed::Request feed; // an empty address turns updates off
    QVersionNumber currentVersion;
    QString stateFile; // the switch and the time of the last check
    std::chrono::milliseconds checkInterval = std::chrono::hours(24);
};

class Updater : public QObject
{
    Q_OBJECT

public:
    explicit Updater(UpdaterSettings settings, QObject *parent = nullptr);
    ~Updater() override;

    bool isEnabled() const { return !m_settings.feed.address.isEmpty(); }

    // Begins the scheduled checks; does nothing when updates are off.
    void start();

    bool automaticallyChecks() const { return m_automaticallyChecks; }
    void setAutomaticallyChecks(bool on);

    // When the next scheduled check is due; invalid while none is scheduled.
    QDateTime nextScheduledCheck() const;

    // Brings the update window forward and checks, or says that updates are off.
    void checkForUpdates();

    // The window that shows the check; null until there has been something to show.
    UpdateWindow *window() const { return m_window.get(); }

signals:
    void checkFinished(const Platform::UpdateFeed::Result &result);

private:
    void check();
    void finishCheck(const UpdateFeed::Result &result);
    void schedule();
    void scheduledCheckDue();
    void saveState() const;
    UpdateWindow &showWindow();

    UpdaterSettings m_settings;
    bool m_automaticallyChecks = true;
    QDateTime m_lastCheck;
    bool m_started = false;
    bool m_checking = false;
    bool m_userWaiting = false; // the user asked, so the result is shown whatever it is
    QTimer m_timer;
    QNetworkAccessManager m_network;
    std::unique_ptr<UpdateWindow> m_window;
};

} // namespace Platform
