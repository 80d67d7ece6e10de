/*
 * Holds the settings in memory and translates them into the option structs for scanning, killing
 * and filtering. Each replacement goes through commit(), which saves when persistence is on and
 * then announces the change. The structs are built afresh on each call, so one obtained earlier
 * does not follow later changes.
 */
#include "AppSettings.h"

#include "PortScanner.h"
#include "ProcessKiller.h"

#include <algorithm>
#include <csignal>

namespace TideWarden {

namespace {

// Clamps before narrowing to the port type: 70000 becomes 65535 and -1 becomes 0.
TideWardenKit::Port clampedPort(qint64 port)
{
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
    if (m_persist) {
        const SettingsData::Saved saved = m_data.save();
        // True only for the first of consecutive refusals, so saveRefused() is not repeated on
        // every change. A successful save rearms it; an unencodable result leaves the state as it
        // was.
        const bool refusedNow = saved == SettingsData::Saved::refused && !m_refusing;
        if (saved != SettingsData::Saved::unencodable)
            m_refusing = saved == SettingsData::Saved::refused;
        if (refusedNow)
            emit saveRefused();
    }
    // Emitted whatever the save returned, since the new data is already in force in memory.
    emit dataChanged();
}

TideWardenKit::ScanOptions AppSettings::scanOptions() const
{
    TideWardenKit::ScanOptions options;
    options.currentUserOnly = m_data.onlyMine;
    options.projectFolders = m_data.projectFolders;
    // Emptied first so that only the enabled markers from the settings remain.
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
    // Zero becomes an absent value, not a delay of 0.0 seconds.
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
