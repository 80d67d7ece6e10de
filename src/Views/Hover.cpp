#include "Hover.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace TideWarden::Views {

// The hovers that are on, and the look-out for the events after which the pointer may be
// off them without a leave event having said so. It watches the application's events only
// while a hover is on, and checks them all once those events have been handled.
class HoverWatch : public QObject
{
public:
    // One for the application, its child.
    static HoverWatch &instance()
    {
        static QPointer<HoverWatch> watch;
        if (!watch)
            watch = new HoverWatch(QCoreApplication::instance());
        return *watch;
    }

    void add(Hover *hover)
    {
        if (m_on.isEmpty() && parent())
            parent()->installEventFilter(this);
        m_on.append(hover);
    }

    void remove(Hover *hover)
    {
        m_on.removeAll(hover);
        if (m_on.isEmpty() && parent())
            parent()->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
            if (watched->isWidgetType() && movesAHover(static_cast<const QWidget *>(watched)))
                checkSoon();
            break;
        case QEvent::ApplicationStateChange:
            checkSoon();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    using QObject::QObject;

    // A window of the application (a menu, a tooltip, the panel itself) or the widget of a
    // hover that is on, or one of its parents.
    bool movesAHover(const QWidget *widget) const
    {
        return widget->isWindow() || std::ranges::any_of(m_on, [widget](const Hover *hover) {
                   return widget == hover->m_widget || widget->isAncestorOf(hover->m_widget);
               });
    }

    void checkSoon()
    {
        if (m_checkPending)
            return;
        m_checkPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_checkPending = false;
                // A hover that ends leaves the list, and what its end changes may end another.
                const QList<QPointer<Hover>> on(m_on.cbegin(), m_on.cend());
                for (const QPointer<Hover> &hover : on) {
                    if (hover)
                        hover->check();
                }
            },
            Qt::QueuedConnection);
    }

    QList<Hover *> m_on;
    bool m_checkPending = false;
};

Hover::Hover(QWidget *widget) : QObject(widget), m_widget(widget)
{
    widget->installEventFilter(this);
}

Hover::~Hover()
{
    if (m_on)
        HoverWatch::instance().remove(this);
}

bool Hover::pointerIsOver(const QWidget *widget)
{
    if (!widget->isVisible())
        return false;
    const QWidget *under = QApplication::widgetAt(QCursor::pos());
    return under && (under == widget || widget->isAncestorOf(under));
}

bool Hover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget) {
        switch (event->type()) {
        case QEvent::Enter:
            set(true);
            break;
        case QEvent::Leave:
        case QEvent::Hide:
            set(false);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void Hover::check()
{
    if (m_on && !pointerIsOver(m_widget))
        set(false);
}

void Hover::set(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    if (on)
        HoverWatch::instance().add(this);
    else
        HoverWatch::instance().remove(this);
    m_widget->update();
    emit changed(on);
}

} // namespace TideWarden::Views
