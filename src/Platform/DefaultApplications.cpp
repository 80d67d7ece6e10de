/*
 * Finds the default application for a type by walking the mimeapps.list files from highest to
 * lowest priority. listFiles gives the order, defaultsIn extracts the ids from one file, and
 * forType returns the first id that is installed. browserName builds on this for https links.
 */
#include "DefaultApplications.h"

#include "BoundedFile.h"
#include "DesktopEntries.h"

#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace TideWarden::Platform::DefaultApplications {

namespace {

constexpr qint64 listSizeLimit = 1024 * 1024;

// The mimeapps.list files in the order they are consulted.
QStringList listFiles()
{
    // The file names use the desktop's name in lower case: GNOME gives gnome-mimeapps.list.
    QStringList desktops = DesktopEntries::currentDesktops();
    for (QString &name : desktops)
        name = name.toLower();
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    folders += QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    QStringList files;
    for (const QString &folder : folders) {
        // Within a folder the files of the current desktops come before the general one.
        for (const QString &desktop : desktops)
            files.append(folder + u'/' + desktop + u"-mimeapps.list"_s);
        files.append(folder + u"/mimeapps.list"_s);
    }
    return files;
}

// The ids that the [Default Applications] group of `content` lists for `mimeType`.
QStringList defaultsIn(const QString &content, const QString &mimeType)
{
    bool inDefaults = false;
    for (QStringView line : QStringView(content).split(u'\n')) {
        line = line.trimmed();
        // Other groups can hold the same type as a key, so lines count only inside this one.
        if (line.startsWith(u'[')) {
            inDefaults = line == u"[Default Applications]";
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inDefaults || equals <= 0 || line.left(equals).trimmed() != mimeType)
            continue;
        QStringList ids;
        for (QStringView id : line.mid(equals + 1).split(u';'))
            if (!id.trimmed().isEmpty())
                ids.append(id.trimmed().toString());
        // The first line for the type decides, even if its list is empty. "a.desktop;b.desktop;"
        // gives two ids, as the empty piece after the last semicolon is dropped.
        return ids;
    }
    return {};
}

} // namespace

std::optional<QString> forType(const QString &mimeType)
{
    for (const QString &file : listFiles()) {
        const auto content = TideWardenKit::BoundedFile::readText(file, listSizeLimit);
        if (!content)
            continue;
        // An id that is not installed gives way to the next one in the line, then to the next
        // file.
        for (const QString &id : defaultsIn(*content, mimeType)) {
            if (DesktopEntries::isInstalled(id))
                return id;
        }
    }
    return std::nullopt;
}

std::optional<QString> browserName()
{
    const auto id = forType(u"x-scheme-handler/https"_s);
    const auto entry = id ? DesktopEntries::find(*id) : std::nullopt;
    const QString name = entry ? entry->keys.value(u"Name"_s) : QString();
    return name.isEmpty() ? std::nullopt : std::optional(name);
}

} // namespace TideWarden::Platform::DefaultApplications
