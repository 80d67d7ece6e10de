/*
 * Derives the texts shown for one listener, mostly by trying sources in a fixed order and
 * returning the first that applies, so the order of the tests is the order of priority. The
 * current time is a parameter of isStale and uptimeText, and the second asks the first whether to
 * add its prefix. pollCadence stands apart and maps a refresh mode and the panel's visibility to
 * one poll step.
 */
#include "Presentation.h"

#include "Formatting.h"
#include "SettingsData.h"

#include <QDir>

namespace TideWarden::Presentation {

using TideWardenKit::ListeningPort;
using TideWardenKit::PortCategory;
namespace Format = TideWardenKit::Format;
using namespace Qt::StringLiterals;

QString displayName(const ListeningPort &listener, const SettingsData &settings)
{
    // The first entry for the port wins if the list holds two.
    for (const CustomName &custom : settings.customNames) {
        if (custom.port == listener.port)
            return custom.name;
    }
    if (listener.project && !listener.project->name.isEmpty())
        return listener.project->name;
    if (listener.containerName)
        return *listener.containerName;
    return Format::serviceName(listener.processName, listener.executablePath);
}

std::optional<QString> badge(const ListeningPort &listener, const SettingsData &settings)
{
    const bool isProject = listener.category() == PortCategory::project;
    // Tested before the framework, so an inspector gets this badge even with framework badges
    // switched off.
    if (isProject && listener.isInspector())
        return u"Inspector"_s;
    if (!isProject)
        return Format::serviceBadge(listener.executablePath);
    if (settings.showFrameworkBadges && listener.framework)
        return listener.framework;
    return std::nullopt;
}

bool isStale(const ListeningPort &listener, const SettingsData &settings, const QDateTime &now)
{
    const qint64 hours = settings.staleAfterHours;
    // Zero or negative hours turn the check off, and a listener without a start time is never
    // stale.
    if (hours <= 0 || listener.category() != PortCategory::project || listener.isInspector() ||
        !listener.startedAt)
        return false;
    const double ageSeconds = double(listener.startedAt->msecsTo(now)) / 1000.0;
    // Strictly longer: with a limit of 2 hours, 7200 s is not yet stale.
    return ageSeconds > double(hours) * 3600.0;
}

QString uptimeText(const ListeningPort &listener, const SettingsData &settings,
                   const QDateTime &now)
{
    if (!listener.startedAt)
        return {};
    if (listener.category() == PortCategory::service) {
        // A start 80 s after boot reads "since boot", one at exactly 90 s gets a normal uptime. A
        // start time before the computed boot time gives a negative value and also counts as since
        // boot.
        const double afterBoot = double(Format::bootTime().msecsTo(*listener.startedAt)) / 1000.0;
        if (afterBoot < 90)
            return u"since boot"_s;
    }
    const QString uptime = Format::uptime(*listener.startedAt, now);
    return isStale(listener, settings, now) ? u"running "_s + uptime : uptime;
}

QString abbreviatingHome(const QString &path)
{
    const QString home = QDir::homePath();
    if (home.isEmpty() || home == u'/')
        return path;
    // Equality has to be settled first: after it, a path that starts with the home folder is
    // longer, so reading the character at home.size() stays in range. That character keeps
    // /home/anna whole when the home is /home/ann.
    if (path == home)
        return u"~"_s;
    if (path.startsWith(home) && path.at(home.size()) == u'/')
        return u'~' + path.mid(home.size());
    return path;
}

std::optional<QString> folderLabel(const ListeningPort &listener)
{
    if (listener.project && !listener.project->root.isEmpty())
        return abbreviatingHome(listener.project->root);
    return std::nullopt;
}

Cadence pollCadence(RefreshMode mode, bool panelShown)
{
    switch (mode) {
    case RefreshMode::live:
        return {true, panelShown ? 1.0 : 2.5};
    case RefreshMode::every2:
        return {true, 2.0};
    case RefreshMode::every10:
        return {true, 10.0};
    case RefreshMode::onOpen:
        return panelShown ? Cadence{true, 2.0} : Cadence{false, 1.0};
    }
    return {true, 2.5};
}

} // namespace TideWarden::Presentation
