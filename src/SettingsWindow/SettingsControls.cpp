/*
 * Paints a switch and a text link directly with QPainter, using theme colours. Neither control
 * stores state of its own: each paint reads the checked, enabled and focus flags and the text from
 * the button base. The size hints and the paint code share their measurements, so a change to one
 * has to be matched in the other.
 */
#include "SettingsControls.h"

#include "Theme.h"

#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace TideWarden::SettingsWindow {

using Views::Color;
namespace Theme = Views::Theme;

namespace {
constexpr QSize switchSize(32, 18);
} // namespace

SwitchButton::SwitchButton(QWidget *parent) : PaintedButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the switch, while a click toggles it without taking the keyboard focus from
    // another control.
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
    // The track keeps its fixed size and is centred vertically in a taller widget: at height 24 it
    // starts 3 down.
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
        painter.setPen(Qt::NoPen);
    }
    // With a track of 32 by 18 the knob is 14 wide, and its left edge sits at 2 when off and at 32
    // - 2 - 14 = 16 when on.
    const qreal knob = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    const QRectF knobRect(x, track.top() + 2, knob, knob);
    // The soft shadow goes down first, slightly larger and lower, so that the white knob leaves
    // just its rim visible.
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
    // The 8 extra pixels are the 4 that paintEvent keeps free on either side of the text.
    return {fontMetrics().horizontalAdvance(text()) + 8, fontMetrics().height() + 2};
}

void LinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen((isEnabled() ? Theme::accent : Theme::secondary).resolved());
    painter.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignCenter, text());
}

} // namespace TideWarden::SettingsWindow
