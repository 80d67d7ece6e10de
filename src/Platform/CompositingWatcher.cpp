/*
 * Tracks whether the compositor selection of one X screen has an owner. The constructor subscribes
 * to the changes, reads the present owner and installs the object as a native event filter; from
 * then on nativeEventFilter passes each change to setActive, which signals only a real one. If a
 * step of the set-up fails, m_active stays true and m_selection 0, and no filter is installed.
 */
#include "CompositingWatcher.h"

#include "X11.h"

#include <QCoreApplication>

#include <xcb/xfixes.h>

namespace TideWarden::Platform {
namespace {

// The screen number of DISPLAY (":0.1" is screen 1); 0 when it names none.
int displayScreen()
{
    const QByteArray display = qgetenv("DISPLAY");
    const int dot = display.lastIndexOf('.');
    const int colon = display.lastIndexOf(':');
    bool ok = false;
    // A dot ahead of the colon belongs to a host name: in "a.b:0" the dot is at 1 and the colon at
    // 3, so the screen is 0.
    const int screen = dot > colon ? display.mid(dot + 1).toInt(&ok) : 0;
    return ok ? screen : 0;
}

} // namespace

CompositingWatcher::CompositingWatcher(QObject *parent) : QObject(parent)
{
    xcb_connection_t *connection = X11::connection();
    if (!connection)
        return;
    // This reply belongs to the connection and must not be freed, unlike the Owned ones below.
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    const int screen = displayScreen();
    const xcb_window_t root =
        X11::rootWindows(connection).value(screen, xcb_window_t(XCB_WINDOW_NONE));
    if (!xfixes || !xfixes->present || root == XCB_WINDOW_NONE)
        return;
    const xcb_atom_t selection = X11::atom(connection, "_NET_WM_CM_S" + QByteArray::number(screen));
    // The extension must be told the version this client speaks before any other request.
    const X11::Owned<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
        connection,
        xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
        nullptr));
    if (selection == XCB_ATOM_NONE || !version)
        return;
    m_selection = selection;
    m_notifyEvent = quint8(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
    // Selected before the owner is read, so a compositor starting in between shows up in the
    // answer or as an event.
    xcb_xfixes_select_selection_input(connection, root, m_selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    const X11::Owned<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, m_selection), nullptr));
    m_active = owner && owner->owner != XCB_WINDOW_NONE;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

CompositingWatcher::~CompositingWatcher()
{
    // m_selection is non-zero only if the filter was installed, and the application object may
    // already be gone.
    if (m_selection && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool CompositingWatcher::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit only marks an event sent by another client, so it is masked off.
    if ((event->response_type & ~0x80) != m_notifyEvent)
        return false;
    const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
    // The other two subtypes report that the owner's window or client has gone, so they mean
    // inactive whatever owner they carry.
    if (notify->selection == m_selection)
        setActive(notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER &&
                  notify->owner != XCB_WINDOW_NONE);
    return false; // Qt watches selections of its own through the same events
}

void CompositingWatcher::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged(active);
}

} // namespace TideWarden::Platform
