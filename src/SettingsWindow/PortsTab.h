#pragma once

// The Ports tab: which listeners the list shows (whose processes, services, system ports,
// socket merging, the port range), the rules that hide ports, and the names shown for
// ports. Besides the settings it keeps only the two table selections.

#include "SettingsBinder.h"
#include "SettingsTables.h"

#include <QLineEdit>
#include <QUuid>

#include <memory>

namespace TideWarden::SettingsWindow {

// The compact numeric field of the port range. Every accepted text the user types is
// written at once; other text writes nothing and stays until Return, which shows the
// stored value again.
class PortField : public QLineEdit
{
    Q_OBJECT

public:
    PortField(SettingsBinder &binder, qint64 SettingsData::*field, const QString &label,
              QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showStored();

    SettingsBinder &m_binder;
    qint64 SettingsData::*m_field;
};

class PortsTab : public QWidget
{
    Q_OBJECT

public:
    explicit PortsTab(AppSettings &settings, QWidget *parent = nullptr);

    TableSection *hiddenTable() const { return m_hidden->section(); }
    TableSection *namesTable() const { return m_names->section(); }
    // The add form's popover while one is open.
    EntryPopover *openPopover() const { return m_form.popover(); }

private:
    QWidget *showGroup();
    void buildHiddenTable();
    void buildNamesTable();

    SettingsBinder m_binder;
    EntryFormSlot m_form;
    std::unique_ptr<ListTable<TideWardenKit::HiddenRule, QUuid>> m_hidden;
    std::unique_ptr<ListTable<CustomName, QUuid>> m_names;
};

} // namespace TideWarden::SettingsWindow
