#pragma once

// Hairlines as a screen shows them: the lines that cross one pixel column of a picture, with
// the device pixels each covers and its colour, for the tests that check them at every scale.

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

class QWidget;

namespace Hairlines {

struct Line
{
    int top = 0;
    int thickness = 0;
    QRgb color = 0;
};

// The runs of rows [top, bottom) of column `x` whose colour differs from the colour at `top`.
QList<Line> across(const QImage &image, int x, int top, int bottom);

// `widget`'s rectangle in the device pixels of a picture of `window` at `ratio`, inset by
// `inset` points.
QRect devicePixels(const QWidget *widget, const QWidget *window, qreal ratio, qreal inset = 0);

// The lines across `card`, a card with corners of `radius` in `window`, in a picture of the
// window at `ratio`: along a column 4 points inside its left edge, clear of its corners.
QList<Line> acrossCard(const QImage &image, const QWidget *card, const QWidget *window, qreal ratio,
                       qreal radius);

// Empty when every line is one strength: the same colour and thickness; otherwise what
// differs.
QString oneStrength(const QList<Line> &lines);

// The window as the X server shows it, in device pixels.
QImage photograph(QWidget *window);

} // namespace Hairlines
