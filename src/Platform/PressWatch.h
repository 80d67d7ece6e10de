#pragma once

// The presses of the pointer's left and right buttons anywhere on the X server while it
// watches, also those that go to other programs' windows: XInput 2 reports every press
// to a client that asks for the root window's raw events, whoever gets the press and
// whatever grab is held, and nobody's press is taken away. A press that went to one of
// this program's windows arrives as well, with the same time and together with the raw
// one; a press without it went elsewhere and is announced.
//
// Without an X11 connection (Wayland, the offscreen platform) or XInput 2 nothing is
// seen; there a press into another program moves the focus, which its own window hears.

#include <QAbstractNativeEventFilter>
#include <QObject>

struct xcb_connection_t;

namespace TideWarden::Platform {

class PressWatch : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit PressWatch(QObject *parent = nullptr);
    ~PressWatch() override;

    void start();
    void stop();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    // From the event loop, after the press.
    void pressedElsewhere();

private:
    void select(bool presses);
    void checkPress();

    xcb_connection_t *m_connection = nullptr;
    quint8 m_inputOpcode = 0;
    bool m_watching = false;
    // Server times of the last press anywhere and of the last one on this program's windows.
    quint32 m_pressTime = 0;
    quint32 m_ownPressTime = 0;
};

} // namespace TideWarden::Platform
