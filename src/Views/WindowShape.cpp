/*
 * Shapes a window through a child widget that paints over its contents. The constructor ties it to
 * the parent's size and to the shared compositing watcher, whose change signal repaints the
 * parent. Each paint asks the watcher again, then either cuts the corners out or fills in beneath
 * what is drawn, and strokes the border last.
 */
#include "WindowShape.h"

#include "Accessibility.h"
#include "CompositingWatcher.h"
#include "Painting.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace TideWarden::Views {

Platform::CompositingWatcher &compositing()
{
    // Made again should the application object that owns it have been replaced.
    static QPointer<Platform::CompositingWatcher> watcher;
    // The QPointer turns null when the application object deletes its child, so don't keep the
    // returned reference beyond that.
    if (!watcher)
        watcher = new Platform::CompositingWatcher(QCoreApplication::instance());
    return *watcher;
}

// `parent` must not be null, and its other children should exist already: raise() lifts this
// widget only above its present siblings.
WindowShape::WindowShape(qreal radius, Color ground, std::optional<Color> border, QWidget *parent)
    : QWidget(parent), m_radius(radius), m_ground(ground), m_border(border)
{
    setObjectName(u"windowShape"_s);
    Accessibility::hide(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(parent->rect());
    parent->installEventFilter(this);
    connect(&compositing(), &Platform::CompositingWatcher::activeChanged, this,
            [this] { parentWidget()->update(); });
    raise();
}

bool WindowShape::isRounded() const
{
    return compositing().isActive();
}

bool WindowShape::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void WindowShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outline(rect());
    const bool rounded = isRounded();
    if (rounded) {
        // The ring between the rectangle and the rounded outline, cut out of what lies below.
        QPainterPath corners;
        // Odd-even leaves the area inside both shapes unfilled, so just the corners are erased.
        // Only the fill's alpha counts in this mode, not its black.
        corners.setFillRule(Qt::OddEvenFill);
        corners.addRect(outline);
        corners.addPath(continuousRect(outline, m_radius));
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.fillPath(corners, Qt::black);
    } else {
        // Under everything drawn so far: every pixel ends opaque.
        QColor ground = m_ground.resolved();
        ground.setAlpha(255);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        painter.fillRect(outline, ground);
    }
    // Under either mode above, the border would erase pixels or end up beneath them.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (m_border)
        strokeContinuousRect(painter, outline, rounded ? m_radius : 0, m_border->resolved(), 0.5);
}

} // namespace TideWarden::Views
