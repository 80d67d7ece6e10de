#pragma once

// One system-wide key combination, grabbed on the X server's root windows so that its
// presses reach this program whichever window has the focus. A grab is asked for with and
// without Caps Lock and Num Lock, since X matches modifiers exactly and either lock would
// otherwise hide the combination. Each request is checked: when another client holds any
// of the variants, the server refuses it, and the combination is left wholly ungrabbed.
//
// Without an X11 connection (a Wayland session without XWayland, the offscreen platform)
// nothing can be grabbed and grab() answers false.

#include "KeyboardTable.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>

#include <optional>

struct xcb_connection_t;

namespace TideWarden::Platform {

class KeyGrab : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit KeyGrab(QObject *parent = nullptr);
    ~KeyGrab() override;

    // Releases the current grab, then grabs `key`. False when it could not be grabbed: no
    // X11 connection, no key for the keysym in the current keymap, or a variant held by
    // another client.
    bool grab(Keyboard::X11Key key);
    void release();
    bool isGrabbed() const { return !m_grabs.isEmpty(); }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    // Once per press, however long the key is held; emitted from the event loop after the
    // X event has been handled.
    void pressed();

private:
    struct Grab
    {
        quint32 root;
        quint8 keycode;
        quint16 modifiers;
    };

    xcb_connection_t *m_connection = nullptr;
    QList<Grab> m_grabs;
    quint16 m_mask = 0;        // the combination's modifiers
    quint16 m_lockMasks = 0;   // Caps Lock and Num Lock, ignored when matching a press
    bool m_held = false;       // pressed and not yet released: later presses are repeats
    quint32 m_releaseTime = 0; // server time of the last release
};

} // namespace TideWarden::Platform
