/*
 * Checks how an Exec line and a target become an argument list, and what a launched program then
 * really receives. The commandLine rows work on an entry built in memory and start nothing; the
 * other tests write an entry file, open it and read back what the recorder script noted. In that
 * record the working directory comes first and the arguments follow, which is why several tests
 * skip the first element. The record is deleted before each row, while entry files stay until they
 * are overwritten or removed.
 */
#include "DesktopLauncher.h"
#include "LaunchRecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
namespace DesktopLauncher = TideWarden::Platform::DesktopLauncher;
using TideWarden::Platform::DesktopEntries::Entry;

// Entries live in a temporary XDG data folder. Their Exec line runs a small script that
// records its working directory and every argument it receives, so each test sees exactly
// what a launched application would get.
class DesktopLauncherTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;

    QString applications() const { return m_root.filePath(u"data/applications"_s); }
    QString record() const { return m_root.filePath(u"record"_s); }

    // Truncating matters because several tests and rows write the same file again, and the default
    // permissions keep it writable for that.
    void writeFile(const QString &path, const QByteArray &body,
                   QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(body);
        file.close();
        QVERIFY(file.setPermissions(permissions));
    }

    // The name may contain a subfolder, as in alternatives/x-terminal-emulator. All recorders
    // write to the same record file.
    void writeRecorder(const QString &name)
    {
        const QString error = writeLaunchRecorder(m_root.filePath(u"bin/"_s + name), record());
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // Extra is appended as it is, after the Exec line, so each line in it must bring its own line
    // break.
    void writeEntry(const QString &id, const QString &exec, const QString &extra = {})
    {
        writeFile(
            applications() + u'/' + id,
            (u"[Desktop Entry]\nType=Application\nName=Recorder\nExec="_s + exec + u'\n' + extra)
                .toUtf8());
    }

    QStringList recorded() { return takeLaunchRecord(record()); }

    // Starts like an option and holds blanks, both kinds of quotes, command substitutions and
    // shell operators. If a shell ever read it, touch would leave a file named pwned behind. It
    // has no slash, so it still works as a single folder name.
    static QString strangeName()
    {
        return u"-rf a \"b\" 'c' $(touch pwned) `touch pwned`; touch pwned & |x|"_s;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        qputenv("XDG_DATA_HOME", m_root.filePath(u"data"_s).toUtf8());
        // No test creates this folder, so entries can only come from the data folder above.
        qputenv("XDG_DATA_DIRS", m_root.filePath(u"none"_s).toUtf8());
        writeRecorder(u"recorder"_s);
    }

    // Without this, a launch that never happened could be mistaken for the one recorded by the row
    // before.
    void init() { QFile::remove(record()); }

    void commandLine_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QString>("target"); // empty: none
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("extra");
        const auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
        const QString file = u"file:///tmp/a b/c"_s;
        const QString web = u"http://localhost:5173"_s;
        const QStringList none;

        row("%f file") << u"app %f"_s << file << QStringList{u"app"_s, u"/tmp/a b/c"_s} << u""_s;
        row("%F file") << u"app %F"_s << file << QStringList{u"app"_s, u"/tmp/a b/c"_s} << u""_s;
        // The same target in two forms: %f and %F give the local path with its blank, %u gives the
        // URL with the blank encoded as %20.
        row("%u file") << u"app %u"_s << file << QStringList{u"app"_s, u"file:///tmp/a%20b/c"_s}
                       << u""_s;
        row("%U web") << u"app %U"_s << web << QStringList{u"app"_s, web} << u""_s;
        // A web address has no local path, so the file code passes the URL itself instead of
        // dropping it.
        row("%f web") << u"app %f"_s << web << QStringList{u"app"_s, web} << u""_s;
        row("%u inside an argument")
            << u"app --url=%u --new"_s << web
            << QStringList{u"app"_s, u"--url="_s + web, u"--new"_s} << u""_s;
        // A code without a target takes its whole argument away; an empty argument in its place
        // would reach the program as a file name.
        row("%f without a target")
            << u"app %f --x"_s << u""_s << QStringList{u"app"_s, u"--x"_s} << u""_s;
        row("%U without a target") << u"app %U"_s << u""_s << QStringList{u"app"_s} << u""_s;
        // An Exec line without a target code still receives the target, as its last argument and
        // as a path when it is a local file.
        row("no code: target appended")
            << u"app --new-window"_s << file
            << QStringList{u"app"_s, u"--new-window"_s, u"/tmp/a b/c"_s} << u""_s;
        // This code grows into two arguments, the option and the icon name, or into none when the
        // entry has no icon.
        row("%i with an icon") << u"app %i %u"_s << web
                               << QStringList{u"app"_s, u"--icon"_s, u"app-icon"_s, web}
                               << u"Icon=app-icon\n"_s;
        row("%i without an icon") << u"app %i"_s << u""_s << QStringList{u"app"_s} << u""_s;
        row("%c") << u"app --title %c"_s << u""_s
                  << QStringList{u"app"_s, u"--title"_s, u"Recorder"_s} << u""_s;
        row("%k") << u"app %k"_s << u""_s << QStringList{u"app"_s, u"/apps/app.desktop"_s} << u""_s;
        // The doubled percent sign is the one code accepted inside quotes; "code inside quotes"
        // below shows %u being refused there.
        row("%%") << u"app 100%% \"50%%\""_s << u""_s << QStringList{u"app"_s, u"100%"_s, u"50%"_s}
                  << u""_s;
        row("deprecated codes") << u"app %d %D %n %N %v %m"_s << u""_s << QStringList{u"app"_s}
                                << u""_s;
        // The empty pair of quotes must survive as an empty argument, so a parser may not drop
        // arguments merely for having no characters.
        row("quoted arguments") << u"\"/opt/my app/run\" \"a b\" \"\""_s << u""_s
                                << QStringList{u"/opt/my app/run"_s, u"a b"_s, u""_s} << u""_s;
        // app "\"q\" \`b\` \$HOME \\ \x" holds one argument: "q" `b` $HOME \ \x
        row("escapes in quotes") << u"app \"\\\"q\\\" \\`b\\` \\$HOME \\\\ \\x\""_s << u""_s
                                 << QStringList{u"app"_s, u"\"q\" `b` $HOME \\ \\x"_s} << u""_s;
        row("blanks between arguments")
            << u"  app \t --x  "_s << u""_s << QStringList{u"app"_s, u"--x"_s} << u""_s;
        // From here on the line is malformed or names no program. Such a line gives no command at
        // all rather than a best guess.
        row("unclosed quote") << u"app \"a b"_s << u""_s << none << u""_s;
        row("quote inside an argument") << u"app a\"b c\""_s << u""_s << none << u""_s;
        row("text after a closing quote") << u"app \"a\"b"_s << u""_s << none << u""_s;
        row("code inside quotes") << u"sh -c \"open %u\""_s << web << none << u""_s;
        row("unknown code") << u"app %z"_s << u""_s << none << u""_s;
        // This code can stand for several targets and so has to be an argument of its own, unlike
        // the %u in --url=%u above.
        row("%U inside an argument") << u"app x%U"_s << web << none << u""_s;
        row("lone percent at the end") << u"app 5%"_s << u""_s << none << u""_s;
        row("empty line") << u""_s << web << none << u""_s;
        // Without a target the code vanishes and nothing is left to run.
        row("only a code") << u"%f"_s << u""_s << none << u""_s;
    }
    void commandLine()
    {
        QFETCH(QString, exec);
        QFETCH(QString, target);
        QFETCH(QStringList, expected);
        QFETCH(QString, extra);
        Entry entry{u"/apps/app.desktop"_s, {{u"Exec"_s, exec}, {u"Name"_s, u"Recorder"_s}}};
        // Cuts the five characters of "Icon=" and the line break: "Icon=app-icon\n" becomes
        // "app-icon".
        if (extra.startsWith(u"Icon="_s))
            entry.keys.insert(u"Icon"_s, extra.mid(5).trimmed());
        const auto arguments = DesktopLauncher::commandLine(
            entry, target.isEmpty() ? std::nullopt : std::optional(QUrl(target)));
        // An empty expected list stands for no result, so a row cannot ask for an empty command
        // line that counts as valid.
        QCOMPARE(arguments, expected.isEmpty() ? std::nullopt : std::optional(expected));
    }

    // Every target arrives as one argument, whatever it holds, and nothing in it runs.
    void openPassesTargetAsOneArgument_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("folderTarget");
        QTest::addColumn<bool>("asUrl");
        QTest::newRow("folder %f") << u"%f"_s << true << false;
        QTest::newRow("folder %F") << u"%F"_s << true << false;
        QTest::newRow("folder %u") << u"%u"_s << true << true;
        QTest::newRow("folder %U") << u"%U"_s << true << true;
        QTest::newRow("folder, no code") << u""_s << true << false;
        QTest::newRow("URL %u") << u"%u"_s << false << true;
        QTest::newRow("URL %U") << u"%U"_s << false << true;
        // A web target stays a URL even for the file code, so asUrl is true although the code is
        // %f.
        QTest::newRow("URL %f") << u"%f"_s << false << true;
    }
    void openPassesTargetAsOneArgument()
    {
        QFETCH(QString, code);
        QFETCH(bool, folderTarget);
        QFETCH(bool, asUrl);
        const QString folder = m_root.filePath(strangeName());
        QVERIFY(QDir().mkpath(folder));
        const QUrl target =
            folderTarget ? QUrl::fromLocalFile(folder)
                         : QUrl(u"http://localhost:3000/"_s + strangeName(), QUrl::TolerantMode);
        // The program path is quoted and the code is left outside the quotes. With an empty code
        // the line ends after --first and the target has to be appended.
        writeEntry(u"recorder.desktop"_s,
                   u'"' + m_root.filePath(u"bin/recorder"_s) + u"\" --first "_s + code);

        QVERIFY(DesktopLauncher::open(u"recorder.desktop"_s, target));
        const QString expected = asUrl ? target.toString(QUrl::FullyEncoded) : target.toLocalFile();
        QCOMPARE(recorded().mid(1), (QStringList{u"--first"_s, expected}));
        // The working folder of the test and the temporary root are both searched for the file
        // that a shell would have made from the target.
        QVERIFY(!QFile::exists(QDir::current().filePath(u"pwned"_s)));
        QVERIFY(!QFile::exists(m_root.filePath(u"pwned"_s)));
    }

    void openStartsInTheEntrysPath()
    {
        const QString folder = m_root.filePath(u"work dir"_s);
        QVERIFY(QDir().mkpath(folder));
        writeEntry(u"recorder.desktop"_s, m_root.filePath(u"bin/recorder"_s) + u" %u"_s,
                   u"Path="_s + folder + u'\n');
        QVERIFY(DesktopLauncher::open(u"recorder.desktop"_s, QUrl(u"http://127.0.0.1:8080"_s)));
        // Compared in full this time, since the working directory in front is what the Path key
        // should have set.
        QCOMPARE(recorded(), (QStringList{folder, u"http://127.0.0.1:8080"_s}));
    }

    void openFailsForUnusableEntries_data()
    {
        QTest::addColumn<QString>("entry"); // empty: no entry
        QTest::newRow("missing") << u""_s;
        // The Exec line itself would work, so only the Hidden key can make this row fail to open.
        QTest::newRow("hidden") << u"Exec=RECORDER %u\nHidden=true\n"_s;
        QTest::newRow("program not installed") << u"Exec=tw-no-such-program %u\n"_s;
        QTest::newRow("malformed Exec") << u"Exec=RECORDER \"%u\n"_s;
        QTest::newRow("no Exec") << u"Name=Nothing\n"_s;
    }
    void openFailsForUnusableEntries()
    {
        QFETCH(QString, entry);
        // The per-row cleanup deletes the record only, so the entry of the row before is removed
        // here; otherwise "missing" could find one.
        QFile::remove(applications() + u"/app.desktop"_s);
        if (!entry.isEmpty()) {
            QString body = u"[Desktop Entry]\nType=Application\n"_s + entry;
            body.replace(u"RECORDER"_s, m_root.filePath(u"bin/recorder"_s));
            writeFile(applications() + u"/app.desktop"_s, body.toUtf8());
        }
        QVERIFY(!DesktopLauncher::open(u"app.desktop"_s, QUrl(u"http://localhost:3000"_s)));
        QVERIFY(!DesktopLauncher::openTerminal(u"app.desktop"_s, m_root.path()));
    }

    // The entry file's string escapes are resolved before the Exec quoting rules.
    void escapesOfTheFileAndOfExecCompose()
    {
        // Two layers are undone in turn. The file holds "a\\\\b", the string escapes make it
        // "a\\b", and the Exec quoting makes it a\b. Likewise "\\$HOME" becomes "\$HOME" and then
        // $HOME, and \t becomes a real tab, which splits the last word into two arguments.
        writeFile(applications() + u"/recorder.desktop"_s,
                  "[Desktop Entry]\nType=Application\nExec=" +
                      QFile::encodeName(m_root.filePath(u"bin/recorder"_s)) +
                      " \"a\\\\\\\\b\" \"\\\\$HOME\" tab\\tsplit\n");
        QVERIFY(DesktopLauncher::openTerminal(u"recorder.desktop"_s, m_root.path()));
        QCOMPARE(recorded().mid(1), (QStringList{u"a\\b"_s, u"$HOME"_s, u"tab"_s, u"split"_s}));
    }

    void terminalStartsInTheFolder()
    {
        const QString folder = m_root.filePath(strangeName());
        QVERIFY(QDir().mkpath(folder));
        // The entry's own Path must lose against the folder asked for. The folder is handed over
        // as the working directory only, so %U has no target and disappears.
        writeEntry(u"term.desktop"_s, m_root.filePath(u"bin/recorder"_s) + u" --login %U"_s,
                   u"Path=/\n"_s);
        QVERIFY(DesktopLauncher::openTerminal(u"term.desktop"_s, folder));
        QCOMPARE(recorded(), (QStringList{folder, u"--login"_s}));
    }

    void defaultTerminalIsTheAlternative()
    {
        const QString folder = m_root.filePath(u"project one"_s);
        QVERIFY(QDir().mkpath(folder));
        const QByteArray path = qgetenv("PATH");
        writeRecorder(u"alternatives/x-terminal-emulator"_s);
        // Placed in front so that the recorder wins over a terminal of that name installed on the
        // machine.
        qputenv("PATH", QFile::encodeName(m_root.filePath(u"bin/alternatives"_s)) + ':' + path);
        const bool started = DesktopLauncher::openDefaultTerminal(folder);
        // Nothing is ever put into this folder, so no terminal can be found and the call has to
        // report failure.
        qputenv("PATH", QFile::encodeName(m_root.filePath(u"bin/empty"_s)));
        const bool startedWithoutOne = DesktopLauncher::openDefaultTerminal(folder);
        // Restored before the checks, because a failing one returns at once and would leave later
        // code with the wrong PATH.
        qputenv("PATH", path);
        QVERIFY(started);
        QCOMPARE(recorded(), QStringList{folder});
        QVERIFY(!startedWithoutOne);
    }
};

QTEST_GUILESS_MAIN(DesktopLauncherTest)
#include "tst_desktoplauncher.moc"
