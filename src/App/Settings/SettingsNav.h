#pragma once

// The settings window's tabs, and the selected one, shared by the window (whose title
// follows it) and the window's content (whose tab bar sets it). What each tab shows, and in
// which order, is the settings window's table of tabs (SettingsTabs.h).

#include "SettingsTypes.h"

#include <QObject>

namespace TideWarden {

enum class SettingsTab { general, ports, projects, alerts, about };

template <> struct CaseNames<SettingsTab>
{
    static constexpr std::array<std::u16string_view, 5> names{u"general", u"ports", u"projects",
                                                              u"alerts", u"about"};
    static constexpr bool listable = false;
};

class SettingsNav : public QObject
{
    Q_OBJECT

public:
    explicit SettingsNav(QObject *parent = nullptr) : QObject(parent) {}

    SettingsTab tab() const { return m_tab; }
    // Emits tabChanged() only for a different tab.
    void setTab(SettingsTab tab);

signals:
    void tabChanged();

private:
    SettingsTab m_tab = SettingsTab::general;
};

} // namespace TideWarden
