#pragma once

// The settings window's tabs in the order of the tab bar, one row each: the title that the
// bar and the window's title show, the bundled symbol over the title, and the view that the
// content area builds. The tab bar, the snapshot mode and the tests walk these rows; a new
// tab is a case of SettingsTab, which carries its stored name, and a row here.

#include "AboutTab.h"
#include "SettingsNav.h"

#include <QStringView>

#include <optional>
#include <span>

namespace TideWarden {
class AppSettings;
class PortStore;
} // namespace TideWarden

namespace TideWarden::SettingsWindow {

// What the views of the tabs are built from.
struct TabContext
{
    AppSettings &settings;
    PortStore &store;
    const std::optional<UpdateControls> &updates;
};

struct TabPage
{
    SettingsTab tab;
    QStringView title;
    QStringView symbol;
    QWidget *(*build)(const TabContext &context);
};

// Every tab, in the order of SettingsTab's cases.
std::span<const TabPage> tabPages();
const TabPage &tabPage(SettingsTab tab);

} // namespace TideWarden::SettingsWindow
