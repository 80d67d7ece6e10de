/*
 * Keeps the settings document in memory and turns it into the engine's records. Both setData() and
 * the header's update() end in commit(), which saves first and signals afterwards, so a
 * dataChanged() handler already sees the new document and the current refusal state. The option
 * builders only read the document and convert stored values where the engine's form differs.
 */
#include "AppSettings.h"

#include "PortScanner.h"
#include "Presentation.h"
#include "ProcessKiller.h"

#include <QFileInfo>

#include <algorithm>
#include <csignal>

using namespace Qt::StringLiterals;

namespace TideWarden {

namespace {

TideWardenKit::Port clampedPort(qint64 port)
{
    // The clamp comes before the conversion to a port: a stored 70000 gives 65535, and -5 gives 0.
    return TideWardenKit::Port(std::clamp<qint64>(port, 0, 65535));
}

int signalNumber(KillSignal signal)
{
    switch (signal) {
    case KillSignal::term:
        return SIGTERM;
    case KillSignal::int_:
        return SIGINT;
    case KillSignal::kill:
        return SIGKILL;
    }
    // Reached only by a value that matches no enumerator.
    return SIGTERM;
}

} // namespace

AppSettings::AppSettings(SettingsData data, bool persist, QObject *parent)
    : QObject(parent), m_data(std::move(data)), m_persist(persist)
{
}

void AppSettings::setData(SettingsData data)
{
    m_data = std::move(data);
    commit();
}

void AppSettings::commit()
{
    // A document that cannot be encoded is written nowhere and says nothing of the folder.
    if (m_persist) {
        const SettingsData::Saved saved = m_data.save();
        // Signals only when the outcome flips: a first refused save compares true with false and
        // announces it, a second compares true with true and stays quiet.
        if (saved != SettingsData::Saved::unencodable &&
            (saved == SettingsData::Saved::refused) != m_refusing) {
            m_refusing = !m_refusing;
            emit saveStateChanged();
        }
    }
    emit dataChanged();
}

QString AppSettings::refusalTitle()
{
    return u"Couldn't save settings"_s;
}

QString AppSettings::refusalDetail()
{
    const QString folder =
        Presentation::abbreviatingHome(QFileInfo(SettingsData::storagePath()).path());
    return u"Tide Warden can't write to %1. Your changes last until it quits; the next change "
           u"saves them all once the folder can be written."_s.arg(folder);
}

TideWardenKit::ScanOptions AppSettings::scanOptions() const
{
    TideWardenKit::ScanOptions options;
    options.currentUserOnly = m_data.onlyMine;
    options.projectFolders = m_data.projectFolders;
    // Emptied first, so that only markers enabled in the document are used, whatever the options
    // start with.
    options.markers.clear();
    for (const MarkerFile &marker : m_data.markers) {
        if (marker.enabled)
            options.markers.append(marker.name);
    }
    options.detectFromWorkingDirectory = m_data.detectFromWorkingDirectory;
    options.mergeSockets = m_data.mergeSockets;
    options.gitBranch = m_data.showGitBranch;
    options.dockerCompose = m_data.dockerCompose;
    return options;
}

TideWardenKit::KillOptions AppSettings::killOptions() const
{
    TideWardenKit::KillOptions options;
    options.signal = signalNumber(m_data.signal);
    // Zero becomes an absent delay rather than a delay of no seconds; 5 becomes 5.0.
    options.forceAfter =
        m_data.forceKillAfter == 0 ? std::nullopt : std::optional(double(m_data.forceKillAfter));
    options.includeChildren = m_data.killChildren;
    return options;
}

TideWardenKit::FilterRules AppSettings::filterRules() const
{
    TideWardenKit::FilterRules rules;
    rules.showServices = m_data.showServices;
    rules.showSystem = m_data.showSystem;
    rules.portMin = clampedPort(m_data.portMin);
    rules.portMax = clampedPort(m_data.portMax);
    rules.hidden = m_data.hidden;
    return rules;
}

} // namespace TideWarden
