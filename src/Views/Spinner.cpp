/*
 * Turns an arc by a timer that runs only between showEvent and hideEvent, so a hidden spinner
 * costs no repaints.
 */
#include "Spinner.h"

#include "Motion.h"
#include "Theme.h"

#include <QPainter>

namespace TideWarden::Views {

Spinner::Spinner(int diameter, QWidget *parent) : QWidget(parent), m_diameter(diameter)
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(50);
    // A step of 30 degrees every 50 ms makes 12 steps, or 600 ms, a turn; the modulo keeps the
    // angle below 360.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = m_diameter / 8.0;
    const QRectF ring = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    painter.setPen(QPen(Color::primary(0.12).resolved(), pen));
    painter.drawEllipse(ring);
    painter.setPen(QPen(Theme::secondary.resolved(), pen, Qt::SolidLine, Qt::RoundCap));
    // Angles count in sixteenths of a degree, counterclockwise from three o'clock: 90 starts at
    // the top, and the negative terms run clockwise.
    painter.drawArc(ring, (90 - m_angle) * 16, -100 * 16);
}

void Spinner::showEvent(QShowEvent *event)
{
    if (Motion::enabled())
        m_timer.start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}

} // namespace TideWarden::Views
