/*
 * Fills the widget's whole rectangle with one rounded shape, resolving the colour at each paint
 * instead of keeping the result.
 */
#include "RoundedFill.h"

#include "Painting.h"

#include <QPainter>

namespace TideWarden::Views {

RoundedFill::RoundedFill(Color fill, qreal radius, QWidget *parent)
    : QWidget(parent), m_fill(fill), m_radius(radius)
{
}

void RoundedFill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    fillContinuousRect(painter, rect(), m_radius, m_fill.resolved());
}

} // namespace TideWarden::Views
