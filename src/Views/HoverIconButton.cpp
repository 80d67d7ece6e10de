/*
 * Paints a symbol in the middle of a fixed square, with a tinted square behind it while the
 * pointer is over it; the hover state and the action are handled by inherited members.
 */
#include "HoverIconButton.h"

#include "Icons.h"
#include "Painting.h"
#include "Theme.h"

#include <QPainter>

namespace TideWarden::Views {

HoverIconButton::HoverIconButton(const QString &symbol, const QString &help, bool danger,
                                 qreal size, std::function<void()> action, QWidget *parent)
    : PaintedButton(parent), m_symbol(symbol), m_danger(danger), m_size(size)
{
    setFixedSize(30, 30);
    takeTabFocus(7);
    setCursor(Qt::ArrowCursor);
    setHelp(help);
    setAction(std::move(action));
}

void HoverIconButton::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void HoverIconButton::setHelp(const QString &help)
{
    // The text is kept as given for help() and the accessible name; only the tooltip goes through
    // plainToolTip().
    m_help = help;
    setToolTip(plainToolTip(help));
    setAccessibleName(help);
}

void HoverIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF square(0, 0, 30, 30);
    // Colours are resolved at each paint and not stored, so a repaint uses what resolved() returns
    // at that moment.
    Color symbolColor = Theme::body;
    if (isHovering()) {
        fillContinuousRect(
            painter, square, 7,
            (m_danger ? Theme::dangerFill.opacity(0.1) : Color::primary(0.07)).resolved());
        symbolColor = m_danger ? Theme::danger : Color::primary();
    }
    Icons::paint(painter, m_symbol, square.center(), m_size, symbolColor.resolved());
}

} // namespace TideWarden::Views
