#include "HoverIconButton.h"

#include "Icons.h"
#include "Painting.h"
#include "Theme.h"

#include <QPainter>

namespace TideWarden::Views {

HoverIconButton::HoverIconButton(const QString &symbol, const QString &help, bool danger,
                                 qreal size, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol), m_danger(danger), m_size(size),
      m_action(std::move(action))
{
    setFixedSize(30, 30);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setHelp(help);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A copy runs: the action may change what the button's owner shows, and with it
        // the button's own action.
        if (const std::function<void()> action = m_action)
            action();
    });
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
    m_help = help;
    setToolTip(plainToolTip(help));
    setAccessibleName(help);
}

void HoverIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF square(0, 0, 30, 30);
    Color symbolColor = Theme::body;
    if (m_hovering) {
        fillContinuousRect(
            painter, square, 7,
            (m_danger ? Theme::dangerFill.opacity(0.1) : Color::primary(0.07)).resolved());
        symbolColor = m_danger ? Theme::danger : Color::primary();
    }
    Icons::paint(painter, m_symbol, square.center(), m_size, symbolColor.resolved());
}

void HoverIconButton::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HoverIconButton::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace TideWarden::Views
