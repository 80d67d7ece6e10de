#pragma once

// Names the framework a project folder is built with, from its files: the packages its
// manifest requires, a framework's own configuration file, a telling folder layout. It
// reads the folder's entry names, tests a few names for existence and reads at most a
// handful of small files, each through the bounded reader, and stops at the first rule
// that decides. Nothing read is ever executed. Pure over the file system; any thread.

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace TideWardenKit::FrameworkDetector {

struct Detection
{
    QString label;                  // for example "Next.js"
    QString file;                   // the manifest, marker file or entry that gave it away
    std::optional<QString> package; // the package, gem, crate or module that matched
    // The major version of a composer.json or package.json requirement.
    std::optional<QString> version;

    friend bool operator==(const Detection &, const Detection &) = default;
};

// The framework of the project folder `projectRoot`; absent for no or an empty root.
std::optional<Detection> detect(const std::optional<QString> &projectRoot);
// From the text of a composer.json.
std::optional<Detection> detectComposer(const QString &text);
// From the text of a package.json.
std::optional<Detection> detectNPM(const QString &text);

// The requirements of a JSON manifest: package name to requirement text, gathered from
// `sections` in order (an earlier section's entry wins). A section that is not an object
// of texts is passed over whole. Absent when the text is not a JSON object.
std::optional<QHash<QString, QString>> requirements(const QString &manifest,
                                                    const QStringList &sections);

// The first run of characters with the Unicode number property in a version requirement:
// "^14.2.3" gives "14", "^\u0661\u0664.0" gives "\u0661\u0664", "latest" none.
std::optional<QString> majorVersion(const QString &requirement);

} // namespace TideWardenKit::FrameworkDetector
