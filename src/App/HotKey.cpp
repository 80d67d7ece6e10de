/*
 * Ties the key grab to a replaceable callback: onPress is looked up at each press, so it may be
 * set after construction.
 */
#include "HotKey.h"

namespace TideWarden {

GlobalHotKey::GlobalHotKey()
{
    QObject::connect(&m_grab, &Platform::KeyGrab::pressed, &m_grab, [this] {
        if (onPress)
            onPress();
    });
}

void GlobalHotKey::register_(std::optional<HotKeyCombo> combo)
{
    m_grab.release();
    if (!combo)
        return;
    if (const auto key = Platform::Keyboard::x11Key(combo->keyCode, combo->modifiers))
        m_grab.grab(*key);
}

} // namespace TideWarden
