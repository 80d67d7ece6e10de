#pragma once

// Small drawing helpers the views share.

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

namespace TideWarden::Views {

// A rounded rectangle with continuous corners: each corner eases into its edges over a
// slightly longer stretch than a circular arc of `radius` would, as a squircle does.
QPainterPath continuousRect(const QRectF &rect, qreal radius);

void fillContinuousRect(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color);

// Strokes the shape's outline `width` wide inside its edge.
void strokeContinuousRect(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color,
                          qreal width);

// A hairline: `line` is the half-point strip as designed (wider than high for a horizontal
// line, higher than wide for a vertical one), drawn on whole device pixels, at least one
// across, wherever it falls and at every scale: every hairline then has one strength. A
// strip at the edge of the widget being painted stays on that widget's own pixels.
void fillHairline(QPainter &painter, const QRectF &line, const QColor &color);

// The ring a control draws along its edge while it has the keyboard focus: the accent, two
// points wide inside `rect`, rounded by `radius` as the control's face is.
void strokeFocusRing(QPainter &painter, const QRectF &rect, qreal radius);

// Keeps what `painter` draws on `child` inside the rounded outline (of `radius`) of the card
// that is the child's parent, so that a child along the card's edge leaves its corners round.
void clipToParentCard(QPainter &painter, const QWidget &child, qreal radius);

// A tooltip that shows `text` exactly as it stands, whatever markup it contains: Qt would
// otherwise take a text that looks like HTML for rich text.
QString plainToolTip(const QString &text);

} // namespace TideWarden::Views
