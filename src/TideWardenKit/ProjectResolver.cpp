/*
 * Works out a listener's project, git branch, framework and protection from its working directory,
 * command line and files on disk. project climbs from the working directory to the nearest folder
 * with a marker, then lets gitBranch climb on from there to a .git entry. detectFramework first
 * matches the command line against an ordered table; an absent or generic label goes to
 * FrameworkDetector, and if that finds nothing, or the label is specific, frameworkVersion reads
 * the manifest. detectedBy turns the outcome into a short source text. The tables are constant, so
 * calls share no changing state.
 */
#include "ProjectResolver.h"

#include "BoundedFile.h"
#include "FrameworkDetector.h"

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
    // The scan passes absolute paths; only a relative one needs the current folder.
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path
                                                      : QDir::current().absoluteFilePath(path));
}

// The folder above `path`; "/" above a top-level folder.
QString parentOf(const QString &path)
{
    // Index 0 means a top-level folder, -1 text without a slash. Both must give "/", because the
    // climbing loops stop there: an empty result would be its own parent and the loop would never
    // end.
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? u"/"_s : path.left(slash);
}

bool exists(const QString &path)
{
    // Follows symbolic links, so a link whose target is missing counts as absent.
    return QFileInfo::exists(path);
}

// The git folder that the .git entry `dotGit` of `folder` stands for: itself, or the
// target of a worktree's or submodule's "gitdir:" line.
QString gitFolder(const QString &folder, const QString &dotGit)
{
    // A folder is an ordinary checkout; a plain file redirects to the real git folder.
    if (QFileInfo(dotGit).isDir())
        return dotGit;
    const auto text = BoundedFile::readText(dotGit);
    const QLatin1String prefix("gitdir:");
    if (!text || !text->startsWith(prefix))
        return dotGit; // its HEAD cannot be read, so the branch is absent
    // Trimming drops the space after the colon and the final newline. A relative target counts
    // from the folder that holds .git: "gitdir: ../.git/modules/app" in /srv/app gives
    // /srv/app/../.git/modules/app, whose ".." is left to the file system.
    const QString target = text->mid(prefix.size()).trimmed();
    return QDir::isAbsolutePath(target) ? target : folder + u'/' + target;
}

// Longer than any branch name in use; a longer line is no ref that git would write.
constexpr qsizetype branchByteLimit = 255;

// A control character or a line break would break the row that shows the name.
bool isShowableName(QStringView name)
{
    // A newline is a control character, but U+2028 and U+2029 have categories of their own and
    // need their own tests.
    const auto breaksText = [](QChar c) {
        const QChar::Category category = c.category();
        return category == QChar::Other_Control || category == QChar::Separator_Line ||
               category == QChar::Separator_Paragraph;
    };
    // The limit counts UTF-8 bytes, not characters: 200 letters of two bytes each make 400 and are
    // refused, while exactly 255 bytes still pass.
    return std::none_of(name.begin(), name.end(), breaksText) &&
           name.toUtf8().size() <= branchByteLimit;
}

// Git writes HEAD as one line; whatever follows it is not part of the name.
std::optional<QString> branchFromHead(const QString &gitFolder)
{
    const auto head = BoundedFile::readText(gitFolder + QLatin1String("/HEAD"));
    if (!head)
        return std::nullopt;
    const QString trimmed = head->trimmed();
    // Without a newline indexOf gives -1, and left(-1) keeps the whole text. The second trim
    // removes a carriage return left before the break.
    const QString line = trimmed.left(trimmed.indexOf(u'\n')).trimmed();
    // Only the fixed prefix is cut, so slashes within a branch name stay: "ref:
    // refs/heads/feature/login" gives "feature/login".
    const QLatin1String ref("ref: refs/heads/");
    // Otherwise a detached checkout's short commit.
    const QString name = line.startsWith(ref) ? line.mid(ref.size()) : line.left(7);
    return isShowableName(name) ? std::optional(name) : std::nullopt;
}

// Specific tools must stand before the runtimes that start them: "node
// /srv/app/node_modules/.bin/vite" contains both "vite" and "node", and is Vite only because that
// rule comes first.
struct FrameworkRule
{
    const char *needle; // lower case
    const char *label;
};

// Tested in order against the lower-cased command line; the first match decides.
constexpr FrameworkRule frameworkRules[] = {
    {"next-server", "Next.js"},
    {"next dev", "Next.js"},
    {"/next/", "Next.js"},
    {"/.bin/next", "Next.js"},
    {"nuxt", "Nuxt"},
    {"astro", "Astro"},
    {"remix", "Remix"},
    {"sveltekit", "SvelteKit"},
    {"vite", "Vite"},
    {"webpack", "Webpack"},
    {"storybook", "Storybook"},
    {"react-scripts", "Create React App"},
    {"expo", "Expo"},
    {"metro", "Metro"},
    {"rails", "Rails"},
    {"puma", "Rails"},
    {"manage.py", "Django"},
    {"django", "Django"},
    {"uvicorn", "FastAPI"},
    {"fastapi", "FastAPI"},
    {"flask", "Flask"},
    {"gunicorn", "Gunicorn"},
    {"artisan", "Laravel"},
    {"php", "PHP"},
    {"hugo", "Hugo"},
    {"jekyll", "Jekyll"},
    {"wrangler", "Cloudflare"},
    {"workerd", "Cloudflare"},
    {"postgres", "Postgres"},
    {"mysqld", "MySQL"},
    {"mongod", "MongoDB"},
    {"redis", "Redis"},
    {"docker", "Docker"},
    {"orbstack", "OrbStack"},
    {"ollama", "Ollama"},
    {"jupyter", "Jupyter"},
    {"bun", "Bun"},
    {"deno", "Deno"},
    {"node", "Node"},
    {"python", "Python"},
    {"ruby", "Ruby"},
    {"java", "Java"},
    {"cargo", "Rust"},
    {"go", "Go"},
};

// Needles this short also occur inside unrelated words, so they must stand as a word.
constexpr qsizetype shortNeedle = 3;

// The label must be spelled exactly as in frameworkRules, or packageOf finds no entry and the
// framework gets no version.
struct FrameworkPackage
{
    const char *label;
    // Relative to the project root.
    const char *file;
    const char *package;
};

// The manifest and package whose version is a label's framework version.
constexpr FrameworkPackage frameworkPackages[] = {
    {"Next.js", "package.json", "next"},
    {"Vite", "package.json", "vite"},
    {"Nuxt", "package.json", "nuxt"},
    {"Astro", "package.json", "astro"},
    {"SvelteKit", "package.json", "@sveltejs/kit"},
    {"Remix", "package.json", "@remix-run/dev"},
    {"Storybook", "package.json", "storybook"},
    {"Create React App", "package.json", "react-scripts"},
    {"Expo", "package.json", "expo"},
    {"Laravel", "composer.json", "laravel/framework"},
};

const QStringList &versionSections()
{
    // The first two sections belong to package.json, the last two to composer.json; one list
    // serves both manifests.
    static const QStringList sections{u"dependencies"_s, u"devDependencies"_s, u"require"_s,
                                      u"require-dev"_s};
    return sections;
}

// Generic labels: the project's files usually name something more specific.
const QSet<QString> &weakLabels()
{
    // Vite is listed here and also has a package entry, so when the project's files name nothing
    // better its version can still be read from the manifest.
    static const QSet<QString> labels{
        u"Node"_s, u"Python"_s, u"Ruby"_s, u"PHP"_s,     u"Java"_s,  u"Go"_s,       u"Rust"_s,
        u"Bun"_s,  u"Deno"_s,   u"Vite"_s, u"Webpack"_s, u"Metro"_s, u"Gunicorn"_s, u"Rails"_s,
    };
    return labels;
}

const FrameworkPackage *packageOf(const QString &label)
{
    // The result points into the constant table, so it stays valid for the whole run and nobody
    // frees it; null means the label has no versioned package.
    const auto entry = std::find_if(
        std::begin(frameworkPackages), std::end(frameworkPackages),
        [&](const FrameworkPackage &entry) { return label == QLatin1String(entry.label); });
    return entry == std::end(frameworkPackages) ? nullptr : entry;
}

// Whether `needle` is one of the words of `text`, a word being a run of letters and digits.
bool hasWord(const QString &text, QLatin1String needle)
{
    qsizetype start = 0;
    // Runs one step past the end so that the last word is closed and compared too. For "go", the
    // text "cargo run" splits into "cargo" and "run" and fails, while "go run" matches. The
    // comparison is case-sensitive, so the text must already be lower case.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i].isLetterOrNumber())
            continue;
        if (QStringView(text).mid(start, i - start) == needle)
            return true;
        start = i + 1;
    }
    return false;
}

} // namespace

const QStringList &defaultMarkers()
{
    // Order matters only within one folder: with both package.json and .git present, package.json
    // is reported as the marker.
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
    // The added slash keeps /srv/app2 from counting as inside /srv/app. "/" already ends in one; a
    // second would match no path.
    return path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

std::optional<Project> project(const std::optional<QString> &workingDirectory,
                               const QStringList &markers, const QStringList &folders,
                               const QString &home, bool includeGit)
{
    if (!workingDirectory || *workingDirectory == u'/')
        return std::nullopt;
    // Brought to the same form as the candidate, so that a trailing slash in `home` cannot let the
    // climb run past it.
    const QString standardHome = standardized(home);
    QString candidate = standardized(*workingDirectory);
    // The nearest folder wins over marker priority: a low-priority marker here beats a
    // high-priority one further up.
    while (candidate != u'/' && candidate != standardHome) {
        const auto marker = std::find_if(markers.begin(), markers.end(), [&](const QString &name) {
            return exists(candidate + u'/' + name);
        });
        if (marker == markers.end()) {
            candidate = parentOf(candidate);
            continue;
        }
        // Giving up here misses no project: if this folder lies outside every allowed folder, so
        // do all its parents.
        if (!folders.isEmpty() &&
            std::none_of(folders.begin(), folders.end(),
                         [&](const QString &folder) { return isInside(candidate, folder); }))
            return std::nullopt;
        // The name is the last path component, "shop" for /srv/shop. The loop condition rules out
        // "/", so it is not empty.
        Project found{candidate.mid(candidate.lastIndexOf(u'/') + 1), candidate, *marker,
                      std::nullopt};
        // The search goes on upwards from the project folder, so a package in /srv/mono/web still
        // gets the branch of /srv/mono/.git.
        if (includeGit)
            found.gitBranch = gitBranch(candidate, home);
        return found;
    }
    return std::nullopt;
}

std::optional<QString> gitBranch(const QString &near, const QString &home)
{
    // A trailing slash would make the comparison with `home` fail and let the search continue
    // above it. A lone "/" is kept.
    QString candidate = near.size() > 1 && near.endsWith(u'/') ? near.chopped(1) : near;
    for (; candidate != u'/' && candidate != home; candidate = parentOf(candidate)) {
        const QString dotGit = candidate + QLatin1String("/.git");
        // The nearest .git decides even when it yields no branch; an outer repository is not tried
        // instead.
        if (exists(dotGit))
            return branchFromHead(gitFolder(candidate, dotGit));
    }
    return std::nullopt;
}

std::optional<QString> framework(const QString &processName, const QString &executablePath,
                                 const QStringList &arguments)
{
    // Joining with spaces lets a needle span two arguments: "next" and "dev" become "next dev".
    const QString text =
        (QStringList{processName, executablePath} + arguments).join(u' ').toLower();
    for (const FrameworkRule &rule : frameworkRules) {
        const QLatin1String needle(rule.needle);
        // The substring test alone would find "bun" in "ubuntu" and "go" in "django", hence the
        // word test for needles of up to three characters.
        if (text.contains(needle) && (needle.size() > shortNeedle || hasWord(text, needle)))
            return QString::fromLatin1(rule.label);
    }
    return std::nullopt;
}

FrameworkVersion frameworkVersion(const std::optional<QString> &framework,
                                  const std::optional<QString> &projectRoot)
{
    const FrameworkPackage *entry = framework ? packageOf(*framework) : nullptr;
    if (!entry || !projectRoot || projectRoot->isEmpty())
        return {};
    const QString package = QString::fromLatin1(entry->package);
    const auto manifest = BoundedFile::readText(*projectRoot + u'/' + QLatin1String(entry->file));
    const auto table =
        manifest ? FrameworkDetector::requirements(*manifest, versionSections()) : std::nullopt;
    // An unreadable manifest, one without a usable table and one that does not list the package
    // all end here: the package is named, the version absent.
    if (!table || !table->contains(package))
        return {std::nullopt, package};
    return {FrameworkDetector::majorVersion(table->value(package)), package};
}

FrameworkFacts detectFramework(const QString &processName, const QString &executablePath,
                               const QStringList &arguments,
                               const std::optional<QString> &projectRoot)
{
    const auto label = framework(processName, executablePath, arguments);
    if (!label || weakLabels().contains(*label)) {
        // A detection replaces the label together with version, package and file, so the facts
        // never mix two sources.
        if (const auto detection = FrameworkDetector::detect(projectRoot))
            return {detection->label, detection->version, detection->package, detection->file};
    }
    const auto [version, package] = frameworkVersion(label, projectRoot);
    std::optional<QString> file;
    // A package is present only when packageOf found an entry for an existing label, so both
    // dereferences hold. The file is named even if no version could be read from it.
    if (package)
        file = QString::fromLatin1(packageOf(*label)->file);
    return {label, version, package, file};
}

std::optional<QString> detectedBy(const FrameworkFacts &facts,
                                  const std::optional<Project> &project)
{
    if (!facts.file)
        return project ? project->marker : std::nullopt;
    // A file without a project gives no text at all, whereas a project without a file falls back
    // to its marker above.
    if (!project)
        return std::nullopt;
    if (!facts.package)
        return facts.file;
    // Only the last part of a scoped name is shown: "@sveltejs/kit" in package.json gives
    // "package.json · kit".
    return *facts.file + u" · "_s + facts.package->section(u'/', -1, -1, QString::SectionSkipEmpty);
}

std::optional<Protection> protection(const QString &processName, const QString &executablePath,
                                     Port)
{
    // Must come before the general rule: this program lives below /System/ on macOS and would
    // otherwise get the less helpful text.
    if (processName == QLatin1String("ControlCenter") ||
        executablePath.contains(QLatin1String("ControlCenter")))
        return Protection(u"AirPlay Receiver"_s,
                          u"The system uses this port. Turn off AirPlay Receiver in "
                          u"system settings → General → AirDrop & Handoff."_s);
    // Paths match by prefix but names only in full, so a helper such as systemd-resolved is
    // recognised by its folder, not by its name.
    if (startsWithAny(executablePath,
                      {"/System/", "/usr/libexec/", "/usr/lib/systemd/", "/lib/systemd/"}) ||
        equalsAny(processName, {"launchd", "rapportd", "systemd", "init"}))
        return Protection(u"System process"_s,
                          u"This belongs to the system and is restarted automatically."_s);
    return std::nullopt;
}

} // namespace TideWardenKit::ProjectResolver
