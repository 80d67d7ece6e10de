#pragma once

// The program's own small updater: it finds out whether a newer release is out; it never
// downloads or runs anything. What it found reaches the window through resultReady. Once started it
// checks the release feed once a day while the automatic checks are on; the user can check at any
// time. A build without a feed address has updates off.
//
// The automatic-check switch and the time of the last check are the updater's own, kept in
// a small file of its own beside the settings, never in the settings document.

#include "UpdateFeed.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVersionNumber>

#include <chrono>
#include <memory>

namespace TideWarden::Platform {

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

    // Starts a check the user asked for, unless one runs already; its result comes with
    // resultReady whatever it is. Does nothing when updates are off.
    void checkForUpdates();

signals:
    // A result worth showing: every result of a check the user asked for, and a newer
    // release found by a scheduled check.
    void resultReady(const Platform::UpdateFeed::Result &result, bool userInitiated);
    void checkFinished(const Platform::UpdateFeed::Result &result);

private:
    void check();
    void finishCheck(const UpdateFeed::Result &result);
    void schedule();
    void scheduledCheckDue();
    void saveState() const;

    UpdaterSettings m_settings;
    bool m_automaticallyChecks = true;
    QDateTime m_lastCheck;
    bool m_started = false;
    bool m_checking = false;
    bool m_userWaiting = false; // the user asked, so the result is shown whatever it is
    QTimer m_timer;
    // Made for the first check: a network manager loads the TLS libraries, megabytes that a
    // program whose checks are off, or not yet due, has no use for.
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace TideWarden::Platform
