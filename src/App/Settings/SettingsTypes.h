#pragma once

// The small values the settings document is made of: the enumerations stored by their
// case names, the global shortcut, the user's port names and marker switches, and the
// catalogue of applications offered as browser, editor and terminal.

#include "KeyboardTable.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <Qt>

#include <array>
#include <optional>
#include <string_view>

namespace TideWarden {

// Each enumeration's values run from 0 in declared order; CaseNames<E> holds the stored
// text of each case at that index, and says whether the settings window lists the cases.
template <typename E> struct CaseNames;

enum class MenuBarMode { iconAndCount, iconOnly, watchedPorts };
enum class AddressHost { localhost, loopbackIP };
enum class KillSignal { term, int_, kill }; // int_ is stored as "int"
enum class RefreshMode { live, every2, every10, onOpen };
enum class NotificationStyle { banner, alert, badgeOnly };

template <> struct CaseNames<MenuBarMode>
{
    static constexpr std::array<std::u16string_view, 3> names{u"iconAndCount", u"iconOnly",
                                                              u"watchedPorts"};
    static constexpr bool listable = true;
};
template <> struct CaseNames<AddressHost>
{
    static constexpr std::array<std::u16string_view, 2> names{u"localhost", u"loopbackIP"};
    static constexpr bool listable = false;
};
template <> struct CaseNames<KillSignal>
{
    static constexpr std::array<std::u16string_view, 3> names{u"term", u"int", u"kill"};
    static constexpr bool listable = true;
};
template <> struct CaseNames<RefreshMode>
{
    static constexpr std::array<std::u16string_view, 4> names{u"live", u"every2", u"every10",
                                                              u"onOpen"};
    static constexpr bool listable = true;
};
template <> struct CaseNames<NotificationStyle>
{
    static constexpr std::array<std::u16string_view, 3> names{u"banner", u"alert", u"badgeOnly"};
    static constexpr bool listable = true;
};

// The signal's name as the settings and the kill confirmation write it: "SIGTERM", "SIGINT",
// "SIGKILL".
QString signalName(KillSignal signal);

template <typename E> QString rawValue(E value)
{
    return QStringView(CaseNames<E>::names[size_t(value)]).toString();
}

// Exact and case-sensitive: "Live" or "TERM" name no case.
template <typename E> std::optional<E> fromRawValue(QStringView text)
{
    const auto &names = CaseNames<E>::names;
    for (size_t i = 0; i < names.size(); ++i) {
        if (text == QStringView(names[i]))
            return E(i);
    }
    return std::nullopt;
}

template <typename E>
requires CaseNames<E>::listable QList<E> allCases()
{
    QList<E> cases;
    for (size_t i = 0; i < CaseNames<E>::names.size(); ++i)
        cases.append(E(i));
    return cases;
}

// The global shortcut as a macOS virtual key code and a Carbon modifier mask. Stored
// documents keep these numbers; the key grab and the recorder translate them to and from
// the PC keyboard.
struct HotKeyCombo
{
    static constexpr quint32 command = Platform::Keyboard::carbonCommand; // Ctrl
    static constexpr quint32 shift = Platform::Keyboard::carbonShift;
    static constexpr quint32 option = Platform::Keyboard::carbonOption;   // Alt
    static constexpr quint32 control = Platform::Keyboard::carbonControl; // Super

    quint32 keyCode = 0;
    quint32 modifiers = 0; // other bits are kept and passed on unchanged

    // The settings' default: P with Ctrl and Alt (key code 35, modifiers 2304).
    static constexpr HotKeyCombo defaultShortcut() { return {35, option | command}; }

    // "Ctrl+Alt+Shift+Super+" for the bits that are set, then the key's name.
    QString display() const;
    // The name of a key of the keyboard table ("K", "Page Up", "Keypad 5"), or "Key " and
    // the code for a code that has no key on a PC keyboard.
    static QString keyName(quint32 code);
    // Ctrl is command, Alt option, Shift shift and Meta control; other flags are ignored.
    static quint32 carbonModifiers(Qt::KeyboardModifiers flags);

    friend bool operator==(const HotKeyCombo &, const HotKeyCombo &) = default;
};

// The user's name for one port; `id` is its identity.
struct CustomName
{
    QUuid id = QUuid::createUuid();
    quint16 port = 0;
    QString name;

    friend bool operator==(const CustomName &, const CustomName &) = default;
};
size_t qHash(const CustomName &entry, size_t seed = 0);

// One project marker file name with its switch; `name` is its identity.
struct MarkerFile
{
    QString name;
    bool enabled = true;

    friend bool operator==(const MarkerFile &, const MarkerFile &) = default;
};
size_t qHash(const MarkerFile &marker, size_t seed = 0);

// An application offered in a picker. `bundleID` holds a desktop entry id such as
// "firefox.desktop".
struct AppChoice
{
    QString bundleID;
    QString name;

    friend bool operator==(const AppChoice &, const AppChoice &) = default;
};
size_t qHash(const AppChoice &choice, size_t seed = 0);

namespace AppCatalog {

const QList<AppChoice> &browsers();
const QList<AppChoice> &editors();
const QList<AppChoice> &terminals();

// The entries of `table` whose desktop entry is installed, in table order; asks afresh on
// every call.
QList<AppChoice> installed(const QList<AppChoice> &table);

} // namespace AppCatalog
} // namespace TideWarden
