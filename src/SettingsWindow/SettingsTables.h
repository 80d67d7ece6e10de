#pragma once

// The editable lists of the settings tabs: a column header, zebra-striped selectable rows,
// the plus and minus bar under a list, and the small form that adds an entry, shown in a
// popover under the bar. TableSection puts them together in a card with a heading. They
// know nothing of the lists; ListTable binds a section to one list of the settings
// document, and the tab supplies the cells and the checks of a new entry.

#include "Accessibility.h"
#include "SettingsBinder.h"
#include "SettingsRows.h"

#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <optional>
#include <utility>

namespace TideWarden::SettingsWindow {

// Column titles: a fixed width in pixels, or absent for the one column that takes the rest.
using TableColumns = QList<std::pair<QString, std::optional<int>>>;

class TableHeader : public QWidget
{
    Q_OBJECT

public:
    explicit TableHeader(const TableColumns &columns, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One line of a list, its cells side by side; a click anywhere on the row emits clicked().
// Selected rows are accent-filled with white text, even rows tinted. To assistive
// technologies a selectable list item named by its text cells.
class TableRow : public QWidget, public Views::AccessibleControl
{
    Q_OBJECT

public:
    TableRow(int index, bool selected, QWidget *parent = nullptr);
    // A text cell in the row's text colour (white while selected), `width` pixels wide or,
    // without one, taking the remaining width; on one line, as Format::oneLine shows it.
    Views::ColorLabel *addText(const QString &text, const QFont &font, std::optional<int> width,
                               qreal opacity = 1.0);
    void addCell(QWidget *cell, int stretch = 0);
    // Runs `apply` with the selection now and on every change of it.
    void followSelection(std::function<void(bool selected)> apply);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QAccessible::Role accessibleRole() const override { return QAccessible::ListItem; }
    void addAccessibleStates(QAccessible::State &state) const override;
    QString accessibleText() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QHBoxLayout *m_cells;
    int m_index;
    bool m_selected;
    QList<std::function<void(bool)>> m_followers;
};

class PlusMinusBar : public QWidget
{
    Q_OBJECT

public:
    PlusMinusBar(const QString &addLabel, const QString &removeLabel, QWidget *parent = nullptr);
    void setCanRemove(bool canRemove);
    QAbstractButton *addButton() const { return m_add; }
    QAbstractButton *removeButton() const { return m_remove; }

signals:
    void addClicked();
    void removeClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QAbstractButton *m_add;
    QAbstractButton *m_remove;
};

// Labelled text fields over an "Add" button. Submitting (the button, or Return in any
// field) hands the texts, untrimmed, to the check; a refusal shows the error line, which
// stays until a later submission is accepted. The form never clears or closes itself.
class AddEntryForm : public QWidget
{
    Q_OBJECT

public:
    using Submit = std::function<bool(const QStringList &values)>;

    AddEntryForm(const QList<std::pair<QString, QString>> &fields, const QString &submitLabel,
                 Submit onSubmit, QWidget *parent = nullptr);
    QLineEdit *field(int index) const { return m_fields.at(index); }
    QPushButton *submitButton() const { return m_submit; }
    bool isFailed() const;
    void submit();

private:
    QList<QLineEdit *> m_fields;
    QWidget *m_error;
    QPushButton *m_submit;
    Submit m_onSubmit;
};

// A popup panel under an anchor widget holding one AddEntryForm. It closes when the user
// clicks outside it or presses Escape, or when close() is called, and then deletes itself.
// To assistive technologies a window named like its anchor ("Add folder").
class EntryPopover : public QFrame, public Views::AccessibleControl
{
    Q_OBJECT

public:
    static constexpr qreal radius = 10;

    EntryPopover(const QList<std::pair<QString, QString>> &fields, AddEntryForm::Submit onSubmit,
                 QWidget *anchor);
    AddEntryForm *form() const { return m_form; }
    // Shows the popover from the anchor's bottom left corner (above the anchor where the
    // screen ends), the first field focused.
    void open();

    QAccessible::Role accessibleRole() const override { return QAccessible::Window; }

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *m_anchor;
    AddEntryForm *m_form;
    bool m_closed = false;
};

// A heading over a card holding an optional column header, the rows (or the empty text
// while there are none) and a plus and minus bar. It is one stop of the Tab chain, where the
// arrow keys choose a row as a click does; to assistive technologies a list named by its
// heading.
class TableSection : public QWidget, public Views::AccessibleControl
{
    Q_OBJECT

public:
    TableSection(const QString &heading, const std::optional<TableColumns> &columns,
                 const QString &emptyText, const QString &addLabel, const QString &removeLabel,
                 QWidget *parent = nullptr);
    // Replaces the rows; no rows shows the empty text.
    void setRows(const QList<TableRow *> &rows);
    QList<TableRow *> rows() const { return m_rows; }
    PlusMinusBar *bar() const { return m_bar; }
    SettingsCard *card() const { return m_card; }

    QAccessible::Role accessibleRole() const override { return QAccessible::List; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    SettingsCard *m_card;
    QVBoxLayout *m_rowBox;
    QWidget *m_empty;
    PlusMinusBar *m_bar;
    QList<TableRow *> m_rows;
};

// The one add form a tab shows at a time: opening one closes the one before, and the form
// closes once its check accepts an entry.
class EntryFormSlot
{
public:
    void open(QWidget *anchor, const QList<std::pair<QString, QString>> &fields,
              AddEntryForm::Submit accept);
    // The form's popover while one is open.
    EntryPopover *popover() const { return m_popover; }

private:
    QPointer<EntryPopover> m_popover;
};

// Binds a TableSection to one list of the settings document. It shows a row per entry in
// stored order, built by the tab's `fill`, again whenever a settings change alters the list
// (and only then). A click on a row selects its entry by key; the selection is kept across
// changes, and the minus button, enabled while there is one, removes every entry with that
// key (one write) and clears it. The plus button is the tab's to connect, or addFromForm()'s.
template <typename Entry, typename Key> class ListTable
{
public:
    using List = QList<Entry> SettingsData::*;
    using KeyOf = Key (*)(const Entry &entry);
    using Fill = std::function<void(TableRow &row, const Entry &entry)>;
    // The list with the entry the form's texts describe, or absent to refuse them.
    using WithEntry = std::function<std::optional<QList<Entry>>(const QList<Entry> &list,
                                                                const QStringList &values)>;

    ListTable(TableSection *section, SettingsBinder &binder, List list, KeyOf keyOf, Fill fill)
        : m_section(section), m_binder(binder), m_list(list), m_keyOf(keyOf),
          m_fill(std::move(fill))
    {
        QObject::connect(section->bar(), &PlusMinusBar::removeClicked, section,
                         [this] { removeSelected(); });
        binder.follow([this](const SettingsData &data) { show(data.*m_list); });
    }
    ListTable(const ListTable &) = delete;
    ListTable &operator=(const ListTable &) = delete;

    TableSection *section() const { return m_section; }
    // The entries the rows show, in their order.
    const QList<Entry> &shown() const { return m_shown; }

    // The plus button opens `slot` with `fields`; an entry that `withEntry` accepts is
    // written, one write, and closes the form.
    void addFromForm(EntryFormSlot &slot, const QList<std::pair<QString, QString>> &fields,
                     WithEntry withEntry)
    {
        PlusMinusBar *bar = m_section->bar();
        QObject::connect(bar, &PlusMinusBar::addClicked, m_section, [=, this, &slot] {
            slot.open(bar->addButton(), fields, [this, withEntry](const QStringList &values) {
                const std::optional<QList<Entry>> list = withEntry(m_binder.data().*m_list, values);
                if (list)
                    m_binder.write(m_list, *list);
                return list.has_value();
            });
        });
    }

private:
    void show(const QList<Entry> &entries)
    {
        if (m_built && entries == m_shown)
            return;
        m_built = true;
        m_shown = entries;
        QList<TableRow *> rows;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const Key key = m_keyOf(entries[i]);
            auto *row = new TableRow(int(i), key == m_selected);
            m_fill(*row, entries[i]);
            QObject::connect(row, &TableRow::clicked, m_section, [this, key] { select(key); });
            rows.append(row);
        }
        m_section->setRows(rows);
    }

    void select(std::optional<Key> key)
    {
        m_selected = key;
        const QList<TableRow *> rows = m_section->rows();
        for (qsizetype i = 0; i < rows.size(); ++i)
            rows[i]->setSelected(m_keyOf(m_shown[i]) == key);
        m_section->bar()->setCanRemove(key.has_value());
    }

    void removeSelected()
    {
        if (!m_selected)
            return;
        QList<Entry> list = m_binder.data().*m_list;
        list.removeIf([this](const Entry &entry) { return m_keyOf(entry) == *m_selected; });
        m_binder.write(m_list, list);
        select(std::nullopt);
    }

    TableSection *m_section;
    SettingsBinder &m_binder;
    List m_list;
    KeyOf m_keyOf;
    Fill m_fill;
    QList<Entry> m_shown;
    bool m_built = false;
    std::optional<Key> m_selected;
};

} // namespace TideWarden::SettingsWindow
