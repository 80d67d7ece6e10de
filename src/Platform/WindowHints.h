#pragma once

// Hints to the window manager that Qt has no flag for.

class QWindow;

namespace TideWarden::Platform::WindowHints {

// Asks for no entry in taskbars and pagers (_NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER).
// A window manager drops the state of a window that is hidden, so this goes before every
// show, on the created window; Qt adds its own states to these. Nothing without X11.
void skipTaskbar(QWindow &window);

} // namespace TideWarden::Platform::WindowHints
