/*
 * Stores the new tab before signalling, so slots read the current one.
 */
#include "SettingsNav.h"

namespace TideWarden {

void SettingsNav::setTab(SettingsTab tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    emit tabChanged();
}

} // namespace TideWarden
