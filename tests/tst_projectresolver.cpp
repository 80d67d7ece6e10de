/*
 * Checks how ProjectResolver gets from a process to a project: the walk up from its working
 * directory to a marker file, the git branch, the framework label and its version, and whether the
 * process belongs to the system. The slots that need files describe them as a ProjectTree, let
 * writeTree() create them in a fresh temporary folder, and pass a "home" folder inside it as the
 * user's home. Expected values sit in the same table row as the input, with an empty string or a
 * visible placeholder for an absent result.
 */
#include "BoundedFile.h"
#include "ProjectResolver.h"
#include "ProjectTree.h"

#include <QTemporaryDir>
#include <QTest>

using namespace TideWardenKit;
using namespace Qt::StringLiterals;

namespace {

// Paths in the tables are relative to a temporary folder whose "home" stands for the
// user's home folder; absolute paths and "~" entries are used as they stand.
QString under(const QString &root, const QString &path)
{
    // "~/code" has to reach the resolver untouched, because one walk row checks that it is not
    // expanded. Prefixing it would turn that row into an ordinary path.
    if (path.startsWith(u'/') || path.startsWith(u'~'))
        return path;
    return root + u'/' + path;
}

// Puts quotes around a present value, so that an empty branch name, shown as two quotes, differs
// from no branch at all.
QString show(const std::optional<QString> &text)
{
    return text ? u'"' + *text + u'"' : u"<absent>"_s;
}

// The walk only asks whether a marker exists, so one dummy content does for every path. Entries
// ending in "/" become folders.
ProjectTree emptyFiles(const QStringList &paths)
{
    ProjectTree tree;
    for (const QString &path : paths)
        tree.append({path, "{}"});
    return tree;
}

} // namespace

class ProjectResolverTest : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        // The count and the first entry pin the built-in list. Its order matters, because the
        // first listed marker wins when a folder holds several.
        QCOMPARE(ProjectResolver::defaultMarkers().size(), 15);
        QCOMPARE(ProjectResolver::defaultMarkers().first(), u"package.json"_s);
        QCOMPARE(ProjectResolver::defaultDisabledMarkers(), QSet<QString>{u"deno.json"_s});
        // Removing the entry from a copy of the full list also checks that the enabled markers
        // keep their order.
        QStringList enabled = ProjectResolver::defaultMarkers();
        enabled.removeOne(u"deno.json"_s);
        QCOMPARE(ProjectResolver::enabledDefaultMarkers(), enabled);
    }

    void isInside_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("inside");
        QTest::newRow("same") << u"/u/code"_s << u"/u/code"_s << true;
        QTest::newRow("below") << u"/u/code/app"_s << u"/u/code"_s << true;
        QTest::newRow("folder with slash") << u"/u/code/app"_s << u"/u/code/"_s << true;
        // The comparison works on whole path components: "/u/codex" begins with the text "/u/code"
        // but is a sibling folder.
        QTest::newRow("prefix of a name") << u"/u/codex/app"_s << u"/u/code"_s << false;
        // "/" already ends in a slash, so appending another before the prefix test would make this
        // row fail.
        QTest::newRow("root folder") << u"/u"_s << u"/"_s << true;
        QTest::newRow("letter case") << u"/u/Code/app"_s << u"/u/code"_s << false;
    }

    void isInside()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QTEST(ProjectResolver::isInside(path, folder), "inside");
    }

    void walk_data()
    {
        QTest::addColumn<QStringList>("files"); // "{}" files; a trailing "/" makes a folder
        QTest::addColumn<QString>("workingDirectory");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("root"); // empty: no project
        QTest::addColumn<QString>("marker");

        // Two nested candidates: .git in home/code and package.json in home/code/app. A start in
        // src must stop at app, the nearer one, although .git is a marker too.
        const QStringList app{u"home/code/.git/"_s, u"home/code/app/package.json"_s,
                              u"home/code/app/src/"_s};
        // The home folder gives no project even when it holds markers itself.
        QTest::newRow("home folder itself") << QStringList{u"home/package.json"_s, u"home/.git/"_s}
                                            << u"home"_s << QStringList() << QString() << QString();
        QTest::newRow("file system root")
            << QStringList() << u"/"_s << QStringList() << QString() << QString();
        QTest::newRow("nearest marker folder") << app << u"home/code/app/src"_s << QStringList()
                                               << u"home/code/app"_s << u"package.json"_s;
        // By name ".git" sorts before "package.json", so this row fails if the folder listing
        // rather than the marker list sets the order.
        QTest::newRow("list order, not name order")
            << QStringList{u"home/p/.git/"_s, u"home/p/package.json"_s} << u"home/p"_s
            << QStringList() << u"home/p"_s << u"package.json"_s;
        QTest::newRow("Cargo.toml before go.mod")
            << QStringList{u"home/p/go.mod"_s, u"home/p/Cargo.toml"_s} << u"home/p"_s
            << QStringList() << u"home/p"_s << u"Cargo.toml"_s;
        // Neither a/b nor a has a marker, so the walk climbs two levels to p, where the .git
        // folder counts just as a file would.
        QTest::newRow("marker that is a folder")
            << QStringList{u"home/p/.git/"_s, u"home/p/a/b/"_s} << u"home/p/a/b"_s << QStringList()
            << u"home/p"_s << u".git"_s;
        // Here home does hold a package.json; the walk from home/code/x has to end below it, or
        // everything under home would become one project.
        QTest::newRow("never climbs to the home folder")
            << QStringList{u"home/package.json"_s, u"home/code/x/"_s} << u"home/code/x"_s
            << QStringList() << QString() << QString();
        // srv lies next to home, so the home folder never comes up on the way, and markers there
        // still count.
        QTest::newRow("outside the home folder")
            << QStringList{u"srv/package.json"_s, u"srv/api/"_s} << u"srv/api"_s << QStringList()
            << u"srv"_s << u"package.json"_s;
        // src has a package.json of its own, which the walk must not pick: "src/.." is reduced to
        // app before the first folder is checked.
        QTest::newRow("dot-dot resolved first")
            << app + QStringList{u"home/code/app/src/package.json"_s} << u"home/code/app/src/.."_s
            << QStringList() << u"home/code/app"_s << u"package.json"_s;
        QTest::newRow("trailing and doubled slashes")
            << app << u"home/code//app/src/"_s << QStringList() << u"home/code/app"_s
            << u"package.json"_s;
        // A process can outlive its working directory. Neither "deleted" nor "deeper" exists, and
        // the climb goes on through both to app.
        QTest::newRow("working directory that is gone")
            << app << u"home/code/app/deleted/deeper"_s << QStringList() << u"home/code/app"_s
            << u"package.json"_s;
        // walk() passes only the enabled markers, so a lone deno.json finds nothing.
        QTest::newRow("disabled default marker")
            << QStringList{u"home/d/deno.json"_s} << u"home/d"_s << QStringList() << QString()
            << QString();

        QTest::newRow("inside a project folder")
            << app << u"home/code/app/src"_s << QStringList{u"home/code"_s} << u"home/code/app"_s
            << u"package.json"_s;
        // The project folder counts as inside itself and may be the root.
        QTest::newRow("the project folder itself")
            << QStringList{u"home/code/package.json"_s, u"home/code/sub/"_s} << u"home/code/sub"_s
            << QStringList{u"home/code"_s} << u"home/code"_s << u"package.json"_s;
        QTest::newRow("project folder with trailing slash")
            << app << u"home/code/app/src"_s << QStringList{u"home/code/"_s} << u"home/code/app"_s
            << u"package.json"_s;
        // The marker exists and would be found without the list; a non-empty list limits projects
        // to the folders in it.
        QTest::newRow("outside every project folder")
            << QStringList{u"home/other/app/package.json"_s} << u"home/other/app"_s
            << QStringList{u"home/x"_s, u"home/code"_s} << QString() << QString();
        QTest::newRow("name that only begins like the folder")
            << QStringList{u"home/codex/app/package.json"_s} << u"home/codex/app"_s
            << QStringList{u"home/code"_s} << QString() << QString();
        // The entry is compared as written, so "~/code" contains no absolute path and the app is
        // refused.
        QTest::newRow("tilde is not expanded")
            << app << u"home/code/app"_s << QStringList{u"~/code"_s} << QString() << QString();
        QTest::newRow("nearest marker folder inside the project folder")
            << app + QStringList{u"home/code/app/packages/web/package.json"_s}
            << u"home/code/app/packages/web"_s << QStringList{u"home/code/app"_s}
            << u"home/code/app/packages/web"_s << u"package.json"_s;
        // Neither web nor packages has a marker. The nearest one is in app, which lies outside the
        // allowed folder packages, so there is no project.
        QTest::newRow("no climbing on to a marker inside the project folder")
            << app + QStringList{u"home/code/app/packages/web/"_s}
            << u"home/code/app/packages/web"_s << QStringList{u"home/code/app/packages"_s}
            << QString() << QString();
    }

    void walk()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, workingDirectory);
        QFETCH(QStringList, folders);
        QFETCH(QString, root);
        QTemporaryDir base;
        // The home folder is added to every tree, so it exists even in rows that put no file
        // there. An empty string from writeTree() counts as success.
        QCOMPARE(writeTree(base.path(), emptyFiles(files + QStringList{u"home/"_s})), QString());
        for (QString &folder : folders)
            folder = under(base.path(), folder);

        // The last argument leaves the branch unread, which the final check of this slot confirms.
        const auto project = ProjectResolver::project(under(base.path(), workingDirectory),
                                                      ProjectResolver::enabledDefaultMarkers(),
                                                      folders, base.filePath(u"home"_s), false);
        // An empty root column stands for "no project"; such a row ends here, since there is
        // nothing to dereference.
        QCOMPARE(project.has_value(), !root.isEmpty());
        if (!project)
            return;
        const QString expectedRoot = under(base.path(), root);
        QCOMPARE(project->root, expectedRoot);
        // The project is named after the last component of its root, so home/code/app gives "app".
        QCOMPARE(project->name, expectedRoot.section(u'/', -1));
        QTEST(*project->marker, "marker");
        QVERIFY(!project->gitBranch);
    }

    void noWorkingDirectory()
    {
        // Without a working directory there is nowhere to start, and asking for the branch as well
        // changes nothing.
        QVERIFY(!ProjectResolver::project(std::nullopt, ProjectResolver::defaultMarkers(), {},
                                          u"/home/me"_s, true));
    }

    void gitBranch_data()
    {
        QTest::addColumn<ProjectTree>("tree");
        QTest::addColumn<QString>("near");
        QTest::addColumn<QString>("branch"); // as show() writes it

        const QString commit = u"3f2a9c1d8e7b6a5f4e3d2c1b0a9f8e7d6c5b4a39"_s;
        // Builds a repository with the given HEAD and an empty subfolder web, from which the
        // search has to climb.
        const auto repo = [](const QByteArray &head) {
            return ProjectTree{{u"home/r/.git/HEAD"_s, head}, {u"home/r/web/"_s, {}}};
        };
        QTest::newRow("branch") << repo("ref: refs/heads/main\n") << u"home/r"_s << u"\"main\""_s;
        QTest::newRow("slashes kept")
            << repo("ref: refs/heads/feature/login\n") << u"home/r"_s << u"\"feature/login\""_s;
        // A detached HEAD holds a bare commit id; its first seven characters stand in for the
        // branch name.
        QTest::newRow("detached") << repo(commit.toLatin1() + '\n') << u"home/r"_s
                                  << u"\"3f2a9c1\""_s;
        // The prefix with nothing after it gives a present but empty name, unlike the rows that
        // expect no result.
        QTest::newRow("empty branch") << repo("ref: refs/heads/") << u"home/r"_s << u"\"\""_s;
        QTest::newRow("package inside a larger repository")
            << repo("ref: refs/heads/main\n") << u"home/r/web"_s << u"\"main\""_s;
        QTest::newRow("trailing slash on the folder")
            << repo("ref: refs/heads/main\n") << u"home/r/web/"_s << u"\"main\""_s;
        // Padding with spaces brings the file to exactly the limit, which is still accepted, and
        // the spaces are trimmed from the name. One byte more, in the next row, and the file is
        // refused as a whole.
        QTest::newRow("HEAD at the size limit")
            << repo(QByteArray("ref: refs/heads/main")
                        .leftJustified(BoundedFile::projectFileLimit, ' '))
            << u"home/r"_s << u"\"main\""_s;
        QTest::newRow("HEAD over the size limit")
            << repo(QByteArray("ref: refs/heads/main")
                        .leftJustified(BoundedFile::projectFileLimit + 1, ' '))
            << u"home/r"_s << u"<absent>"_s;
        QTest::newRow("HEAD with a second line")
            << repo("ref: refs/heads/a\nb\n") << u"home/r"_s << u"\"a\""_s;
        // The size is 21 + 2 × (limit / 2 − 16) bytes, just below the limit. The file is therefore
        // read, and the many lines after the first must not leak into the name.
        QTest::newRow("large HEAD: the first line only")
            << repo(QByteArray("ref: refs/heads/main\n") +
                    QByteArray("x\n").repeated(BoundedFile::projectFileLimit / 2 - 16))
            << u"home/r"_s << u"\"main\""_s;
        QTest::newRow("detached, then more lines")
            << repo(commit.toLatin1() + "\nnoise\n") << u"home/r"_s << u"\"3f2a9c1\""_s;
        // An escape sequence in a branch name could alter a terminal or a label that shows it. The
        // name is dropped as a whole, not stripped of the bad character.
        QTest::newRow("control character in the name")
            << repo("ref: refs/heads/a\x1b[2Jb\n") << u"home/r"_s << u"<absent>"_s;
        // Only the newline ends the first line; a carriage return in the middle is a control
        // character and spoils the name.
        QTest::newRow("carriage return in the name")
            << repo("ref: refs/heads/a\rb\n") << u"home/r"_s << u"<absent>"_s;
        // U+2028 is no ASCII control character, yet it breaks lines in displayed text, so a check
        // of byte values below 32 would not catch it.
        QTest::newRow("line separator in the name")
            << repo("ref: refs/heads/a\u2028b\n") << u"home/r"_s << u"<absent>"_s;
        // The limit is inclusive: 255 bytes pass, and 256 in the next row give no branch instead
        // of a shortened one.
        QTest::newRow("name of 255 bytes") << repo("ref: refs/heads/" + QByteArray(255, 'n') + '\n')
                                           << u"home/r"_s << u'"' + QString(255, u'n') + u'"';
        QTest::newRow("name longer than a ref may be")
            << repo("ref: refs/heads/" + QByteArray(256, 'n') + '\n') << u"home/r"_s
            << u"<absent>"_s;
        // In a worktree .git is a file that points to the real folder. A relative target counts
        // from the folder holding that file: home/code/feature plus ../.git/worktrees/feature is
        // home/code/.git/worktrees/feature. Its HEAD says feature, while the main checkout is on
        // main.
        QTest::newRow("worktree .git file")
            << ProjectTree{{u"home/code/.git/HEAD"_s, "ref: refs/heads/main\n"},
                           {u"home/code/.git/worktrees/feature/HEAD"_s,
                            "ref: refs/heads/feature\n"},
                           {u"home/code/feature/.git"_s, "gitdir: ../.git/worktrees/feature\n"}}
            << u"home/code/feature"_s << u"\"feature\""_s;
        // An absolute target is used as it stands and may lie outside home. The double space after
        // the colon and the " \r\n" at the end must be trimmed, or the path would not exist.
        QTest::newRow("submodule .git file with an absolute gitdir")
            << ProjectTree{{u"store/modules/lib/HEAD"_s, commit.toLatin1()},
                           {u"home/app/lib/.git"_s, "gitdir:  {root}/store/modules/lib \r\n"}}
            << u"home/app/lib"_s << u"\"3f2a9c1\""_s;
        // The search ends at the first .git it meets. Going on to home/r would report the branch
        // of a repository that sub does not belong to.
        QTest::newRow("the nearest .git decides, even unreadable")
            << ProjectTree{{u"home/r/.git/HEAD"_s, "ref: refs/heads/main\n"},
                           {u"home/r/sub/.git"_s, "not a gitdir line"}}
            << u"home/r/sub"_s << u"<absent>"_s;
        QTest::newRow("git folder without HEAD")
            << ProjectTree{{u"home/r/.git/"_s, {}}} << u"home/r"_s << u"<absent>"_s;
        // The climb ends below home, so a repository of dotfiles in the home folder does not lend
        // its branch to every project under it.
        QTest::newRow("home folder's .git is never read")
            << ProjectTree{{u"home/.git/HEAD"_s, "ref: refs/heads/main\n"}, {u"home/p/"_s, {}}}
            << u"home/p"_s << u"<absent>"_s;
        QTest::newRow("no repository")
            << ProjectTree{{u"home/p/"_s, {}}} << u"home/p"_s << u"<absent>"_s;
        // /dev/zero is a device and not a folder, so no HEAD can be found beneath it.
        QTest::newRow("gitdir pointing at a device")
            << ProjectTree{{u"home/r/.git"_s, "gitdir: /dev/zero\n"}} << u"home/r"_s
            << u"<absent>"_s;
        // Opening a FIFO for reading normally blocks until a writer appears. No writer ever comes
        // here, so a plain open would hang the test instead of failing it.
        QTest::newRow("gitdir whose HEAD is a FIFO")
            << ProjectTree{{u"elsewhere/HEAD"_s, "@fifo"},
                           {u"home/r/.git"_s, "gitdir: {root}/elsewhere\n"}}
            << u"home/r"_s << u"<absent>"_s;
        QTest::newRow(".git that is a FIFO")
            << ProjectTree{{u"home/r/.git"_s, "@fifo"}} << u"home/r"_s << u"<absent>"_s;
        // Reading /dev/zero never reaches an end, and its reported size says nothing about that,
        // so the kind of file behind the link has to be considered too.
        QTest::newRow("HEAD linked to /dev/zero")
            << ProjectTree{{u"home/r/.git/HEAD"_s, "@link /dev/zero"}} << u"home/r"_s
            << u"<absent>"_s;
    }

    void gitBranch()
    {
        QFETCH(ProjectTree, tree);
        QFETCH(QString, near);
        QTemporaryDir base;
        QCOMPARE(writeTree(base.path(), tree), QString());
        const QString home = base.filePath(u"home"_s);
        // Both near and home lie in the same temporary folder, so the climb meets home before it
        // can reach real folders of the host.
        QTEST(show(ProjectResolver::gitBranch(under(base.path(), near), home)), "branch");
    }

    // The walk reads the branch of the folder it found only when asked to.
    void walkWithBranch()
    {
        QTemporaryDir base;
        QCOMPARE(writeTree(base.path(), {{u"home/mono/.git/HEAD"_s, "ref: refs/heads/dev\n"},
                                         {u"home/mono/packages/web/package.json"_s, "{}"}}),
                 QString());
        const QString home = base.filePath(u"home"_s);
        const QString web = base.filePath(u"home/mono/packages/web"_s);
        const auto markers = ProjectResolver::enabledDefaultMarkers();
        const auto withGit = ProjectResolver::project(web, markers, {}, home, true);
        QVERIFY(withGit);
        // Root and branch come from different folders: package.json makes web the root, while the
        // branch dev is read two levels higher, in mono.
        QCOMPARE(*withGit, (Project{u"web"_s, web, u"package.json"_s, u"dev"_s}));
        QCOMPARE(ProjectResolver::project(web, markers, {}, home, false)->gitBranch, std::nullopt);
    }

    // Tested in order, case-sensitively; the port never changes the result.
    void protection_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title"); // empty: none

        const QString airPlay = u"AirPlay Receiver"_s;
        const QString system = u"System process"_s;
        // This process matches both rules, by its name and by the /System/ path. The AirPlay rule
        // has to be tested first, because its advice tells the user what to turn off.
        QTest::newRow("ControlCenter by name, before the system path")
            << u"ControlCenter"_s << u"/System/Library/CoreServices/ControlCenter.app/x"_s
            << airPlay;
        QTest::newRow("ControlCenter in the path")
            << u"helper"_s << u"/opt/ControlCenter/helper"_s << airPlay;
        QTest::newRow("/System/") << u"x"_s << u"/System/Library/x"_s << system;
        QTest::newRow("/usr/libexec/") << u"x"_s << u"/usr/libexec/x"_s << system;
        QTest::newRow("/usr/lib/systemd/")
            << u"systemd-resolved"_s << u"/usr/lib/systemd/systemd-resolved"_s << system;
        QTest::newRow("/lib/systemd/") << u"x"_s << u"/lib/systemd/x"_s << system;
        // An empty path leaves the name as the only evidence for these.
        for (const QString &name : {u"launchd"_s, u"rapportd"_s, u"systemd"_s, u"init"_s})
            QTest::newRow(qPrintable(name)) << name << QString() << system;
        QTest::newRow("letter case counts") << u"Systemd"_s << u"/usr/LIB/systemd/x"_s << QString();
        // System names must match in full, so "systemd-user" is an ordinary process.
        QTest::newRow("name only contains a system name")
            << u"systemd-user"_s << u"/usr/bin/systemd-user"_s << QString();
        // System folders count only at the start of the path; "System" further down is a user's
        // folder.
        QTest::newRow("path only contains a system folder")
            << u"x"_s << u"/home/me/System/x"_s << QString();
        QTest::newRow("ordinary server") << u"node"_s << u"/usr/bin/node"_s << QString();
    }

    void protection()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(QString, title);
        const auto protection = ProjectResolver::protection(name, path, 3000);
        // Port 0 stands for any other port here: the answer must equal the one for 3000.
        QCOMPARE(ProjectResolver::protection(name, path, 0), protection);
        QCOMPARE(protection.has_value(), !title.isEmpty());
        if (!protection)
            return;
        QCOMPARE(protection->title(), title);
        QCOMPARE(protection->advice(),
                 title == u"AirPlay Receiver"_s
                     ? u"The system uses this port. Turn off AirPlay Receiver in system settings "
                       u"→ General → AirDrop & Handoff."_s
                     : u"This belongs to the system and is restarted automatically."_s);
    }

    void commandLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("label"); // empty: none

        // Takes the process name from the last path component, as in "php-fpm" from
        // /usr/local/bin/php-fpm, so that name and path agree in these rows.
        const auto row = [](const char *tag, const QString &path, const QStringList &arguments,
                            const QString &label) {
            QTest::newRow(tag) << path.section(u'/', -1) << path << arguments << label;
        };
        // A hyphen ends a word, so "php" is found in "php-fpm". The "go" in "gopls" is followed by
        // a letter and does not count.
        row("php as a word in php-fpm", u"/usr/local/bin/php-fpm"_s, {}, u"PHP"_s);
        row("php built-in server", u"/usr/bin/php"_s, {u"php"_s, u"-S"_s, u"localhost:8000"_s},
            u"PHP"_s);
        row("go only inside gopls", u"/opt/homebrew/bin/gopls"_s, {u"gopls"_s, u"serve"_s},
            QString());
        row("go run", u"/usr/local/go/bin/go"_s, {u"go"_s, u"run"_s, u"."_s}, u"Go"_s);
        row("bun only inside bundle", u"/usr/bin/bundle"_s, {u"bundle"_s, u"install"_s}, QString());
        // Both names occur here, bun in the path and vite in the arguments. The more specific tool
        // wins over the runtime that starts it, as Next.js and Laravel do below.
        row("bunx vite: Vite before Bun", u"/usr/local/bin/bun"_s, {u"bunx"_s, u"vite"_s},
            u"Vite"_s);
        // Unlike go and bun, node also matches inside a longer word; requiring whole words for it
        // would lose nodemon.
        row("nodemon contains node", u"/usr/bin/nodemon"_s, {u"nodemon"_s, u"app.js"_s}, u"Node"_s);
        row("next dev before node", u"/usr/bin/node"_s,
            {u"node"_s, u"node_modules/.bin/next"_s, u"dev"_s}, u"Next.js"_s);
        row("artisan before php", u"/usr/bin/php"_s, {u"php"_s, u"artisan"_s, u"serve"_s},
            u"Laravel"_s);
        row("upper case", u"/usr/bin/Python3.11"_s, {u"python3"_s, u"-m"_s, u"http.server"_s},
            u"Python"_s);
        row("uvicorn", u"/home/me/.venv/bin/python"_s, {u"uvicorn"_s, u"main:app"_s}, u"FastAPI"_s);
        // Path and arguments are empty, so the label comes from the name alone, and upper case
        // does not hinder the match.
        QTest::newRow("name alone")
            << u"Redis-Server"_s << QString() << QStringList() << u"Redis"_s;
        QTest::newRow("nothing known")
            << u"sshd"_s << u"/usr/sbin/sshd"_s << QStringList{u"sshd"_s, u"-D"_s} << QString();
    }

    void commandLine()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(QStringList, arguments);
        // No label becomes an empty string, which is how the table writes it.
        QTEST(ProjectResolver::framework(name, path, arguments).value_or(QString()), "label");
    }

    // The facts the scan sets: command line first, project files for generic labels.
    void frameworkFacts_data()
    {
        QTest::addColumn<QStringList>("arguments"); // argv; the name is argv[0]'s basename
        QTest::addColumn<QString>("marker");        // empty: no project
        QTest::addColumn<ProjectTree>("tree");
        QTest::addColumn<QString>("facts"); // "framework|version|detectedBy", "-" for absent

        const QStringList nextDev{u"node"_s, u"/app/node_modules/.bin/next"_s, u"dev"_s};
        const QStringList nodeServer{u"node"_s, u"server.js"_s};
        const QStringList artisan{u"php"_s, u"artisan"_s, u"serve"_s};
        const auto laravel = [](const QByteArray &manifest) {
            return ProjectTree{{u"composer.json"_s, manifest}};
        };
        // The version is only the major number: "^14.2.3" gives 14.
        QTest::newRow("Next.js with its manifest")
            << nextDev << u"package.json"_s
            << ProjectTree{{u"package.json"_s, R"({"dependencies": {"next": "^14.2.3"}})"}}
            << u"Next.js|14|package.json · next"_s;
        // The marker is .git, yet the source reads "package.json · next": it follows from the
        // label and not from the marker. Only the version needs the manifest and stays absent.
        QTest::newRow("Next.js without a manifest")
            << nextDev << u".git"_s << ProjectTree{{u".git/"_s, {}}}
            << u"Next.js|-|package.json · next"_s;
        QTest::newRow("Next.js without a project")
            << nextDev << QString() << ProjectTree() << u"Next.js|-|-"_s;
        QTest::newRow("Laravel") << artisan << u"composer.json"_s
                                 << laravel(R"({"require": {"laravel/framework": "^11.0"}})")
                                 << u"Laravel|11|composer.json · framework"_s;
        // "ext" has an object where a version string belongs. That must not end the lookup, which
        // goes on to require-dev and finds "10.1", shown as 10.
        QTest::newRow("Laravel from require-dev after a section of the wrong shape")
            << artisan << u"composer.json"_s
            << laravel(
                   R"({"require": {"php": "^8.2", "ext": {}}, "require-dev": {"laravel/framework": "10.1"}})")
            << u"Laravel|10|composer.json · framework"_s;
        // A manifest that cannot be read names no version; the command line still decides.
        const QByteArray oversized = QByteArray(R"({"require": {"laravel/framework": "^11.0"}})")
                                         .leftJustified(BoundedFile::projectFileLimit + 1, ' ');
        // The three broken manifests share one expected result. The FIFO would also hang a reader
        // that opens it without checking what it is.
        for (const auto &[what, manifest] :
             {std::pair("a manifest that is not JSON", QByteArray("{")),
              std::pair("a manifest over the size limit", oversized),
              std::pair("a FIFO for a manifest", QByteArray("@fifo"))})
            QTest::addRow("Laravel with %s", what)
                << artisan << u"composer.json"_s << laravel(manifest)
                << u"Laravel|-|composer.json · framework"_s;
        // Node is a generic label, so the dependencies may replace it with something more precise.
        // In the next row left-pad is no known framework: Node stays, without a version, and the
        // source is just the marker file.
        QTest::newRow("Node becomes Express")
            << nodeServer << u"package.json"_s
            << ProjectTree{{u"package.json"_s, R"({"dependencies": {"express": "^4.19.2"}})"}}
            << u"Express|4|package.json · express"_s;
        QTest::newRow("Node stays Node")
            << nodeServer << u"package.json"_s
            << ProjectTree{{u"package.json"_s, R"({"dependencies": {"left-pad": "1.3.0"}})"}}
            << u"Node|-|package.json"_s;
        // The manifest lists both vite and @sveltejs/kit, and the framework on top wins. The
        // source shows the last part of the package name, "kit".
        QTest::newRow("Vite becomes SvelteKit")
            << QStringList{u"bunx"_s, u"vite"_s, u"dev"_s} << u"package.json"_s
            << ProjectTree{{u"package.json"_s,
                            R"({"devDependencies": {"@sveltejs/kit": "^2.5.0", "vite": "^5"}})"}}
            << u"SvelteKit|2|package.json · kit"_s;
        QTest::newRow("Vite stays Vite")
            << QStringList{u"bunx"_s, u"vite"_s} << u".git"_s << ProjectTree{{u".git/"_s, {}}}
            << u"Vite|-|package.json · vite"_s;
        // go.mod can turn Go into Gin, but no version is reported, although the line holds v1.9.1.
        QTest::newRow("generic label, module from go.mod")
            << QStringList{u"go"_s, u"run"_s, u"."_s} << u"go.mod"_s
            << ProjectTree{{u"go.mod"_s, "require github.com/gin-gonic/gin v1.9.1\n"}}
            << u"Gin|-|go.mod · gin"_s;
        QTest::newRow("Postgres without a project")
            << QStringList{u"postgres"_s, u"-D"_s, u"/opt/homebrew/var/postgresql@16"_s}
            << QString() << ProjectTree() << u"Postgres|-|-"_s;
        // The label comes from manage.py on the command line. It has no version here, and the
        // marker alone is shown as the source.
        QTest::newRow("Django from the command line")
            << QStringList{u"python"_s, u"manage.py"_s, u"runserver"_s} << u"requirements.txt"_s
            << ProjectTree{{u"requirements.txt"_s, "django\n"}} << u"Django|-|requirements.txt"_s;
        // The package.json would point to Next.js if it were consulted. Jupyter is already a
        // definite label, so the file must not change it.
        QTest::newRow("label without package never reads files")
            << QStringList{u"jupyter-lab"_s} << u"pyproject.toml"_s
            << ProjectTree{{u"pyproject.toml"_s, "jupyterlab\n"},
                           {u"package.json"_s, R"({"dependencies": {"next": "14"}})"}}
            << u"Jupyter|-|pyproject.toml"_s;
        QTest::newRow("nothing at all")
            << QStringList{u"sshd"_s} << QString() << ProjectTree() << u"-|-|-"_s;
    }

    void frameworkFacts()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, marker);
        QFETCH(ProjectTree, tree);
        QTemporaryDir root;
        QCOMPARE(writeTree(root.path(), tree), QString());
        std::optional<Project> project;
        // The project is put together by hand instead of by the walk, so a row can pair a marker
        // with any set of files. No marker means no project.
        if (!marker.isEmpty())
            project = Project{u"app"_s, root.path(), marker, std::nullopt};
        const QString path = u"/usr/bin/"_s + arguments.first();
        // Only the root is handed over, not the marker; the marker comes in afterwards, when
        // detectedBy() names the source.
        const auto facts =
            ProjectResolver::detectFramework(arguments.first(), path, arguments,
                                             project ? std::optional(project->root) : std::nullopt);
        // Absent values become "-", so one string compares all three facts and a failure shows
        // them side by side.
        const QStringList shown{facts.label.value_or(u"-"_s), facts.version.value_or(u"-"_s),
                                ProjectResolver::detectedBy(facts, project).value_or(u"-"_s)};
        QTEST(shown.join(u'|'), "facts");
    }
};

QTEST_GUILESS_MAIN(ProjectResolverTest)
#include "tst_projectresolver.moc"
