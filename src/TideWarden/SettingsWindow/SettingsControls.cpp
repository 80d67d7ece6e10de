/*
 * Implements the self-painted controls of the settings: a switch, a link and a row of joined
 * segments. Checked state lives in Qt's button classes, and the paint code reads it afresh each
 * time. In the segmented control a button group keeps at most one segment checked, and the parent
 * paints the track and dividers beneath the segments, so it must repaint whenever the selection
 * moves.
 */
#include "SettingsControls.h"

#include "Fonts.h"
#include "Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace TideWarden::SettingsWindow {

using Views::Color;
namespace Theme = Views::Theme;
namespace Fonts = Views::Fonts;

namespace {

// Serves as both the size hint and the painted track size, so the two cannot drift apart.
constexpr QSize switchSize(32, 18);
constexpr int segmentHeight = 22;
constexpr int segmentPadding = 12;

// One segment: the title centred; the selected one lies on a raised face.
class Segment : public Views::PaintedButton, public Views::AccessibleControl
{
public:
    Segment(const QString &title, QWidget *parent) : PaintedButton(parent)
    {
        setTitle(title);
        setFont(Fonts::ui(12));
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override
    {
        // A title 50 wide gives 74. It is measured in the normal weight; the heavier checked title
        // draws on the padding.
        return {fontMetrics().horizontalAdvance(text()) + 2 * segmentPadding, segmentHeight};
    }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    void addAccessibleStates(QAccessible::State &state) const override
    {
        // The checked flag is reported as selected, which suits one choice among several better
        // than a pressed button.
        state.selectable = true;
        state.selected = isChecked();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            // The inset keeps the face and its shadow, half a point lower, inside the track that
            // the parent paints.
            const QRectF face = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Color::black(0.10).resolved());
            painter.drawRoundedRect(face.translated(0, 0.5), 5, 5);
            painter.setBrush(Theme::selectedSeg.resolved());
            painter.drawRoundedRect(face, 5, 5);
        }
        painter.setPen((isChecked() ? Theme::text : Theme::body).resolved());
        // The weight is changed on a copy, so the widget's font and its size hint stay the same.
        QFont face = font();
        if (isChecked())
            face.setWeight(Fonts::medium);
        painter.setFont(face);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

SwitchButton::SwitchButton(QWidget *parent) : PaintedButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the switch, but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
}

QSize SwitchButton::sizeHint() const
{
    return switchSize;
}

// A pill-shaped track filling the widget and a white knob inset by 2 at the on or off end.
void SwitchButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    // The track keeps its fixed size at the left edge and is centred vertically: in a widget 24
    // high it starts 3 down.
    const QRectF track = QRectF(QPointF(0, 0), QSizeF(switchSize))
                             .translated(0, (height() - switchSize.height()) / 2.0);
    const qreal radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush((isChecked() ? Theme::accent : Color::primary(0.14)).resolved());
    painter.drawRoundedRect(track, radius, radius);
    if (hasFocus()) {
        painter.setPen(QPen(Theme::accent.opacity(0.5).resolved(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
        // Clears the ring's pen; otherwise the knob and its shadow would be outlined while the
        // switch has focus.
        painter.setPen(Qt::NoPen);
    }
    // The track is 18 high, so the knob is 14 wide. Its left edge lies at 2 when off and at 32 - 2
    // - 14 = 16 when on.
    const qreal knob = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    const QRectF knobRect(x, track.top() + 2, knob, knob);
    painter.setBrush(Color::black(0.18).resolved());
    painter.drawEllipse(knobRect.translated(0, 0.5).adjusted(-0.3, -0.3, 0.3, 0.3));
    painter.setBrush(QColor(Qt::white));
    painter.drawEllipse(knobRect);
}

LinkButton::LinkButton(const QString &title, const QFont &font, QWidget *parent)
    : PaintedButton(parent)
{
    setTitle(title);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
}

QSize LinkButton::sizeHint() const
{
    // The 8 extra points match the inset of 4 on each side in paintEvent.
    return {fontMetrics().horizontalAdvance(text()) + 8, fontMetrics().height() + 2};
}

void LinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen((isEnabled() ? Theme::accent : Theme::secondary).resolved());
    painter.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignCenter, text());
}

SegmentedControl::SegmentedControl(const QStringList &titles, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < titles.size(); ++i) {
        auto *segment = new Segment(titles[i], this);
        // The group id equals the position in titles, so ids and indexes are interchangeable in
        // the methods below.
        m_group.addButton(segment, i);
        layout->addWidget(segment);
    }
    m_group.setExclusive(true);
    // idClicked follows clicks and not setChecked, so setCurrentIndex emits nothing. A click on
    // the segment already checked is still reported. The update redraws the dividers, which depend
    // on the selection.
    connect(&m_group, &QButtonGroup::idClicked, this, [this](int id) {
        update();
        emit segmentClicked(id);
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// An index without a button, such as -1 or 3 among three segments, clears the selection.
void SegmentedControl::setCurrentIndex(int index)
{
    if (QAbstractButton *button = m_group.button(index)) {
        button->setChecked(true);
    } else if (QAbstractButton *checked = m_group.checkedButton()) {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for
        // this one call and restored at once.
        m_group.setExclusive(false);
        checked->setChecked(false);
        m_group.setExclusive(true);
    }
    update();
}

int SegmentedControl::currentIndex() const
{
    // Gives -1 when nothing is checked.
    return m_group.checkedId();
}

QAbstractButton *SegmentedControl::segment(int index) const
{
    return m_group.button(index);
}

int SegmentedControl::count() const
{
    return int(m_group.buttons().size());
}

// The sunken track behind the segments, with a thin divider between two unselected ones.
void SegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Color::primary(0.07).resolved());
    painter.drawRoundedRect(QRectF(rect()), 6.5, 6.5);
    painter.setBrush(Color::primary(0.15).resolved());
    const int checked = m_group.checkedId();
    for (int i = 1; i < count(); ++i) {
        // Boundary i lies between segments i - 1 and i. With four segments and 1 checked,
        // boundaries 1 and 2 are skipped and only 3 gets a divider; with none checked all three
        // are drawn.
        if (i == checked || i - 1 == checked)
            continue;
        const qreal x = segment(i)->geometry().left();
        painter.drawRect(QRectF(x - 0.25, 5, 0.5, height() - 10));
    }
}

} // namespace TideWarden::SettingsWindow
