/*
 * Sizes and paints a flat text button by hand. The size hint and the paint routine lay out the
 * same row (padding, title, gap, shortcut) from the same constants and font metrics, so a change
 * to one has to be made in the other. Enter and leave events flip a hover flag and request a
 * repaint, which decides whether the fill shows.
 */
#include "TextToolButton.h"

#include "Fonts.h"
#include "Painting.h"

#include <QPainter>

#include <cmath>

namespace TideWarden::Views {

namespace {
constexpr qreal paddingX = 8;
constexpr qreal paddingY = 5;
constexpr qreal gap = 4;
} // namespace

TextToolButton::TextToolButton(const QString &title, std::optional<QString> shortcut, Color color,
                               std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), m_shortcut(std::move(shortcut)), m_color(color),
      m_action(std::move(action))
{
    setText(title);
    setFont(Fonts::ui(12.5));
    // A click leaves the keyboard focus where it was, and Tab skips the button.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a button without an action ignores the click.
        if (m_action)
            m_action();
    });
}

QSize TextToolButton::sizeHint() const
{
    const Fonts::Metrics metrics(font());
    qreal width = metrics.advance(text());
    if (m_shortcut)
        width += gap + metrics.advance(*m_shortcut);
    // Rounded up so that a fraction of a pixel does not clip the text: a width of 50.2 gives 66.2,
    // hence 67.
    return QSize(int(std::ceil(width + 2 * paddingX)),
                 int(std::ceil(metrics.height() + 2 * paddingY)));
}

void TextToolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(0.4);
    // The flag can still be set when the button is disabled under the pointer, so both are tested.
    if (m_hovering && isEnabled())
        fillContinuousRect(painter, rect(), 6, Color::primary(0.06).resolved());
    const Fonts::Metrics metrics(font());
    QRectF line(paddingX, 0, width() - 2 * paddingX, height());
    painter.setPen(m_color.resolved());
    Fonts::draw(painter, line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text(),
                font());
    if (m_shortcut) {
        // The shortcut begins where the title ends: a title 30 wide moves the left edge from 8 to
        // 42.
        line.setLeft(line.left() + metrics.advance(text()) + gap);
        painter.setPen(Theme::secondary.resolved());
        Fonts::draw(painter, line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    *m_shortcut, font());
    }
}

void TextToolButton::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TextToolButton::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace TideWarden::Views
