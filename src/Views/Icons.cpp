/*
 * Turns bundled SVG drawings into pixmaps. pixmap() rasterises a symbol in physical pixels,
 * replaces its colour and keeps the result in QPixmapCache; paint() takes that pixmap and centres
 * it on a point. appIcon() goes its own way: it keeps the drawing's colours and does not use that
 * cache.
 */
#include "Icons.h"

#include <QFile>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace TideWarden::Views::Icons {

namespace {

QString resourcePath(const QString &symbol)
{
    return u":/icons/%1.svg"_s.arg(symbol);
}

} // namespace

bool exists(const QString &symbol)
{
    return QFile::exists(resourcePath(symbol));
}

QPixmap pixmap(const QString &symbol, qreal side, const QColor &color, qreal dpr)
{
    // At least one pixel, so that a side of 0 still gives an image a painter can open.
    const int pixels = qMax(1, int(std::ceil(side * dpr)));
    // The key holds the physical side, so 16 at ratio 2 and 32 at ratio 1 share one entry. The
    // colour goes in as eight hex digits, alpha included.
    const QString key =
        u"tw-symbol:%1:%2:%3"_s.arg(symbol).arg(pixels).arg(color.rgba(), 8, 16, QLatin1Char('0'));
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) {
        // The entry may have been stored for another ratio, so each caller's copy gets its own.
        cached.setDevicePixelRatio(dpr);
        return cached;
    }

    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer renderer(resourcePath(symbol));
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        // Keep the drawing's coverage, replace its colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    QPixmap result = QPixmap::fromImage(image);
    QPixmapCache::insert(key, result);
    result.setDevicePixelRatio(dpr);
    return result;
}

void paint(QPainter &painter, const QString &symbol, const QPointF &center, qreal side,
           const QColor &color)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap image = pixmap(symbol, side, color, dpr);
    // Rounding up can make the pixmap larger than `side`: 15 at ratio 1.5 needs 22.5 pixels, gets
    // 23 and covers 15.33. Centring therefore uses the size really drawn.
    const qreal drawn = image.width() / dpr;
    painter.drawPixmap(QPointF(center.x() - drawn / 2, center.y() - drawn / 2), image);
}

QString markPath()
{
    return u":/tidewarden.svg"_s;
}

// Drawn here rather than left to an icon engine plugin, which a system may lack; the window
// system then gets every size at once.
QIcon appIcon()
{
    QSvgRenderer renderer(markPath());
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64, 128}) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, side, side));
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace TideWarden::Views::Icons
