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
    if (path.startsWith(u'/') || path.startsWith(u'~'))
        return path;
    return root + u'/' + path;
}

QString show(const std::optional<QString> &text)
{
    return text ? u'"' + *text + u'"' : u"<absent>"_s;
}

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
        QCOMPARE(ProjectResolver::defaultMarkers().size(), 15);
        QCOMPARE(ProjectResolver::defaultMarkers().first(), u"package.json"_s);
        QCOMPARE(ProjectResolver::defaultDisabledMarkers(), QSet<QString>{u"deno.json"_s});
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
        QTest::newRow("prefix of a name") << u"/u/codex/app"_s << u"/u/code"_s << false;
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

        const QStringList app{u"home/code/.git/"_s, u"home/code/app/package.json"_s,
                              u"home/code/app/src/"_s};
        QTest::newRow("home folder itself") << QStringList{u"home/package.json"_s, u"home/.git/"_s}
                                            << u"home"_s << QStringList() << QString() << QString();
        QTest::newRow("file system root")
            << QStringList() << u"/"_s << QStringList() << QString() << QString();
        QTest::newRow("nearest marker folder") << app << u"home/code/app/src"_s << QStringList()
                                               << u"home/code/app"_s << u"package.json"_s;
        QTest::newRow("list order, not name order")
            << QStringList{u"home/p/.git/"_s, u"home/p/package.json"_s} << u"home/p"_s
            << QStringList() << u"home/p"_s << u"package.json"_s;
        QTest::newRow("Cargo.toml before go.mod")
            << QStringList{u"home/p/go.mod"_s, u"home/p/Cargo.toml"_s} << u"home/p"_s
            << QStringList() << u"home/p"_s << u"Cargo.toml"_s;
        QTest::newRow("marker that is a folder")
            << QStringList{u"home/p/.git/"_s, u"home/p/a/b/"_s} << u"home/p/a/b"_s << QStringList()
            << u"home/p"_s << u".git"_s;
        QTest::newRow("never climbs to the home folder")
            << QStringList{u"home/package.json"_s, u"home/code/x/"_s} << u"home/code/x"_s
            << QStringList() << QString() << QString();
        QTest::newRow("outside the home folder")
            << QStringList{u"srv/package.json"_s, u"srv/api/"_s} << u"srv/api"_s << QStringList()
            << u"srv"_s << u"package.json"_s;
        QTest::newRow("dot-dot resolved first")
            << app + QStringList{u"home/code/app/src/package.json"_s} << u"home/code/app/src/.."_s
            << QStringList() << u"home/code/app"_s << u"package.json"_s;
        QTest::newRow("trailing and doubled slashes")
            << app << u"home/code//app/src/"_s << QStringList() << u"home/code/app"_s
            << u"package.json"_s;
        QTest::newRow("working directory that is gone")
            << app << u"home/code/app/deleted/deeper"_s << QStringList() << u"home/code/app"_s
            << u"package.json"_s;
        QTest::newRow("disabled default marker")
            << QStringList{u"home/d/deno.json"_s} << u"home/d"_s << QStringList() << QString()
            << QString();

        QTest::newRow("inside a project folder")
            << app << u"home/code/app/src"_s << QStringList{u"home/code"_s} << u"home/code/app"_s
            << u"package.json"_s;
        QTest::newRow("the project folder itself")
            << QStringList{u"home/code/package.json"_s, u"home/code/sub/"_s} << u"home/code/sub"_s
            << QStringList{u"home/code"_s} << u"home/code"_s << u"package.json"_s;
        QTest::newRow("project folder with trailing slash")
            << app << u"home/code/app/src"_s << QStringList{u"home/code/"_s} << u"home/code/app"_s
            << u"package.json"_s;
        QTest::newRow("outside every project folder")
            << QStringList{u"home/other/app/package.json"_s} << u"home/other/app"_s
            << QStringList{u"home/x"_s, u"home/code"_s} << QString() << QString();
        QTest::newRow("name that only begins like the folder")
            << QStringList{u"home/codex/app/package.json"_s} << u"home/codex/app"_s
            << QStringList{u"home/code"_s} << QString() << QString();
        QTest::newRow("tilde is not expanded")
            << app << u"home/code/app"_s << QStringList{u"~/code"_s} << QString() << QString();
        QTest::newRow("nearest marker folder inside the project folder")
            << app + QStringList{u"home/code/app/packages/web/package.json"_s}
            << u"home/code/app/packages/web"_s << QStringList{u"home/code/app"_s}
            << u"home/code/app/packages/web"_s << u"package.json"_s;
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
        QCOMPARE(writeTree(base.path(), emptyFiles(files + QStringList{u"home/"_s})), QString());
        for (QString &folder : folders)
            folder = under(base.path(), folder);

        const auto project = ProjectResolver::project(under(base.path(), workingDirectory),
                                                      ProjectResolver::enabledDefaultMarkers(),
                                                      folders, base.filePath(u"home"_s), false);
        QCOMPARE(project.has_value(), !root.isEmpty());
        if (!project)
            return;
        const QString expectedRoot = under(base.path(), root);
        QCOMPARE(project->root, expectedRoot);
        QCOMPARE(project->name, expectedRoot.section(u'/', -1));
        QTEST(*project->marker, "marker");
        QVERIFY(!project->gitBranch);
    }

    void noWorkingDirectory()
    {
        QVERIFY(!ProjectResolver::project(std::nullopt, ProjectResolver::defaultMarkers(), {},
                                          u"/home/me"_s, true));
    }

    void gitBranch_data()
    {
        QTest::addColumn<ProjectTree>("tree");
        QTest::addColumn<QString>("near");
        QTest::addColumn<QString>("branch"); // as show() writes it

        const QString commit = u"3f2a9c1d8e7b6a5f4e3d2c1b0a9f8e7d6c5b4a39"_s;
        const auto repo = [](const QByteArray &head) {
            return ProjectTree{{u"home/r/.git/HEAD"_s, head}, {u"home/r/web/"_s, {}}};
        };
        QTest::newRow("branch") << repo("ref: refs/heads/main\n") << u"home/r"_s << u"\"main\""_s;
        QTest::newRow("slashes kept")
            << repo("ref: refs/heads/feature/login\n") << u"home/r"_s << u"\"feature/login\""_s;
        QTest::newRow("detached") << repo(commit.toLatin1() + '\n') << u"home/r"_s
                                  << u"\"3f2a9c1\""_s;
        QTest::newRow("empty branch") << repo("ref: refs/heads/") << u"home/r"_s << u"\"\""_s;
        QTest::newRow("package inside a larger repository")
            << repo("ref: refs/heads/main\n") << u"home/r/web"_s << u"\"main\""_s;
        QTest::newRow("trailing slash on the folder")
            << repo("ref: refs/heads/main\n") << u"home/r/web/"_s << u"\"main\""_s;
        QTest::newRow("HEAD at the size limit")
            << repo(QByteArray("ref: refs/heads/main")
                        .leftJustified(BoundedFile::projectFileLimit, ' '))
            << u"home/r"_s << u"\"main\""_s;
        QTest::newRow("HEAD over the size limit")
            << repo(QByteArray("ref: refs/heads/main")
                        .leftJustified(BoundedFile::projectFileLimit + 1, ' '))
            << u"home/r"_s << u"<absent>"_s;
        QTest::newRow("worktree .git file")
            << ProjectTree{{u"home/code/.git/HEAD"_s, "ref: refs/heads/main\n"},
                           {u"home/code/.git/worktrees/feature/HEAD"_s,
                            "ref: refs/heads/feature\n"},
                           {u"home/code/feature/.git"_s, "gitdir: ../.git/worktrees/feature\n"}}
            << u"home/code/feature"_s << u"\"feature\""_s;
        QTest::newRow("submodule .git file with an absolute gitdir")
            << ProjectTree{{u"store/modules/lib/HEAD"_s, commit.toLatin1()},
                           {u"home/app/lib/.git"_s, "gitdir:  {root}/store/modules/lib \r\n"}}
            << u"home/app/lib"_s << u"\"3f2a9c1\""_s;
        QTest::newRow("the nearest .git decides, even unreadable")
            << ProjectTree{{u"home/r/.git/HEAD"_s, "ref: refs/heads/main\n"},
                           {u"home/r/sub/.git"_s, "not a gitdir line"}}
            << u"home/r/sub"_s << u"<absent>"_s;
        QTest::newRow("git folder without HEAD")
            << ProjectTree{{u"home/r/.git/"_s, {}}} << u"home/r"_s << u"<absent>"_s;
        QTest::newRow("home folder's .git is never read")
            << ProjectTree{{u"home/.git/HEAD"_s, "ref: refs/heads/main\n"}, {u"home/p/"_s, {}}}
            << u"home/p"_s << u"<absent>"_s;
        QTest::newRow("no repository")
            << ProjectTree{{u"home/p/"_s, {}}} << u"home/p"_s << u"<absent>"_s;
        QTest::newRow("gitdir pointing at a device")
            << ProjectTree{{u"home/r/.git"_s, "gitdir: /dev/zero\n"}} << u"home/r"_s
            << u"<absent>"_s;
        QTest::newRow("gitdir whose HEAD is a FIFO")
            << ProjectTree{{u"elsewhere/HEAD"_s, "@fifo"},
                           {u"home/r/.git"_s, "gitdir: {root}/elsewhere\n"}}
            << u"home/r"_s << u"<absent>"_s;
        QTest::newRow(".git that is a FIFO")
            << ProjectTree{{u"home/r/.git"_s, "@fifo"}} << u"home/r"_s << u"<absent>"_s;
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
        QCOMPARE(*withGit, (Project{u"web"_s, web, u"package.json"_s, u"dev"_s}));
        QCOMPARE(ProjectResolver::project(web, markers, {}, home, false)->gitBranch, std::nullopt);
    }
};

QTEST_GUILESS_MAIN(ProjectResolverTest)
#include "tst_projectresolver.moc"
