/*
 * Measures and paints one text, either on a single elided line or wrapped. Setters that affect the
 * size drop the kept measures they make stale and call updateGeometry(); those that affect only
 * the look just repaint. Measuring and painting both take their wrap mode from wrapFlags(), so the
 * lines drawn match the height given to the layout.
 */
#include "ColorLabel.h"

#include "Fonts.h"

#include "Formatting.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace TideWarden::Views {

ColorLabel::ColorLabel(const QString &text, const QFont &font, Color color, QWidget *parent)
    : QWidget(parent), m_text(TideWardenKit::Format::capped(text)), m_color(color)
{
    QWidget::setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ColorLabel::setText(const QString &text)
{
    // Compared after capping, so two long texts that differ only beyond the cap count as the same
    // and cost no new layout.
    const QString shown = TideWardenKit::Format::capped(text);
    if (shown == m_text)
        return;
    m_text = shown;
    remeasure();
    update();
    Accessibility::textChanged(this);
}

void ColorLabel::remeasure()
{
    m_advance.reset();
    m_wrappedBounds.clear();
    updateGeometry();
}

void ColorLabel::setColor(Color color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ColorLabel::setFont(const QFont &font)
{
    if (font == QWidget::font())
        return;
    // The kept measures are dropped in changeEvent(), which Qt calls for this change as well as
    // for a font inherited from a parent.
    QWidget::setFont(font);
    update();
}

void ColorLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elide = mode;
    updateGeometry();
    update();
}

void ColorLabel::setWrapping(bool wrap)
{
    m_wrap = wrap;
    m_wrappedBounds.clear();
    // A layout bounds a fixed height by the one-line size hint, heightForWidth or not.
    QSizePolicy policy = sizePolicy();
    policy.setVerticalPolicy(wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

void ColorLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    m_wrappedBounds.clear();
    updateGeometry();
    update();
}

void ColorLabel::setOpacity(qreal opacity)
{
    m_opacity = opacity;
    update();
}

int ColorLabel::wrapFlags(int width) const
{
    // Words wrap at blanks; only a word longer than a whole line is broken inside.
    const QRectF bounds = Fonts::Metrics(font()).bounds(
        QRectF(0, 0, width, QWIDGETSIZE_MAX), int(m_alignment) | Qt::TextWordWrap, m_text);
    return int(m_alignment) | (bounds.width() > width ? Qt::TextWrapAnywhere : Qt::TextWordWrap);
}

QRect ColorLabel::wrappedBounds(int width) const
{
    // The clamped width is the key, so with a maximum width of 400 the requests for 600 and 900
    // share one entry. It also turns the QWIDGETSIZE_MAX that sizeHint() passes into a usable line
    // length, at most 4096.
    const int limit = qMin(width, qMin(maximumWidth(), 4096));
    if (const auto known = m_wrappedBounds.constFind(limit); known != m_wrappedBounds.cend())
        return *known;
    if (m_wrappedBounds.size() >= 64) // a resize drag asks for many widths
        m_wrappedBounds.clear();
    const QRectF bounds = Fonts::Metrics(font()).bounds(QRectF(0, 0, limit, QWIDGETSIZE_MAX),
                                                        wrapFlags(limit), m_text);
    const QRect rounded(0, 0, int(std::ceil(bounds.width())), int(std::ceil(bounds.height())));
    m_wrappedBounds.insert(limit, rounded);
    return rounded;
}

QSize ColorLabel::sizeHint() const
{
    if (m_wrap)
        return wrappedBounds(QWIDGETSIZE_MAX).size();
    const Fonts::Metrics metrics(font());
    if (!m_advance)
        m_advance = metrics.advance(m_text);
    const QMargins margins = contentsMargins();
    return QSize(int(std::ceil(*m_advance)) + margins.left() + margins.right(),
                 int(std::ceil(metrics.height())) + margins.top() + margins.bottom());
}

QSize ColorLabel::minimumSizeHint() const
{
    // The width may shrink to nothing, as heightForWidth() then answers for the narrower lines.
    if (m_wrap)
        return QSize(0, sizeHint().height());
    if (m_elide == Qt::ElideNone)
        return sizeHint();
    const int ellipsis = int(std::ceil(Fonts::Metrics(font()).advance(u"…"_s)));
    // Room for three ellipses, but never more than the text needs: with an ellipsis of 10, a text
    // of 200 may shrink to 30, while one of 20 stays at 20.
    return QSize(qMin(sizeHint().width(), ellipsis * 3), sizeHint().height());
}

int ColorLabel::heightForWidth(int width) const
{
    return m_wrap ? wrappedBounds(width).height() : sizeHint().height();
}

void ColorLabel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Covers every way the font can change, since the advance and the wrapped bounds were measured
    // with the old one.
    if (event->type() == QEvent::FontChange)
        remeasure();
}

void ColorLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.setPen(m_color.resolved());
    if (m_wrap) {
        Fonts::draw(painter, rect(), wrapFlags(width()), m_text, font());
        return;
    }
    // The margins that sizeHint() added to the single line are taken off again here, so at the
    // hinted width the text fits without being cut.
    const QRect area = contentsRect();
    const QString shown = m_elide == Qt::ElideNone
                              ? m_text
                              : Fonts::Metrics(font()).elided(m_text, m_elide, area.width());
    Fonts::draw(painter, area, int(m_alignment) | Qt::TextSingleLine, shown, font());
}

} // namespace TideWarden::Views
