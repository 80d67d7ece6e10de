/*
 * Turns an id into a file, the file into a key map, and the map into a verdict on whether the
 * application counts as installed. find() drives this: fileOf() picks the file, then usableEntry()
 * parses it through read() and applies Hidden and TryExec. Calling read() alone skips those two
 * checks. The only data kept between calls are two constant tables, filled on first use.
 */
#include "DesktopEntries.h"

#include "BoundedFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace TideWarden::Platform::DesktopEntries {

namespace {

// Desktop entries are small; translations make the largest a few hundred kilobytes.
constexpr qint64 entrySizeLimit = 1024 * 1024;

// The file of `id` below `folder`: "a-b.desktop" is either the file itself or
// "a/b.desktop", since ids turn subfolders into dash-separated prefixes.
std::optional<QString> fileOf(const QString &folder, const QString &id)
{
    const QString direct = folder + u'/' + id;
    if (QFileInfo(direct).isFile())
        return direct;
    // Tries each dash as a folder boundary, shortest prefix first, and recurses for the rest. For
    // "a-b-c.desktop" the order is a-b-c.desktop, a/b-c.desktop, a/b/c.desktop, a-b/c.desktop. A
    // dash at position 0 ends the loop, since it would give an empty folder name.
    for (qsizetype dash = id.indexOf(u'-'); dash > 0; dash = id.indexOf(u'-', dash + 1)) {
        const QString subfolder = folder + u'/' + id.left(dash);
        if (QFileInfo(subfolder).isDir()) {
            if (auto found = fileOf(subfolder, id.mid(dash + 1)))
                return found;
        }
    }
    return std::nullopt;
}

QString unescaped(QStringView value)
{
    static const QHash<QChar, QChar> escapes{
        {u's', u' '}, {u'n', u'\n'}, {u't', u'\t'}, {u'r', u'\r'}, {u'\\', u'\\'}};
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // Both characters of a pair are consumed together, so two backslashes followed by "s" give
        // a backslash and an "s", not a backslash and a space. An unknown escape or a backslash at
        // the very end stays as written.
        if (value[i] == u'\\' && i + 1 < value.size() && escapes.contains(value[i + 1]))
            text += escapes.value(value[++i]);
        else
            text += value[i];
    }
    return text;
}

// The keys of the [Desktop Entry] group with their unescaped values; absent when the file
// has no such group. A repeated key keeps its first value.
std::optional<QHash<QString, QString>> mainGroup(const QString &content)
{
    std::optional<QHash<QString, QString>> keys;
    bool inMainGroup = false;
    for (QStringView line : QStringView(content).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Any other group header switches collecting off. A second [Desktop Entry] header
            // switches it on again and adds to the same map. The flag is true only once `keys`
            // holds a map, which the dereferences below rely on.
            inMainGroup = line == u"[Desktop Entry]";
            if (inMainGroup && !keys)
                keys.emplace();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Drops lines without "=" and lines with an empty key. Translated keys such as "Name[de]"
        // pass and are stored under that full name, apart from "Name".
        if (!inMainGroup || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed().toString();
        if (!keys->contains(key))
            keys->insert(key, unescaped(line.mid(equals + 1).trimmed()));
    }
    return keys;
}

bool canRun(const QString &program)
{
    if (QDir::isAbsolutePath(program)) {
        const QFileInfo file(program);
        return file.isFile() && file.isExecutable();
    }
    return !QStandardPaths::findExecutable(program).isEmpty();
}

std::optional<Entry> usableEntry(const QString &path)
{
    auto entry = read(path);
    if (!entry || entry->keys.value(u"Hidden"_s) == u"true")
        return std::nullopt;
    const QString tryExec = entry->keys.value(u"TryExec"_s);
    if (!tryExec.isEmpty() && !canRun(tryExec))
        return std::nullopt;
    return entry;
}

} // namespace

std::optional<Entry> read(const QString &path)
{
    const auto content = TideWardenKit::BoundedFile::readText(path, entrySizeLimit);
    auto keys = content ? mainGroup(*content) : std::nullopt;
    if (!keys)
        return std::nullopt;
    return Entry{path, std::move(*keys)};
}

std::optional<Entry> find(const QString &desktopId)
{
    // The id is joined to a folder path, so a slash in it could lead outside the applications
    // folders.
    if (desktopId.isEmpty() || desktopId.contains(u'/'))
        return std::nullopt;
    const QStringList folders =
        QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (const QString &folder : folders) {
        if (const auto path = fileOf(folder, desktopId))
            return usableEntry(*path);
    }
    return std::nullopt;
}

QStringList currentDesktops()
{
    QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':');
    // An unset variable splits into one empty string, which is removed here, so the result is then
    // an empty list.
    desktops.removeAll(QString());
    return desktops;
}

std::optional<QString> notificationSettings()
{
    // The common desktops' notification settings, by the name each gives itself.
    static const QList<std::pair<QString, QString>> entries{
        {u"GNOME"_s, u"gnome-notifications-panel.desktop"_s},
        {u"KDE"_s, u"kcm_notifications.desktop"_s},
        {u"XFCE"_s, u"xfce4-notifyd-config.desktop"_s},
        {u"X-Cinnamon"_s, u"cinnamon-settings-notifications.desktop"_s},
        {u"MATE"_s, u"mate-notification-properties.desktop"_s},
    };
    const QStringList desktops = currentDesktops();
    std::optional<QString> first;
    for (const auto &[desktop, desktopId] : entries) {
        if (!isInstalled(desktopId))
            continue;
        // The table's order decides, not the session's. With the GNOME and KDE entries both
        // installed and the session naming KDE, GNOME is remembered in `first`, then KDE matches
        // and is returned.
        if (desktops.contains(desktop, Qt::CaseInsensitive))
            return desktopId;
        if (!first)
            first = desktopId;
    }
    return first;
}

} // namespace TideWarden::Platform::DesktopEntries
