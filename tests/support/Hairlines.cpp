/*
 * Reads lines out of a picture by walking down one pixel column and grouping the rows that differ
 * from the background. Widget geometry is first turned into device pixels, which picks the column
 * and rows to walk; the resulting lines can then be compared with each other.
 */
#include "Hairlines.h"

#include <QScreen>
#include <QWidget>

#include <cmath>

using namespace Qt::StringLiterals;

namespace Hairlines {

QList<Line> across(const QImage &image, int x, int top, int bottom)
{
    QList<Line> lines;
    const QRgb ground = image.pixel(x, top);
    for (int y = top; y < bottom; ++y) {
        const QRgb color = image.pixel(x, y);
        if (color == ground)
            continue;
        // A row extends the last line only when it touches it and has the same colour: rows 10 and
        // 11 in one colour give top 10, thickness 2, and another colour at row 12 starts a new
        // line.
        if (!lines.isEmpty() && lines.last().top + lines.last().thickness == y &&
            lines.last().color == color)
            ++lines.last().thickness;
        else
            lines.append({y, 1, color});
    }
    return lines;
}

QRect devicePixels(const QWidget *widget, const QWidget *window, qreal ratio, qreal inset)
{
    const QRectF points = QRectF(QRect(widget->mapTo(window, QPoint()), widget->size()))
                              .adjusted(inset, inset, -inset, -inset);
    // QRect's second corner is inside the rectangle, hence the - 1: at ratio 1.5, points 10 to 30
    // become pixels 15 to 44, 30 wide.
    return QRect(QPoint(qRound(points.left() * ratio), qRound(points.top() * ratio)),
                 QPoint(qRound(points.right() * ratio) - 1, qRound(points.bottom() * ratio) - 1));
}

QList<Line> acrossCard(const QImage &image, const QWidget *card, const QWidget *window, qreal ratio,
                       qreal radius)
{
    const QRect pixels = devicePixels(card, window, ratio);
    return across(image, pixels.left() + qRound(4 * ratio), pixels.top() + qRound(radius * ratio),
                  pixels.bottom() - qRound(radius * ratio));
}

QString oneStrength(const QList<Line> &lines)
{
    // An empty list gives an empty result too, as first() is read only inside the loop.
    for (const Line &line : lines) {
        if (line.color != lines.first().color || line.thickness != lines.first().thickness)
            return u"line at %1: %2 px of #%3, the first at %4: %5 px of #%6"_s.arg(line.top)
                .arg(line.thickness)
                .arg(line.color, 8, 16, QLatin1Char('0'))
                .arg(lines.first().top)
                .arg(lines.first().thickness)
                .arg(lines.first().color, 8, 16, QLatin1Char('0'));
    }
    return {};
}

QImage photograph(QWidget *window)
{
    return window->screen()->grabWindow(window->winId()).toImage();
}

} // namespace Hairlines
