#pragma once

// Which window holds the keyboard focus, as the X server has it now. Qt learns of a focus
// change only from events that come a moment later and waits a while for a focus-in
// before it gives up the focus, so its view can lag behind the server's, or run ahead of it.

#include <optional>

class QWindow;

namespace TideWarden::Platform::InputFocus {

// Whether `window` has the focus; nothing without an X11 connection.
std::optional<bool> isFocused(const QWindow &window);

} // namespace TideWarden::Platform::InputFocus
