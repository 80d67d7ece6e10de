/*
 * Writes two window-manager states straight into a window's X11 property, and does nothing without
 * an X11 connection or a created window.
 */
#include "WindowHints.h"

#include "X11.h"

#include <QWindow>

namespace TideWarden::Platform::WindowHints {

void skipTaskbar(QWindow &window)
{
    xcb_connection_t *connection = X11::connection();
    if (!connection || !window.handle())
        return;
    const xcb_atom_t states[] = {X11::atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                 X11::atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    // The 2 is the number of atoms in `states` and has to change with it.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()),
                        X11::atom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 2, states);
}

} // namespace TideWarden::Platform::WindowHints
