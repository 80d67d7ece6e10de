/*
 * Names the framework of a project folder from files in and just below its root, without running
 * anything. detect() sets the order: PHP markers, package.json, config file names, then the other
 * ecosystems, and the first step that gives a Detection ends the search. The steps combine file
 * access, passed in as Exists and Read, with ordered rule tables matched by JSON key, substring,
 * name prefix or start of line. A file that is missing, too large or not valid UTF-8 reads as
 * absent, and the search moves on. Nothing is kept between calls.
 */
#include "FrameworkDetector.h"

#include "BoundedFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <dirent.h>

#include <algorithm>
#include <functional>

namespace TideWardenKit::FrameworkDetector {

using namespace Qt::StringLiterals;

namespace {

using Exists = std::function<bool(const QString &)>;
using Read = std::function<std::optional<QString>(const QString &)>;

// Pairs the name searched for in a manifest with the label to show. Several packages may share a
// label, as "nuxt" and "nuxt3" do.
struct PackageRule
{
    const char *package;
    const char *label;
};

// Rule tables: ordered, the first rule that matches decides.

constexpr PackageRule composerRules[] = {
    {"statamic/cms", "Statamic"},
    {"laravel/lumen-framework", "Lumen"},
    {"laravel/framework", "Laravel"},
    {"symfony/framework-bundle", "Symfony"},
    {"cakephp/cakephp", "CakePHP"},
    {"codeigniter4/framework", "CodeIgniter"},
    {"yiisoft/yii2", "Yii"},
    {"slim/slim", "Slim"},
    {"drupal/core", "Drupal"},
    {"drupal/core-recommended", "Drupal"},
    {"craftcms/cms", "Craft CMS"},
    {"magento/product-community-edition", "Magento"},
    {"johnpbloch/wordpress", "WordPress"},
    {"roots/bedrock", "WordPress"},
    {"october/system", "October CMS"},
    {"laminas/laminas-mvc", "Laminas"},
    {"flarum/core", "Flarum"},
    {"phalcon/devtools", "Phalcon"},
    {"spiral/framework", "Spiral"},
    {"livewire/livewire", "Livewire"},
    {"filament/filament", "Filament"},
};

// Frameworks stand before the tools and libraries they are built on. A project that lists
// "@sveltejs/kit", "vite" and "svelte" gives SvelteKit; with "vite" moved to the top it would give
// Vite.
constexpr PackageRule npmRules[] = {
    {"next", "Next.js"},
    {"nuxt", "Nuxt"},
    {"nuxt3", "Nuxt"},
    {"@sveltejs/kit", "SvelteKit"},
    {"astro", "Astro"},
    {"@remix-run/dev", "Remix"},
    {"@remix-run/node", "Remix"},
    {"@react-router/dev", "React Router"},
    {"@shopify/hydrogen", "Hydrogen"},
    {"gatsby", "Gatsby"},
    {"@docusaurus/core", "Docusaurus"},
    {"vitepress", "VitePress"},
    {"vuepress", "VuePress"},
    {"@11ty/eleventy", "Eleventy"},
    {"@angular/core", "Angular"},
    {"@nestjs/core", "NestJS"},
    {"@redwoodjs/core", "RedwoodJS"},
    {"blitz", "Blitz"},
    {"@tanstack/react-start", "TanStack Start"},
    {"@tanstack/start", "TanStack Start"},
    {"@solidjs/start", "SolidStart"},
    {"solid-start", "SolidStart"},
    {"@builder.io/qwik-city", "Qwik"},
    {"@builder.io/qwik", "Qwik"},
    {"ember-source", "Ember"},
    {"@adonisjs/core", "AdonisJS"},
    {"@strapi/strapi", "Strapi"},
    {"payload", "Payload"},
    {"@keystone-6/core", "Keystone"},
    {"ghost", "Ghost"},
    {"@medusajs/medusa", "Medusa"},
    {"@storybook/react", "Storybook"},
    {"@storybook/vue3", "Storybook"},
    {"storybook", "Storybook"},
    {"@ionic/core", "Ionic"},
    {"expo", "Expo"},
    {"react-native", "React Native"},
    {"electron", "Electron"},
    {"@tauri-apps/cli", "Tauri"},
    {"react-scripts", "Create React App"},
    {"@vue/cli-service", "Vue CLI"},
    {"@cloudflare/vite-plugin", "Cloudflare"},
    {"wrangler", "Cloudflare"},
    {"@hono/node-server", "Hono"},
    {"hono", "Hono"},
    {"elysia", "Elysia"},
    {"fastify", "Fastify"},
    {"@hapi/hapi", "Hapi"},
    {"koa", "Koa"},
    {"express", "Express"},
    {"socket.io", "Socket.IO"},
    {"json-server", "JSON Server"},
    {"vite", "Vite"},
    {"parcel", "Parcel"},
    {"webpack-dev-server", "Webpack"},
    {"rollup", "Rollup"},
    {"esbuild", "esbuild"},
    {"snowpack", "Snowpack"},
    {"svelte", "Svelte"},
    {"vue", "Vue"},
    {"solid-js", "Solid"},
    {"preact", "Preact"},
    {"lit", "Lit"},
    {"react", "React"},
};

struct ConfigRule
{
    // Aggregate initialization fills the slots that a rule leaves out with null, which the matcher
    // has to skip.
    const char *prefixes[3]; // unused slots are null
    const char *label;
};

// The names are prefixes, so "next.config." covers next.config.js as well as next.config.mjs.
constexpr ConfigRule configRules[] = {
    {{"next.config."}, "Next.js"},
    {{"nuxt.config."}, "Nuxt"},
    {{"astro.config."}, "Astro"},
    {{"svelte.config."}, "SvelteKit"},
    {{"remix.config."}, "Remix"},
    {{"gatsby-config."}, "Gatsby"},
    {{"docusaurus.config."}, "Docusaurus"},
    {{"angular.json"}, "Angular"},
    {{"nest-cli.json"}, "NestJS"},
    {{"redwood.toml"}, "RedwoodJS"},
    {{"qwik.config."}, "Qwik"},
    {{"ember-cli-build.js"}, "Ember"},
    {{"adonisrc.ts", ".adonisrc.json"}, "AdonisJS"},
    {{"app.config.ts", "app.config.js"}, "TanStack Start"},
    {{"eleventy.config.", ".eleventy.js"}, "Eleventy"},
    {{"vuepress.config."}, "VuePress"},
    {{"wrangler.toml", "wrangler.json", "wrangler.jsonc"}, "Cloudflare"},
    {{"vite.config."}, "Vite"},
    {{"webpack.config."}, "Webpack"},
};

// Paths relative to the project root, in the order they are tried; an earlier manifest that names
// a framework hides the later ones.
constexpr const char *pythonManifests[] = {
    "requirements.txt", "pyproject.toml", "Pipfile", "requirements/base.txt",
    "setup.py",         "poetry.lock",    "uv.lock",
};

// Package names are in lower case because they are compared with lower-cased lines; a capital
// letter here would never match.
constexpr PackageRule pythonRules[] = {
    {"django", "Django"},       {"fastapi", "FastAPI"},    {"flask", "Flask"},
    {"starlette", "Starlette"}, {"sanic", "Sanic"},        {"tornado", "Tornado"},
    {"aiohttp", "aiohttp"},     {"litestar", "Litestar"},  {"streamlit", "Streamlit"},
    {"gradio", "Gradio"},       {"dash", "Dash"},          {"mkdocs", "MkDocs"},
    {"pelican", "Pelican"},     {"jupyterlab", "Jupyter"}, {"notebook", "Jupyter"},
    {"pyramid", "Pyramid"},     {"bottle", "Bottle"},      {"quart", "Quart"},
    {"reflex", "Reflex"},       {"nicegui", "NiceGUI"},
};

constexpr PackageRule gemRules[] = {
    {"rails", "Rails"},   {"hanami", "Hanami"},         {"sinatra", "Sinatra"},
    {"jekyll", "Jekyll"}, {"middleman", "Middleman"},   {"roda", "Roda"},
    {"grape", "Grape"},   {"bridgetown", "Bridgetown"},
};

// The application shell comes first: a Tauri project that also depends on axum is reported as
// Tauri.
constexpr PackageRule crateRules[] = {
    {"tauri", "Tauri"}, {"leptos", "Leptos"},   {"dioxus", "Dioxus"}, {"yew", "Yew"},
    {"axum", "Axum"},   {"actix-web", "Actix"}, {"rocket", "Rocket"}, {"warp", "Warp"},
    {"poem", "Poem"},   {"salvo", "Salvo"},     {"loco-rs", "Loco"},  {"tide", "Tide"},
};

// Parts of module paths, found anywhere in go.mod, so "labstack/echo" also matches a path that
// goes on with "/v4".
constexpr PackageRule goModuleRules[] = {
    {"gin-gonic/gin", "Gin"},
    {"labstack/echo", "Echo"},
    {"gofiber/fiber", "Fiber"},
    {"go-chi/chi", "Chi"},
    {"gorilla/mux", "Gorilla Mux"},
    {"beego/beego", "Beego"},
    {"gohugoio/hugo", "Hugo"},
    {"wailsapp/wails", "Wails"},
    {"pocketbase/pocketbase", "PocketBase"},
    {"revel/revel", "Revel"},
};

constexpr const char *jvmBuildFiles[] = {"pom.xml", "build.gradle", "build.gradle.kts"};

// A file's text names a framework when it contains one of the needles.
struct MentionRule
{
    // Either needle is enough; the second is only an alternative spelling or package.
    const char *needles[2]; // an unused slot is null
    const char *label;
    const char *package; // null when the rule names none
};

// Tested on the lower-cased text.
constexpr MentionRule jvmRules[] = {
    {{"spring-boot"}, "Spring Boot", "spring-boot"},
    {{"quarkus"}, "Quarkus", "quarkus"},
    {{"micronaut"}, "Micronaut", "micronaut"},
    {{"ktor"}, "Ktor", "ktor"},
    {{"io.javalin"}, "Javalin", "javalin"},
    {{"com.vaadin"}, "Vaadin", "vaadin"},
    {{"playframework"}, "Play", "play"},
};

constexpr MentionRule mixRules[] = {
    {{":phoenix,", "{:phoenix"}, "Phoenix", "phoenix"},
    {{":plug_cowboy", ":bandit"}, "Plug", nullptr},
};

// Blazor is tested first because a project can use the Web SDK and mention Blazor too; in the
// other order it would be reported as plain ASP.NET. The needles are matched with their case.
constexpr MentionRule dotNetRules[] = {
    {{"Microsoft.NET.Sdk.BlazorWebAssembly", "Blazor"}, "Blazor", nullptr},
    {{"Microsoft.NET.Sdk.Web"}, "ASP.NET", nullptr},
};

// Flutter comes first, so an app that also lists shelf is still reported as Flutter.
constexpr MentionRule pubspecRules[] = {
    {{"flutter:", "sdk: flutter"}, "Flutter", "flutter"},
    {{"shelf"}, "Shelf", "shelf"},
    {{"dart_frog"}, "Dart Frog", "dart_frog"},
};

constexpr MentionRule swiftPackageRules[] = {
    {{"vapor/vapor"}, "Vapor", "vapor"},
    {{"hummingbird-project/hummingbird"}, "Hummingbird", "hummingbird"},
};

// A Deno file that matches none of these still gives "Deno".
constexpr MentionRule denoRules[] = {
    {{"fresh"}, "Fresh", "fresh"},
    {{"lume"}, "Lume", "lume"},
};

QString text(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

// For matches that come without a version: the last field stays absent, and a null `package`
// becomes an absent one.
Detection found(const char *label, const QString &file, const char *package = nullptr)
{
    return {text(label), file, package ? std::optional(text(package)) : std::nullopt, std::nullopt};
}

// The order of the rules decides, not the order in the manifest. With "vite": "^5.0.0" listed
// before "next": "14.1.0" the result is still Next.js, version "14".
template <size_t N>
std::optional<Detection> detectManifest(const QString &manifest, const QStringList &sections,
                                        const PackageRule (&rules)[N], const QString &file)
{
    const auto table = requirements(manifest, sections);
    // Text that is not a JSON object counts as no match, so the caller can go on to other
    // evidence.
    if (!table)
        return std::nullopt;
    for (const PackageRule &rule : rules) {
        const auto requirement = table->constFind(text(rule.package));
        if (requirement != table->constEnd())
            return Detection{text(rule.label), file, text(rule.package),
                             majorVersion(*requirement)};
    }
    return std::nullopt;
}

// Compares with case, so a caller whose needles are lower-case has to pass lower-cased content.
template <size_t N>
std::optional<Detection> firstMention(const QString &content, const QString &file,
                                      const MentionRule (&rules)[N])
{
    for (const MentionRule &rule : rules) {
        const auto contained = [&](const char *needle) {
            // The null test has to come first: a null needle would become an empty string, which
            // every text contains, and the rule would match any file.
            return needle && content.contains(QLatin1String(needle));
        };
        if (std::any_of(std::begin(rule.needles), std::end(rule.needles), contained))
            return found(rule.label, file, rule.package);
    }
    return std::nullopt;
}

template <size_t N>
std::optional<Detection> detectMention(const Read &read, const QString &file,
                                       const MentionRule (&rules)[N])
{
    const auto content = read(file);
    return content ? firstMention(*content, file, rules) : std::nullopt;
}

// The folder's entry names in the order the file system gives them, hidden ones included.
QStringList entriesOf(const QString &root)
{
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(root).constData());
    // A folder that cannot be opened gives an empty list, so checks that depend on entry names
    // find nothing instead of failing.
    if (!dir)
        return names;
    // The entry belongs to the directory stream and may be overwritten by the next readdir(), so
    // its name is copied within the loop.
    while (const dirent *entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    return names;
}

// The folder's listing order comes before the table's order: of two config files, the one listed
// first decides, wherever its rule stands.
std::optional<Detection> detectConfigFile(const QStringList &entries)
{
    for (const QString &entry : entries) {
        for (const ConfigRule &rule : configRules) {
            const auto matches = [&](const char *prefix) {
                // As with needles, an empty slot has to be skipped, since every name starts with
                // an empty string.
                return prefix && entry.startsWith(QLatin1String(prefix));
            };
            if (std::any_of(std::begin(rule.prefixes), std::end(rule.prefixes), matches))
                return Detection{text(rule.label), entry, std::nullopt, std::nullopt};
        }
    }
    return std::nullopt;
}

// Lines split at every line break, empty ones dropped.
QList<QStringView> linesOf(const QString &text)
{
    // The views point into `text`, so the caller has to keep that string alive and unchanged while
    // it uses the lines.
    QList<QStringView> lines;
    qsizetype start = 0;
    const auto isBreak = [](QChar c) {
        return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) ||
               c == QChar(0x2028) || c == QChar(0x2029);
    };
    // Runs one step past the last character so that a final line without a break is added too; the
    // size test keeps text[i] from being read there.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isBreak(text[i]))
            continue;
        // Drops empty lines, and with them the gap inside "\r\n": "a\r\nb" adds "a" at index 1,
        // nothing at index 2, and "b" at the end.
        if (i > start)
            lines.append(QStringView(text).mid(start, i - start));
        start = i + 1;
    }
    return lines;
}

// Strips from both ends whatever occurs in `characters`, in any order and number; the inside of
// the line is left alone.
QStringView trimmed(QStringView line, QStringView characters)
{
    while (!line.isEmpty() && characters.contains(line.front()))
        line = line.mid(1);
    while (!line.isEmpty() && characters.contains(line.back()))
        line.chop(1);
    return line;
}

// A requirement line names `package` when it begins with it and the name ends there.
bool namesPythonPackage(QStringView line, QLatin1String package)
{
    // Quotes, commas and brackets go as well as blanks, so the array item `"django>=4.2",` is
    // compared as `django>=4.2`.
    const QStringView bare = trimmed(line, u" \t\"',[]");
    if (!bare.startsWith(package))
        return false;
    if (bare.size() == package.size())
        return true;
    // The line is longer than the name here, so the index is valid. "django>=4.2" stops at ">" and
    // matches; "django-environ" goes on with "-" and names another package.
    const QChar next = bare[package.size()];
    return !(next.isLetterOrNumber() || next == u'-' || next == u'_' || next == u'.');
}

std::optional<Detection> detectPython(const Read &read)
{
    // Manifests are the outer loop: Flask in requirements.txt wins over Django in pyproject.toml,
    // although Django stands first in the rules.
    for (const char *manifest : pythonManifests) {
        const auto content = read(text(manifest));
        if (!content)
            continue;
        // Needs a name of its own, because `lines` holds views into it.
        const QString lower = content->toLower();
        const QList<QStringView> lines = linesOf(lower);
        for (const PackageRule &rule : pythonRules) {
            const QLatin1String package(rule.package);
            if (std::any_of(lines.begin(), lines.end(),
                            [&](QStringView line) { return namesPythonPackage(line, package); }))
                return found(rule.label, text(manifest), rule.package);
        }
    }
    return std::nullopt;
}

std::optional<Detection> detectGem(const Read &read)
{
    const auto gemfile = read(u"Gemfile"_s);
    if (!gemfile)
        return std::nullopt;
    const QString lower = gemfile->toLower();
    for (const PackageRule &rule : gemRules) {
        const QString gem = text(rule.package);
        // The quotes on both sides demand the whole name: 'rails' matches, 'rails-i18n' does not.
        if (lower.contains(u'\'' + gem + u'\'') || lower.contains(u'"' + gem + u'"'))
            return found(rule.label, u"Gemfile"_s, rule.package);
    }
    return std::nullopt;
}

// A Cargo.toml line that begins with the crate as a key: `crate = ...`, `crate=...` or
// `"crate" = ...`.
bool cargoMentions(const QString &cargoToml, const QString &crate)
{
    const QString quoted = u'"' + crate + u'"';
    const QList<QStringView> lines = linesOf(cargoToml);
    return std::any_of(lines.begin(), lines.end(), [&](QStringView line) {
        const QStringView bare = trimmed(line, u" \t");
        // The character after the name ends the key, so "tauri = ..." matches "tauri" and
        // "tauri-build = ..." does not. In the quoted form the closing quote does that.
        return bare.startsWith(crate + u' ') || bare.startsWith(crate + u'=') ||
               bare.startsWith(quoted);
    });
}

std::optional<Detection> detectCrate(const Read &read)
{
    const auto cargoToml = read(u"Cargo.toml"_s);
    if (!cargoToml)
        return std::nullopt;
    const QString lower = cargoToml->toLower();
    for (const PackageRule &rule : crateRules) {
        if (cargoMentions(lower, text(rule.package)))
            return found(rule.label, u"Cargo.toml"_s, rule.package);
    }
    return std::nullopt;
}

std::optional<Detection> detectGoModule(const Read &read)
{
    const auto goMod = read(u"go.mod"_s);
    if (!goMod)
        return std::nullopt;
    for (const PackageRule &rule : goModuleRules) {
        if (goMod->contains(QLatin1String(rule.package)))
            return found(rule.label, u"go.mod"_s, rule.package);
    }
    return std::nullopt;
}

std::optional<Detection> detectStaticSite(const Exists &exists, const QStringList &entries)
{
    // Takes the first entry such as hugo.toml or hugo.yaml and reports it under its real name.
    const auto hugoEntry = std::find_if(entries.begin(), entries.end(), [](const QString &name) {
        return name.startsWith(QLatin1String("hugo."));
    });
    if (hugoEntry != entries.end())
        return found("Hugo", *hugoEntry);
    // Hugo and Zola can both have config.toml and content, so a third folder decides: themes gives
    // Hugo, templates gives Zola further down. A project with both is taken as Hugo.
    if (exists(u"config.toml"_s) && exists(u"content"_s) && exists(u"themes"_s))
        return found("Hugo", u"config.toml"_s);
    // _config.yml is not enough by itself; posts or a Gemfile have to stand beside it.
    if (exists(u"_config.yml"_s) && (exists(u"_posts"_s) || exists(u"Gemfile"_s)))
        return found("Jekyll", u"_config.yml"_s);
    if (exists(u"mkdocs.yml"_s))
        return found("MkDocs", u"mkdocs.yml"_s);
    if (exists(u"zola.toml"_s) ||
        (exists(u"config.toml"_s) && exists(u"templates"_s) && exists(u"content"_s)))
        return found("Zola", u"zola.toml"_s);
    return std::nullopt;
}

std::optional<Detection> detectJvm(const Read &read)
{
    for (const char *buildFile : jvmBuildFiles) {
        const auto content = read(text(buildFile));
        if (!content)
            continue;
        // A build file that names no known framework does not end the search: after such a pom.xml
        // the Gradle files are still read.
        if (auto detection = firstMention(content->toLower(), text(buildFile), jvmRules))
            return detection;
    }
    return std::nullopt;
}

// Only the first project file of the listing is looked at.
std::optional<Detection> detectDotNet(const Read &read, const QStringList &entries)
{
    // `entries` holds the root folder alone, so project files in subfolders are not found.
    const auto project = std::find_if(entries.begin(), entries.end(), [](const QString &name) {
        return name.endsWith(QLatin1String(".csproj")) || name.endsWith(QLatin1String(".fsproj"));
    });
    if (project == entries.end())
        return std::nullopt;
    return detectMention(read, *project, dotNetRules);
}

// A readable deno.json (or else deno.jsonc) always decides.
std::optional<Detection> detectDeno(const Read &read)
{
    for (const QString &file : {u"deno.json"_s, u"deno.jsonc"_s}) {
        // value_or() turns a file without a match into plain "Deno", so deno.jsonc is reached only
        // when deno.json cannot be read.
        if (const auto content = read(file))
            return firstMention(*content, file, denoRules).value_or(found("Deno", file));
    }
    return std::nullopt;
}

// Order is priority for mixed projects: a folder with manage.py and Cargo.toml is Django, because
// the marker file is tested before the crates. Moving a step changes the answer for such folders.
std::optional<Detection> detectOtherEcosystems(const Exists &exists, const Read &read,
                                               const QStringList &entries)
{
    if (exists(u"manage.py"_s))
        return found("Django", u"manage.py"_s);
    if (auto detection = detectPython(read))
        return detection;
    if (auto detection = detectGem(read))
        return detection;
    // Reached when the Gemfile is absent or names no gem of the table; the two files together then
    // identify Rails.
    if (exists(u"config/application.rb"_s) && exists(u"bin/rails"_s))
        return found("Rails", u"bin/rails"_s);
    if (auto detection = detectCrate(read))
        return detection;
    if (auto detection = detectGoModule(read))
        return detection;
    if (auto detection = detectStaticSite(exists, entries))
        return detection;
    if (auto detection = detectJvm(read))
        return detection;
    if (auto detection = detectMention(read, u"mix.exs"_s, mixRules))
        return detection;
    if (auto detection = detectDotNet(read, entries))
        return detection;
    if (auto detection = detectMention(read, u"pubspec.yaml"_s, pubspecRules))
        return detection;
    if (auto detection = detectMention(read, u"Package.swift"_s, swiftPackageRules))
        return detection;
    if (auto detection = detectDeno(read))
        return detection;
    // Comes last because it tells only the runtime, so any framework found earlier is preferred.
    if (exists(u"bunfig.toml"_s))
        return found("Bun", u"bunfig.toml"_s);
    return std::nullopt;
}

} // namespace

// Merges the named sections into one table from package to requirement text. Absent means the text
// is not a JSON object; a valid manifest without these sections gives an empty table instead.
std::optional<QHash<QString, QString>> requirements(const QString &manifest,
                                                    const QStringList &sections)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(manifest.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject top = document.object();
    QHash<QString, QString> table;
    for (const QString &section : sections) {
        const QJsonValue value = top.value(section);
        const QJsonObject entries = value.toObject();
        // A missing section is not an object and is skipped. One value that is not a string
        // discards its whole section: {"next": "14", "x": 1} adds nothing, while the other
        // sections still count.
        if (!value.isObject() ||
            std::any_of(entries.begin(), entries.end(),
                        [](const QJsonValue &value) { return !value.isString(); }))
            continue;
        for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
            // The earlier section wins: "^5" from dependencies is kept when devDependencies says
            // "^4" for the same package.
            if (!table.contains(entry.key()))
                table.insert(entry.key(), entry.value().toString());
        }
    }
    return table;
}

// Returns the first run of number characters: "^14.2.1" gives "14", ">=3 <5" gives "3", and
// "latest" or "*" gives nothing.
std::optional<QString> majorVersion(const QString &requirement)
{
    // By code point, so that digits outside the basic plane count as well.
    const QList<uint> points = requirement.toUcs4();
    const auto isNumber = [](uint point) { return QChar::isNumber(char32_t(point)); };
    const auto first = std::find_if(points.begin(), points.end(), isNumber);
    if (first == points.end())
        return std::nullopt;
    const auto end = std::find_if_not(first, points.end(), isNumber);
    // `first` is not the end here, so it may be dereferenced. The length counts code points, not
    // UTF-16 units.
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(&*first), end - first);
}

std::optional<Detection> detectComposer(const QString &text)
{
    return detectManifest(text, {u"require"_s, u"require-dev"_s}, composerRules,
                          u"composer.json"_s);
}

// The order of the sections settles only whose version is used when a package stands in several;
// the order of npmRules picks the framework.
std::optional<Detection> detectNPM(const QString &text)
{
    return detectManifest(
        text,
        {u"dependencies"_s, u"devDependencies"_s, u"peerDependencies"_s, u"optionalDependencies"_s},
        npmRules, u"package.json"_s);
}

std::optional<Detection> detect(const std::optional<QString> &projectRoot)
{
    // An empty root would turn into "/" below and make the checks look at the top of the file
    // system.
    if (!projectRoot || projectRoot->isEmpty())
        return std::nullopt;
    const QString root = *projectRoot + u'/';
    // Both helpers capture `root` by reference, so they must not be kept beyond this call.
    const Exists exists = [&](const QString &name) { return QFileInfo::exists(root + name); };
    const Read read = [&](const QString &name) { return BoundedFile::readText(root + name); };
    // The folder is listed once, and the config file, static site and .NET checks share the
    // result.
    const QStringList entries = entriesOf(*projectRoot);

    // PHP comes before package.json because such projects often carry one for their front end:
    // Laravel with Vite is reported as Laravel.
    if (const auto composer = read(u"composer.json"_s)) {
        if (auto detection = detectComposer(*composer))
            return detection;
    }
    // Marker files are consulted when composer.json is missing, unreadable or names no known
    // package.
    if (exists(u"artisan"_s))
        return found("Laravel", u"artisan"_s);
    if (exists(u"wp-config.php"_s) || exists(u"wp-content"_s))
        return found("WordPress",
                     exists(u"wp-config.php"_s) ? u"wp-config.php"_s : u"wp-content"_s);
    // Both files are required; bin/console without symfony.lock leads on to package.json.
    if (exists(u"bin/console"_s) && exists(u"symfony.lock"_s))
        return found("Symfony", u"symfony.lock"_s);
    if (const auto manifest = read(u"package.json"_s)) {
        if (auto detection = detectNPM(*manifest))
            return detection;
    }
    // Config file names are weaker evidence, used when package.json gave no framework; they carry
    // neither package nor version.
    if (auto detection = detectConfigFile(entries))
        return detection;
    return detectOtherEcosystems(exists, read, entries);
}

} // namespace TideWardenKit::FrameworkDetector
