/*
 * Builds a row of checkable buttons in one of two looks, with at most one chosen at a time. The
 * control paints the ground and each segment paints itself over it, both branching on the same
 * style value. The selection lives in the button group, whose ids are the positions in the title
 * list. A click passes through the group and comes out as segmentClicked, while setCurrentIndex
 * changes the selection without that signal.
 */
#include "SegmentedControl.h"

#include "Fonts.h"
#include "Painting.h"
#include "Theme.h"

#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace TideWarden::Views {

using namespace Qt::StringLiterals;

namespace {
constexpr int capsuleHeight = 24;
constexpr qreal countGap = 4;
constexpr int joinedHeight = 22;
constexpr int joinedPadding = 12;
} // namespace

SegmentButton::SegmentButton(const QString &title, SegmentStyle style, QWidget *parent)
    : PaintedButton(parent), m_style(style)
{
    setTitle(title);
    setCheckable(true);
    // The event's state names what changed, not its new value, so selected is set to true both
    // when the segment is chosen and when it is left.
    connect(this, &QAbstractButton::toggled, this, [this] {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    });
    switch (style) {
    case SegmentStyle::capsules:
        // The size follows the chosen look, the wider one.
        setFont(Fonts::ui(12, Fonts::semibold));
        takeTabFocus(6);
        setFixedHeight(capsuleHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Replaces the bare title that setTitle gave as the accessible name, so the count is read
        // even before the first setCount.
        nameWithCount();
        break;
    case SegmentStyle::joined:
        setFont(Fonts::ui(12));
        setCursor(Qt::PointingHandCursor);
        break;
    }
}

void SegmentButton::setCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    nameWithCount();
    update();
}

// A capsule is read as it shows: "Projects 3".
void SegmentButton::nameWithCount()
{
    if (m_style == SegmentStyle::capsules)
        setAccessibleName(u"%1 %2"_s.arg(text()).arg(m_count));
}

void SegmentButton::addAccessibleStates(QAccessible::State &state) const
{
    state.selectable = true;
    state.selected = isChecked();
}

QSize SegmentButton::sizeHint() const
{
    switch (m_style) {
    case SegmentStyle::capsules: {
        const Fonts::Metrics metrics(font());
        // Title and count are measured in semibold, so the lighter unchosen text fits too. The 16
        // leaves 8 at each end: an advance of 50.3 gives 70.3, rounded up to 71.
        return QSize(
            int(std::ceil(metrics.advance(text() + QString::number(m_count)) + countGap + 16)),
            capsuleHeight);
    }
    case SegmentStyle::joined:
        break;
    }
    return {fontMetrics().horizontalAdvance(text()) + 2 * joinedPadding, joinedHeight};
}

void SegmentButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    switch (m_style) {
    case SegmentStyle::capsules:
        paintCapsule(painter);
        break;
    case SegmentStyle::joined:
        paintJoined(painter);
        break;
    }
}

// [ title 4 count ] centred; the chosen one on Theme::selectedSeg with a 1-point shadow.
void SegmentButton::paintCapsule(QPainter &painter) const
{
    const QRectF capsule = QRectF(rect());
    if (isChecked()) {
        fillContinuousRect(painter, capsule.translated(0, 1), 6, Color::black(0.12).resolved());
        fillContinuousRect(painter, capsule, 6, Theme::selectedSeg.resolved());
    }
    const QFont font = Fonts::ui(12, isChecked() ? Fonts::semibold : Fonts::medium);
    const Fonts::Metrics metrics(font);
    const QString count = QString::number(m_count);
    const qreal titleWidth = metrics.advance(text());
    const qreal total = titleWidth + countGap + metrics.advance(count);
    // With a width of 100, a title of 50 and a count of 7, the total is 61, the title starts at
    // 19.5 and the count at 73.5.
    const qreal left = (width() - total) / 2;
    painter.setPen((isChecked() ? Color::primary() : Theme::body).resolved());
    Fonts::draw(painter, QRectF(left, 0, titleWidth + 1, height()),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text(), font);
    // Set after the title is drawn, so only the count is dimmed.
    painter.setOpacity(0.6);
    Fonts::draw(painter, QRectF(left + titleWidth + countGap, 0, width(), height()),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, count, font);
}

// The title centred; the chosen one on a raised face inset from the track.
void SegmentButton::paintJoined(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    if (isChecked()) {
        // The inset also leaves room for the shadow, which is drawn first and half a point lower,
        // to stay inside the widget.
        const QRectF face = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Color::black(0.10).resolved());
        painter.drawRoundedRect(face.translated(0, 0.5), 5, 5);
        painter.setBrush(Theme::selectedSeg.resolved());
        painter.drawRoundedRect(face, 5, 5);
    }
    painter.setPen((isChecked() ? Theme::text : Theme::body).resolved());
    // A copy takes the heavier weight; the widget's own font, which sizeHint measures, stays as it
    // is.
    QFont face = font();
    if (isChecked())
        face.setWeight(Fonts::medium);
    painter.setFont(face);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

SegmentedControl::SegmentedControl(const QStringList &titles, SegmentStyle style, QWidget *parent)
    : QWidget(parent), m_style(style)
{
    const bool capsules = style == SegmentStyle::capsules;
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(QMargins() + (capsules ? 2 : 0));
    layout->setSpacing(capsules ? 2 : 0);
    for (int i = 0; i < titles.size(); ++i) {
        auto *segment = new SegmentButton(titles[i], style, this);
        m_group.addButton(segment, i);
        m_segments.append(segment);
        // Capsules share the width through equal stretch; joined segments get none, and the
        // control's fixed size policy below keeps them at their hints.
        layout->addWidget(segment, capsules ? 1 : 0);
    }
    m_group.setExclusive(true);
    // The group has already moved the selection when this runs, so listeners read the new
    // currentIndex. Clicking the chosen segment again emits too. The repaint is needed because the
    // dividers depend on which segment is chosen.
    connect(&m_group, &QButtonGroup::idClicked, this, [this](int id) {
        update();
        emit segmentClicked(id);
    });
    if (!capsules)
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SegmentedControl::setCurrentIndex(int index)
{
    if (QAbstractButton *button = m_group.button(index)) {
        button->setChecked(true);
    } else if (QAbstractButton *checked = m_group.checkedButton()) {
        // An index without a button, such as -1, clears the selection. An exclusive group refuses
        // to uncheck its chosen button, so exclusivity is lifted for that one step and then
        // restored.
        m_group.setExclusive(false);
        checked->setChecked(false);
        m_group.setExclusive(true);
    }
    update();
}

int SegmentedControl::currentIndex() const
{
    // Gives -1 when no segment is chosen.
    return m_group.checkedId();
}

void SegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    switch (m_style) {
    case SegmentStyle::capsules:
        fillContinuousRect(painter, rect(), 8, Color::primary(0.06).resolved());
        return;
    case SegmentStyle::joined:
        break;
    }
    // The sunken track, with a thin divider between two unchosen segments.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Color::primary(0.07).resolved());
    painter.drawRoundedRect(QRectF(rect()), 6.5, 6.5);
    const QColor divider = Color::primary(0.15).resolved();
    const int checked = m_group.checkedId();
    for (int i = 1; i < count(); ++i) {
        // Skips the dividers on both sides of the chosen segment. With four segments and 1 chosen,
        // i = 1 and i = 2 are skipped and only i = 3 is drawn; with none chosen, the id is -1 and
        // no divider is skipped.
        if (i == checked || i - 1 == checked)
            continue;
        const qreal x = segment(i)->geometry().left();
        fillHairline(painter, QRectF(x - 0.25, 5, 0.5, height() - 10), divider);
    }
}

} // namespace TideWarden::Views
