/*
 * Paints a chip by hand: a rounded fill, the symbol, then the title. sizeHint and paintEvent add
 * up the same constants, so the measured width and the drawn positions stay in step only while
 * both use them.
 */
#include "ChipButton.h"

#include "Fonts.h"
#include "Icons.h"
#include "Painting.h"
#include "Theme.h"

#include <QPainter>

#include <cmath>

namespace TideWarden::Popover {

using namespace Views;

namespace {
constexpr qreal paddingX = 10;
constexpr qreal chipHeight = 28;
constexpr qreal symbolSide = 11;
constexpr qreal gap = 6;
} // namespace

ChipButton::ChipButton(const QString &title, const QString &symbol, std::function<void()> action,
                       QWidget *parent)
    : PaintedButton(title, Fonts::ui(12, Fonts::medium), parent), m_symbol(symbol)
{
    takeTabFocus(7);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAction(std::move(action));
}

QSize ChipButton::sizeHint() const
{
    // A title 50 wide gives 10 + 11 + 6 + 50 + 10 = 87. A fraction is rounded up, so the title is
    // never short of room.
    const qreal width =
        paddingX + symbolSide + gap + Fonts::Metrics(font()).advance(text()) + paddingX;
    return QSize(int(std::ceil(width)), int(chipHeight));
}

void ChipButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillContinuousRect(painter, rect(), 7, Color::primary(isHovering() ? 0.1 : 0.06).resolved());
    const QColor ink = Theme::text.resolved();
    Icons::paint(painter, m_symbol, QPointF(paddingX + symbolSide / 2, chipHeight / 2), symbolSide,
                 ink);
    painter.setPen(ink);
    // The title starts at 10 + 11 + 6 = 27 and may run to the right edge.
    const qreal textLeft = paddingX + symbolSide + gap;
    Fonts::draw(painter, QRectF(textLeft, 0, width() - textLeft, chipHeight),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text(), font());
}

} // namespace TideWarden::Popover
