/*
 * Paints one symbol through Icons::paint, and its setters ask for a repaint only when the value
 * really changes.
 */
#include "SymbolView.h"

#include "Icons.h"

#include <QPainter>

#include <cmath>

namespace TideWarden::Views {

SymbolView::SymbolView(const QString &symbol, qreal size, Color color, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_size(size), m_color(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Accessibility::hide(this);
}

// Name and visibility change together: a text shows the symbol to assistive technologies, an empty
// one hides it again.
void SymbolView::setMeaning(const QString &meaning)
{
    setAccessibleName(meaning);
    Accessibility::hide(this, meaning.isEmpty());
}

void SymbolView::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void SymbolView::setColor(Color color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize SymbolView::sizeHint() const
{
    // Rounded up so that a fractional size still fits: 12.5 asks for 13 by 13.
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

void SymbolView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Icons::paint(painter, m_symbol, QRectF(rect()).center(), m_size, m_color.resolved());
}

} // namespace TideWarden::Views
