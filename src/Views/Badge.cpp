/*
 * Paints a one-line text on a rounded fill and sizes itself to that text plus padding. With no
 * colour of its own, both fill and text colour are looked up from the text at each paint, so
 * setText() can change the colours too.
 */
#include "Badge.h"

#include "Fonts.h"
#include "Painting.h"

#include <QPainter>

#include <cmath>

namespace TideWarden::Views {

namespace {
constexpr qreal paddingX = 6;
constexpr qreal paddingY = 1;
constexpr qreal radius = 4;
} // namespace

Badge::Badge(const QString &text, std::optional<Color> color, QWidget *parent)
    : QWidget(parent), m_text(text), m_color(color)
{
    setFont(Fonts::ui(10.5, Fonts::semibold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Badge::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
    Accessibility::textChanged(this);
}

void Badge::setColor(std::optional<Color> color)
{
    // The size depends on text and font alone, so a repaint is enough.
    m_color = color;
    update();
}

Color Badge::foreground() const
{
    return m_color ? *m_color : FrameworkStyle::of(m_text).fg;
}

Color Badge::background() const
{
    return m_color ? m_color->opacity(0.13) : FrameworkStyle::of(m_text).bg;
}

QSize Badge::sizeHint() const
{
    const Fonts::Metrics metrics(font());
    // Rounded up so that no glyph is cut: an advance of 20.3 plus twice 6 is 32.3 and gives 33
    // pixels.
    return QSize(int(std::ceil(metrics.advance(m_text) + 2 * paddingX)),
                 int(std::ceil(metrics.height() + 2 * paddingY)));
}

void Badge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    fillContinuousRect(painter, rect(), radius, background().resolved());
    painter.setPen(foreground().resolved());
    Fonts::draw(painter, rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text, font());
}

} // namespace TideWarden::Views
