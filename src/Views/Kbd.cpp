/*
 * Measures and paints one string in the same font, set once in the constructor, so the outline
 * from paintEvent fits the size from sizeHint.
 */
#include "Kbd.h"

#include "Fonts.h"
#include "Painting.h"
#include "Theme.h"

#include <QPainter>

#include <cmath>

namespace TideWarden::Views {

Kbd::Kbd(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
{
    setFont(Fonts::mono(11));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Mouse events go to whatever lies beneath, so a hint placed over a button doesn't swallow its
    // clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize Kbd::sizeHint() const
{
    const Fonts::Metrics metrics(font());
    return QSize(int(std::ceil(metrics.advance(m_text) + 10)),
                 int(std::ceil(metrics.height() + 2)));
}

void Kbd::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Theme::secondary.resolved());
    Fonts::draw(painter, rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text, font());
    strokeContinuousRect(painter, rect(), 4, Color::primary(0.2).resolved(), 0.5);
}

} // namespace TideWarden::Views
