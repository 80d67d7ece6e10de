#pragma once

// What the X11 parts of this library share: the application's own connection to the X
// server, the freeing of what xcb hands out, atoms and the screens' root windows.

#include <QByteArrayView>
#include <QList>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace TideWarden::Platform::X11 {

// The connection of Qt's xcb platform; null on any other platform (Wayland, offscreen) and
// before the application object exists.
xcb_connection_t *connection();

struct Free
{
    void operator()(void *pointer) const { std::free(pointer); }
};
// A reply, an error or a list that xcb allocated with malloc.
template <typename T> using Owned = std::unique_ptr<T, Free>;

// The atom named `name`, interned where the server lacks it; XCB_ATOM_NONE without a reply.
xcb_atom_t atom(xcb_connection_t *connection, QByteArrayView name);

// The root window of every screen, in the screens' order.
QList<xcb_window_t> rootWindows(xcb_connection_t *connection);

} // namespace TideWarden::Platform::X11
