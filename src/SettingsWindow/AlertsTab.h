#pragma once

// The Alerts tab: the watched ports, which events notify, when a development server counts
// as forgotten, the notification style and sound, and a way to the desktop's own
// notification settings.

#include "SettingsBinder.h"

#include <QLineEdit>

namespace TideWarden::Views {
class FlowLayout;
}

namespace TideWarden::SettingsWindow {

class AlertsTab : public QWidget
{
    Q_OBJECT

public:
    explicit AlertsTab(AppSettings &settings, QWidget *parent = nullptr);

    QLineEdit *addPortField() const { return m_addField; }
    QAbstractButton *notificationSettingsButton() const { return m_settingsLink; }

private:
    QWidget *watchedGroup();
    QWidget *notifyGroup();
    QWidget *forgottenGroup();
    QWidget *styleSection();
    void showChips(const QList<quint16> &ports);
    void addPort();

    SettingsBinder m_binder;
    Views::FlowLayout *m_chips = nullptr;
    QWidget *m_addBox = nullptr;
    QLineEdit *m_addField = nullptr;
    QAbstractButton *m_settingsLink = nullptr;
    std::optional<QList<quint16>> m_shownPorts;
};

} // namespace TideWarden::SettingsWindow
