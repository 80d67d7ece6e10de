#include "ProjectResolver.h"

#include "BoundedFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace TideWardenKit::ProjectResolver {

using namespace Qt::StringLiterals;

namespace {

bool startsWithAny(const QString &text, std::initializer_list<const char *> prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const char *prefix) { return text.startsWith(QLatin1String(prefix)); });
}

bool equalsAny(const QString &text, std::initializer_list<const char *> names)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const char *name) { return text == QLatin1String(name); });
}

// An absolute path with "." and ".." resolved and no doubled or trailing separator.
QString standardized(const QString &path)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

// The folder above `path`; "/" above a top-level folder.
QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

bool exists(const QString &path)
{
    return QFileInfo::exists(path);
}

// The git folder that the .git entry `dotGit` of `folder` stands for: itself, or the
// target of a worktree's or submodule's "gitdir:" line.
QString gitFolder(const QString &folder, const QString &dotGit)
{
    if (QFileInfo(dotGit).isDir())
        return dotGit;
    const auto text = BoundedFile::readText(dotGit);
    const QLatin1String prefix("gitdir:");
    if (!text || !text->startsWith(prefix))
        return dotGit; // its HEAD cannot be read, so the branch is absent
    const QString target = text->mid(prefix.size()).trimmed();
    return QDir::isAbsolutePath(target) ? target : folder + u'/' + target;
}

std::optional<QString> branchFromHead(const QString &gitFolder)
{
    const auto head = BoundedFile::readText(gitFolder + QLatin1String("/HEAD"));
    if (!head)
        return std::nullopt;
    const QString text = head->trimmed();
    const QLatin1String ref("ref: refs/heads/");
    if (text.startsWith(ref))
        return text.mid(ref.size());
    return text.left(7); // a detached checkout's short commit
}

} // namespace

const QStringList &defaultMarkers()
{
    static const QStringList markers{
        u"package.json"_s,   u"composer.json"_s, u"Cargo.toml"_s,         u"go.mod"_s,
        u"pyproject.toml"_s, u"Gemfile"_s,       u"compose.yaml"_s,       u".git"_s,
        u"deno.json"_s,      u"Package.swift"_s, u"docker-compose.yml"_s, u"requirements.txt"_s,
        u"mix.exs"_s,        u"pom.xml"_s,       u"build.gradle"_s,
    };
    return markers;
}

const QSet<QString> &defaultDisabledMarkers()
{
    static const QSet<QString> disabled{u"deno.json"_s};
    return disabled;
}

QStringList enabledDefaultMarkers()
{
    QStringList enabled;
    for (const QString &marker : defaultMarkers()) {
        if (!defaultDisabledMarkers().contains(marker))
            enabled.append(marker);
    }
    return enabled;
}

bool isInside(const QString &path, const QString &folder)
{
    if (path == folder)
        return true;
    return path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

std::optional<Project> project(const std::optional<QString> &workingDirectory,
                               const QStringList &markers, const QStringList &folders,
                               const QString &home, bool includeGit)
{
    if (!workingDirectory || *workingDirectory == u'/')
        return std::nullopt;
    const QString standardHome = standardized(home);
    QString candidate = standardized(*workingDirectory);
    while (candidate != u'/' && candidate != standardHome) {
        const auto marker = std::find_if(markers.begin(), markers.end(), [&](const QString &name) {
            return exists(candidate + u'/' + name);
        });
        if (marker == markers.end()) {
            candidate = parentOf(candidate);
            continue;
        }
        if (!folders.isEmpty() &&
            std::none_of(folders.begin(), folders.end(),
                         [&](const QString &folder) { return isInside(candidate, folder); }))
            return std::nullopt;
        Project found{candidate.mid(candidate.lastIndexOf(u'/') + 1), candidate, *marker,
                      std::nullopt};
        if (includeGit)
            found.gitBranch = gitBranch(candidate, home);
        return found;
    }
    return std::nullopt;
}

std::optional<QString> gitBranch(const QString &near, const QString &home)
{
    QString candidate = near.size() > 1 && near.endsWith(u'/') ? near.chopped(1) : near;
    for (; candidate != u'/' && candidate != home; candidate = parentOf(candidate)) {
        const QString dotGit = candidate + QLatin1String("/.git");
        if (exists(dotGit))
            return branchFromHead(gitFolder(candidate, dotGit));
    }
    return std::nullopt;
}

std::optional<Protection> protection(const QString &processName, const QString &executablePath,
                                     Port)
{
    if (processName == QLatin1String("ControlCenter") ||
        executablePath.contains(QLatin1String("ControlCenter")))
        return Protection(QStringLiteral("AirPlay Receiver"),
                          QStringLiteral("The system uses this port. Turn off AirPlay Receiver in "
                                         "system settings → General → AirDrop & Handoff."));
    if (startsWithAny(executablePath,
                      {"/System/", "/usr/libexec/", "/usr/lib/systemd/", "/lib/systemd/"}) ||
        equalsAny(processName, {"launchd", "rapportd", "systemd", "init"}))
        return Protection(
            QStringLiteral("System process"),
            QStringLiteral("This belongs to the system and is restarted automatically."));
    return std::nullopt;
}

} // namespace TideWardenKit::ProjectResolver
