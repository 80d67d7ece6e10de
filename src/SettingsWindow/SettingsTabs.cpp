/*
 * Keeps one constant table of tab rows and hands it out whole or one row at a time. The lambda in
 * each row takes from TabContext only the references its own view needs. A compile-time check ties
 * a row's position to its enum value, so a lookup is a plain index.
 */
#include "SettingsTabs.h"

#include "AlertsTab.h"
#include "GeneralTab.h"
#include "PortsTab.h"
#include "ProjectsTab.h"

#include <iterator>

namespace TideWarden::SettingsWindow {

namespace {

constexpr TabPage pages[] = {
    {SettingsTab::general, u"General", u"gearshape",
     [](const TabContext &context) -> QWidget * { return new GeneralTab(context.settings); }},
    {SettingsTab::ports, u"Ports", u"list.bullet",
     [](const TabContext &context) -> QWidget * { return new PortsTab(context.settings); }},
    {SettingsTab::projects, u"Projects", u"folder",
     [](const TabContext &context) -> QWidget * {
         return new ProjectsTab(context.settings, context.store);
     }},
    {SettingsTab::alerts, u"Alerts", u"bell",
     [](const TabContext &context) -> QWidget * { return new AlertsTab(context.settings); }},
    {SettingsTab::about, u"About", u"info.circle",
     [](const TabContext &context) -> QWidget * { return new AboutTab(context.updates); }},
};

// A row for every case, at the case's own position, so that a tab is found by its value.
constexpr bool coversEveryCase()
{
    if (std::size(pages) != CaseNames<SettingsTab>::names.size())
        return false;
    for (size_t i = 0; i < std::size(pages); ++i) {
        if (pages[i].tab != SettingsTab(i))
            return false;
    }
    return true;
}
static_assert(coversEveryCase(), "one row per SettingsTab case, in declaration order");

} // namespace

std::span<const TabPage> tabPages()
{
    // The array is static, so the span and references to its rows, such as the one TabButton
    // keeps, stay valid for the whole run.
    return pages;
}

const TabPage &tabPage(SettingsTab tab)
{
    // Not range-checked at run time: tab must be one of the enum's cases.
    return pages[size_t(tab)];
}

} // namespace TideWarden::SettingsWindow
