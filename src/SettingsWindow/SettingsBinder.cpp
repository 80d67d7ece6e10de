/*
 * Joins settings fields to controls in both directions: clicks go out through write, and changes
 * come back through follow.
 */
#include "SettingsBinder.h"

using namespace Qt::StringLiterals;

namespace TideWarden::SettingsWindow {

SettingsBinder::SettingsBinder(AppSettings *settings, QObject *owner)
    : m_settings(settings), m_owner(owner)
{
}

void SettingsBinder::follow(std::function<void(const SettingsData &)> apply)
{
    // The signal does not fire on connecting, so this first call fills the controls.
    apply(m_settings->data());
    QObject::connect(m_settings, &AppSettings::dataChanged, m_owner,
                     [settings = m_settings, apply] { apply(settings->data()); });
}

void SettingsBinder::toggle(SwitchButton *toggle, bool SettingsData::*field)
{
    // The handler captures the binder itself, which must therefore outlive the clicks; follow
    // captures only the settings pointer.
    QObject::connect(toggle, &QAbstractButton::clicked, toggle,
                     [this, field](bool on) { write(field, on); });
    follow([toggle, field](const SettingsData &data) { toggle->setChecked(data.*field); });
}

} // namespace TideWarden::SettingsWindow
