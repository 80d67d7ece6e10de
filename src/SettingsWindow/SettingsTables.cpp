/*
 * Draws and drives an editable list and the popover form that adds to it. The section takes
 * finished rows and swaps them for the old ones. Neither a click nor an arrow key changes the
 * selection here: both emit the row's clicked(), and whoever owns the rows answers with
 * setSelected(), which repaints the row and passes the state to its cells. For a new entry the
 * form hands its texts to a callback; the slot wraps that callback so that an accepted entry
 * closes the popover, while a refused one leaves it open with the error line showing.
 */
#include "SettingsTables.h"

#include "Accessibility.h"
#include "ColorLabel.h"
#include "Fonts.h"
#include "Formatting.h"
#include "Icons.h"
#include "PaintedButton.h"
#include "Painting.h"
#include "WindowShape.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace TideWarden::SettingsWindow {

using Views::Color;
namespace Theme = Views::Theme;
namespace Fonts = Views::Fonts;

namespace {

// The form's error line. To assistive technologies an alert that says its text, which a
// screen reader reads out as the line shows.
class ErrorLine : public QWidget, public Views::AccessibleControl
{
public:
    ErrorLine(const QString &text, QWidget *parent) : QWidget(parent)
    {
        setAccessibleName(text);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new Views::ColorLabel(text, Fonts::ui(11.5), Theme::danger, this));
    }

    QAccessible::Role accessibleRole() const override { return QAccessible::AlertMessage; }
};

// One button of the plus and minus bar: a drawn plus or minus, centred in 28 x 24, with a
// divider along its trailing edge.
class BarButton : public Views::PaintedButton
{
public:
    BarButton(bool plus, const QString &label, QWidget *parent)
        : PaintedButton(parent), m_plus(plus)
    {
        setAccessibleName(label);
        setFixedSize(28, 24);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Color ink = isEnabled() ? Theme::body : Color::primary(0.25);
        Views::Icons::paint(painter, m_plus ? u"plus"_s : u"minus"_s, QRectF(rect()).center(), 11,
                            ink.resolved());
        // Half a unit wide and flush with the right edge: in a button 28 wide it covers 27.5 to
        // 28.
        Views::fillHairline(painter, QRectF(width() - 0.5, 0, 0.5, height()),
                            Color::primary(0.1).resolved());
    }

private:
    bool m_plus;
};

} // namespace

TableHeader::TableHeader(const TableColumns &columns, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    // The side margins and the spacing, 12 each, equal those of TableRow. Change them together, or
    // the titles no longer stand over their columns.
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(12);
    for (const auto &[title, width] : columns) {
        auto *label =
            new Views::ColorLabel(title, Fonts::ui(11.5, Fonts::semibold), Theme::secondary, this);
        if (width)
            label->setFixedWidth(*width);
        // A column with a width stays at it, with stretch 0; one without takes the space left
        // over.
        layout->addWidget(label, width ? 0 : 1);
    }
}

void TableHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The header is a plain rectangle that can lie in the card's rounded corners, so its fill is
    // clipped to the card's shape.
    Views::clipToParentCard(painter, *this, SettingsCard::radius);
    painter.fillRect(rect(), Color::primary(0.03).resolved());
    Views::fillHairline(painter, QRectF(0, height() - 0.5, width(), 0.5),
                        Color::primary(0.1).resolved());
}

TableRow::TableRow(int index, bool selected, QWidget *parent)
    : QWidget(parent), m_cells(new QHBoxLayout(this)), m_index(index), m_selected(selected)
{
    m_cells->setContentsMargins(12, 7, 12, 7);
    m_cells->setSpacing(12);
}

Views::ColorLabel *TableRow::addText(const QString &text, const QFont &font,
                                     std::optional<int> width, qreal opacity)
{
    auto *label =
        new Views::ColorLabel(TideWardenKit::Format::oneLine(text), font, Theme::text, this);
    label->setOpacity(opacity);
    if (width)
        label->setFixedWidth(*width);
    else
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_cells->addWidget(label, width ? 0 : 1);
    // The callback keeps a bare pointer to the label, which works because both belong to this row.
    // It also sets the first colour, since followSelection() runs it at once.
    followSelection(
        [label](bool selected) { label->setColor(selected ? Color::white() : Theme::text); });
    return label;
}

void TableRow::addCell(QWidget *cell, int stretch)
{
    cell->setParent(this);
    m_cells->addWidget(cell, stretch);
}

// The immediate call gives a cell its look for the state the row was built with; setSelected()
// runs the stored copy later, in the order of registration. Whatever the callback captures must
// last as long as the row.
void TableRow::followSelection(std::function<void(bool)> apply)
{
    apply(m_selected);
    m_followers.append(std::move(apply));
}

void TableRow::setSelected(bool selected)
{
    // ListTable calls this on every row for each selection, so the early return limits repaints
    // and accessibility events to the rows whose state really changes.
    if (m_selected == selected)
        return;
    m_selected = selected;
    for (const auto &apply : m_followers)
        apply(selected);
    update();
    QAccessible::State changed;
    // This flag says which state changed, not its new value, so it is true on deselection as well.
    // The value itself comes from addAccessibleStates(), which is why m_selected is set before the
    // event goes out.
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void TableRow::addAccessibleStates(QAccessible::State &state) const
{
    state.selectable = true;
    state.selected = m_selected;
}

QString TableRow::accessibleText() const
{
    QStringList texts;
    for (int i = 0; i < m_cells->count(); ++i) {
        const auto *cell = qobject_cast<const Views::ColorLabel *>(m_cells->itemAt(i)->widget());
        // Cells of other kinds and empty texts are left out, so that cells "a", "" and "b" read
        // "a, b" without a stray comma.
        if (cell && !cell->text().isEmpty())
            texts.append(cell->text());
    }
    return texts.join(u", "_s);
}

void TableRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_selected)
        painter.fillRect(rect(), Theme::accent.resolved());
    else if (m_index % 2 == 0)
        painter.fillRect(rect(), Color::primary(0.025).resolved());
}

void TableRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

PlusMinusBar::PlusMinusBar(const QString &addLabel, const QString &removeLabel, QWidget *parent)
    : QWidget(parent), m_add(new BarButton(true, addLabel, this)),
      m_remove(new BarButton(false, removeLabel, this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_add);
    layout->addWidget(m_remove);
    layout->addStretch(1);
    // A new bar has no selection to remove; setCanRemove() switches the button on once there is
    // one.
    m_remove->setEnabled(false);
    connect(m_add, &QAbstractButton::clicked, this, &PlusMinusBar::addClicked);
    connect(m_remove, &QAbstractButton::clicked, this, &PlusMinusBar::removeClicked);
}

void PlusMinusBar::setCanRemove(bool canRemove)
{
    m_remove->setEnabled(canRemove);
}

void PlusMinusBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Views::clipToParentCard(painter, *this, SettingsCard::radius);
    painter.fillRect(rect(), Color::primary(0.03).resolved());
    Views::fillHairline(painter, QRectF(0, 0, width(), 0.5), Color::primary(0.1).resolved());
}

AddEntryForm::AddEntryForm(const QList<std::pair<QString, QString>> &fields,
                           const QString &submitLabel, Submit onSubmit, QWidget *parent)
    : QWidget(parent), m_onSubmit(std::move(onSubmit))
{
    setFixedWidth(260);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    for (const auto &[label, placeholder] : fields) {
        auto *block = new QVBoxLayout;
        block->setSpacing(3);
        block->addWidget(
            new Views::ColorLabel(label, Fonts::ui(11.5, Fonts::medium), Theme::secondary, this));
        auto *field = new QLineEdit(this);
        field->setPlaceholderText(placeholder);
        field->setFont(Fonts::ui(12.5));
        field->setAccessibleName(label);
        connect(field, &QLineEdit::returnPressed, this, &AddEntryForm::submit);
        block->addWidget(field);
        layout->addLayout(block);
        m_fields.append(field);
    }
    m_error = new ErrorLine(u"Check the values and try again."_s, this);
    m_error->setObjectName(u"formError"_s);
    m_error->hide();
    layout->addWidget(m_error);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_submit = new QPushButton(submitLabel, this);
    m_submit->setDefault(true);
    m_submit->setFont(Fonts::ui(12.5));
    connect(m_submit, &QPushButton::clicked, this, &AddEntryForm::submit);
    buttons->addWidget(m_submit);
    layout->addLayout(buttons);
}

// Asks for the line's own hidden flag, not isVisible(), which would also be false whenever the
// form itself is not on screen.
bool AddEntryForm::isFailed() const
{
    return !m_error->isHidden();
}

void AddEntryForm::submit()
{
    QStringList values;
    for (const QLineEdit *field : m_fields)
        values.append(field->text());
    // The check may close the popover that holds this form; the form outlives the call.
    const bool accepted = m_onSubmit(values);
    // Still valid after the popover closed, because WA_DeleteOnClose defers the deletion to the
    // event loop. An accepted entry hides the line, a refused one shows it.
    m_error->setHidden(accepted);
}

// The anchor is also the parent, so the popover is destroyed with it and m_anchor does not outlive
// its target. The name is copied from the anchor once, here.
EntryPopover::EntryPopover(const QList<std::pair<QString, QString>> &fields,
                           AddEntryForm::Submit onSubmit, QWidget *anchor)
    : QFrame(anchor, Qt::Popup | Qt::FramelessWindowHint), m_anchor(anchor)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(anchor->accessibleName());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    m_form = new AddEntryForm(fields, u"Add"_s, std::move(onSubmit), this);
    layout->addWidget(m_form);
    new Views::WindowShape(radius, Theme::alertFill, Color::primary(0.15), this);
}

void EntryPopover::open()
{
    // The size must be settled before the position, as the placement below reads height() and
    // width().
    adjustSize();
    // Hung from the anchor's bottom left corner, so that it opens at the button that asked
    // for it; above the anchor where the screen ends below it.
    QPoint origin = m_anchor->mapToGlobal(QPoint(0, m_anchor->height() + 4));
    if (const QScreen *screen = m_anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // The - 1 matches QRect::bottom(), which is the last row inside the area. With a bottom of
        // 1079, a height of 200 and an anchor 24 tall at y = 853, the origin is 881 and the last
        // row 1080, so the popover moves above, to 853 - 4 - 200 = 649.
        if (origin.y() + height() - 1 > area.bottom())
            origin.setY(m_anchor->mapToGlobal(QPoint(0, 0)).y() - 4 - height());
        // std::clamp needs an upper bound no lower than the lower one. The inner max ensures that
        // when the popover is wider than the screen, which then starts at the left edge; the
        // vertical clamp does the same with the top.
        origin.setX(
            std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() - width())));
        origin.setY(
            std::clamp(origin.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(origin);
    show();
    // The form needs at least one field, as the first is taken without a check.
    m_form->field(0)->setFocus(Qt::PopupFocusReason);
}

void EntryPopover::paintEvent(QPaintEvent *)
{
    // Square: the shape rounds it where a compositor runs, and draws its edge.
    QPainter(this).fillRect(rect(), Theme::alertFill.resolved());
}

// Every way of closing ends in a hide, so closed() is sent from here; the flag keeps a second hide
// from sending it again.
void EntryPopover::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    if (!m_closed) {
        m_closed = true;
        emit closed();
    }
}

void EntryFormSlot::open(QWidget *anchor, const QList<std::pair<QString, QString>> &fields,
                         AddEntryForm::Submit accept)
{
    // The earlier popover is only closed here and deletes itself later; the pointer moves on to
    // the new one right away.
    if (m_popover)
        m_popover->close();
    m_popover = new EntryPopover(
        fields,
        [this, accept = std::move(accept)](const QStringList &values) {
            // The popover is closed only after the tab's check has accepted. The lambda holds the
            // slot's address, so the slot must outlive the open popover.
            if (!accept(values))
                return false;
            // The check may have run code that destroyed the popover; the QPointer is then null.
            if (m_popover)
                m_popover->close();
            return true;
        },
        anchor);
    m_popover->open();
}

TableSection::TableSection(const QString &heading, const std::optional<TableColumns> &columns,
                           const QString &emptyText, const QString &addLabel,
                           const QString &removeLabel, QWidget *parent)
    : QWidget(parent), m_card(new SettingsCard(false, this)), m_rowBox(new QVBoxLayout),
      m_bar(new PlusMinusBar(addLabel, removeLabel, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(groupHeading(heading, this));
    layout->addWidget(m_card);
    setAccessibleName(heading);
    setFocusPolicy(Qt::StrongFocus);
    // The order of these additions is the order in the card: header, empty text, rows, bar. The
    // rows have a layout of their own so that setRows() can refill it without disturbing the rest.
    if (columns)
        m_card->rows()->addWidget(new TableHeader(*columns, m_card));
    m_empty = new QWidget(m_card);
    auto *emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->setContentsMargins(14, 14, 14, 14);
    auto *empty =
        wrappingLabel(emptyText, Fonts::ui(12), Theme::secondary, tabContentWidth - 28, m_empty);
    empty->setObjectName(u"emptyText"_s);
    emptyLayout->addWidget(empty);
    m_card->rows()->addWidget(m_empty);
    m_rowBox->setSpacing(0);
    m_card->rows()->addLayout(m_rowBox);
    m_card->rows()->addWidget(m_bar);
}

void TableSection::setRows(const QList<TableRow *> &rows)
{
    // A row may be the sender of the change that replaces the rows.
    for (TableRow *row : std::as_const(m_rows)) {
        // Deletion waits for the event loop, so the old row is hidden now to stop it taking up
        // space beside the new ones. The new list must therefore not contain a row from the old
        // one.
        row->hide();
        row->deleteLater();
    }
    m_rows = rows;
    for (TableRow *row : rows)
        m_rowBox->addWidget(row);
    m_empty->setVisible(rows.isEmpty());
}

void TableSection::keyPressEvent(QKeyEvent *event)
{
    const int step = event->key() == Qt::Key_Down ? 1 : event->key() == Qt::Key_Up ? -1 : 0;
    // Other keys, and arrows in an empty list, go to the base class, which lets them travel on to
    // the parent.
    if (step == 0 || m_rows.isEmpty())
        return QWidget::keyPressEvent(event);
    const auto selected = std::find_if(m_rows.cbegin(), m_rows.cend(),
                                       [](TableRow *row) { return row->isSelected(); });
    // Without a selection, Down takes the first row and Up the last.
    const qsizetype at =
        selected == m_rows.cend()
            ? (step > 0 ? 0 : m_rows.size() - 1)
            : std::clamp<qsizetype>(selected - m_rows.cbegin() + step, 0, m_rows.size() - 1);
    // Sent in the row's name, so a key takes the same path as a mouse press and the row's own
    // connection decides what is selected.
    emit m_rows.at(at)->clicked();
}

} // namespace TideWarden::SettingsWindow
