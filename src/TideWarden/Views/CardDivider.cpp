#include "CardDivider.h"

#include "Accessibility.h"
#include "InfoCard.h"
#include "Painting.h"
#include "Theme.h"

#include <QPainter>

namespace TideWarden::Views {

CardDivider::CardDivider(QWidget *parent) : QWidget(parent)
{
    Accessibility::hide(this);
    // Half a point high: one pixel row, half covered.
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CardDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Antialiasing gives the 0.5 high rectangle its half coverage; without it the edge would snap
    // to whole pixels.
    painter.setRenderHint(QPainter::Antialiasing);
    if (qobject_cast<const InfoCard *>(parentWidget()))
        clipToParentCard(painter, *this, InfoCard::radius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Color::primary(0.08).resolved());
    painter.drawRect(QRectF(0, 0, width(), 0.5));
}

} // namespace TideWarden::Views
