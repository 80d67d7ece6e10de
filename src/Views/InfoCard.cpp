/*
 * Stacks widgets in a vertical layout on a rounded fill and outlines the card.
 */
#include "InfoCard.h"

#include "Painting.h"
#include "Theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace TideWarden::Views {

InfoCard::InfoCard(const QList<QWidget *> &content, QWidget *parent)
    : RoundedFill(Theme::card, radius, parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    for (QWidget *widget : content)
        addWidget(widget);
}

void InfoCard::addWidget(QWidget *widget)
{
    m_layout->addWidget(widget);
}

void InfoCard::paintEvent(QPaintEvent *event)
{
    // The base class paints first, since its fill would cover a border drawn earlier.
    RoundedFill::paintEvent(event);
    QPainter painter(this);
    strokeContinuousRect(painter, rect(), radius, Color::primary(0.08).resolved(), 0.5);
}

} // namespace TideWarden::Views
