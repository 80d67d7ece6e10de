/*
 * Maps a tab to its title and its symbol in two separate switches, so a new tab needs a case in
 * both, and keeps the selected tab, announcing changes.
 */
#include "SettingsNav.h"

namespace TideWarden {

using namespace Qt::StringLiterals;

QString title(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general:
        return u"General"_s;
    case SettingsTab::ports:
        return u"Ports"_s;
    case SettingsTab::projects:
        return u"Projects"_s;
    case SettingsTab::alerts:
        return u"Alerts"_s;
    case SettingsTab::about:
        return u"About"_s;
    }
    return {};
}

QString symbol(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general:
        return u"gearshape"_s;
    case SettingsTab::ports:
        return u"list.bullet"_s;
    case SettingsTab::projects:
        return u"folder"_s;
    case SettingsTab::alerts:
        return u"bell"_s;
    case SettingsTab::about:
        return u"info.circle"_s;
    }
    return {};
}

void SettingsNav::setTab(SettingsTab tab)
{
    // Ends the exchange when a slot answers tabChanged() by setting the same tab again; without it
    // that would recurse.
    if (tab == m_tab)
        return;
    m_tab = tab;
    emit tabChanged();
}

} // namespace TideWarden
