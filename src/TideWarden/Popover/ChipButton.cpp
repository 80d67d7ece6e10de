/*
 * Draws a chip by hand from a few fixed measures that the size hint and the painting share, so a
 * change to one measure moves both. Hover events only flip a flag and ask for a repaint, and the
 * fill is chosen from that flag while painting.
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
    : QAbstractButton(parent), m_symbol(symbol), m_action(std::move(action))
{
    setText(title);
    setAccessibleName(title);
    setFont(Fonts::ui(12, Fonts::medium));
    // A click leaves the keyboard focus where it was, and Tab skips the chip.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function would throw, so a chip without an action ignores clicks.
        if (m_action)
            m_action();
    });
}

QSize ChipButton::sizeHint() const
{
    // Rounded up so that the title is not cut: a title 50.3 wide gives 10 + 11 + 6 + 50.3 + 10 =
    // 87.3, hence 88.
    const qreal width =
        paddingX + symbolSide + gap + Fonts::Metrics(font()).advance(text()) + paddingX;
    return QSize(int(std::ceil(width)), int(chipHeight));
}

void ChipButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillContinuousRect(painter, rect(), 7, Color::primary(m_hovering ? 0.1 : 0.06).resolved());
    const QColor ink = Theme::text.resolved();
    // The icon is placed by its centre, here (15.5, 14).
    Icons::paint(painter, m_symbol, QPointF(paddingX + symbolSide / 2, chipHeight / 2), symbolSide,
                 ink);
    painter.setPen(ink);
    const qreal textLeft = paddingX + symbolSide + gap;
    Fonts::draw(painter, QRectF(textLeft, 0, width() - textLeft, chipHeight),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text(), font());
}

void ChipButton::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ChipButton::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace TideWarden::Popover
