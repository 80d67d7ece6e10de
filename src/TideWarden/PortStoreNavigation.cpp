// The panel's navigation: what the Escape and Return keys do, and what showing and hiding
// the panel resets.

#include "PortStore.h"

namespace TideWarden {

namespace {

// Digits with an optional leading "+", at most 65535, leading zeros allowed.
std::optional<TideWardenKit::Port> portNumber(const QString &text)
{
    const QStringView digits = text.startsWith(u'+') ? QStringView(text).mid(1) : QStringView(text);
    if (digits.isEmpty())
        return std::nullopt;
    uint value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + uint(c.unicode() - u'0');
        if (value > 65535) // leading zeros count for nothing
            return std::nullopt;
    }
    return TideWardenKit::Port(value);
}

} // namespace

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
    const auto number = portNumber(trimmedSpacesAndTabs(m_query));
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
        endStats();
        return;
    }
    setRoute(Route::list());
    setQuery({});
    setConfirm(std::nullopt);
    setSearchFocusToken(m_searchFocusToken + 1);
    refresh();
}

} // namespace TideWarden
