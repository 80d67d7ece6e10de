/*
 * Sizes and paints a title with an optional shortcut after it; sizeHint() and paintEvent() must
 * use the same paddings and gap, or the text no longer fits.
 */
#include "TextToolButton.h"

#include "Fonts.h"
#include "Painting.h"

#include <QPainter>

namespace TideWarden::Views {

namespace {
constexpr qreal paddingX = 8;
constexpr qreal paddingY = 5;
constexpr qreal gap = 4;
} // namespace

TextToolButton::TextToolButton(const QString &title, std::optional<QString> shortcut, Color color,
                               std::function<void()> action, QWidget *parent)
    : PaintedButton(title, Fonts::ui(12.5), parent), m_shortcut(std::move(shortcut)), m_color(color)
{
    takeTabFocus(6);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAction(std::move(action));
}

QSize TextToolButton::sizeHint() const
{
    qreal extra = 2 * paddingX;
    // A shortcut 40 wide makes the extra width 16 + 4 + 40 = 60. An empty but present shortcut
    // still adds the gap.
    if (m_shortcut)
        extra += gap + Fonts::Metrics(font()).advance(*m_shortcut);
    return paddedTextSize(QSizeF(extra, 2 * paddingY));
}

void TextToolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Set before anything is drawn, so it dims title and shortcut alike.
    if (!isEnabled())
        painter.setOpacity(0.4);
    if (isHovering() && isEnabled())
        fillContinuousRect(painter, rect(), 6, Color::primary(0.06).resolved());
    const Fonts::Metrics metrics(font());
    QRectF line(paddingX, 0, width() - 2 * paddingX, height());
    painter.setPen(m_color.resolved());
    Fonts::draw(painter, line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text(),
                font());
    if (m_shortcut) {
        // The shortcut starts where the title ends: a title 30 wide puts it at 8 + 30 + 4 = 42.
        line.setLeft(line.left() + metrics.advance(text()) + gap);
        painter.setPen(Theme::secondary.resolved());
        Fonts::draw(painter, line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    *m_shortcut, font());
    }
}

} // namespace TideWarden::Views
