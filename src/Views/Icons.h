#pragma once

// The symbols of the interface: one-colour SVG drawings bundled with the program (never
// looked up in the desktop's icon theme, so every desktop and every snapshot looks the same),
// addressed by the names the views use ("arrow.clockwise", "pin.fill", ...) and tinted with
// the colour the caller passes while it paints.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace TideWarden::Views::Icons {

bool exists(const QString &symbol);

// The symbol drawn `side` device-independent pixels square in `color`, at the pixel ratio
// `dpr`. Cached per name, side, ratio and colour.
QPixmap pixmap(const QString &symbol, qreal side, const QColor &color, qreal dpr);

// Draws the symbol `side` square, centred on `center`, at the painter's device pixel ratio.
void paint(QPainter &painter, const QString &symbol, const QPointF &center, qreal side,
           const QColor &color);

// The app's own mark as an SVG resource path (for the tray and the windows).
QString markPath();
// The mark drawn at the sizes title bars, task bars and window switchers ask for.
QIcon appIcon();

} // namespace TideWarden::Views::Icons
