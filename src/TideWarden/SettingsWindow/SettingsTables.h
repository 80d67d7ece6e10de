#pragma once

// The editable lists of the settings tabs: a column header, zebra-striped selectable rows,
// the plus and minus bar under a list, and the small form that adds an entry, shown in a
// popover under the bar. TableSection puts them together in a card with a heading. They
// know nothing of the lists; the tab supplies the cells, the selection and the checks.

#include "Accessibility.h"
#include "SettingsRows.h"

#include <QFrame>
#include <QLineEdit>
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

} // namespace TideWarden::SettingsWindow
