#pragma once

// The General tab: the application itself (login, shortcut, tray display), opening
// addresses, stopping processes and scanning. Every control writes one field of the
// settings document.

#include "SettingsBinder.h"

#include <QWidget>

namespace TideWarden::SettingsWindow {

class HotKeyField;

class GeneralTab : public QWidget
{
    Q_OBJECT

public:
    explicit GeneralTab(AppSettings &settings, QWidget *parent = nullptr);

private:
    QWidget *appGroup();
    QWidget *openingGroup();
    QWidget *killingGroup();
    QWidget *scanningGroup();

    SettingsBinder m_binder;
    QList<Forms::Option<QString>> m_browserOptions;
};

} // namespace TideWarden::SettingsWindow
