#include "KeyboardTable.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <algorithm>
#include <iterator>

namespace Platform::Keyboard {
namespace {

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
    {50, XK_grave, Qt::Key_QuoteLeft, Qt::Key_AsciiTilde},
    {18, XK_1, Qt::Key_1, Qt::Key_Exclam},
    {19, XK_2, Qt::Key_2, Qt::Key_At},
    {20, XK_3, Qt::Key_3, Qt::Key_NumberSign},
    {21, XK_4, Qt::Key_4, Qt::Key_Dollar},
    {23, XK_5, Qt::Key_5, Qt::Key_Percent},
    {22, XK_6, Qt::Key_6, Qt::Key_AsciiCircum},
    {26, XK_7, Qt::Key_7, Qt::Key_Ampersand},
    {28, XK_8, Qt::Key_8, Qt::Key_Asterisk},
    {25, XK_9, Qt::Key_9, Qt::Key_ParenLeft},
    {29, XK_0, Qt::Key_0, Qt::Key_ParenRight},
    {27, XK_minus, Qt::Key_Minus, Qt::Key_Underscore},
    {24, XK_equal, Qt::Key_Equal, Qt::Key_Plus},
    {51, XK_BackSpace, Qt::Key_Backspace},
    {48, XK_Tab, Qt::Key_Tab, Qt::Key_Backtab},
    {12, XK_q, Qt::Key_Q},
    {13, XK_w, Qt::Key_W},
    {14, XK_e, Qt::Key_E},
    {15, XK_r, Qt::Key_R},
    {17, XK_t, Qt::Key_T},
    {16, XK_y, Qt::Key_Y},
    {32, XK_u, Qt::Key_U},
    {34, XK_i, Qt::Key_I},
    {31, XK_o, Qt::Key_O},
    {35, XK_p, Qt::Key_P},
    {33, XK_bracketleft, Qt::Key_BracketLeft, Qt::Key_BraceLeft},
    {30, XK_bracketright, Qt::Key_BracketRight, Qt::Key_BraceRight},
    {42, XK_backslash, Qt::Key_Backslash, Qt::Key_Bar},
    {0, XK_a, Qt::Key_A},
    {1, XK_s, Qt::Key_S},
    {2, XK_d, Qt::Key_D},
    {3, XK_f, Qt::Key_F},
    {5, XK_g, Qt::Key_G},
    {4, XK_h, Qt::Key_H},
    {38, XK_j, Qt::Key_J},
    {40, XK_k, Qt::Key_K},
    {37, XK_l, Qt::Key_L},
    {41, XK_semicolon, Qt::Key_Semicolon, Qt::Key_Colon},
    {39, XK_apostrophe, Qt::Key_Apostrophe, Qt::Key_QuoteDbl},
    {36, XK_Return, Qt::Key_Return},
    {6, XK_z, Qt::Key_Z},
    {7, XK_x, Qt::Key_X},
    {8, XK_c, Qt::Key_C},
    {9, XK_v, Qt::Key_V},
    {11, XK_b, Qt::Key_B},
    {45, XK_n, Qt::Key_N},
    {46, XK_m, Qt::Key_M},
    {43, XK_comma, Qt::Key_Comma, Qt::Key_Less},
    {47, XK_period, Qt::Key_Period, Qt::Key_Greater},
    {44, XK_slash, Qt::Key_Slash, Qt::Key_Question},
    {49, XK_space, Qt::Key_Space},
    {53, XK_Escape, Qt::Key_Escape},

    {114, XK_Insert, Qt::Key_Insert},
    {117, XK_Delete, Qt::Key_Delete},
    {115, XK_Home, Qt::Key_Home},
    {119, XK_End, Qt::Key_End},
    {116, XK_Prior, Qt::Key_PageUp},
    {121, XK_Next, Qt::Key_PageDown},
    {123, XK_Left, Qt::Key_Left},
    {124, XK_Right, Qt::Key_Right},
    {125, XK_Down, Qt::Key_Down},
    {126, XK_Up, Qt::Key_Up},

    {122, XK_F1, Qt::Key_F1},
    {120, XK_F2, Qt::Key_F2},
    {99, XK_F3, Qt::Key_F3},
    {118, XK_F4, Qt::Key_F4},
    {96, XK_F5, Qt::Key_F5},
    {97, XK_F6, Qt::Key_F6},
    {98, XK_F7, Qt::Key_F7},
    {100, XK_F8, Qt::Key_F8},
    {101, XK_F9, Qt::Key_F9},
    {109, XK_F10, Qt::Key_F10},
    {103, XK_F11, Qt::Key_F11},
    {111, XK_F12, Qt::Key_F12},
    {105, XK_Print, Qt::Key_Print},
    {107, XK_Scroll_Lock, Qt::Key_ScrollLock},
    {113, XK_Pause, Qt::Key_Pause},

    {71, XK_Num_Lock, Qt::Key_NumLock},
    {75, XK_KP_Divide, Qt::Key_Slash, Qt::Key_unknown, true},
    {67, XK_KP_Multiply, Qt::Key_Asterisk, Qt::Key_unknown, true},
    {78, XK_KP_Subtract, Qt::Key_Minus, Qt::Key_unknown, true},
    {69, XK_KP_Add, Qt::Key_Plus, Qt::Key_unknown, true},
    {76, XK_KP_Enter, Qt::Key_Enter, Qt::Key_unknown, true},
    // Qt reports this one without Qt::KeypadModifier, as the main = key.
    {81, XK_KP_Equal, Qt::Key_Equal, Qt::Key_unknown, true},
    {65, XK_KP_Decimal, Qt::Key_Period, Qt::Key_unknown, true},
    {82, XK_KP_0, Qt::Key_0, Qt::Key_unknown, true},
    {83, XK_KP_1, Qt::Key_1, Qt::Key_unknown, true},
    {84, XK_KP_2, Qt::Key_2, Qt::Key_unknown, true},
    {85, XK_KP_3, Qt::Key_3, Qt::Key_unknown, true},
    {86, XK_KP_4, Qt::Key_4, Qt::Key_unknown, true},
    {87, XK_KP_5, Qt::Key_5, Qt::Key_unknown, true},
    {88, XK_KP_6, Qt::Key_6, Qt::Key_unknown, true},
    {89, XK_KP_7, Qt::Key_7, Qt::Key_unknown, true},
    {91, XK_KP_8, Qt::Key_8, Qt::Key_unknown, true},
    {92, XK_KP_9, Qt::Key_9, Qt::Key_unknown, true},

    {74, XF86XK_AudioMute, Qt::Key_VolumeMute},
    {73, XF86XK_AudioLowerVolume, Qt::Key_VolumeDown},
    {72, XF86XK_AudioRaiseVolume, Qt::Key_VolumeUp},
};

} // namespace

std::span<const Modifier> modifiers()
{
    return modifierTable;
}

std::span<const Key> keys()
{
    return keyTable;
}

std::optional<X11Key> x11Key(quint32 macKeyCode, quint32 carbonModifiers)
{
    const auto key = std::ranges::find(keyTable, macKeyCode, &Key::macKeyCode);
    if (key == std::end(keyTable))
        return std::nullopt;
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
    const auto matches = [qtKey](bool onKeypad) {
        return [qtKey, onKeypad](const Key &key) {
            return key.keypad == onKeypad && (key.qtKey == qtKey || key.shiftedQtKey == qtKey);
        };
    };
    auto key = std::ranges::find_if(keyTable, matches(keypad));
    if (key == std::end(keyTable) && keypad)
        key = std::ranges::find_if(keyTable, matches(false));
    if (key == std::end(keyTable))
        return std::nullopt;
    return key->macKeyCode;
}

quint32 carbonModifiers(Qt::KeyboardModifiers flags)
{
    quint32 mask = 0;
    for (const Modifier &modifier : modifierTable) {
        if (flags & modifier.qtModifier)
            mask |= modifier.carbonBit;
    }
    return mask;
}

} // namespace Platform::Keyboard
