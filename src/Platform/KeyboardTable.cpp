/*
 * Translates a shortcut between the stored Mac key code with Carbon modifier bits, the X11 keysym
 * with its mask, and Qt's key with its flags, by scanning two constant tables. A Qt key event goes
 * through macKeyCode() and carbonModifiers() to the stored pair, and x11Key() turns that pair into
 * what KeyGrab::grab() takes. Keys and modifiers are converted separately, so no combination needs
 * a row of its own. Nothing here changes at run time, so the calls may come in any order.
 */
#include "KeyboardTable.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <algorithm>
#include <iterator>

namespace TideWarden::Platform::Keyboard {
namespace {

// Each column holds a different bit in each row, so a mask is converted by testing the bits of one
// column and joining those of another. Carbon 0x300 matches the command and shift rows and becomes
// X11 0x04 | 0x01 = 0x05.
constexpr Modifier modifierTable[] = {
    {carbonCommand, x11Control, Qt::ControlModifier},
    {carbonOption, x11Mod1, Qt::AltModifier},
    {carbonShift, x11Shift, Qt::ShiftModifier},
    {carbonControl, x11Mod4, Qt::MetaModifier},
};

// Rows in the order of the PC keyboard: the main block, the editing and arrow keys, the
// function row, the keypad, then the media keys. Where the Mac keyboard has no key of the
// PC's, the Mac's key at the same place stands in: Insert is Help, Print Screen, Scroll
// Lock and Pause are F13 to F15, and Num Lock is the keypad's Clear.
constexpr Key keyTable[] = {
    {50, XK_grave, Qt::Key_QuoteLeft, u"`", Qt::Key_AsciiTilde},
    {18, XK_1, Qt::Key_1, u"1", Qt::Key_Exclam},
    {19, XK_2, Qt::Key_2, u"2", Qt::Key_At},
    {20, XK_3, Qt::Key_3, u"3", Qt::Key_NumberSign},
    {21, XK_4, Qt::Key_4, u"4", Qt::Key_Dollar},
    {23, XK_5, Qt::Key_5, u"5", Qt::Key_Percent},
    {22, XK_6, Qt::Key_6, u"6", Qt::Key_AsciiCircum},
    {26, XK_7, Qt::Key_7, u"7", Qt::Key_Ampersand},
    {28, XK_8, Qt::Key_8, u"8", Qt::Key_Asterisk},
    {25, XK_9, Qt::Key_9, u"9", Qt::Key_ParenLeft},
    {29, XK_0, Qt::Key_0, u"0", Qt::Key_ParenRight},
    {27, XK_minus, Qt::Key_Minus, u"-", Qt::Key_Underscore},
    {24, XK_equal, Qt::Key_Equal, u"=", Qt::Key_Plus},
    {51, XK_BackSpace, Qt::Key_Backspace, u"Backspace"},
    {48, XK_Tab, Qt::Key_Tab, u"Tab", Qt::Key_Backtab},
    {12, XK_q, Qt::Key_Q, u"Q"},
    {13, XK_w, Qt::Key_W, u"W"},
    {14, XK_e, Qt::Key_E, u"E"},
    {15, XK_r, Qt::Key_R, u"R"},
    {17, XK_t, Qt::Key_T, u"T"},
    {16, XK_y, Qt::Key_Y, u"Y"},
    {32, XK_u, Qt::Key_U, u"U"},
    {34, XK_i, Qt::Key_I, u"I"},
    {31, XK_o, Qt::Key_O, u"O"},
    {35, XK_p, Qt::Key_P, u"P"},
    {33, XK_bracketleft, Qt::Key_BracketLeft, u"[", Qt::Key_BraceLeft},
    {30, XK_bracketright, Qt::Key_BracketRight, u"]", Qt::Key_BraceRight},
    {42, XK_backslash, Qt::Key_Backslash, u"\\", Qt::Key_Bar},
    {0, XK_a, Qt::Key_A, u"A"},
    {1, XK_s, Qt::Key_S, u"S"},
    {2, XK_d, Qt::Key_D, u"D"},
    {3, XK_f, Qt::Key_F, u"F"},
    {5, XK_g, Qt::Key_G, u"G"},
    {4, XK_h, Qt::Key_H, u"H"},
    {38, XK_j, Qt::Key_J, u"J"},
    {40, XK_k, Qt::Key_K, u"K"},
    {37, XK_l, Qt::Key_L, u"L"},
    {41, XK_semicolon, Qt::Key_Semicolon, u";", Qt::Key_Colon},
    {39, XK_apostrophe, Qt::Key_Apostrophe, u"'", Qt::Key_QuoteDbl},
    {36, XK_Return, Qt::Key_Return, u"Return"},
    {6, XK_z, Qt::Key_Z, u"Z"},
    {7, XK_x, Qt::Key_X, u"X"},
    {8, XK_c, Qt::Key_C, u"C"},
    {9, XK_v, Qt::Key_V, u"V"},
    {11, XK_b, Qt::Key_B, u"B"},
    {45, XK_n, Qt::Key_N, u"N"},
    {46, XK_m, Qt::Key_M, u"M"},
    {43, XK_comma, Qt::Key_Comma, u",", Qt::Key_Less},
    {47, XK_period, Qt::Key_Period, u".", Qt::Key_Greater},
    {44, XK_slash, Qt::Key_Slash, u"/", Qt::Key_Question},
    {49, XK_space, Qt::Key_Space, u"Space"},
    {53, XK_Escape, Qt::Key_Escape, u"Escape"},

    {114, XK_Insert, Qt::Key_Insert, u"Insert"},
    {117, XK_Delete, Qt::Key_Delete, u"Delete"},
    {115, XK_Home, Qt::Key_Home, u"Home"},
    {119, XK_End, Qt::Key_End, u"End"},
    {116, XK_Prior, Qt::Key_PageUp, u"Page Up"},
    {121, XK_Next, Qt::Key_PageDown, u"Page Down"},
    {123, XK_Left, Qt::Key_Left, u"Left"},
    {124, XK_Right, Qt::Key_Right, u"Right"},
    {125, XK_Down, Qt::Key_Down, u"Down"},
    {126, XK_Up, Qt::Key_Up, u"Up"},

    {122, XK_F1, Qt::Key_F1, u"F1"},
    {120, XK_F2, Qt::Key_F2, u"F2"},
    {99, XK_F3, Qt::Key_F3, u"F3"},
    {118, XK_F4, Qt::Key_F4, u"F4"},
    {96, XK_F5, Qt::Key_F5, u"F5"},
    {97, XK_F6, Qt::Key_F6, u"F6"},
    {98, XK_F7, Qt::Key_F7, u"F7"},
    {100, XK_F8, Qt::Key_F8, u"F8"},
    {101, XK_F9, Qt::Key_F9, u"F9"},
    {109, XK_F10, Qt::Key_F10, u"F10"},
    {103, XK_F11, Qt::Key_F11, u"F11"},
    {111, XK_F12, Qt::Key_F12, u"F12"},
    {105, XK_Print, Qt::Key_Print, u"Print"},
    {107, XK_Scroll_Lock, Qt::Key_ScrollLock, u"Scroll Lock"},
    {113, XK_Pause, Qt::Key_Pause, u"Pause"},

    {71, XK_Num_Lock, Qt::Key_NumLock, u"Num Lock"},
    {75, XK_KP_Divide, Qt::Key_Slash, u"Keypad /", Qt::Key_unknown, true},
    {67, XK_KP_Multiply, Qt::Key_Asterisk, u"Keypad *", Qt::Key_unknown, true},
    {78, XK_KP_Subtract, Qt::Key_Minus, u"Keypad -", Qt::Key_unknown, true},
    {69, XK_KP_Add, Qt::Key_Plus, u"Keypad +", Qt::Key_unknown, true},
    {76, XK_KP_Enter, Qt::Key_Enter, u"Keypad Enter", Qt::Key_unknown, true},
    // Qt reports this one without Qt::KeypadModifier, as the main = key.
    {81, XK_KP_Equal, Qt::Key_Equal, u"Keypad =", Qt::Key_unknown, true},
    {65, XK_KP_Decimal, Qt::Key_Period, u"Keypad .", Qt::Key_unknown, true},
    {82, XK_KP_0, Qt::Key_0, u"Keypad 0", Qt::Key_unknown, true},
    {83, XK_KP_1, Qt::Key_1, u"Keypad 1", Qt::Key_unknown, true},
    {84, XK_KP_2, Qt::Key_2, u"Keypad 2", Qt::Key_unknown, true},
    {85, XK_KP_3, Qt::Key_3, u"Keypad 3", Qt::Key_unknown, true},
    {86, XK_KP_4, Qt::Key_4, u"Keypad 4", Qt::Key_unknown, true},
    {87, XK_KP_5, Qt::Key_5, u"Keypad 5", Qt::Key_unknown, true},
    {88, XK_KP_6, Qt::Key_6, u"Keypad 6", Qt::Key_unknown, true},
    {89, XK_KP_7, Qt::Key_7, u"Keypad 7", Qt::Key_unknown, true},
    {91, XK_KP_8, Qt::Key_8, u"Keypad 8", Qt::Key_unknown, true},
    {92, XK_KP_9, Qt::Key_9, u"Keypad 9", Qt::Key_unknown, true},

    {74, XF86XK_AudioMute, Qt::Key_VolumeMute, u"Mute"},
    {73, XF86XK_AudioLowerVolume, Qt::Key_VolumeDown, u"Volume Down"},
    {72, XF86XK_AudioRaiseVolume, Qt::Key_VolumeUp, u"Volume Up"},
};

// Null means no row; the code itself can't signal that, since 0 is a real key code, the A key's.
const Key *find(quint32 macKeyCode)
{
    // Mac key codes are unique in the table, so the first match is the only one. A new row that
    // repeated a code would not be found from it.
    const auto key = std::ranges::find(keyTable, macKeyCode, &Key::macKeyCode);
    return key == std::end(keyTable) ? nullptr : &*key;
}

} // namespace

std::span<const Modifier> modifiers()
{
    return modifierTable;
}

// The span looks into an array with static storage and stays valid for the whole run. Callers see
// the rows in the order written above.
std::span<const Key> keys()
{
    return keyTable;
}

// Key code 12 with 0x900 gives XK_q and 0x04 | 0x08 = 0x0c. The lock keys are not in this mask;
// KeyGrab::grab() adds them in its variants.
std::optional<X11Key> x11Key(quint32 macKeyCode, quint32 carbonModifiers)
{
    const Key *key = find(macKeyCode);
    if (!key)
        return std::nullopt;
    // Stays 0 when none of the four bits is set; the key is then returned without modifiers, not
    // refused.
    quint16 mask = 0;
    for (const Modifier &modifier : modifierTable) {
        if (carbonModifiers & modifier.carbonBit)
            mask |= modifier.x11Mask;
    }
    return X11Key{key->keysym, mask};
}

std::optional<quint32> macKeyCode(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // A main key and a keypad key can share a Qt key, so the keypad flag has to agree too: Key_1
    // gives 18 without it and 83 with it. Comparing shiftedQtKey as well lets Key_Exclam, reported
    // for Shift+1, find 18.
    const auto matches = [qtKey](bool onKeypad) {
        return [qtKey, onKeypad](const Key &key) {
            return key.keypad == onKeypad && (key.qtKey == qtKey || key.shiftedQtKey == qtKey);
        };
    };
    // Keypad rows must be tried first, or keypad 1 would be stored as the main 1. Only a keypad
    // press that matches none of them falls back to the main rows, as Key_Home does to reach 115.
    // The reverse is not tried: Key_Enter without the flag finds nothing.
    auto key = std::ranges::find_if(keyTable, matches(keypad));
    if (key == std::end(keyTable) && keypad)
        key = std::ranges::find_if(keyTable, matches(false));
    if (key == std::end(keyTable))
        return std::nullopt;
    return key->macKeyCode;
}

// The view points at a string literal in the table, so it outlives the call.
std::optional<std::u16string_view> keyName(quint32 macKeyCode)
{
    const Key *key = find(macKeyCode);
    return key ? std::optional(key->name) : std::nullopt;
}

// Uses the same rows as x11Key(), which keeps both conversions in step: Ctrl+Shift becomes 0x300
// here and 0x05 there. Qt::KeypadModifier has no row and drops out; only macKeyCode() takes it
// into account.
quint32 carbonModifiers(Qt::KeyboardModifiers flags)
{
    quint32 mask = 0;
    for (const Modifier &modifier : modifierTable) {
        if (flags & modifier.qtModifier)
            mask |= modifier.carbonBit;
    }
    return mask;
}

} // namespace TideWarden::Platform::Keyboard
