/*
 * Gives shortcuts their readable form, hashes the small settings values, and supplies the
 * application catalogue. Modifier bits are translated by the platform's keyboard code, but key
 * names come from a table held here, which display() reaches through keyName(). The browser,
 * editor and terminal tables are constant, while installed() checks a given table against the
 * desktop entries on each call and returns a new list.
 */
#include "SettingsTypes.h"

#include "DesktopEntries.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace TideWarden {

QString HotKeyCombo::display() const
{
    // Starts empty, so a shortcut without modifiers shows the key alone: a default-constructed
    // one, with key code 0, reads "A".
    QString text;
    if (modifiers & command)
        text += u"Ctrl+"_s;
    if (modifiers & option)
        text += u"Alt+"_s;
    if (modifiers & shift)
        text += u"Shift+"_s;
    if (modifiers & control)
        text += u"Super+"_s;
    return text + keyName(keyCode);
}

QString HotKeyCombo::keyName(quint32 code)
{
    // Keyed by virtual key code, which follows neither the alphabet nor the digits: 35 is P, 31 is
    // O, and 23 comes before 22 for 5 and 6. Built once, on the first call.
    static const QHash<quint32, QString> names{
        {0, u"A"_s},   {11, u"B"_s},     {8, u"C"_s},       {2, u"D"_s},    {14, u"E"_s},
        {3, u"F"_s},   {5, u"G"_s},      {4, u"H"_s},       {34, u"I"_s},   {38, u"J"_s},
        {40, u"K"_s},  {37, u"L"_s},     {46, u"M"_s},      {45, u"N"_s},   {31, u"O"_s},
        {35, u"P"_s},  {12, u"Q"_s},     {15, u"R"_s},      {1, u"S"_s},    {17, u"T"_s},
        {32, u"U"_s},  {9, u"V"_s},      {13, u"W"_s},      {7, u"X"_s},    {16, u"Y"_s},
        {6, u"Z"_s},   {29, u"0"_s},     {18, u"1"_s},      {19, u"2"_s},   {20, u"3"_s},
        {21, u"4"_s},  {23, u"5"_s},     {22, u"6"_s},      {26, u"7"_s},   {28, u"8"_s},
        {25, u"9"_s},  {49, u"Space"_s}, {36, u"Return"_s}, {122, u"F1"_s}, {120, u"F2"_s},
        {99, u"F3"_s}, {118, u"F4"_s},
    };
    // The fallback text is built on every call, even when the code is found. Code 50 is not in the
    // table and gives "Key 50".
    return names.value(code, u"Key "_s + QString::number(code));
}

quint32 HotKeyCombo::carbonModifiers(Qt::KeyboardModifiers flags)
{
    return Platform::Keyboard::carbonModifiers(flags);
}

size_t qHash(const CustomName &entry, size_t seed)
{
    // Must not take in anything operator== ignores, or equal entries could land in different hash
    // buckets.
    return qHashMulti(seed, entry.id, entry.port, entry.name);
}

size_t qHash(const MarkerFile &marker, size_t seed)
{
    return qHashMulti(seed, marker.name, marker.enabled);
}

size_t qHash(const AppChoice &choice, size_t seed)
{
    return qHashMulti(seed, choice.bundleID, choice.name);
}

namespace AppCatalog {

const QList<AppChoice> &browsers()
{
    // The order here is the order installed() keeps. Both Firefox ids can be installed at once,
    // and the result then holds two entries with the same name.
    static const QList<AppChoice> table{
        {u"google-chrome.desktop"_s, u"Google Chrome"_s},
        {u"firefox.desktop"_s, u"Firefox"_s},
        {u"firefox-esr.desktop"_s, u"Firefox"_s},
        {u"chromium.desktop"_s, u"Chromium"_s},
        {u"brave-browser.desktop"_s, u"Brave"_s},
        {u"microsoft-edge.desktop"_s, u"Microsoft Edge"_s},
    };
    return table;
}

const QList<AppChoice> &editors()
{
    static const QList<AppChoice> table{
        {u"code.desktop"_s, u"Visual Studio Code"_s},
        {u"cursor.desktop"_s, u"Cursor"_s},
        {u"dev.zed.Zed.desktop"_s, u"Zed"_s},
        {u"jetbrains-phpstorm.desktop"_s, u"PhpStorm"_s},
        {u"sublime_text.desktop"_s, u"Sublime Text"_s},
    };
    return table;
}

const QList<AppChoice> &terminals()
{
    static const QList<AppChoice> table{
        {u"com.mitchellh.ghostty.desktop"_s, u"Ghostty"_s},
        {u"org.gnome.Terminal.desktop"_s, u"Terminal"_s},
        {u"org.gnome.Console.desktop"_s, u"Console"_s},
        {u"org.kde.konsole.desktop"_s, u"Konsole"_s},
        {u"xfce4-terminal.desktop"_s, u"Xfce Terminal"_s},
        {u"dev.warp.Warp.desktop"_s, u"Warp"_s},
    };
    return table;
}

QList<AppChoice> installed(const QList<AppChoice> &table)
{
    QList<AppChoice> found;
    for (const AppChoice &choice : table) {
        // Tests the desktop entry id alone; the display name plays no part.
        if (Platform::DesktopEntries::isInstalled(choice.bundleID))
            found.append(choice);
    }
    return found;
}

} // namespace AppCatalog
} // namespace TideWarden
