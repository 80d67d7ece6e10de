// A small project folder written from the input, named by the detector. Input: entries
// separated by 0xFF, each a byte that picks a name from the list below and the content
// (a name ending in "/" makes a folder).

#include "FrameworkDetector.h"
#include "FuzzInput.h"

#include <QDir>
#include <QFile>

using namespace TideWardenKit;
using namespace Qt::StringLiterals;

namespace {

// The names the detector reads or looks for.
constexpr const char *names[] = {
    "composer.json",
    "package.json",
    "artisan",
    "wp-config.php",
    "wp-content/",
    "bin/console",
    "symfony.lock",
    "next.config.mjs",
    "vite.config.ts",
    "angular.json",
    "manage.py",
    "requirements.txt",
    "pyproject.toml",
    "Pipfile",
    "requirements/base.txt",
    "setup.py",
    "poetry.lock",
    "uv.lock",
    "Gemfile",
    "config/application.rb",
    "bin/rails",
    "Cargo.toml",
    "go.mod",
    "hugo.toml",
    "config.toml",
    "content/",
    "themes/",
    "_config.yml",
    "_posts/",
    "mkdocs.yml",
    "zola.toml",
    "templates/",
    "pom.xml",
    "build.gradle",
    "build.gradle.kts",
    "mix.exs",
    "app.csproj",
    "site.fsproj",
    "pubspec.yaml",
    "Package.swift",
    "deno.json",
    "deno.jsonc",
    "bunfig.toml",
    "wrangler.toml",
    ".eleventy.js",
};

bool isAsciiDigits(const QString &text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

void write(const QString &root, QByteArrayView entry)
{
    const quint8 pick = Fuzz::take<quint8>(entry);
    const QString name = QString::fromLatin1(names[pick % std::size(names)]);
    const QString path = root + u'/' + name;
    if (name.endsWith(u'/')) {
        QDir().mkpath(path);
        return;
    }
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(entry.toByteArray());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString root = Fuzz::scratchFolder() + u"/project"_s;
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    for (const QByteArrayView entry : Fuzz::split(Fuzz::bytes(data, size), 64))
        write(root, entry);

    const auto detection = FrameworkDetector::detect(root);
    if (!detection)
        return 0;
    // What gave the framework away is in the folder; Zola's older config.toml form is
    // reported under the current name zola.toml on purpose.
    const bool zolaByLayout = detection->label == u"Zola"_s && detection->file == u"zola.toml"_s;
    FUZZ_REQUIRE(!detection->label.isEmpty() &&
                 (QFileInfo::exists(root + u'/' + detection->file) || zolaByLayout));
    FUZZ_REQUIRE(!detection->version || isAsciiDigits(*detection->version));
    return 0;
}
