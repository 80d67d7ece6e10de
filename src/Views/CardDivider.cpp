/*
 * Paints a half-point line across its width and hides itself from assistive technologies.
 */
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
    // A point high, the hairline along its top edge.
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CardDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The clip needs the parent to be the card itself; inside any other parent the line is drawn
    // unclipped over the full width.
    if (qobject_cast<const InfoCard *>(parentWidget()))
        clipToParentCard(painter, *this, InfoCard::radius);
    fillHairline(painter, QRectF(0, 0, width(), 0.5), Color::primary(0.08).resolved());
}

} // namespace TideWarden::Views
