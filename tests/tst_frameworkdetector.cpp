/*
 * Runs FrameworkDetector on small project folders written to disk and compares what it finds with
 * expected text. Each row of detect_data() holds a tree of paths and contents; detect() writes it
 * to a temporary folder, runs the detector there and flattens the answer with show(), so one
 * string checks label, file, package and version together. listingOrder() cannot name its answer
 * in advance, so it reads the expected file from the folder's own listing. majorVersion() checks
 * the reading of a version requirement without files. The tests share no state and can run in any
 * order.
 */
#include "BoundedFile.h"
#include "FrameworkDetector.h"
#include "ProjectTree.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace TideWardenKit;
using namespace Qt::StringLiterals;

namespace {

// "label|file|package|version", "-" for an absent field; empty for no detection.
QString show(const std::optional<FrameworkDetector::Detection> &detection)
{
    // The null string returned here compares equal to the QString() in rows that expect nothing.
    // It cannot be mistaken for a detection, whose text has at least three bars.
    if (!detection)
        return {};
    // An absent package or version shows as "-", while one that is present but empty would leave
    // nothing between the bars, so the two cases stay distinct: "Laravel|artisan|-|-" has neither.
    return QStringList{detection->label, detection->file, detection->package.value_or(u"-"_s),
                       detection->version.value_or(u"-"_s)}
        .join(u'|');
}

// A package.json of exactly `size` bytes that lists next.
QByteArray paddedPackageJson(qsizetype size)
{
    // The padding is trailing spaces, which JSON allows after the value, so the text parses the
    // same at any size. leftJustified() does not cut longer text: the size is exact only from 37
    // bytes up, the length of the JSON itself.
    const QByteArray json = R"({"dependencies": {"next": "^14.2.3"}})";
    return json.leftJustified(size, ' ');
}

// The first of `names` in the folder's listing order.
QString firstListed(const QString &root, const QStringList &names)
{
    // Unsorted keeps the order in which the file system returns the entries. QDir's default
    // sorting by name would give a different order and make the comparison in listingOrder()
    // meaningless.
    const QStringList listed = QDir(root).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    // The outer walk is over the listing, not over the names: the other way round, the result
    // would follow the order of the argument.
    for (const QString &name : listed) {
        if (names.contains(name))
            return name;
    }
    return {};
}

} // namespace

class FrameworkDetectorTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this function with detect() by the "_data" suffix and runs detect() once for
    // each row. Many rows hold a second file that would also match, so that a wrong choice shows
    // up as a different label or file and not just as a missing answer.
    void detect_data()
    {
        QTest::addColumn<ProjectTree>("tree");
        QTest::addColumn<QString>("expected");

        const QByteArray laravel =
            R"({"require": {"php": "^8.2", "laravel/framework": "^11.9", "livewire/livewire": "^3.0"}})";
        // PHP
        QTest::newRow("composer rule order") << ProjectTree{{u"composer.json"_s, laravel}}
                                             << u"Laravel|composer.json|laravel/framework|11"_s;
        // Both sections name the same package, so only the version tells them apart: 10 comes from
        // "require", 11 would come from "require-dev".
        QTest::newRow("composer earlier section wins")
            << ProjectTree{{u"composer.json"_s,
                            R"({"require": {"laravel/framework": "^10.0"}, "require-dev": {"laravel/framework": "^11.0"}})"}}
            << u"Laravel|composer.json|laravel/framework|10"_s;
        // The object under "extra" discards the whole "require" section, including its valid
        // laravel/framework entry, so the answer comes from "require-dev". "dev-main" has no
        // digit, hence no version.
        QTest::newRow("composer section with a non-text value is passed over")
            << ProjectTree{{u"composer.json"_s,
                            R"({"require": {"laravel/framework": "^11.0", "extra": {"a": 1}}, "require-dev": {"filament/filament": "dev-main"}})"}}
            << u"Filament|composer.json|filament/filament|-"_s;
        // A manifest that names no known package does not end the search. A match on a file's
        // presence has neither package nor version, hence the two dashes.
        QTest::newRow("composer without a listed package, artisan")
            << ProjectTree{{u"composer.json"_s, R"({"require": {"php": "^8.2"}})"},
                           {u"artisan"_s, "#!/usr/bin/env php"}}
            << u"Laravel|artisan|-|-"_s;
        QTest::newRow("composer that is not JSON, package.json")
            << ProjectTree{{u"composer.json"_s, "{not json"},
                           {u"package.json"_s, R"({"dependencies": {"vite": "^5.0.0"}})"}}
            << u"Vite|package.json|vite|5"_s;
        QTest::newRow("artisan before package.json")
            << ProjectTree{{u"composer.json"_s, "{}"},
                           {u"artisan"_s, ""},
                           {u"package.json"_s, R"({"dependencies": {"vite": "^5.0.0"}})"}}
            << u"Laravel|artisan|-|-"_s;
        QTest::newRow("WordPress folder")
            << ProjectTree{{u"wp-content/"_s, {}}} << u"WordPress|wp-content|-|-"_s;
        // With both the folder and the configuration file present, the file is the one reported.
        QTest::newRow("WordPress config")
            << ProjectTree{{u"wp-content/"_s, {}}, {u"wp-config.php"_s, ""}}
            << u"WordPress|wp-config.php|-|-"_s;
        QTest::newRow("Symfony") << ProjectTree{{u"bin/console"_s, ""}, {u"symfony.lock"_s, "{}"}}
                                 << u"Symfony|symfony.lock|-|-"_s;

        // JavaScript
        QTest::newRow("npm rule order")
            << ProjectTree{{u"package.json"_s,
                            R"({"dependencies": {"react": "^18.2.0", "react-dom": "^18.2.0", "next": "^14.2.3"}})"}}
            << u"Next.js|package.json|next|14"_s;
        // Vite wins from "devDependencies" although React stands in "dependencies": the order of
        // the rules outranks the order of the sections. The sections decide only where the same
        // package is in both, as in the next row.
        QTest::newRow("Vite before React")
            << ProjectTree{{u"package.json"_s,
                            R"({"dependencies": {"react": "^18"}, "devDependencies": {"vite": "~5.4"}})"}}
            << u"Vite|package.json|vite|5"_s;
        QTest::newRow("npm earlier section wins")
            << ProjectTree{{u"package.json"_s,
                            R"({"dependencies": {"next": "13.5.1"}, "devDependencies": {"next": "14.0.0"}})"}}
            << u"Next.js|package.json|next|13"_s;
        // The value true rules out all of "dependencies", next included. From ">=4 <5" the first
        // run of digits is taken, which gives 4.
        QTest::newRow("npm section with a non-text value is passed over")
            << ProjectTree{{u"package.json"_s,
                            R"({"dependencies": {"next": "14", "x": true}, "optionalDependencies": {"express": ">=4 <5"}})"}}
            << u"Express|package.json|express|4"_s;
        // The digits may stand anywhere in the requirement: in "github:user/repo#v2" the first run
        // is the 2 at the end.
        QTest::newRow("peer dependencies, version from a git URL")
            << ProjectTree{{u"package.json"_s,
                            "{\"peerDependencies\": {\"lit\": \"github:user/repo#v2\"}}"}}
            << u"Lit|package.json|lit|2"_s;
        // A version that cannot be read does not cost the detection; only the last field is empty.
        QTest::newRow("requirement without digits")
            << ProjectTree{{u"package.json"_s, R"({"dependencies": {"astro": "workspace:*"}})"}}
            << u"Astro|package.json|astro|-"_s;
        QTest::newRow("package.json that is an array, then configuration files")
            << ProjectTree{{u"package.json"_s, "[]"}, {u"next.config.mjs"_s, ""}}
            << u"Next.js|next.config.mjs|-|-"_s;
        // The byte 0xff cannot occur in UTF-8. In the literal, the escape ends at the backslash
        // that follows; a hex digit directly after it would be taken into the escape.
        QTest::newRow("package.json that is not UTF-8")
            << ProjectTree{{u"package.json"_s, "{\"dependencies\": {\"next\": \"\xff\"}}"},
                           {u"nuxt.config.ts"_s, ""}}
            << u"Nuxt|nuxt.config.ts|-|-"_s;
        // The limit itself is still accepted. The Astro file is there to answer if the manifest is
        // refused, so the label tells which way the search went.
        QTest::newRow("package.json at the size limit")
            << ProjectTree{{u"package.json"_s, paddedPackageJson(BoundedFile::projectFileLimit)},
                           {u"astro.config.mjs"_s, ""}}
            << u"Next.js|package.json|next|14"_s;
        // One byte more and the manifest counts as absent, although its JSON is the same and only
        // the padding has grown.
        QTest::newRow("package.json over the size limit")
            << ProjectTree{{u"package.json"_s,
                            paddedPackageJson(BoundedFile::projectFileLimit + 1)},
                           {u"astro.config.mjs"_s, ""}}
            << u"Astro|astro.config.mjs|-|-"_s;
        // The name is matched by its beginning, so "angular.json" also accepts what follows it,
        // here ".bak".
        QTest::newRow("configuration prefix that is a whole name")
            << ProjectTree{{u"angular.json.bak"_s, ""}} << u"Angular|angular.json.bak|-|-"_s;
        QTest::newRow("second prefix of a rule")
            << ProjectTree{{u".adonisrc.json"_s, ""}} << u"AdonisJS|.adonisrc.json|-|-"_s;
        QTest::newRow("third prefix of a rule")
            << ProjectTree{{u"wrangler.jsonc"_s, ""}} << u"Cloudflare|wrangler.jsonc|-|-"_s;

        // Hostile package.json: absent at once, and the search goes on.
        const ProjectTree config{{u"next.config.js"_s, ""}};
        // Adding the lists makes a new tree and leaves `config` as it is for the rows below.
        // Opening a FIFO for plain reading blocks until a writer comes, so a detector that simply
        // opened the manifest would hang here.
        QTest::newRow("package.json FIFO") << config + ProjectTree{{u"package.json"_s, "@fifo"}}
                                           << u"Next.js|next.config.js|-|-"_s;
        // /dev/zero has no end, so reading it to the end would never finish.
        QTest::newRow("package.json linked to /dev/zero")
            << config + ProjectTree{{u"package.json"_s, "@link /dev/zero"}}
            << u"Next.js|next.config.js|-|-"_s;
        // 3000000000 is above 2147483647, the largest 32-bit signed value. A size squeezed into
        // one would turn negative, -1294967296, and slip under an upper limit.
        QTest::newRow("package.json of 3 GB")
            << config + ProjectTree{{u"package.json"_s, "@size 3000000000"}}
            << u"Next.js|next.config.js|-|-"_s;
        QTest::newRow("package.json folder")
            << config + ProjectTree{{u"package.json/"_s, {}}} << u"Next.js|next.config.js|-|-"_s;
        QTest::newRow("composer.json FIFO, artisan")
            << ProjectTree{{u"composer.json"_s, "@fifo"}, {u"artisan"_s, ""}}
            << u"Laravel|artisan|-|-"_s;
        // A link as such is not refused: what counts is what it leads to. The file reported is the
        // link's own path, not that of its target.
        QTest::newRow("package.json linked to a manifest")
            << ProjectTree{{u"real/package.json"_s, R"({"dependencies": {"koa": "^2.15"}})"},
                           {u"package.json"_s, "@link {root}/real/package.json"}}
            << u"Koa|package.json|koa|2"_s;

        // Python
        QTest::newRow("manage.py")
            << ProjectTree{{u"manage.py"_s, ""}} << u"Django|manage.py|-|-"_s;
        // Letter case is ignored, and the package is reported in lower case. The version stays
        // empty although the line has 4.2, as in the other rows whose package comes from a
        // manifest that is not package.json or composer.json.
        QTest::newRow("requirement in upper case")
            << ProjectTree{{u"requirements.txt"_s, "Django>=4.2\n"}}
            << u"Django|requirements.txt|django|-"_s;
        // "-" and "_" continue a package name, so django-environ is not django and dash_core is
        // not dash.
        QTest::newRow("longer package name does not match")
            << ProjectTree{{u"requirements.txt"_s, "django-environ==0.11\ndash_core\n"}}
            << QString();
        QTest::newRow("quoted pyproject dependency")
            << ProjectTree{{u"pyproject.toml"_s,
                            "[project]\ndependencies = [\n    \"fastapi[standard]>=0.110\",\n]\n"}}
            << u"FastAPI|pyproject.toml|fastapi|-"_s;
        // Django would win by rule order, as the next row shows, but requirements.txt is searched
        // through all its rules before pyproject.toml is looked at.
        QTest::newRow("earlier manifest wins")
            << ProjectTree{{u"requirements.txt"_s, "flask\n"}, {u"pyproject.toml"_s, "django\n"}}
            << u"Flask|requirements.txt|flask|-"_s;
        QTest::newRow("rule order, not line order")
            << ProjectTree{{u"requirements.txt"_s, "flask==3.0\r\ndjango==5.0\r\n"}}
            << u"Django|requirements.txt|django|-"_s;
        QTest::newRow("Pipfile") << ProjectTree{{u"Pipfile"_s, "[packages]\nstreamlit = \"*\"\n"}}
                                 << u"Streamlit|Pipfile|streamlit|-"_s;
        // The name is found between leading spaces and a form feed, with no line break at the end
        // of the file.
        QTest::newRow("requirements/base.txt")
            << ProjectTree{{u"requirements/base.txt"_s, "  notebook\f"}}
            << u"Jupyter|requirements/base.txt|notebook|-"_s;
        // The name has to start its line, after optional spaces or a quote. Here `name = ` comes
        // first, so nothing matches; the next row has the quoted name at the start.
        QTest::newRow("package named only inside a line")
            << ProjectTree{{u"uv.lock"_s, "name = \"nicegui\"\n"}} << QString();
        QTest::newRow("uv.lock") << ProjectTree{{u"uv.lock"_s, "[[package]]\n'nicegui'\n"}}
                                 << u"NiceGUI|uv.lock|nicegui|-"_s;

        // Ruby
        QTest::newRow("Gemfile single quotes")
            << ProjectTree{{u"Gemfile"_s, "source 'https://rubygems.org'\ngem 'rails', '~> 7.1'\n"}}
            << u"Rails|Gemfile|rails|-"_s;
        QTest::newRow("Gemfile double quotes")
            << ProjectTree{{u"Gemfile"_s, "gem \"Sinatra\"\n"}} << u"Sinatra|Gemfile|sinatra|-"_s;
        // The Gemfile names no listed gem, so the answer comes from the layout and carries no
        // package.
        QTest::newRow("Rails layout") << ProjectTree{{u"Gemfile"_s, "gem 'puma'\n"},
                                                     {u"config/application.rb"_s, ""},
                                                     {u"bin/rails"_s, ""}}
                                      << u"Rails|bin/rails|-|-"_s;

        // Rust
        QTest::newRow("crate with spaces")
            << ProjectTree{{u"Cargo.toml"_s, "[dependencies]\n  axum = \"0.7\"\n"}}
            << u"Axum|Cargo.toml|axum|-"_s;
        QTest::newRow("crate without spaces")
            << ProjectTree{{u"Cargo.toml"_s, "[dependencies]\naxum=\"0.7\"\n"}}
            << u"Axum|Cargo.toml|axum|-"_s;
        QTest::newRow("quoted crate") << ProjectTree{{u"Cargo.toml"_s, "\"actix-web\" = \"4\"\n"}}
                                      << u"Actix|Cargo.toml|actix-web|-"_s;
        // As with the Python packages, a hyphen continues the crate name: axum-extra is not axum.
        QTest::newRow("longer crate name does not match")
            << ProjectTree{{u"Cargo.toml"_s, "axum-extra = \"0.9\"\n"}} << QString();
        // Tauri is on the second line and capitalised, yet it wins: neither the line order nor the
        // letter case matters.
        QTest::newRow("crate rule order")
            << ProjectTree{{u"Cargo.toml"_s, "axum = \"0.7\"\nTauri = { version = \"2\" }\n"}}
            << u"Tauri|Cargo.toml|tauri|-"_s;

        // Go
        QTest::newRow("go.mod")
            << ProjectTree{{u"go.mod"_s,
                            "module example.com/api\n\nrequire github.com/gin-gonic/gin v1.9.1\n"}}
            << u"Gin|go.mod|gin-gonic/gin|-"_s;
        // Unlike the Python, Ruby and Rust rows, this one expects a difference in letter case to
        // prevent the match.
        QTest::newRow("go.mod letter case counts")
            << ProjectTree{{u"go.mod"_s, "require github.com/Gin-Gonic/gin v1.9.1\n"}} << QString();

        // Static-site generators
        QTest::newRow("hugo.toml") << ProjectTree{{u"hugo.toml"_s, ""}} << u"Hugo|hugo.toml|-|-"_s;
        // The themes folder settles it for Hugo even though templates is there too; without it,
        // the next row expects Zola.
        QTest::newRow("Hugo layout") << ProjectTree{{u"config.toml"_s, ""},
                                                    {u"content/"_s, {}},
                                                    {u"themes/"_s, {}},
                                                    {u"templates/"_s, {}}}
                                     << u"Hugo|config.toml|-|-"_s;
        QTest::newRow("Zola layout")
            << ProjectTree{{u"config.toml"_s, ""}, {u"content/"_s, {}}, {u"templates/"_s, {}}}
            << u"Zola|zola.toml|-|-"_s;
        QTest::newRow("zola.toml") << ProjectTree{{u"zola.toml"_s, ""}} << u"Zola|zola.toml|-|-"_s;
        QTest::newRow("Jekyll posts") << ProjectTree{{u"_config.yml"_s, ""}, {u"_posts/"_s, {}}}
                                      << u"Jekyll|_config.yml|-|-"_s;
        // The gem listed is not Jekyll itself, so the answer cannot come from the Gemfile's text.
        QTest::newRow("Jekyll Gemfile")
            << ProjectTree{{u"_config.yml"_s, ""}, {u"Gemfile"_s, "gem 'webrick'\n"}}
            << u"Jekyll|_config.yml|-|-"_s;
        QTest::newRow("MkDocs") << ProjectTree{{u"mkdocs.yml"_s, ""}} << u"MkDocs|mkdocs.yml|-|-"_s;

        // JVM
        QTest::newRow("Spring Boot")
            << ProjectTree{{u"pom.xml"_s, "<artifactId>Spring-Boot-starter-web</artifactId>"}}
            << u"Spring Boot|pom.xml|spring-boot|-"_s;
        // A build file without a match passes the search on to the next one. "ktor" is found
        // inside "io.ktor:ktor-server-core", so here the name need not start its line.
        QTest::newRow("build file order")
            << ProjectTree{{u"pom.xml"_s, "<project/>"},
                           {u"build.gradle.kts"_s, "implementation(\"io.ktor:ktor-server-core\")"}}
            << u"Ktor|build.gradle.kts|ktor|-"_s;

        // Elixir
        QTest::newRow("Phoenix") << ProjectTree{{u"mix.exs"_s,
                                                 "defp deps do\n  [{:phoenix, \"~> 1.7\"}]\nend\n"}}
                                 << u"Phoenix|mix.exs|phoenix|-"_s;
        // Bandit leads to the Plug label without a package, whereas the Phoenix row reports the
        // package it found.
        QTest::newRow("Plug") << ProjectTree{{u"mix.exs"_s, "[{:bandit, \"~> 1.0\"}]"}}
                              << u"Plug|mix.exs|-|-"_s;

        // .NET
        QTest::newRow("ASP.NET") << ProjectTree{{u"Api.csproj"_s,
                                                 "<Project Sdk=\"Microsoft.NET.Sdk.Web\">"}}
                                 << u"ASP.NET|Api.csproj|-|-"_s;
        QTest::newRow("Blazor")
            << ProjectTree{{u"App.fsproj"_s,
                            "<Project Sdk=\"Microsoft.NET.Sdk.BlazorWebAssembly\">"}}
            << u"Blazor|App.fsproj|-|-"_s;
        // The plain SDK name matches no web rule, and a project file without a match does not stop
        // the search before pubspec.yaml.
        QTest::newRow("plain project file, then pubspec")
            << ProjectTree{{u"Lib.csproj"_s, "<Project Sdk=\"Microsoft.NET.Sdk\">"},
                           {u"pubspec.yaml"_s, "dependencies:\n  shelf: ^1.4.0\n"}}
            << u"Shelf|pubspec.yaml|shelf|-"_s;

        // Dart, Swift, Deno, Bun
        QTest::newRow("Flutter") << ProjectTree{{u"pubspec.yaml"_s,
                                                 "dependencies:\n  flutter:\n    sdk: flutter\n"}}
                                 << u"Flutter|pubspec.yaml|flutter|-"_s;
        QTest::newRow("Dart Frog")
            << ProjectTree{{u"pubspec.yaml"_s, "dependencies:\n  dart_frog: ^1.0.0\n"}}
            << u"Dart Frog|pubspec.yaml|dart_frog|-"_s;
        QTest::newRow("Vapor")
            << ProjectTree{{u"Package.swift"_s,
                            ".package(url: \"https://github.com/vapor/vapor.git\")"}}
            << u"Vapor|Package.swift|vapor|-"_s;
        QTest::newRow("Hummingbird")
            << ProjectTree{{u"Package.swift"_s, "github.com/hummingbird-project/hummingbird"}}
            << u"Hummingbird|Package.swift|hummingbird|-"_s;
        QTest::newRow("Fresh") << ProjectTree{{u"deno.json"_s, R"({"imports": {"$fresh/": "x"}})"}}
                               << u"Fresh|deno.json|fresh|-"_s;
        // "lume" stands only in a comment ahead of the object, so the file has to be searched as
        // text: a strict JSON parser would reject it.
        QTest::newRow("unreadable deno.json, deno.jsonc")
            << ProjectTree{{u"deno.json"_s, "@fifo"}, {u"deno.jsonc"_s, "// lume site\n{}"}}
            << u"Lume|deno.jsonc|lume|-"_s;
        QTest::newRow("plain Deno") << ProjectTree{{u"deno.json"_s, "{}"}, {u"bunfig.toml"_s, ""}}
                                    << u"Deno|deno.json|-|-"_s;
        QTest::newRow("Bun") << ProjectTree{{u"bunfig.toml"_s, ""}} << u"Bun|bunfig.toml|-|-"_s;
        QTest::newRow("nothing telling") << ProjectTree{{u"README.md"_s, "# app"}} << QString();
    }

    void detect()
    {
        QFETCH(ProjectTree, tree);
        // Each row gets its own folder, removed when this object goes out of scope, so no row sees
        // files left by another.
        QTemporaryDir root;
        // writeTree() reports success with an empty string. On any other text QCOMPARE prints it
        // and leaves the function, so the detector never runs on a half-built tree.
        QCOMPARE(writeTree(root.path(), tree), QString());
        QTEST(show(FrameworkDetector::detect(root.path())), "expected");
    }

    // Three ways to have no folder: no value at all, an empty path and a path that does not exist.
    // Each must give no detection.
    void noRoot()
    {
        QCOMPARE(FrameworkDetector::detect(std::nullopt), std::nullopt);
        QCOMPARE(FrameworkDetector::detect(QString()), std::nullopt);
        QCOMPARE(FrameworkDetector::detect(u"/nonexistent/folder"_s), std::nullopt);
    }

    // Among entries that each match a rule, the listing decides, not the rule order.
    void listingOrder_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("configuration files")
            << QStringList{u"vite.config.ts"_s, u"astro.config.mjs"_s} << QByteArray();
        // All the files have the same content and so match equally; only their place in the
        // listing can decide between them.
        QTest::newRow(".NET project files")
            << QStringList{u"App.csproj"_s, u"Tests.csproj"_s, u"Web.csproj"_s}
            << QByteArray("Microsoft.NET.Sdk.Web");
    }

    void listingOrder()
    {
        QFETCH(QStringList, names);
        QFETCH(QByteArray, content);
        QTemporaryDir root;
        ProjectTree tree;
        for (const QString &name : names)
            tree.append({name, content});
        QCOMPARE(writeTree(root.path(), tree), QString());
        const auto detection = FrameworkDetector::detect(root.path());
        // Leaves the test if nothing was found; without this check the next line would dereference
        // an empty optional.
        QVERIFY(detection);
        // The folder is not changed between the detector's reading and this one, which is what
        // lets the two listings be compared.
        QCOMPARE(detection->file, firstListed(root.path(), names));
    }

    void majorVersion_data()
    {
        QTest::addColumn<QString>("requirement");
        QTest::addColumn<QString>("major"); // empty: none
        QTest::newRow("caret") << u"^14.2.3"_s << u"14"_s;
        QTest::newRow("tilde") << u"~5.4"_s << u"5"_s;
        QTest::newRow("range") << u">=2 <4"_s << u"2"_s;
        QTest::newRow("latest") << u"latest"_s << QString();
        QTest::newRow("workspace") << u"workspace:*"_s << QString();
        QTest::newRow("branch") << u"dev-main"_s << QString();
        // Any character with the Unicode number property counts, in any script.
        QTest::newRow("Arabic-Indic digits") << u"^\u0661\u0664.0"_s << u"\u0661\u0664"_s;
        // The one-half sign is a number but not a decimal digit: QChar::isNumber() accepts it and
        // isDigit() does not. The result keeps the character as written, with no conversion.
        QTest::newRow("vulgar fraction") << u"^\u00bd"_s << u"\u00bd"_s;
        QTest::newRow("superscript") << u"~\u00b2"_s << u"\u00b2"_s;
        QTest::newRow("fullwidth digits continue the run") << u"1\uff12.0"_s << u"1\uff12"_s;
        // Each of these digits takes two UTF-16 units in a QString. Half of such a pair has no
        // number property, so the text must be read by code points.
        QTest::newRow("digits beyond the basic plane")
            << u"^\U0001D7D9\U0001D7DA.0"_s << u"\U0001D7D9\U0001D7DA"_s;
        // The leading "v" is skipped, 12 is taken and "r" ends the run, so the later 3 is not
        // added.
        QTest::newRow("letters end the run") << u"v12rc3"_s << u"12"_s;
    }

    void majorVersion()
    {
        QFETCH(QString, requirement);
        // No version and an empty version both become an empty string here, so the rows do not
        // tell those two apart.
        QTEST(FrameworkDetector::majorVersion(requirement).value_or(QString()), "major");
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The .moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(FrameworkDetectorTest)
#include "tst_frameworkdetector.moc"
