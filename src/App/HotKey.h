#pragma once

// The one system-wide shortcut that toggles the panel, whichever application is in front.
// The start-up wiring owns the single instance, registers the shortcut of the settings and
// registers it again whenever the settings change it; onPress toggles the panel.

#include "KeyGrab.h"
#include "SettingsTypes.h"

#include <functional>
#include <optional>

namespace TideWarden {

class GlobalHotKey
{
public:
    GlobalHotKey();
    GlobalHotKey(const GlobalHotKey &) = delete;
    GlobalHotKey &operator=(const GlobalHotKey &) = delete;

    // Removes the current registration, then registers `combo` when there is one. A
    // combination that cannot be had (another program holds it, a key that a PC keyboard
    // lacks, a session without X11) stays unregistered, and nothing is reported.
    // ("register" itself is a keyword.)
    void register_(std::optional<HotKeyCombo> combo);
    bool isRegistered() const { return m_grab.isGrabbed(); }

    // Called on the GUI thread, once per press, after the key event has been handled.
    std::function<void()> onPress;

private:
    Platform::KeyGrab m_grab;
};

} // namespace TideWarden
