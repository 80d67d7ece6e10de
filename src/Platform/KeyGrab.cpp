#include "KeyGrab.h"

#include "X11.h"

#include <QGuiApplication>
#include <QMetaObject>

#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>

namespace TideWarden::Platform {
namespace {

constexpr quint16 capsLockMask = XCB_MOD_MASK_LOCK;
// Modifier bits of a key event's state; the bits above are mouse buttons.
constexpr quint16 keyModifierBits = 0xff;

struct KeySymbolsFree
{
    void operator()(xcb_key_symbols_t *symbols) const { xcb_key_symbols_free(symbols); }
};
using KeySymbols = std::unique_ptr<xcb_key_symbols_t, KeySymbolsFree>;

QList<quint8> keycodesOf(xcb_key_symbols_t *symbols, quint32 keysym)
{
    QList<quint8> keycodes;
    const X11::Owned<xcb_keycode_t> list(
        xcb_key_symbols_get_keycode(symbols, xcb_keysym_t(keysym)));
    for (const xcb_keycode_t *code = list.get(); code && *code != XCB_NO_SYMBOL; ++code) {
        if (!keycodes.contains(*code))
            keycodes.append(*code);
    }
    return keycodes;
}

// The modifier bit that Num Lock sets in this keymap; Mod2 in nearly all of them, but the
// keymap decides.
quint16 numLockMask(xcb_connection_t *connection, xcb_key_symbols_t *symbols)
{
    const QList<quint8> numLockCodes = keycodesOf(symbols, XK_Num_Lock);
    const X11::Owned<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    if (!mapping || numLockCodes.isEmpty())
        return 0;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            if (numLockCodes.contains(codes[modifier * perModifier + i]))
                return quint16(1u << modifier);
        }
    }
    return 0;
}

} // namespace

KeyGrab::KeyGrab(QObject *parent) : QObject(parent), m_connection(X11::connection())
{
    if (m_connection)
        qGuiApp->installNativeEventFilter(this);
}

KeyGrab::~KeyGrab()
{
    if (m_connection && X11::connection() == m_connection)
        release();
}

bool KeyGrab::grab(Keyboard::X11Key key)
{
    release();
    if (!m_connection)
        return false;
    const KeySymbols symbols(xcb_key_symbols_alloc(m_connection));
    if (!symbols)
        return false;
    const QList<quint8> keycodes = keycodesOf(symbols.get(), key.keysym);
    const quint16 numLock = numLockMask(m_connection, symbols.get());
    const quint16 lockVariants[] = {0, capsLockMask, numLock, quint16(capsLockMask | numLock)};

    // All requests go out before the first reply is awaited: one round trip in all.
    QList<xcb_void_cookie_t> cookies;
    for (const quint32 root : X11::rootWindows(m_connection)) {
        for (const quint8 keycode : keycodes) {
            for (const quint16 locks : lockVariants) {
                const Grab grab{root, keycode, quint16(key.mask | locks)};
                if (std::ranges::any_of(m_grabs, [&grab](const Grab &known) {
                        return known.root == grab.root && known.keycode == grab.keycode &&
                               known.modifiers == grab.modifiers;
                    }))
                    continue; // without Num Lock in the keymap two variants coincide
                m_grabs.append(grab);
                cookies.append(xcb_grab_key_checked(m_connection, false, root, grab.modifiers,
                                                    keycode, XCB_GRAB_MODE_ASYNC,
                                                    XCB_GRAB_MODE_ASYNC));
            }
        }
    }
    bool refused = false;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (const X11::Owned<xcb_generic_error_t> error(xcb_request_check(m_connection, cookie));
            error)
            refused = true;
    }
    m_mask = key.mask;
    m_lockMasks = quint16(capsLockMask | numLock);
    if (refused)
        release(); // a combination that works only with some locks would puzzle the user
    return isGrabbed();
}

void KeyGrab::release()
{
    for (const Grab &grab : std::as_const(m_grabs))
        xcb_ungrab_key(m_connection, grab.keycode, grab.root, grab.modifiers);
    if (!m_grabs.isEmpty())
        xcb_flush(m_connection);
    m_grabs.clear();
    m_held = false;
}

bool KeyGrab::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (m_grabs.isEmpty() || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const quint8 type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
    const bool grabbedKey = std::ranges::any_of(
        m_grabs, [key](const Grab &grab) { return grab.keycode == key->detail; });
    const bool onRoot =
        std::ranges::any_of(m_grabs, [key](const Grab &grab) { return grab.root == key->event; });
    if (!grabbedKey)
        return false;
    if (type == XCB_KEY_RELEASE) {
        // A window of this program that took the keyboard after the press (the panel the
        // press opened) gets the release instead of the root window; it ends the press all
        // the same, and goes on to that window.
        m_held = false;
        m_releaseTime = key->time;
        return onRoot;
    }
    // The server repeats a held key as a release and a press at the same time, or, where
    // a client asked for it, as presses alone.
    const bool repeat = m_held || key->time == m_releaseTime;
    if (!onRoot) {
        // Repeats that reach that window are swallowed too: its own shortcuts must not
        // take them for new presses.
        m_held = m_held || repeat;
        return repeat;
    }
    if ((key->state & keyModifierBits & ~m_lockMasks) != m_mask)
        return false;
    m_held = true;
    if (!repeat)
        QMetaObject::invokeMethod(this, &KeyGrab::pressed, Qt::QueuedConnection);
    return true;
}

} // namespace TideWarden::Platform
