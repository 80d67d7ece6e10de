/*
 * Holds each tab's title and symbol together in one switch, which title() and symbol() both read,
 * while setTab() stores the selection and announces a change.
 */
#include "SettingsNav.h"

namespace TideWarden {

using namespace Qt::StringLiterals;

namespace {

// A tab's title and the symbol shown beside it.
struct TabFace
{
    QString title;
    QString symbol;
};

TabFace faceOf(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general:
        return {u"General"_s, u"gearshape"_s};
    case SettingsTab::ports:
        return {u"Ports"_s, u"list.bullet"_s};
    case SettingsTab::projects:
        return {u"Projects"_s, u"folder"_s};
    case SettingsTab::alerts:
        return {u"Alerts"_s, u"bell"_s};
    case SettingsTab::about:
        return {u"About"_s, u"info.circle"_s};
    }
    // Reached only by a value outside the enumeration; title() and symbol() then return null
    // strings.
    return {};
}

} // namespace

QString title(SettingsTab tab)
{
    return faceOf(tab).title;
}

QString symbol(SettingsTab tab)
{
    return faceOf(tab).symbol;
}

void SettingsNav::setTab(SettingsTab tab)
{
    if (tab == m_tab)
        return;
    // Stored before the signal, so a directly connected slot that calls tab() reads the new one.
    m_tab = tab;
    emit tabChanged();
}

} // namespace TideWarden
