#pragma once

// The one translation between the stored shortcut numbers and the PC keyboard. The
// settings document keeps a shortcut as a macOS virtual key code and a Carbon modifier
// mask, so that documents and the code tables stay valid; the X11 key grab needs a keysym
// and a modifier mask, and the shortcut recorder gets Qt key events. Every key of a PC
// keyboard that can carry a shortcut has one row here, modifier keys excepted.
//
// Modifiers follow Qt's convention: Ctrl is command, Alt is option, Shift is shift and
// Meta (the Super key) is control.

#include <Qt>
#include <QtGlobal>

#include <optional>
#include <span>
#include <string_view>

namespace TideWarden::Platform::Keyboard {

// The Carbon modifier bits of a stored shortcut.
inline constexpr quint32 carbonCommand = 0x100;
inline constexpr quint32 carbonShift = 0x200;
inline constexpr quint32 carbonOption = 0x800;
inline constexpr quint32 carbonControl = 0x1000;

// The core X11 modifier masks the grab uses; Alt is Mod1 and Super Mod4 in every common
// keymap.
inline constexpr quint16 x11Shift = 0x01;
inline constexpr quint16 x11Control = 0x04;
inline constexpr quint16 x11Mod1 = 0x08;
inline constexpr quint16 x11Mod4 = 0x40;

struct Modifier
{
    quint32 carbonBit;
    quint16 x11Mask;
    Qt::KeyboardModifier qtModifier;
};

struct Key
{
    quint32 macKeyCode;
    quint32 keysym; // the symbol the key grab looks the key up by
    Qt::Key qtKey;  // what a Qt key event reports for the key
    // The key's name as the desktops' shortcut settings write it ("Page Up", "F5").
    std::u16string_view name;
    // What a key event reports with Shift held on a US layout (Key_Exclam for 1), or
    // Key_unknown where that is qtKey again (the letters).
    Qt::Key shiftedQtKey = Qt::Key_unknown;
    bool keypad = false; // reported by Qt with Qt::KeypadModifier
};

std::span<const Modifier> modifiers();
std::span<const Key> keys();

struct X11Key
{
    quint32 keysym;
    quint16 mask;
    friend bool operator==(const X11Key &, const X11Key &) = default;
};

// The keysym and modifier mask to grab for a stored shortcut; absent for a key code that
// has no key on a PC keyboard. Carbon bits other than the four modifiers are not sent.
std::optional<X11Key> x11Key(quint32 macKeyCode, quint32 carbonModifiers);

// The stored key code for a Qt key event's key() and modifiers(); absent for a modifier
// key and for a key outside the table. A keypad key with Num Lock off reports the key it
// stands for (Key_Home for 7) and is taken as that key.
std::optional<quint32> macKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);

// The name of the key a stored key code stands for; absent for a code that has no key on a
// PC keyboard.
std::optional<std::u16string_view> keyName(quint32 macKeyCode);

// The Carbon mask for a key event's modifiers; every flag but the four is ignored.
quint32 carbonModifiers(Qt::KeyboardModifiers flags);

} // namespace TideWarden::Platform::Keyboard
