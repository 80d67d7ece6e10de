#include "Motion.h"

#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

using namespace Qt::StringLiterals;

namespace TideWarden::Views::Motion {

namespace {

bool motion = true;

const QString transitionName = u"transition"_s;

// Stops the transition that runs on `widget`, if one does, without its ending: the next
// transition takes over from where it stands.
void stopTransition(QWidget *widget)
{
    auto *running =
        widget->findChild<QAbstractAnimation *>(transitionName, Qt::FindDirectChildrenOnly);
    if (!running)
        return;
    running->stop();
    delete running;
}

// The opacity effect of a transition, removed when it ends (an effect left on a widget would
// render it through an offscreen buffer for good). One transition runs on a widget at a time:
// a new one stops the old and keeps its effect, so no animation outlives the effect it drives.
QGraphicsOpacityEffect *transitionEffect(QWidget *widget)
{
    stopTransition(widget);
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    return effect;
}

// The effect of an entering transition: transparent to begin with, unless the widget is
// midway through another transition, which it then turns back from where it stands.
QGraphicsOpacityEffect *enteringEffect(QWidget *widget)
{
    const bool midway = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    QGraphicsOpacityEffect *effect = transitionEffect(widget);
    if (!midway)
        effect->setOpacity(0.0);
    return effect;
}

QPropertyAnimation *opacityAnimation(QGraphicsOpacityEffect *effect, qreal to, int msecs)
{
    auto *animation = new QPropertyAnimation(effect, "opacity");
    animation->setStartValue(effect->opacity());
    animation->setEndValue(to);
    animation->setDuration(msecs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    return animation;
}

// Moves `widget` `offset` below the place its parent's layout gives it, which may still
// change while it moves. A layout item tells only where its widget stands now, which is
// where the previous frame moved it; laying the parent out again puts the widget back in
// its place, from which the offset is measured.
void placeBelow(QWidget *widget, int offset)
{
    QWidget *parent = widget->parentWidget();
    QLayout *layout = parent ? parent->layout() : nullptr;
    if (!layout || layout->indexOf(widget) < 0)
        return;
    layout->invalidate();
    layout->activate();
    widget->move(widget->pos() + QPoint(0, offset));
}

QVariantAnimation *slideAnimation(QWidget *widget, int from, int to, int msecs)
{
    auto *slide = new QVariantAnimation;
    slide->setStartValue(from);
    slide->setEndValue(to);
    slide->setDuration(msecs);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(slide, &QVariantAnimation::valueChanged, widget,
                     [widget](const QVariant &offset) { placeBelow(widget, offset.toInt()); });
    return slide;
}

// Runs `animation` as the widget's transition; `finish` runs when it reaches its end.
void run(QWidget *widget, QAbstractAnimation *animation, std::function<void()> finish)
{
    animation->setParent(widget);
    animation->setObjectName(transitionName);
    QObject::connect(animation, &QAbstractAnimation::finished, widget,
                     [widget, animation, finish = std::move(finish)] {
                         widget->setGraphicsEffect(nullptr);
                         animation->deleteLater();
                         finish();
                     });
    animation->start();
}

QParallelAnimationGroup *slideAndFade(QWidget *widget, QGraphicsOpacityEffect *effect, int from,
                                      int to, qreal opacity, int msecs)
{
    auto *group = new QParallelAnimationGroup;
    group->addAnimation(opacityAnimation(effect, opacity, msecs));
    group->addAnimation(slideAnimation(widget, from, to, msecs));
    return group;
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
    run(widget, opacityAnimation(enteringEffect(widget), 1.0, msecs), [] {});
}

void fadeOut(QWidget *widget, int msecs)
{
    if (!motion || !widget->isVisible()) {
        stopTransition(widget);
        widget->setGraphicsEffect(nullptr);
        widget->hide();
        return;
    }
    run(widget, opacityAnimation(transitionEffect(widget), 0.0, msecs),
        [widget] { widget->hide(); });
}

void slideUpIn(QWidget *widget, int distance, int msecs)
{
    widget->show();
    if (!motion)
        return;
    run(widget, slideAndFade(widget, enteringEffect(widget), distance, 0, 1.0, msecs), [] {});
}

void slideDownOut(QWidget *widget, int distance, int msecs, std::function<void()> done)
{
    if (!motion || !widget->isVisible()) {
        stopTransition(widget);
        widget->setGraphicsEffect(nullptr);
        widget->hide();
        done();
        return;
    }
    run(widget, slideAndFade(widget, transitionEffect(widget), 0, distance, 0.0, msecs),
        [widget, done = std::move(done)] {
            widget->hide();
            done();
        });
}

} // namespace TideWarden::Views::Motion
