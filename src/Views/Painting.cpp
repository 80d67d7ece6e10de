#include "Painting.h"

#include "Theme.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <utility>

using namespace Qt::StringLiterals;

namespace TideWarden::Views {

QPainterPath continuousRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    if (radius <= 0) {
        path.addRect(rect);
        return path;
    }
    // Each corner is one cubic curve starting `reach` from the corner; its control points sit
    // closer to the corner than a circle's would, which flattens the start of the curve.
    const qreal reach = std::min({radius * 1.28, rect.width() / 2, rect.height() / 2});
    const qreal handle = reach * 0.36;
    const qreal l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    path.moveTo(l + reach, t);
    path.lineTo(r - reach, t);
    path.cubicTo(r - handle, t, r, t + handle, r, t + reach);
    path.lineTo(r, b - reach);
    path.cubicTo(r, b - handle, r - handle, b, r - reach, b);
    path.lineTo(l + reach, b);
    path.cubicTo(l + handle, b, l, b - handle, l, b - reach);
    path.lineTo(l, t + reach);
    path.cubicTo(l, t + handle, l + handle, t, l + reach, t);
    path.closeSubpath();
    return path;
}

void fillContinuousRect(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color)
{
    if (color.alpha() == 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(continuousRect(rect, radius));
    painter.restore();
}

void strokeContinuousRect(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color,
                          qreal width)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    const qreal inset = width / 2;
    painter.drawPath(
        continuousRect(rect.adjusted(inset, inset, -inset, -inset), std::max(0.0, radius - inset)));
    painter.restore();
}

namespace {

// The device pixels [first, last) that a span [from, to) of device coordinates takes: as many
// whole pixels as it covers (at least one) around its centre, within the pixels [begin, end)
// of the widget being painted. Qt gives a widget the pixels whose centres lie inside its
// rectangle, rounding its edges to the nearest pixel boundary.
std::pair<int, int> devicePixels(qreal from, qreal to, int begin, int end)
{
    const int thickness = std::max(1, qRound(to - from));
    int first = qRound((from + to) / 2 - thickness / 2.0);
    if (end - begin >= thickness)
        first = std::clamp(first, begin, end - thickness);
    return {first, first + thickness};
}

} // namespace

void fillHairline(QPainter &painter, const QRectF &line, const QColor &color)
{
    const QTransform toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale || !toDevice.isInvertible()) {
        painter.fillRect(line, color);
        return;
    }
    const QRectF device = toDevice.mapRect(line);
    QRect bounds(QPoint(INT_MIN / 2, INT_MIN / 2), QPoint(INT_MAX / 2, INT_MAX / 2));
    if (const auto *widget = dynamic_cast<const QWidget *>(painter.device())) {
        const QRectF owned = toDevice.mapRect(QRectF(widget->rect()));
        bounds = QRect(QPoint(qRound(owned.left()), qRound(owned.top())),
                       QPoint(qRound(owned.right()) - 1, qRound(owned.bottom()) - 1));
    }
    QRect pixels;
    if (line.width() >= line.height()) {
        const auto [top, bottom] =
            devicePixels(device.top(), device.bottom(), bounds.top(), bounds.bottom() + 1);
        pixels = QRect(QPoint(qRound(device.left()), top),
                       QPoint(qRound(device.right()) - 1, bottom - 1));
    } else {
        const auto [left, right] =
            devicePixels(device.left(), device.right(), bounds.left(), bounds.right() + 1);
        pixels = QRect(QPoint(left, qRound(device.top())),
                       QPoint(right - 1, qRound(device.bottom()) - 1));
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(toDevice.inverted().mapRect(QRectF(pixels)), color);
    painter.restore();
}

void strokeFocusRing(QPainter &painter, const QRectF &rect, qreal radius)
{
    // On the dark ground the accent at half strength sinks into the grey.
    const qreal strength = Appearance::current() == Scheme::dark ? 0.9 : 0.5;
    strokeContinuousRect(painter, rect, radius, Theme::accent.opacity(strength).resolved(), 2);
}

void clipToParentCard(QPainter &painter, const QWidget &child, qreal radius)
{
    const QWidget *card = child.parentWidget();
    if (!card)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(continuousRect(QRectF(QPointF(-child.pos()), QSizeF(card->size())), radius),
                        Qt::IntersectClip);
}

QString plainToolTip(const QString &text)
{
    if (text.isEmpty())
        return text;
    // A leading tag makes Qt treat the tooltip as rich text, so the escaped text shows literally.
    return u"<p style=\"white-space:pre\">%1</p>"_s.arg(text.toHtmlEscaped());
}

} // namespace TideWarden::Views
