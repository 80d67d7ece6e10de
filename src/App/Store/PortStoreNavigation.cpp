// The panel's navigation: what the Escape and Return keys do, and what showing and hiding
// the panel resets.

#include "PortStore.h"

#include "PortNumber.h"

namespace TideWarden {

void PortStore::escape()
{
    if (m_confirm)
        setConfirm(std::nullopt);
    else if (m_route.isDetail())
        setRoute(Route::list());
    else if (!m_query.isEmpty())
        setQuery({});
    else if (closePanel)
        closePanel();
}

void PortStore::submitQuery()
{
    const auto number = TideWardenKit::PortNumber::parse(m_query, {.trimBlanks = true});
    if (!number)
        return;
    // The segment and the search do not narrow the choice.
    for (const ListeningPort &listener : visible()) {
        if (listener.port == *number && listener.canKill()) {
            requestKill(listener, false);
            return;
        }
    }
}

// Every opening shows the unfiltered list with the search field focused, and rescans.
void PortStore::panelVisibilityChanged()
{
    if (!m_panelVisible) {
        stopStatsLoop();
        return;
    }
    setRoute(Route::list());
    setQuery({});
    setConfirm(std::nullopt);
    setSearchFocusToken(m_searchFocusToken + 1);
    refresh();
}

} // namespace TideWarden
