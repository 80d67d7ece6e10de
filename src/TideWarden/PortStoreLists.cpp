// What the panel and the status item show of the published listeners: the visible and
// searched lists, their order, counts and the texts of one row. Nothing is cached; every
// call reads the published list and the settings afresh.

#include "PortStore.h"

#include "Formatting.h"
#include "PortNumber.h"

#include <QDir>

#include <algorithm>

namespace TideWarden {

using TideWardenKit::PortCategory;
using namespace Qt::StringLiterals;

namespace {

// The project's root folder, with a missing project and an empty root both reported as none, so
// that callers test for one case only.
std::optional<QString> projectRoot(const TideWardenKit::ListeningPort &listener)
{
    if (listener.project && !listener.project->root.isEmpty())
        return listener.project->root;
    return std::nullopt;
}

} // namespace

// The listeners that pass the filter settings, in published order. Search, sections, counts,
// summary and menu bar title all start from this list, so a listener filtered out here is missing
// from each of them.
QList<PortStore::ListeningPort> PortStore::visible() const
{
    const TideWardenKit::FilterRules rules = m_settings.filterRules();
    QList<ListeningPort> shown;
    for (const ListeningPort &listener : m_ports) {
        if (rules.isVisible(listener))
            shown.append(listener);
    }
    return shown;
}

QList<PortStore::ListeningPort> PortStore::searched() const
{
    QList<ListeningPort> shown = visible();
    // A query of nothing but blanks trims to empty and leaves the list unfiltered.
    const QString needle = TideWardenKit::trimmedBlanks(m_query).toString().toLower();
    if (needle.isEmpty())
        return shown;
    // One matching field is enough, and a match may lie anywhere in it: "80" finds ports 80, 8080
    // and 3801. The needle is already lower case, so each text is lowered before the comparison.
    const auto matches = [&](const ListeningPort &listener) {
        if (QString::number(listener.port).contains(needle))
            return true;
        if (displayName(listener).toLower().contains(needle))
            return true;
        if (listener.processName.toLower().contains(needle))
            return true;
        // The folder is searched in its shortened form, as folderLabel() returns it: "~/app"
        // matches, while the spelled-out home path does not.
        if (const auto root = projectRoot(listener);
            root && abbreviatingHome(*root).toLower().contains(needle))
            return true;
        return listener.framework && listener.framework->toLower().contains(needle);
    };
    shown.removeIf([&](const ListeningPort &listener) { return !matches(listener); });
    return shown;
}

// Pinned ports first, then by port, then by process id; otherwise the searched order.
QList<PortStore::ListeningPort> PortStore::sortedSection(PortCategory category) const
{
    QList<ListeningPort> section = searched();
    section.removeIf(
        [category](const ListeningPort &listener) { return listener.category() != category; });
    const QStringList &pinned = m_settings.data().pinned;
    const auto isPinned = [&pinned](const ListeningPort &listener) {
        return pinned.contains(QString::number(listener.port));
    };
    // With 8080 pinned, the ports 5000, 8080 and 3000 come out as 8080, 3000, 5000. The stable
    // sort keeps entries that share both port and process id in their searched order.
    std::stable_sort(section.begin(), section.end(),
                     [&](const ListeningPort &a, const ListeningPort &b) {
                         const bool aPinned = isPinned(a);
                         const bool bPinned = isPinned(b);
                         // Decides only when exactly one of the two is pinned; two pinned ports
                         // are ordered by number, not by their place in the settings.
                         if (aPinned != bPinned)
                             return aPinned;
                         if (a.port != b.port)
                             return a.port < b.port;
                         return a.pid < b.pid;
                     });
    return section;
}

QList<PortStore::ListeningPort> PortStore::projectPorts() const
{
    return sortedSection(PortCategory::project);
}

QList<PortStore::ListeningPort> PortStore::servicePorts() const
{
    return sortedSection(PortCategory::service);
}

// Counts the visible listeners without regard to the search text. The last number is the
// remainder, so projects and services add up to the total.
PortStore::Counts PortStore::counts() const
{
    const QList<ListeningPort> shown = visible();
    const auto projects = std::count_if(shown.cbegin(), shown.cend(), [](const ListeningPort &l) {
        return l.category() == PortCategory::project;
    });
    return {int(shown.size()), int(projects), int(shown.size() - projects)};
}

QString PortStore::summary() const
{
    return QString::number(visible().size()) + u" listening on localhost"_s;
}

QString PortStore::displayName(const ListeningPort &listener) const
{
    // A custom name belongs to the port number, so it wins over everything known about the process
    // and stays when another process takes the port. The first entry for a port counts.
    for (const CustomName &custom : m_settings.data().customNames) {
        if (custom.port == listener.port)
            return custom.name;
    }
    if (listener.project && !listener.project->name.isEmpty())
        return listener.project->name;
    if (listener.containerName)
        return *listener.containerName;
    return TideWardenKit::Format::serviceName(listener.processName, listener.executablePath);
}

std::optional<QString> PortStore::badge(const ListeningPort &listener) const
{
    // The inspector check comes before the framework setting, so that badge appears even with
    // framework badges switched off.
    const bool isProject = listener.category() == PortCategory::project;
    if (isProject && listener.isInspector())
        return u"Inspector"_s;
    if (!isProject)
        return TideWardenKit::Format::serviceBadge(listener.executablePath);
    if (m_settings.data().showFrameworkBadges && listener.framework)
        return listener.framework;
    return std::nullopt;
}

// Only project listeners with a known start time can be stale, inspectors excepted, and a limit of
// zero or less turns the check off. The age must exceed the limit: with 2 hours, 7200 s is not
// stale yet, 7201 s is.
bool PortStore::isStale(const ListeningPort &listener) const
{
    const qint64 hours = m_settings.data().staleAfterHours;
    if (hours <= 0 || listener.category() != PortCategory::project || listener.isInspector() ||
        !listener.startedAt)
        return false;
    const double ageSeconds = double(listener.startedAt->msecsTo(clock().now())) / 1000.0;
    return ageSeconds > double(hours) * 3600.0;
}

QString PortStore::uptimeText(const ListeningPort &listener) const
{
    if (!listener.startedAt)
        return {};
    if (listener.category() == PortCategory::service) {
        // Measured from boot to the listener's start, not to now: a service started 40 s after
        // boot reads "since boot" however long it has run, one started at 90 s shows its uptime.
        const double afterBoot =
            double(TideWardenKit::Format::bootTime().msecsTo(*listener.startedAt)) / 1000.0;
        if (afterBoot < 90)
            return u"since boot"_s;
    }
    const QString uptime = TideWardenKit::Format::uptime(*listener.startedAt, clock().now());
    return isStale(listener) ? u"running "_s + uptime : uptime;
}

QString PortStore::abbreviatingHome(const QString &path)
{
    const QString home = QDir::homePath();
    if (home.isEmpty() || home == u'/')
        return path;
    if (path == home)
        return u"~"_s;
    // The slash test keeps a sibling folder intact: with home "/home/dev", "/home/dev/app" becomes
    // "~/app" but "/home/dev2/app" stays. Indexing is in range because the path starts with home
    // and is not equal to it, hence longer.
    if (path.startsWith(home) && path.at(home.size()) == u'/')
        return u'~' + path.mid(home.size());
    return path;
}

std::optional<QString> PortStore::folderLabel(const ListeningPort &listener) const
{
    if (const auto root = projectRoot(listener))
        return abbreviatingHome(*root);
    return std::nullopt;
}

// Looks through all published listeners, not just the visible ones, so an id still resolves after
// a filter hides its row.
std::optional<PortStore::ListeningPort> PortStore::port(const QString &id) const
{
    for (const ListeningPort &listener : m_ports) {
        if (listener.id() == id)
            return listener;
    }
    return std::nullopt;
}

QString PortStore::menuBarTitle() const
{
    const SettingsData &data = m_settings.data();
    switch (data.menuBarMode) {
    case MenuBarMode::iconAndCount: {
        const auto count = visible().size();
        return count == 0 ? QString() : QString::number(count);
    }
    case MenuBarMode::iconOnly:
        return {};
    case MenuBarMode::watchedPorts: {
        // The title follows the order of the watched list and skips ports without a visible
        // listener: watching 5432, 8080 and 3000 with the last two live gives ":8080 :3000".
        QSet<Port> live;
        for (const ListeningPort &listener : visible())
            live.insert(listener.port);
        QStringList names;
        for (const Port watched : data.watchedPorts) {
            if (live.contains(watched))
                names.append(u':' + QString::number(watched));
        }
        return names.join(u' ');
    }
    }
    return {};
}

// The one setting governs both reasons for the badge, an active conflict and a stale visible
// listener.
bool PortStore::showBadge() const
{
    if (!m_settings.data().badgeOnConflict)
        return false;
    if (m_activeConflict)
        return true;
    const QList<ListeningPort> shown = visible();
    return std::any_of(shown.cbegin(), shown.cend(),
                       [this](const ListeningPort &listener) { return isStale(listener); });
}

} // namespace TideWarden
