#pragma once

// Whether the pointer is over a widget, for the controls that light up under it. Enter and
// leave events tell most of it, but not all: a window that hides gets no leave event, a menu
// or another program's window may take the crossing, and a window or a layout that moves
// puts another widget under a pointer that stood still. So hover also ends when the widget
// hides, and while it is on it is checked against the pointer itself after any of the
// application's windows shows, hides, moves or changes size, after the widget or one of its
// parents moves, and when the application's state changes.

#include <QObject>

class QWidget;

namespace TideWarden::Views {

class Hover : public QObject
{
    Q_OBJECT

public:
    // Follows `widget`, whose child it becomes; the widget repaints at every change.
    explicit Hover(QWidget *widget);
    ~Hover() override;

    bool isOn() const { return m_on; }
    // Whether the window system has the pointer over `widget` or one of its children now.
    static bool pointerIsOver(const QWidget *widget);

signals:
    void changed(bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class HoverWatch;
    void set(bool on);
    // Ends hover when the pointer is no longer over the widget.
    void check();

    QWidget *m_widget;
    bool m_on = false;
};

} // namespace TideWarden::Views
