/*
 * Captures a running child into a ProcessSnapshot and starts processes from hand-filled snapshots,
 * then compares the snapshot with what /proc and ProcessInspector show. Successful relaunches end
 * with a wait until the pid has left the process table, which shows that the process is reaped
 * although no test waits for it as a parent. A launch that fails must give no pid and the system's
 * error text. The relaunch test changes the current folder and the environment of the test program
 * itself, as both could affect the new process.
 */
#include "ProcFs.h"
#include "ProcessInspector.h"
#include "ProcessKiller.h"
#include "ProcessSnapshot.h"
#include "TestProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>

#include <unistd.h>

using namespace TideWardenKit;
using namespace Qt::StringLiterals;

namespace {

// Waits until the process has left the process table altogether (not even a zombie).
bool vanishes(Pid pid)
{
    // stat() still succeeds for a zombie, whose /proc entry stays until it is reaped, so five
    // seconds without success mean that the process still runs or was never reaped.
    QDeadlineTimer deadline(5000);
    while (ProcFs::ProcessDir(pid).stat()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Gives an empty string when the descriptor is not open, because there is no link to read.
QString fdTarget(Pid pid, int fd)
{
    return QFileInfo(u"/proc/%1/fd/%2"_s.arg(pid).arg(fd)).symLinkTarget();
}

} // namespace

class ProcessSnapshotTest : public QObject
{
    Q_OBJECT

private slots:
    void capture()
    {
        QTemporaryDir folder;
        // The space and the empty string show that arguments are neither split nor dropped on the
        // way through the NUL-separated command line.
        const QStringList steps{u"--"_s, u"two words"_s, u""_s};
        const QHash<QString, QString> environment{{u"CAPTURED"_s, u"a=b"_s}};
        TestProcess child(steps, folder.path(), environment);
        QVERIFY2(child.error().isEmpty(), qPrintable(child.error()));

        // The name and the folder are the caller's: the child runs in the temporary folder, yet
        // "/kept" is what the snapshot must hold.
        const auto snapshot = ProcessSnapshot::capture(Pid(child.pid()), u"shown"_s, u"/kept"_s);
        QVERIFY(snapshot);
        QCOMPARE(snapshot->name, u"shown"_s);
        QCOMPARE(snapshot->executable, QStringLiteral(TEST_PROCESS_PATH));
        // The captured list includes argv[0], so the steps begin at index 1.
        QCOMPARE(snapshot->arguments, QStringList{QStringLiteral(TEST_PROCESS_PATH)} + steps);
        QCOMPARE(snapshot->environment.value(u"CAPTURED"_s), u"a=b"_s);
        QCOMPARE(snapshot->environment.size(), 2); // with the PATH that TestProcess sets
        QCOMPARE(snapshot->workingDirectory, u"/kept"_s);

        QVERIFY(!ProcessSnapshot::capture(0, u"kernel"_s, std::nullopt));
    }

    void relaunch_data()
    {
        QTest::addColumn<bool>("withFolder");
        QTest::addColumn<bool>("relativeExecutable");
        QTest::newRow("captured folder") << true << false;
        // A relative executable is found from this program's folder, not the child's.
        QTest::newRow("no folder, relative executable") << false << true;
    }

    void relaunch()
    {
        QFETCH(bool, withFolder);
        QFETCH(bool, relativeExecutable);
        QTemporaryDir folder;
        const QString executable = QStringLiteral(TEST_PROCESS_PATH);
        const QString home = QDir::currentPath();
        // A bare file name can only be found from this folder. The guard below moves back even
        // when a failed check returns early.
        QDir::setCurrent(QFileInfo(executable).path());
        const auto restore = qScopeGuard([&] { QDir::setCurrent(home); });
        // A variable of this program that the captured process did not have stays out.
        qputenv("ONLY_IN_RELAUNCHER", "1");

        ProcessSnapshot snapshot;
        snapshot.executable = relativeExecutable ? QFileInfo(executable).fileName() : executable;
        const QString ready = folder.filePath(u"ready"_s);
        snapshot.arguments = {u"argv0 is not passed"_s,
                              u"ready-file"_s,
                              ready,
                              u"hold"_s,
                              u"--"_s,
                              u"two words"_s,
                              u""_s};
        snapshot.environment = {{u"ONLY_CAPTURED"_s, u"x=y"_s}, {u"EMPTY"_s, u""_s}};
        if (withFolder)
            snapshot.workingDirectory = folder.path();

        const LaunchResult launched = snapshot.relaunch();
        QVERIFY2(launched.pid, qPrintable(launched.error));
        const Pid pid = *launched.pid;
        // A failed check leaves the function at once; the guard then ends the process, which would
        // otherwise go on holding.
        const auto stop =
            qScopeGuard([pid] { ProcessKiller::terminate(pid, {}).waitForFinished(); });
        // The pid is known before the program has run its steps. The file shows that it is up, so
        // /proc describes it and not a moment before its start.
        QTRY_VERIFY(QFileInfo::exists(ready));
        const auto args = ProcessInspector::procArgs(pid);
        QVERIFY(args);
        QCOMPARE(args->executable, executable);
        // The first entry of the snapshot is replaced by the full path of the executable, even
        // when the snapshot held just a file name.
        QCOMPARE(args->arguments, QStringList{executable} + snapshot.arguments.mid(1));
        // The whole hash must match: EMPTY stays with its empty value, and nothing is inherited
        // from this program.
        QCOMPARE(args->environment, snapshot.environment);
        // Without a folder the process starts in this program's current one, set above. /proc
        // gives resolved paths, so a temporary folder behind a link needs canonicalPath().
        QCOMPARE(ProcessInspector::workingDirectory(pid),
                 withFolder ? QDir(folder.path()).canonicalPath() : QFileInfo(executable).path());
        for (int fd = 0; fd <= 2; ++fd)
            QCOMPARE(fdTarget(pid, fd), u"/dev/null"_s);
        // Descriptor 3 is the first past the standard three, where one leaked from this program
        // would be likely to show.
        QVERIFY2(!QFileInfo::exists(u"/proc/%1/fd/3"_s.arg(pid)), qPrintable(fdTarget(pid, 3)));
        // A session id equal to the pid means that the process leads a session of its own.
        QCOMPARE(::getsid(pid), pid);

        QVERIFY(ProcessKiller::terminate(pid, {}).result().isSuccess());
        QVERIFY2(vanishes(pid), "the relaunched process was left as a zombie");
    }

    void exitedAtOnceIsReaped()
    {
        // The single argument stands in the place of argv[0], so the process gets no steps.
        ProcessSnapshot snapshot{u"quick"_s, QStringLiteral(TEST_PROCESS_PATH), {u"x"_s}, {}, {}};
        const LaunchResult launched = snapshot.relaunch(); // stdin at EOF: exits at once
        QVERIFY2(launched.pid, qPrintable(launched.error));
        QVERIFY2(vanishes(*launched.pid), "the relaunched process was left as a zombie");
    }

    void launchFailures_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("error");
        const QString existing = QStringLiteral(TEST_PROCESS_PATH);
        QTest::newRow("executable gone") << u"/nonexistent/server"_s << QString() << ENOENT;
        QTest::newRow("folder gone") << existing << u"/nonexistent/folder"_s << ENOENT;
        // The empty name makes the test use a temporary file, which exists but has no execute
        // permission, hence EACCES and not ENOENT.
        QTest::newRow("not executable") << QString() << QString() << EACCES; // a plain file
    }

    void launchFailures()
    {
        QFETCH(QString, executable);
        QFETCH(QString, folder);
        QFETCH(int, error);
        QTemporaryFile plain;
        if (executable.isEmpty()) {
            // fileName() is empty until open() has created the file.
            QVERIFY(plain.open());
            executable = plain.fileName();
        }
        ProcessSnapshot snapshot{u"broken"_s, executable, {executable}, {}, {}};
        if (!folder.isEmpty())
            snapshot.workingDirectory = folder;
        const LaunchResult launched = snapshot.relaunch();
        QVERIFY(!launched.pid);
        QCOMPARE(launched.error, qt_error_string(error));
    }
};

QTEST_GUILESS_MAIN(ProcessSnapshotTest)
#include "tst_processsnapshot.moc"
