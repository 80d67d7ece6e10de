/*
 * Builds a settings page for finding projects: a table of folders, the detection options with a
 * row of marker chips, and the pickers for editor and terminal. Folders, chips and picks are
 * written to the settings, and followers redraw the chips and the pickers from what is stored. The
 * running text of each folder comes from the port store instead and is refreshed in place whenever
 * the ports change. Chips are not altered after they are built: a click writes a new marker list,
 * and the row is then made again from it.
 */
#include "ProjectsTab.h"

#include "Accessibility.h"
#include "FlowLayout.h"
#include "Fonts.h"
#include "Icons.h"
#include "PaintedButton.h"
#include "Painting.h"
#include "PortStore.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QTreeView>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace TideWarden::SettingsWindow {

using Views::Color;
namespace Theme = Views::Theme;
namespace Fonts = Views::Fonts;

namespace {

// The marker row is drawn at 0.45 while it is disabled (detection from the working
// directory is off).
qreal rowOpacity(const QWidget *widget)
{
    // isEnabled also reports a disabled ancestor, so a chip fades when only the row that holds it
    // is switched off.
    return widget->isEnabled() ? 1.0 : 0.45;
}

// One marker file: its name in a small rounded chip, tinted when on, dashed when off. A
// click flips it; its context menu removes it. A check box to assistive technologies.
class MarkerChip : public Views::PaintedButton, public Views::AccessibleControl
{
public:
    // The state is copied from the marker and fixed for the life of the chip; a flipped marker
    // gets a new chip, so the tooltip and the drawing need no update.
    MarkerChip(const MarkerFile &marker, QWidget *parent)
        : PaintedButton(parent), m_on(marker.enabled)
    {
        setTitle(marker.name);
        setFont(Fonts::mono(11.5));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setToolTip(m_on ? u"Click to turn off"_s : u"Click to turn on"_s);
        // With this policy a right click only emits customContextMenuRequested, which the tab
        // answers with its own menu.
        setContextMenuPolicy(Qt::CustomContextMenu);
    }

    bool isOn() const { return m_on; }

    QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
    void addAccessibleStates(QAccessible::State &state) const override
    {
        // Both flags are needed: checkable marks the chip as something that can be off, and
        // checked gives its present state.
        state.checkable = true;
        state.checked = m_on;
    }

    // A name too long for a chip of `widest` is cut in its middle, so that the row, which
    // keeps each chip whole, stays within the window.
    static constexpr int widest = 260;

    QSize sizeHint() const override
    {
        // The text gets 8 on either side up to the limit: a name 100 wide gives a chip of 116, and
        // one 300 wide would need 316 and is held at 260.
        return {std::min(fontMetrics().horizontalAdvance(text()) + 2 * inset, widest),
                fontMetrics().height() + 6};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(rowOpacity(this));
        const QRectF bounds(rect());
        if (m_on) {
            Views::fillContinuousRect(painter, bounds, 5, Color::primary(0.07).resolved());
        } else {
            QPen dashed(Color::primary(0.25).resolved(), 0.5);
            dashed.setDashPattern({6, 4}); // in pen widths: 3 on, 2 off
            painter.setPen(dashed);
            painter.setBrush(Qt::NoBrush);
            // The path is inset by half the pen width and its radius drops from 5 to 4.75 to
            // match, so the dashed outline stays inside the widget.
            painter.drawPath(
                Views::continuousRect(bounds.adjusted(0.25, 0.25, -0.25, -0.25), 4.75));
        }
        painter.setPen((m_on ? Color::primary() : Theme::secondary).resolved());
        // At the widest chip, 260, this leaves 244 for the text. The real width is used and not
        // the size hint, so the name is also cut when the layout gives less.
        const int room = width() - 2 * inset;
        const bool fits = fontMetrics().horizontalAdvance(text()) <= room;
        painter.drawText(bounds, Qt::AlignCenter | Qt::TextSingleLine,
                         fits ? text() : fontMetrics().elidedText(text(), Qt::ElideMiddle, room));
    }

private:
    static constexpr int inset = 8;

    bool m_on;
};

// "+ Add" in the accent colour, without chrome.
class AddChipButton : public Views::PaintedButton
{
public:
    explicit AddChipButton(QWidget *parent)
        : PaintedButton(u"+ Add"_s, Fonts::ui(11.5, Fonts::medium), parent)
    {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(u"Add marker file"_s);
    }

    QSize sizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(text()) + 12, fontMetrics().height() + 6};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Painted through the same fading as the chips, so the whole row looks disabled together.
        painter.setOpacity(rowOpacity(this));
        painter.setPen(Theme::accent.resolved());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The folder symbol of a folder row, accent-coloured, white on a selected row.
class FolderIcon : public QWidget
{
public:
    explicit FolderIcon(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(16, 16);
        // The symbol only decorates the row, whose path is already text, so it is kept from
        // assistive technologies.
        Views::Accessibility::hide(this);
    }
    void setSelected(bool selected)
    {
        m_selected = selected;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        Views::Icons::paint(painter, u"folder.fill"_s, QRectF(rect()).center(), 14,
                            (m_selected ? Color::white() : Theme::accent).resolved());
    }

private:
    bool m_selected = false;
};

// Shortens a path for display only; the stored path stays complete.
QString tildePath(const QString &path)
{
    const QString home = QDir::homePath();
    if (path == home)
        return u"~"_s;
    // The slash belongs to the test, as a sibling folder may begin with the same letters: with
    // /home/me as home, /home/me/code becomes ~/code, but /home/me2/code stays as it is. Cutting
    // at the length of home keeps that slash in the result.
    if (path.startsWith(home + u'/'))
        return u'~' + path.mid(home.size());
    return path;
}

} // namespace

ProjectsTab::ProjectsTab(AppSettings &settings, PortStore &store, QWidget *parent)
    : QWidget(parent), m_binder(&settings, this), m_store(store)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    // The table has to exist before it is added to the layout below.
    buildFolders();
    auto *folders = new QWidget(this);
    auto *foldersLayout = new QVBoxLayout(folders);
    foldersLayout->setContentsMargins(0, 0, 0, 0);
    foldersLayout->setSpacing(6);
    foldersLayout->addWidget(foldersTable());
    foldersLayout->addWidget(groupFootnote(
        u"Processes started outside these folders are listed by their executable instead."_s,
        folders));
    layout->addWidget(folders);
    layout->addWidget(detectionGroup());
    layout->addWidget(openWithGroup());
    // Connected after the table is built, because refreshRunning reads m_folders without a check.
    connect(&m_store, &PortStore::portsChanged, this, &ProjectsTab::refreshRunning);
}

void ProjectsTab::buildFolders()
{
    auto *section = new TableSection(
        u"Project folders"_s, std::nullopt,
        u"Any folder under your home directory. Add folders to limit detection to them."_s,
        u"Add folder"_s, u"Remove folder"_s, this);
    // Adding goes through a folder chooser here, not through an entry form as for marker files.
    connect(section->bar(), &PlusMinusBar::addClicked, this, &ProjectsTab::chooseFolders);
    // The path is its own identity in this table, which is why addFolders keeps a folder from
    // being listed twice.
    m_folders = std::make_unique<ListTable<QString, QString>>(
        section, m_binder, &SettingsData::projectFolders, [](const QString &path) { return path; },
        [this](TableRow &row, const QString &path) {
            auto *icon = new FolderIcon(&row);
            row.addCell(icon);
            // The icon and the running text choose their own colours, so each has to be told when
            // the row is selected in order to stay readable.
            row.followSelection([icon](bool selected) { icon->setSelected(selected); });
            row.addText(tildePath(path), Fonts::mono(12.5), std::nullopt)
                ->setElideMode(Qt::ElideMiddle);
            // This sets the text for the moment the row is built; later changes of the ports reach
            // the label through refreshRunning.
            auto *running = new Views::ColorLabel(Forms::runningText(path, m_store.ports()),
                                                  Fonts::ui(11.5), Theme::text, &row);
            running->setOpacity(0.75);
            // refreshRunning finds the label by this name and uses the result unchecked, so the
            // two must stay the same.
            running->setObjectName(u"running"_s);
            row.addCell(running);
            row.followSelection([running](bool selected) {
                running->setColor(selected ? Color::white() : Theme::text);
            });
        });
}

// Only the text of the labels is replaced. The rows themselves stay, so a change of the ports does
// not rebuild the table.
void ProjectsTab::refreshRunning()
{
    const QList<TableRow *> rows = m_folders->section()->rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Row i and shown()[i] must describe the same folder. The list the table shows is used and
        // not the one in the settings, so the index fits the rows on screen.
        rows[i]
            ->findChild<Views::ColorLabel *>(u"running"_s)
            ->setText(Forms::runningText(m_folders->shown()[i], m_store.ports()));
    }
}

// The desktop's own folder chooser where it has one; Qt's, where it serves, takes several
// folders at once: its views are switched to extended selection.
void ProjectsTab::chooseFolders()
{
    // One chooser at a time: while m_dialog is set, another click on the button does nothing.
    if (m_dialog)
        return;
    auto *dialog = new QFileDialog(window(), u"Add Project Folders"_s, QDir::homePath());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, u"Add"_s);
    // Only list and tree views are changed, since these are the ones that show folders to choose
    // from; other item views in the dialog keep their mode.
    for (auto *view : dialog->findChildren<QAbstractItemView *>()) {
        if (qobject_cast<QListView *>(view) || qobject_cast<QTreeView *>(view))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    connect(dialog, &QFileDialog::filesSelected, this, &ProjectsTab::addFolders);
    m_dialog = dialog;
    // open returns at once, so the choice arrives later through filesSelected, which had to be
    // connected before this point.
    dialog->open();
}

void ProjectsTab::addFolders(const QStringList &paths)
{
    for (const QString &path : paths) {
        // cleanPath gives one spelling per folder, so /home/me/code/ and /home/me/code count as
        // the same entry in the test below.
        const QString folder = QDir::cleanPath(path);
        // The stored list is read anew for every path, so each folder is added to what the
        // previous pass wrote and a path given twice is added once.
        if (!m_binder.data().projectFolders.contains(folder))
            m_binder.write(&SettingsData::projectFolders,
                           m_binder.data().projectFolders + QStringList{folder});
    }
}

QWidget *ProjectsTab::detectionGroup()
{
    auto *group = new SGroup(u"Detection"_s, std::nullopt, this);
    m_binder.toggle(group
                        ->add(new SToggleRow(u"Find project from the process’s working directory"_s,
                                             u"Walks up to the nearest marker file"_s))
                        ->toggle(),
                    &SettingsData::detectFromWorkingDirectory);
    // This call creates m_markerRow, so it has to come before the row is added to the group.
    buildMarkerRow();
    group->add(m_markerRow);
    m_binder.toggle(
        group->add(new SToggleRow(u"Show framework badges (Next.js, Vite, Laravel…)"_s))->toggle(),
        &SettingsData::showFrameworkBadges);
    m_binder.toggle(group
                        ->add(new SToggleRow(u"Map Docker containers to Compose projects"_s,
                                             u"Reads com.docker.compose labels"_s))
                        ->toggle(),
                    &SettingsData::dockerCompose);
    m_binder.toggle(group->add(new SToggleRow(u"Show Git branch"_s))->toggle(),
                    &SettingsData::showGitBranch);
    return group;
}

void ProjectsTab::buildMarkerRow()
{
    m_markerRow = new QWidget(this);
    auto *layout = new QVBoxLayout(m_markerRow);
    layout->setContentsMargins(12, 9, 12, 9);
    layout->setSpacing(8);
    auto *title = new Views::ColorLabel(u"Marker files"_s, Fonts::ui(13), Theme::text, m_markerRow);
    layout->addWidget(title);
    auto *chips = new QWidget(m_markerRow);
    m_chips = new Views::FlowLayout(chips, 6);
    layout->addWidget(chips);
    // Made once and kept through every rebuild of the chips, because the marker form is opened
    // from this button.
    m_addMarker = new AddChipButton(chips);
    connect(m_addMarker, &QAbstractButton::clicked, this, &ProjectsTab::openMarkerForm);
    m_chips->addWidget(m_addMarker);
    m_binder.follow([this, title](const SettingsData &data) {
        // Disabling the row disables the chips and "+ Add" inside it, which fade when they paint.
        // The title is a plain label and needs its opacity set, and that must come after
        // setEnabled because it is worked out from the new state.
        m_markerRow->setEnabled(data.detectFromWorkingDirectory);
        title->setOpacity(rowOpacity(m_markerRow));
        showMarkers(data.markers);
    });
}

// The chips again in stored order, "+ Add" kept last; only when the list changed.
void ProjectsTab::showMarkers(const QList<MarkerFile> &markers)
{
    // The count includes "+ Add", so more than 1 means that chips are present. With no markers the
    // count is 1 and the row is laid out again each time, which only takes out the button and puts
    // it back.
    if (markers == m_shownMarkers && m_chips->count() > 1)
        return;
    m_shownMarkers = markers;
    while (m_chips->count() > 0) {
        QLayoutItem *item = m_chips->takeAt(0);
        // A chip may be the sender of the change that rebuilds them.
        if (QWidget *chip = item->widget(); chip != m_addMarker) {
            // Hidden at once because the real deletion waits for the event loop, and the old chips
            // would otherwise be seen beside the new ones.
            chip->hide();
            chip->deleteLater();
        }
        // The item does not own its widget, so "+ Add" remains and can be added again at the end.
        delete item;
    }
    QWidget *chips = m_chips->parentWidget();
    for (const MarkerFile &marker : markers) {
        auto *chip = new MarkerChip(marker, chips);
        // The handler holds the marker's name and not its position or a copy of the list, so it
        // still hits the right entry when the stored list has changed in the meantime.
        connect(chip, &QAbstractButton::clicked, this, [this, name = marker.name] {
            QList<MarkerFile> list = m_binder.data().markers;
            for (MarkerFile &entry : list) {
                if (entry.name == name)
                    entry.enabled = !entry.enabled;
            }
            m_binder.write(&SettingsData::markers, list);
        });
        // The action is a child of the chip and goes with it, so a rebuild leaves no actions
        // behind.
        auto *remove = new QAction(u"Remove"_s, chip);
        chip->addAction(remove);
        connect(chip, &QWidget::customContextMenuRequested, this,
                [this, chip](const QPoint &at) { openChipMenu(chip, at); });
        connect(remove, &QAction::triggered, this, [this, name = marker.name] {
            QList<MarkerFile> list = m_binder.data().markers;
            list.removeIf([&](const MarkerFile &entry) { return entry.name == name; });
            m_binder.write(&SettingsData::markers, list);
        });
        m_chips->addWidget(chip);
        // The tab may already be on screen, and a child added to a visible parent does not appear
        // by itself.
        chip->show();
    }
    m_chips->addWidget(m_addMarker);
}

// The chip's menu: its one entry removes, so it is drawn destructive, in the danger colour.
// The menu hangs on the tab, not on the chip: removing the marker deletes the chip.
void ProjectsTab::openChipMenu(QWidget *chip, const QPoint &at)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu only borrows the actions; they still belong to the chip.
    menu->addActions(chip->actions());
    QPalette palette = menu->palette();
    // Styles differ in the role they use for the text of menu entries, so all three are coloured.
    for (const QPalette::ColorRole role :
         {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(role, Theme::danger.resolved());
    menu->setPalette(palette);
    // The position arrives in the chip's own coordinates and has to be turned into screen
    // coordinates. popup returns at once, so the chip's handler is not held up while the menu is
    // open.
    menu->popup(chip->mapToGlobal(at));
}

void ProjectsTab::openMarkerForm()
{
    m_form.open(
        m_addMarker, {{u"File name"_s, u"e.g. deno.json"_s}}, [this](const QStringList &values) {
            // value(0) gives an empty string and not a failure when the form delivers no text. No
            // value as result means that there is no new list.
            const auto markers = Forms::withMarker(m_binder.data().markers, values.value(0));
            if (markers)
                m_binder.write(&SettingsData::markers, *markers);
            // The form learns from this whether the name was taken: true after a write, false when
            // nothing was stored.
            return markers.has_value();
        });
}

QWidget *ProjectsTab::openWithGroup()
{
    auto *group = new SGroup(u"Open project with"_s, std::nullopt, this);
    // The catalogue function itself is passed, not its result, because bindAppPicker calls it
    // again on later settings changes.
    bindAppPicker(group->add(new SPickerRow(u"Editor"_s))->picker(), &AppCatalog::editors,
                  &SettingsData::editorBundleID);
    bindAppPicker(group->add(new SPickerRow(u"Terminal"_s))->picker(), &AppCatalog::terminals,
                  &SettingsData::terminalBundleID);
    return group;
}

// The installed candidates (and a saved one that is gone) are looked up again on every
// settings change; picking one stores its id as it stands, "" for "None found".
void ProjectsTab::bindAppPicker(QComboBox *picker, const QList<AppChoice> &(*candidates)(),
                                std::optional<QString> SettingsData::*field)
{
    // Both handlers below need the same list and outlive this call, so they share its ownership.
    // It always mirrors the picker's items, which lets an index in one serve in the other.
    auto options = std::make_shared<QList<Forms::Option<QString>>>();
    // Only a choice by the user raises activated; refilling the picker and moving its selection
    // below write nothing back.
    connect(picker, &QComboBox::activated, this, [this, options, field](int index) {
        if (index >= 0 && index < options->size())
            m_binder.write(field, std::optional((*options)[index].value));
    });
    m_binder.follow([picker, candidates, field, options](const SettingsData &data) {
        const QList<AppChoice> installed = AppCatalog::installed(candidates());
        const auto current = Forms::appOptions(installed, data.*field);
        // The picker is refilled only when the options differ, so an unrelated settings change
        // leaves its items alone.
        if (current != *options) {
            *options = current;
            picker->clear();
            for (const auto &option : current)
                picker->addItem(option.title);
        }
        // Done even when the options are the same, since the stored choice may have moved to
        // another of them, and a refill loses the selection.
        picker->setCurrentIndex(
            SettingsBinder::indexOf(*options, Forms::appSelection(installed, data.*field)));
    });
}

} // namespace TideWarden::SettingsWindow
