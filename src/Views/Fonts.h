#pragma once

// The interface's two type faces at the sizes the views name, where one point is one
// device-independent pixel: Inter for text and JetBrains Mono for code-like values, with
// DejaVu standing in where they are not installed.
//
// Qt draws a QFont only at whole pixel sizes (it rounds a point size to pixels before it picks
// a font engine), so a 10.5 font on its own would draw at 11. The views' own painted text goes
// through Metrics and draw() below, which keep fractional sizes exact; Qt's widgets (fields,
// menus, selectable text) get the nearest whole size.

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace TideWarden::Views::Fonts {

// Weights the views use besides regular.
inline constexpr QFont::Weight medium = QFont::Medium;
inline constexpr QFont::Weight semibold = QFont::DemiBold;
inline constexpr QFont::Weight bold = QFont::Bold;
inline constexpr QFont::Weight heavy = QFont::ExtraBold;

// `size` in device-independent pixels, kept in the font as its (fractional) point size.
QFont ui(qreal size, QFont::Weight weight = QFont::Normal);
QFont mono(qreal size, QFont::Weight weight = QFont::Normal);

// The size in device-independent pixels that `font` was made for.
qreal size(const QFont &font);

// Measures text as draw() draws it, fractions included.
class Metrics
{
public:
    explicit Metrics(const QFont &font);

    qreal advance(const QString &text) const;
    qreal height() const;
    qreal ascent() const;
    qreal lineSpacing() const;
    QString elided(const QString &text, Qt::TextElideMode mode, qreal width) const;
    // The bounds of `text` drawn into `rect` with Qt::AlignmentFlag and Qt::TextFlag flags.
    QRectF bounds(const QRectF &rect, int flags, const QString &text) const;
    // The font at scale() times its size, a whole number of pixels: Qt draws glyphs only at
    // whole pixel sizes, so a fractional size is drawn with this font scaled down.
    const QFont &wholeFont() const { return m_scaled; }
    qreal scale() const { return m_scale; }

private:
    QFont m_scaled; // the font at `m_scale` times its size, a whole number of pixels
    qreal m_scale;
};

// Draws `text` in `font` into `rect`, at the font's exact size.
void draw(QPainter &painter, const QRectF &rect, int flags, const QString &text, const QFont &font);

} // namespace TideWarden::Views::Fonts
