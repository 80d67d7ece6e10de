#include "PressWatch.h"

#include "X11.h"

#include <QGuiApplication>
#include <QMetaObject>

#include <xcb/xinput.h>

namespace TideWarden::Platform {
namespace {

// Buttons 4 to 7 are the wheel's steps: scrolling over another window is no click.
constexpr quint32 leftButton = 1;
constexpr quint32 rightButton = 3;

} // namespace

PressWatch::PressWatch(QObject *parent) : QObject(parent), m_connection(X11::connection())
{
    if (!m_connection)
        return;
    const xcb_query_extension_reply_t *input = xcb_get_extension_data(m_connection, &xcb_input_id);
    if (!input || !input->present) {
        m_connection = nullptr;
        return;
    }
    m_inputOpcode = input->major_opcode;
    qGuiApp->installNativeEventFilter(this);
}

PressWatch::~PressWatch()
{
    if (m_connection && X11::connection() == m_connection)
        stop();
}

void PressWatch::start()
{
    if (m_connection && !m_watching)
        select(true);
}

void PressWatch::stop()
{
    if (m_connection && m_watching)
        select(false);
}

// The mask is this client's for the master devices alone; the toolkit's own selection on
// the root window, for all devices, stays as it is.
void PressWatch::select(bool presses)
{
    struct
    {
        xcb_input_event_mask_t head;
        quint32 bits;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
           presses ? quint32(XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS) : 0u};
    for (const xcb_window_t root : X11::rootWindows(m_connection))
        xcb_input_xi_select_events(m_connection, root, 1, &mask.head);
    xcb_flush(m_connection);
    m_watching = presses;
}

bool PressWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (!m_connection || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const quint8 type = event->response_type & ~0x80;
    if (type == XCB_BUTTON_PRESS) {
        m_ownPressTime = static_cast<const xcb_button_press_event_t *>(message)->time;
        return false;
    }
    if (type != XCB_GE_GENERIC)
        return false;
    const auto *generic = static_cast<const xcb_ge_generic_event_t *>(message);
    if (generic->extension != m_inputOpcode)
        return false;
    if (generic->event_type == XCB_INPUT_BUTTON_PRESS) {
        m_ownPressTime = static_cast<const xcb_input_button_press_event_t *>(message)->time;
        return false;
    }
    if (generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS)
        return false;
    // The toolkit never asked for raw events: they are this watch's alone.
    const auto *press = static_cast<const xcb_input_raw_button_press_event_t *>(message);
    if (m_watching && (press->detail == leftButton || press->detail == rightButton)) {
        m_pressTime = press->time;
        QMetaObject::invokeMethod(this, &PressWatch::checkPress, Qt::QueuedConnection);
    }
    return true;
}

// Queued: by then the events that came with the raw press have been handled.
void PressWatch::checkPress()
{
    if (m_watching && m_ownPressTime != m_pressTime)
        emit pressedElsewhere();
}

} // namespace TideWarden::Platform
