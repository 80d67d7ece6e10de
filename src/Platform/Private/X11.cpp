/*
 * Works on the connection that Qt's xcb platform already holds, so none of these functions opens
 * or closes one.
 */
#include "X11.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

namespace TideWarden::Platform::X11 {

xcb_connection_t *connection()
{
    const auto *x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t *connection, QByteArrayView name)
{
    // Blocks for a server round trip on each call, since nothing is cached here.
    const Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, false, quint16(name.size()), name.data()),
        nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QList<xcb_window_t> rootWindows(xcb_connection_t *connection)
{
    QList<xcb_window_t> roots;
    // Walks the setup data received when the connection was made, so no request is sent.
    for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(connection)); screen.rem;
         xcb_screen_next(&screen))
        roots.append(screen.data->root);
    return roots;
}

} // namespace TideWarden::Platform::X11
