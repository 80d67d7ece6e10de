/*
 * Runs update checks from a single-shot timer and keeps the time of the last one on disk. After
 * start, the timer leads through scheduledCheckDue to check, and the fetch's result comes back to
 * finishCheck, which saves the time, arms the timer again and then emits. m_checking keeps a
 * second fetch from starting, and m_userWaiting lets a user's request join a check that is already
 * running.
 */
#include "Updater.h"

#include "BoundedFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSaveFile>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace TideWarden::Platform {
namespace {

const QString automaticKey = u"automaticallyChecks"_s;
const QString lastCheckKey = u"lastCheck"_s;
constexpr qint64 stateFileLimit = 4096;

// The timer is re-armed at least this often, so a check that fell due while the machine
// slept (when monotonic timers stand still) is made soon after waking.
constexpr std::chrono::milliseconds longestWait = 1h;

} // namespace

Updater::Updater(UpdaterSettings settings, QObject *parent)
    : QObject(parent), m_settings(std::move(settings))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &Updater::scheduledCheckDue);

    if (const auto stored =
            TideWardenKit::BoundedFile::read(m_settings.stateFile, stateFileLimit)) {
        // A file that is missing or not JSON leaves the checks on and the last check invalid,
        // which makes the first check due at once.
        const QJsonObject state = QJsonDocument::fromJson(*stored).object();
        m_automaticallyChecks = state.value(automaticKey).toBool(true);
        m_lastCheck = QDateTime::fromString(state.value(lastCheckKey).toString(), Qt::ISODate);
    }
}

Updater::~Updater() = default;

void Updater::start()
{
    if (!isEnabled() || m_started)
        return;
    m_started = true;
    schedule();
}

void Updater::setAutomaticallyChecks(bool on)
{
    if (on == m_automaticallyChecks)
        return;
    m_automaticallyChecks = on;
    saveState();
    schedule();
}

QDateTime Updater::nextScheduledCheck() const
{
    if (!m_started || !m_automaticallyChecks)
        return {};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!m_lastCheck.isValid())
        return now;
    // A check last made 30 hours ago with an interval of 24 was due 6 hours ago; the later of the
    // two times is taken, so the answer is now.
    return std::max(now, m_lastCheck.addMSecs(m_settings.checkInterval.count()));
}

void Updater::checkForUpdates()
{
    if (!isEnabled())
        return;
    // Set even while a scheduled check runs, so that finishCheck reports that check's result as
    // one the user asked for.
    m_userWaiting = true;
    if (!m_checking)
        check();
}

void Updater::check()
{
    m_checking = true;
    m_timer.stop();
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    UpdateFeed::fetch(*m_network, m_settings.feed, this,
                      [this](const UpdateFeed::Result &result) { finishCheck(result); });
}

void Updater::finishCheck(const UpdateFeed::Result &result)
{
    // Cleared before schedule(), which arms nothing while a check runs. A failed check also counts
    // as the last one, so the next scheduled try comes a full interval later.
    m_checking = false;
    m_lastCheck = QDateTime::currentDateTimeUtc();
    saveState();
    schedule();

    // A scheduled check speaks up only when there is something new.
    const bool newer =
        result.release && UpdateFeed::isNewer(result.release->version, m_settings.currentVersion);
    // Cleared before the signals go out, so that a slot which asks for another check sets it anew
    // and isn't undone here.
    const bool userInitiated = std::exchange(m_userWaiting, false);
    if (userInitiated || newer)
        emit resultReady(result, userInitiated);
    emit checkFinished(result);
}

void Updater::schedule()
{
    const QDateTime due = nextScheduledCheck();
    if (!due.isValid() || m_checking) {
        m_timer.stop();
        return;
    }
    const auto wait = std::chrono::milliseconds(QDateTime::currentDateTimeUtc().msecsTo(due));
    // A check due in 24 hours waits one hour at a time; one already due waits 0 ms.
    m_timer.start(std::clamp(wait, 0ms, longestWait));
}

void Updater::scheduledCheckDue()
{
    // The timer may have run out only because longestWait cut the wait short; then it is armed for
    // what is left.
    if (QDateTime::currentDateTimeUtc() >= nextScheduledCheck())
        check();
    else
        schedule();
}

void Updater::saveState() const
{
    const QJsonObject state{{automaticKey, m_automaticallyChecks},
                            {lastCheckKey, m_lastCheck.isValid()
                                               ? m_lastCheck.toString(Qt::ISODateWithMs)
                                               : QJsonValue(QJsonValue::Null)}};
    const QByteArray bytes = QJsonDocument(state).toJson(QJsonDocument::Compact);
    QDir().mkpath(QFileInfo(m_settings.stateFile).path());
    // QSaveFile replaces the old file only on commit, so a failed write leaves the previous state
    // in place.
    QSaveFile file(m_settings.stateFile);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        file.commit();
}

} // namespace TideWarden::Platform
