/*
 * Asks the X server directly for its focus window and compares that with the window's own id.
 */
#include "InputFocus.h"

#include "X11.h"

#include <QWindow>

namespace TideWarden::Platform::InputFocus {

std::optional<bool> isFocused(const QWindow &window)
{
    xcb_connection_t *connection = X11::connection();
    // A window without a platform handle is refused first, because winId() would create one.
    if (!connection || !window.handle())
        return std::nullopt;
    const X11::Owned<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    if (!focus)
        return std::nullopt;
    return focus->focus == xcb_window_t(window.winId());
}

} // namespace TideWarden::Platform::InputFocus
