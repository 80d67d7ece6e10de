/*
 * Turns the settings' small values into display text and hashes, and lists the applications a
 * picker can offer. Key names and modifier masks come from the platform's keyboard table, which
 * display() reaches through keyName(). Each qHash overload mixes all the fields its type's
 * operator== compares, so equal values hash alike. The catalogue's tables are constant;
 * installed() narrows one to what the desktop has.
 */
#include "SettingsTypes.h"

#include "DesktopEntries.h"

using namespace Qt::StringLiterals;

namespace TideWarden {

QString signalName(KillSignal signal)
{
    switch (signal) {
    case KillSignal::term:
        return u"SIGTERM"_s;
    case KillSignal::int_:
        return u"SIGINT"_s;
    case KillSignal::kill:
        return u"SIGKILL"_s;
    }
    // Reached only by a value outside the enumeration, such as a bad cast.
    return u"SIGTERM"_s;
}

QString HotKeyCombo::display() const
{
    QString text;
    // The order of these tests fixes the order of the text: option | command with key code 35
    // gives "Ctrl+Alt+P". Bits outside the four add nothing.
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
    // The size is passed because fromUtf16() would otherwise read on to a terminating zero.
    if (const auto name = Platform::Keyboard::keyName(code))
        return QString::fromUtf16(name->data(), qsizetype(name->size()));
    return u"Key "_s + QString::number(code);
}

quint32 HotKeyCombo::carbonModifiers(Qt::KeyboardModifiers flags)
{
    return Platform::Keyboard::carbonModifiers(flags);
}

size_t qHash(const CustomName &entry, size_t seed)
{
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

// Two entries share the name "Firefox", so only bundleID tells them apart; with both installed,
// installed() returns both.
const QList<AppChoice> &browsers()
{
    // Built on the first call and kept until exit, so the returned reference stays valid.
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
    // Stays empty when no entry is installed.
    QList<AppChoice> found;
    for (const AppChoice &choice : table) {
        if (Platform::DesktopEntries::isInstalled(choice.bundleID))
            found.append(choice);
    }
    return found;
}

} // namespace AppCatalog
} // namespace TideWarden
