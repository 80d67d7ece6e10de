#pragma once

// The Ports tab: which listeners the list shows (whose processes, services, system ports,
// socket merging, the port range), the rules that hide ports, and the names shown for
// ports. Besides the settings it keeps only the two table selections.

#include "SettingsBinder.h"
#include "SettingsTables.h"

#include <QLineEdit>
#include <QPointer>
#include <QUuid>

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

    TableSection *hiddenTable() const { return m_hiddenTable; }
    TableSection *namesTable() const { return m_namesTable; }
    // The add form's popover while one is open.
    EntryPopover *openPopover() const { return m_popover; }

private:
    QWidget *showGroup();
    void buildHiddenTable();
    void buildNamesTable();
    void showHiddenRows(const QList<TideWardenKit::HiddenRule> &rules);
    void showNameRows(const QList<CustomName> &names);
    void selectHidden(std::optional<QUuid> id);
    void selectName(std::optional<QUuid> id);
    void openForm(QWidget *anchor, const QList<std::pair<QString, QString>> &fields,
                  std::function<bool(const QStringList &)> accept);

    SettingsBinder m_binder;
    TableSection *m_hiddenTable = nullptr;
    TableSection *m_namesTable = nullptr;
    std::optional<QUuid> m_selectedHidden;
    std::optional<QUuid> m_selectedName;
    QList<TideWardenKit::HiddenRule> m_shownRules;
    QList<CustomName> m_shownNames;
    QPointer<EntryPopover> m_popover;
};

} // namespace TideWarden::SettingsWindow
