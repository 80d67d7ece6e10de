// What the panel and the status item show of the published listeners: the visible and
// searched lists, their order, counts and the texts of one row. Nothing is cached; every
// call reads the published list and the settings afresh.

#include "PortStore.h"

#include "Formatting.h"
#include "PortNumber.h"
#include "Presentation.h"

#include <algorithm>

namespace TideWarden {

using TideWardenKit::PortCategory;
using namespace Qt::StringLiterals;

// Keeps the order of the published list and drops what the filter rules reject. Kill-all and the
// Return key pick their targets from this result, so a listener that the rules hide is not reached
// by either.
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

// Narrows the visible list by the query; a listener stays when at least one of its texts contains
// the needle, and the order is unchanged.
QList<PortStore::ListeningPort> PortStore::searched() const
{
    QList<ListeningPort> shown = visible();
    // Both sides of each comparison are lowercased, so "  Vite " becomes "vite" and finds "Vite".
    // A query of blanks alone ends up empty and counts as no search.
    const QString needle = TideWardenKit::trimmedBlanks(m_query).toString().toLower();
    if (needle.isEmpty())
        return shown;
    const auto matches = [&](const ListeningPort &listener) {
        // A port matches on part of its digits: "300" finds both 3000 and 13001. Return is
        // stricter, as submitQuery() needs the whole number.
        if (QString::number(listener.port).contains(needle))
            return true;
        if (displayName(listener).toLower().contains(needle))
            return true;
        if (listener.processName.toLower().contains(needle))
            return true;
        if (const auto folder = Presentation::folderLabel(listener);
            folder && folder->toLower().contains(needle))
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
    // Pins are port numbers kept as text, the form togglePin() writes, so a pin holds for
    // whichever process listens on that port.
    const QStringList &pinned = m_settings.data().pinned;
    const auto isPinned = [&pinned](const ListeningPort &listener) {
        return pinned.contains(QString::number(listener.port));
    };
    // With 8080 pinned, ports 3000, 5173 and 8080 come out as 8080, 3000, 5173. Each key decides
    // only when the earlier ones are equal, which keeps the ordering consistent as the sort
    // requires.
    std::stable_sort(section.begin(), section.end(),
                     [&](const ListeningPort &a, const ListeningPort &b) {
                         const bool aPinned = isPinned(a);
                         const bool bPinned = isPinned(b);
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

// Counts the visible listeners, not the searched ones, so typing a query leaves the numbers alone.
// The third number is the remainder: 7 shown with 4 projects gives 7, 4 and 3.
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
    return Presentation::displayName(listener, m_settings.data());
}

std::optional<QString> PortStore::badge(const ListeningPort &listener) const
{
    return Presentation::badge(listener, m_settings.data());
}

bool PortStore::isStale(const ListeningPort &listener) const
{
    return Presentation::isStale(listener, m_settings.data(), clock().now());
}

QString PortStore::uptimeText(const ListeningPort &listener) const
{
    return Presentation::uptimeText(listener, m_settings.data(), clock().now());
}

// Looks through the whole published list, so a listener hidden by the rules is still found. An id
// that the last scan no longer has gives nothing, and confirmKill() then stops nothing.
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
        QSet<Port> live;
        for (const ListeningPort &listener : visible())
            live.insert(listener.port);
        QStringList names;
        // Follows the order of the watched list: with 3000, 5432 and 8080 watched and 5432 not
        // visible, the title is ":3000 :8080".
        for (const Port watched : data.watchedPorts) {
            if (live.contains(watched))
                names.append(u':' + QString::number(watched));
        }
        return names.join(u' ');
    }
    }
    return {};
}

bool PortStore::showBadge() const
{
    // This setting also switches off the badge for stale listeners, not just for conflicts.
    if (!m_settings.data().badgeOnConflict)
        return false;
    // The conflict is cleared by the timer that announceConflict() starts; after that only a stale
    // visible listener keeps the badge lit.
    if (m_activeConflict)
        return true;
    const QList<ListeningPort> shown = visible();
    return std::any_of(shown.cbegin(), shown.cend(),
                       [this](const ListeningPort &listener) { return isStale(listener); });
}

} // namespace TideWarden
