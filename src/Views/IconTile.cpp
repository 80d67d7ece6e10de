/*
 * Draws the application's symbol on a rounded tile, with the corner radius and the symbol's size
 * derived from the side given to the constructor.
 */
#include "IconTile.h"

#include "Accessibility.h"
#include "Icons.h"
#include "Painting.h"
#include "Theme.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace TideWarden::Views {

IconTile::IconTile(qreal size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setFixedSize(sizeHint());
    // Clicks and hover pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    Accessibility::hide(this);
    if (hasShadow()) {
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(Theme::navy.opacity(0.3).resolved()); // fixed colour: no appearance
        shadow->setBlurRadius(20);
        shadow->setOffset(0, 6);
        setGraphicsEffect(shadow);
    }
}

QSize IconTile::sizeHint() const
{
    // Rounded up so that the widget never cuts the tile: a side of 40.5 gives a widget of 41,
    // while paintEvent() still fills 40.5.
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

void IconTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(0, 0, m_size, m_size);
    fillContinuousRect(painter, tile, cornerRadius(), Theme::navy.resolved());
    Icons::paint(painter, u"dot.radiowaves.left.and.right"_s, tile.center(), symbolSize(),
                 Theme::mint.resolved());
}

} // namespace TideWarden::Views
