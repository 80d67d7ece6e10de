#pragma once

// What stands behind a listener's process: the project folder found from its working
// directory with that folder's git branch, the framework named by its command line or
// its project's files, and the protection rule that keeps system listeners from being
// stopped. Every function is pure over its arguments and the file system, reads only, and
// may run on any thread.

#include "Models.h"

#include <QSet>

namespace TideWardenKit::ProjectResolver {

// Marker files that identify a project folder, in priority order.
const QStringList &defaultMarkers();
// The default markers that start switched off.
const QSet<QString> &defaultDisabledMarkers();
// defaultMarkers() less defaultDisabledMarkers(), order kept.
QStringList enabledDefaultMarkers();

// The nearest folder at or above `workingDirectory` that holds one of `markers`, never
// "/", the home folder or anything above it. With `folders` not empty, that folder must
// lie inside one of them or there is no project.
std::optional<Project> project(const std::optional<QString> &workingDirectory,
                               const QStringList &markers, const QStringList &folders,
                               const QString &home, bool includeGit);

// The branch of the nearest .git at or above `near` (a short commit when detached),
// below `home`, from the first line of its HEAD; absent when there is none, it cannot be
// read, or the name holds a control character or line break or is longer than 255 bytes.
std::optional<QString> gitBranch(const QString &near, const QString &home);

// `path` equals `folder` or lies below it; plain text comparison.
bool isInside(const QString &path, const QString &folder);

// A framework's label, its major version, and the package and file it was read from.
struct FrameworkFacts
{
    std::optional<QString> label;
    std::optional<QString> version;
    std::optional<QString> package;
    std::optional<QString> file;

    friend bool operator==(const FrameworkFacts &, const FrameworkFacts &) = default;
};

// The version of a label's framework package in the project's manifest; `package` is
// present whenever the label has such a package and there is a root.
struct FrameworkVersion
{
    std::optional<QString> version;
    std::optional<QString> package;

    friend bool operator==(const FrameworkVersion &, const FrameworkVersion &) = default;
};

// The framework label that the command line names, if any.
std::optional<QString> framework(const QString &processName, const QString &executablePath,
                                 const QStringList &arguments);

FrameworkVersion frameworkVersion(const std::optional<QString> &framework,
                                  const std::optional<QString> &projectRoot);

// The command line's label, unless it is absent or generic and the project's files name
// a framework; then that framework.
FrameworkFacts detectFramework(const QString &processName, const QString &executablePath,
                               const QStringList &arguments,
                               const std::optional<QString> &projectRoot);

// Where the framework or project was recognised: "package.json · next", the file alone,
// or the project's marker when no file told.
std::optional<QString> detectedBy(const FrameworkFacts &facts,
                                  const std::optional<Project> &project);

// The port does not change the result; it is taken so that callers pass the whole listener.
std::optional<Protection> protection(const QString &processName, const QString &executablePath,
                                     Port port);

} // namespace TideWardenKit::ProjectResolver
