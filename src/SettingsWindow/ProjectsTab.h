#pragma once

// The Projects tab: the folders project detection is limited to, each with the number of
// processes running in it now; the detection switches and the marker files; the editor and
// the terminal a project opens in. It reads the store only to count running processes.

#include "SettingsBinder.h"
#include "SettingsTables.h"

#include <QPointer>

#include <QFileDialog>

#include <memory>

namespace TideWarden {
class PortStore;
}

namespace TideWarden::Views {
class FlowLayout;
}

namespace TideWarden::SettingsWindow {

class ProjectsTab : public QWidget
{
    Q_OBJECT

public:
    ProjectsTab(AppSettings &settings, PortStore &store, QWidget *parent = nullptr);

    TableSection *foldersTable() const { return m_folders->section(); }
    // The folder chooser while it is open.
    QFileDialog *folderDialog() const { return m_dialog; }
    EntryPopover *openPopover() const { return m_form.popover(); }
    QWidget *markerRow() const { return m_markerRow; }
    QAbstractButton *addMarkerButton() const { return m_addMarker; }
    // Appends the chosen folders that are not listed yet, in order, one write each.
    void addFolders(const QStringList &paths);

private:
    void buildFolders();
    QWidget *detectionGroup();
    QWidget *openWithGroup();
    void buildMarkerRow();
    void refreshRunning();
    void showMarkers(const QList<MarkerFile> &markers);
    void openChipMenu(QWidget *chip, const QPoint &at);
    void openMarkerForm();
    void chooseFolders();
    void bindAppPicker(QComboBox *picker, const QList<AppChoice> &(*candidates)(),
                       std::optional<QString> SettingsData::*field);

    SettingsBinder m_binder;
    PortStore &m_store;
    EntryFormSlot m_form;
    std::unique_ptr<ListTable<QString, QString>> m_folders;
    QWidget *m_markerRow = nullptr;
    Views::FlowLayout *m_chips = nullptr;
    QAbstractButton *m_addMarker = nullptr;
    QList<MarkerFile> m_shownMarkers;
    QPointer<QFileDialog> m_dialog;
};

} // namespace TideWarden::SettingsWindow
