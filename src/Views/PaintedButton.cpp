#include "PaintedButton.h"

#include "Fonts.h"
#include "Hover.h"
#include "Painting.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace TideWarden::Views {

PaintedButton::PaintedButton(QWidget *parent) : QAbstractButton(parent), m_hover(new Hover(this))
{
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A copy runs: the action may change what the button's owner shows, and with it
        // the button's own action.
        if (const std::function<void()> action = m_action)
            action();
    });
}

PaintedButton::PaintedButton(const QString &title, const QFont &font, QWidget *parent)
    : PaintedButton(parent)
{
    setTitle(title);
    setFont(font);
}

void PaintedButton::setTitle(const QString &title)
{
    setText(title);
    setAccessibleName(title);
}

QSize PaintedButton::paddedTextSize(QSizeF extra) const
{
    const Fonts::Metrics metrics(font());
    return QSize(int(std::ceil(metrics.advance(text()) + extra.width())),
                 int(std::ceil(metrics.height() + extra.height())));
}

void PaintedButton::takeTabFocus(qreal radius)
{
    setFocusPolicy(Qt::TabFocus);
    m_ringRadius = radius;
}

// The ring goes over whatever the subclass painted.
bool PaintedButton::event(QEvent *event)
{
    const bool handled = QAbstractButton::event(event);
    if (event->type() == QEvent::Paint && m_ringRadius && hasFocus()) {
        QPainter painter(this);
        strokeFocusRing(painter, rect(), *m_ringRadius);
    }
    return handled;
}

bool PaintedButton::isHovering() const
{
    return m_hover->isOn();
}

} // namespace TideWarden::Views
