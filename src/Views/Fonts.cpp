#include "Fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>

#include <cmath>

using namespace Qt::StringLiterals;

namespace TideWarden::Views::Fonts {

namespace {

// Qt's logical dpi is 96 per device-independent pixel; a point is 1/72 inch.
constexpr qreal pointsPerPixel = 72.0 / 96.0;

QFont make(const QStringList &families, QFont::StyleHint hint, qreal size, QFont::Weight weight)
{
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(hint);
    // A point size (not setPixelSize, which takes whole pixels) keeps the fraction in the
    // font, where size() and Metrics find it.
    font.setPointSizeF(size * pointsPerPixel);
    font.setWeight(weight);
    return font;
}

// The smallest factor (up to 4) that makes `size` a whole number of pixels.
qreal wholeScale(qreal size)
{
    for (const qreal factor : {1.0, 2.0, 4.0}) {
        const qreal scaled = size * factor;
        if (std::abs(scaled - std::round(scaled)) < 1e-6)
            return factor;
    }
    return 1.0;
}

QFont scaledFont(const QFont &font, qreal factor)
{
    QFont scaled = font;
    if (factor != 1.0)
        scaled.setPointSizeF(font.pointSizeF() * factor);
    return scaled;
}

} // namespace

QFont ui(qreal size, QFont::Weight weight)
{
    static const QStringList families{u"Inter"_s, u"DejaVu Sans"_s};
    return make(families, QFont::SansSerif, size, weight);
}

QFont mono(qreal size, QFont::Weight weight)
{
    static const QStringList families{u"JetBrains Mono"_s, u"DejaVu Sans Mono"_s};
    return make(families, QFont::Monospace, size, weight);
}

qreal size(const QFont &font)
{
    return font.pointSizeF() > 0 ? font.pointSizeF() / pointsPerPixel : qreal(font.pixelSize());
}

Metrics::Metrics(const QFont &font) : m_scale(wholeScale(size(font)))
{
    m_scaled = scaledFont(font, m_scale);
}

qreal Metrics::advance(const QString &text) const
{
    return QFontMetricsF(m_scaled).horizontalAdvance(text) / m_scale;
}

qreal Metrics::height() const
{
    return QFontMetricsF(m_scaled).height() / m_scale;
}

qreal Metrics::ascent() const
{
    return QFontMetricsF(m_scaled).ascent() / m_scale;
}

qreal Metrics::lineSpacing() const
{
    return QFontMetricsF(m_scaled).lineSpacing() / m_scale;
}

QString Metrics::elided(const QString &text, Qt::TextElideMode mode, qreal width) const
{
    return QFontMetricsF(m_scaled).elidedText(text, mode, width * m_scale);
}

QRectF Metrics::bounds(const QRectF &rect, int flags, const QString &text) const
{
    const QRectF scaled(rect.topLeft() * m_scale, rect.size() * m_scale);
    const QRectF result = QFontMetricsF(m_scaled).boundingRect(scaled, flags, text);
    return QRectF(result.topLeft() / m_scale, result.size() / m_scale);
}

void draw(QPainter &painter, const QRectF &rect, int flags, const QString &text, const QFont &font)
{
    const qreal factor = wholeScale(size(font));
    if (factor == 1.0) {
        painter.setFont(font);
        painter.drawText(rect, flags, text);
        return;
    }
    // The font at a whole multiple of its size, drawn scaled down to the exact size.
    painter.save();
    painter.scale(1 / factor, 1 / factor);
    painter.setFont(scaledFont(font, factor));
    painter.drawText(QRectF(rect.topLeft() * factor, rect.size() * factor), flags, text);
    painter.restore();
}

} // namespace TideWarden::Views::Fonts
