#include "Motion.h"

#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

namespace TideWarden::Views::Motion {

namespace {

bool motion = true;

// The opacity effect of a transition, made for it and removed when it ends (an effect left
// on a widget would render it through an offscreen buffer for good).
QGraphicsOpacityEffect *transitionEffect(QWidget *widget)
{
    auto *effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
    return effect;
}

QPropertyAnimation *opacityAnimation(QGraphicsOpacityEffect *effect, qreal from, qreal to,
                                     int msecs)
{
    auto *animation = new QPropertyAnimation(effect, "opacity");
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(msecs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    return animation;
}

} // namespace

void setEnabled(bool enabled)
{
    motion = enabled;
}

bool enabled()
{
    return motion;
}

void fadeIn(QWidget *widget, int msecs)
{
    widget->show();
    if (!motion)
        return;
    QGraphicsOpacityEffect *effect = transitionEffect(widget);
    QPropertyAnimation *animation = opacityAnimation(effect, 0.0, 1.0, msecs);
    QObject::connect(animation, &QAbstractAnimation::finished, widget,
                     [widget] { widget->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void fadeOut(QWidget *widget, int msecs)
{
    if (!motion || !widget->isVisible()) {
        widget->hide();
        return;
    }
    QGraphicsOpacityEffect *effect = transitionEffect(widget);
    QPropertyAnimation *animation = opacityAnimation(effect, 1.0, 0.0, msecs);
    QObject::connect(animation, &QAbstractAnimation::finished, widget, [widget] {
        widget->hide();
        widget->setGraphicsEffect(nullptr);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void slideUpIn(QWidget *widget, int distance, int msecs)
{
    widget->show();
    if (!motion)
        return;
    QGraphicsOpacityEffect *effect = transitionEffect(widget);
    auto *group = new QParallelAnimationGroup(widget);
    group->addAnimation(opacityAnimation(effect, 0.0, 1.0, msecs));
    // The offset below the place its parent's layout gives it, which may still change.
    auto *slide = new QVariantAnimation;
    slide->setStartValue(distance);
    slide->setEndValue(0);
    slide->setDuration(msecs);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(slide, &QVariantAnimation::valueChanged, widget,
                     [widget](const QVariant &offset) {
                         QWidget *parent = widget->parentWidget();
                         QLayout *layout = parent ? parent->layout() : nullptr;
                         if (!layout)
                             return;
                         layout->activate();
                         const int index = layout->indexOf(widget);
                         if (index < 0)
                             return;
                         const QPoint place = layout->itemAt(index)->geometry().topLeft();
                         widget->move(place + QPoint(0, offset.toInt()));
                     });
    group->addAnimation(slide);
    QObject::connect(group, &QAbstractAnimation::finished, widget,
                     [widget] { widget->setGraphicsEffect(nullptr); });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace TideWarden::Views::Motion
