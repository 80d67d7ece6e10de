/*
 * Turns start at login on and off by writing or deleting one desktop entry, with no state kept in
 * the program. setEnabled picks between write and remove, while isEnabled reads the file anew each
 * time and so sees changes made by the desktop. The program's path passes through execArgument on
 * its way into the Exec line.
 */
#include "Autostart.h"

#include "DesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace TideWarden::Platform::Autostart {
namespace {

using namespace Qt::StringLiterals;

QString entryText(const QString &executable)
{
    return u"[Desktop Entry]\n"
           u"Type=Application\n"
           u"Name=Tide Warden\n"
           u"Comment=See which local processes listen on TCP ports\n"
           u"Exec="_s +
           execArgument(executable) +
           u"\n"
           u"Icon=tidewarden\n"
           u"Terminal=false\n"
           u"X-GNOME-Autostart-enabled=true\n"_s;
}

bool write(const QString &executable)
{
    const QString path = entryPath();
    // The autostart folder may not exist yet, and QSaveFile does not create it.
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(entryText(executable).toUtf8());
    // commit() also fails if the write before it failed, so its result covers both.
    return file.commit();
}

bool remove()
{
    QFile file(entryPath());
    return !file.exists() || file.remove();
}

} // namespace

QString entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) +
           u"/autostart/tidewarden.desktop"_s;
}

QString execArgument(const QString &argument)
{
    static const QString reserved = u" \t\n\"'\\><~|&;$*?#()`"_s;
    const bool needsQuotes =
        argument.isEmpty() ||
        std::any_of(argument.begin(), argument.end(), [](QChar c) { return reserved.contains(c); });
    QString quoted;
    // The first pass quotes for the command line, the second escapes for the file. The path /opt/a
    // b/$x first becomes "/opt/a b/\$x" in quotes, then "/opt/a b/\\$x" in the entry.
    for (const QChar c : argument) {
        if (needsQuotes && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            quoted += u'\\';
        // Doubled with or without quotes, since a single % starts a field code in an Exec line.
        quoted += c == u'%' ? u"%%"_s : QString(c);
    }
    if (needsQuotes)
        quoted = u'"' + quoted + u'"';
    // The Exec value is a string value, whose own escapes come on top.
    QString escaped;
    for (const QChar c : quoted) {
        switch (c.unicode()) {
        case '\\':
            escaped += u"\\\\"_s;
            break;
        case '\n':
            escaped += u"\\n"_s;
            break;
        case '\t':
            escaped += u"\\t"_s;
            break;
        case '\r':
            escaped += u"\\r"_s;
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

bool isEnabled()
{
    const auto entry = DesktopEntries::read(entryPath());
    // An absent key reads as empty and matches neither value, so an entry without these keys
    // counts as enabled.
    return entry && entry->keys.value(u"Hidden"_s) != u"true" &&
           entry->keys.value(u"X-GNOME-Autostart-enabled"_s) != u"false";
}

bool setEnabled(bool enabled, const QString &executable)
{
    return enabled ? write(executable) : remove();
}

} // namespace TideWarden::Platform::Autostart
