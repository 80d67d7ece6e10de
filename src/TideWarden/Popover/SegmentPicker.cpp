/*
 * Draws the segment picker and connects it to the store. A click only writes the chosen segment to
 * the store; the buttons take their counts and selection back from it in refresh, so the store
 * stays the single source of both. The owner has to call refresh after the store changes. Buttons
 * repaint only when a value really differs, which makes repeated refreshes cheap.
 */
#include "SegmentPicker.h"

#include "Fonts.h"
#include "Painting.h"
#include "PortStore.h"
#include "Theme.h"

#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace TideWarden::Popover {

using namespace Views;

SegmentButton::SegmentButton(Segment segment, const QString &title, QWidget *parent)
    : PaintedButton(parent), m_segment(segment)
{
    setTitle(title);
    // sizeHint measures with this semibold font, while unselected titles are painted in medium.
    // The hint therefore does not change with the selection.
    setFont(Fonts::ui(12, Fonts::semibold));
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(24);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SegmentButton::setCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    update();
}

void SegmentButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    QAccessible::State changed;
    // The event's state marks which flag flipped, not its new value. m_selected is assigned
    // beforehand, so assistive technology that asks through addAccessibleStates gets the new
    // value.
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    update();
}

void SegmentButton::addAccessibleStates(QAccessible::State &state) const
{
    state.selectable = true;
    state.selected = m_selected;
}

QSize SegmentButton::sizeHint() const
{
    const Fonts::Metrics metrics(font());
    // Adds the gap of 4 between title and count and 16 of padding, rounded up: an advance of 40.3
    // gives a width of 61.
    return QSize(int(std::ceil(metrics.advance(text() + QString::number(m_count)) + 4 + 16)), 24);
}

void SegmentButton::paintEvent(QPaintEvent *)
{
    // [ title 4 count ] centred; the selected one on Theme::selectedSeg with a 1-point shadow.
    QPainter painter(this);
    const QRectF capsule = QRectF(rect());
    if (m_selected) {
        fillContinuousRect(painter, capsule.translated(0, 1), 6, Color::black(0.12).resolved());
        fillContinuousRect(painter, capsule, 6, Theme::selectedSeg.resolved());
    }
    const QFont font = Fonts::ui(12, m_selected ? Fonts::semibold : Fonts::medium);
    const Fonts::Metrics metrics(font);
    const QString count = QString::number(m_count);
    const qreal titleWidth = metrics.advance(text());
    const qreal total = titleWidth + 4 + metrics.advance(count);
    // With a width of 100, a title of 30 and a count of 8, the total is 42, the title starts at 29
    // and the count at 63, which leaves 29 on both sides.
    const qreal left = (width() - total) / 2;
    const QColor ink = (m_selected ? Color::primary() : Theme::body).resolved();
    painter.setPen(ink);
    // The extra point of width is slack for the title's last glyph.
    Fonts::draw(painter, QRectF(left, 0, titleWidth + 1, height()),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text(), font);
    // Set only after the title is drawn, so the count alone is dimmed.
    painter.setOpacity(0.6);
    Fonts::draw(painter, QRectF(left + titleWidth + 4, 0, width(), height()),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, count, font);
}

SegmentPicker::SegmentPicker(PortStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    const std::pair<Segment, QString> items[] = {{Segment::all, tr("All")},
                                                 {Segment::projects, tr("Projects")},
                                                 {Segment::services, tr("Services")}};
    // The equal stretch gives the segments equal shares of the width. The lambda copies the
    // segment under its own name, because the loop's structured binding ends with each pass.
    for (const auto &[segment, title] : items) {
        auto *button = new SegmentButton(segment, title, this);
        // The store ignores the segment already selected: a second click writes nothing.
        connect(button, &QAbstractButton::clicked, this,
                [this, segment = segment] { m_store.setSegment(segment); });
        row->addWidget(button, 1);
        m_buttons.append(button);
    }
    refresh();
}

// Also runs once at the end of the constructor, so the buttons start with real values. Every
// button is compared with the store's one segment, so selecting one deselects the others without a
// button group.
void SegmentPicker::refresh()
{
    const PortStore::Counts counts = m_store.counts();
    for (SegmentButton *button : m_buttons) {
        switch (button->segment()) {
        case Segment::all:
            button->setCount(counts.all);
            break;
        case Segment::projects:
            button->setCount(counts.projects);
            break;
        case Segment::services:
            button->setCount(counts.services);
            break;
        }
        button->setSelected(button->segment() == m_store.segment());
    }
}

void SegmentPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    fillContinuousRect(painter, rect(), 8, Color::primary(0.06).resolved());
}

} // namespace TideWarden::Popover
