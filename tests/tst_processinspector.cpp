/*
 * Checks what ProcessInspector reports about processes whose true state the test knows: itself,
 * children started through TestProcess, a zombie, and a pid whose process has been reaped.
 * Expected values come from a second source, such as getpid, QCoreApplication or the arguments
 * handed to the child. A slot that needs a child starts its own and shares no state with the
 * others. A failed start shows up in error(), so that is checked before the pid is used.
 */
#include "ProcessInspector.h"
#include "TestProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace TideWardenKit;
using namespace Qt::StringLiterals;

class ProcessInspectorTest : public QObject
{
    Q_OBJECT

private slots:
    void ownProcess()
    {
        const Pid self = ::getpid();
        QVERIFY(ProcessInspector::allPIDs().contains(self));
        QVERIFY(!ProcessInspector::allPIDs().contains(0));
        const auto info = ProcessInspector::bsdInfo(self);
        QVERIFY(info);
        QCOMPARE(info->uid, Uid(::geteuid()));
        QCOMPARE(info->parentPID, Pid(::getppid()));
        QVERIFY(!info->isZombie);
        // With now at 1000, start seconds from 401 to 1001 pass. The extra second upwards leaves
        // room for rounding when the start time is worked out.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QVERIFY2(info->startSeconds <= now + 1 && info->startSeconds > now - 600,
                 qPrintable(QString::number(now - info->startSeconds)));
        QVERIFY(ProcessInspector::isAlive(self));
        // comm is cut to "tst_processinsp"; the executable's basename completes it.
        QCOMPARE(ProcessInspector::name(self), u"tst_processinspector"_s);
        QCOMPARE(ProcessInspector::executablePath(self), QCoreApplication::applicationFilePath());
        QCOMPARE(ProcessInspector::workingDirectory(self), QDir::currentPath());
        QCOMPARE(ProcessInspector::arguments(self), QCoreApplication::arguments());
    }

    void childArgumentsAndEnvironment()
    {
        QTemporaryDir folder;
        // The environment only matches if entries are split at their first equals sign and a
        // variable with an empty value is kept.
        TestProcess child({u"name"_s, u"inspected"_s}, folder.path(),
                          {{u"SECRET"_s, u"a=b=c"_s}, {u"EMPTY"_s, u""_s}});
        QVERIFY2(child.error().isEmpty(), qPrintable(child.error()));
        const Pid pid = Pid(child.pid());
        const auto args = ProcessInspector::procArgs(pid);
        QVERIFY(args);
        QCOMPARE(args->executable, QStringLiteral(TEST_PROCESS_PATH));
        QCOMPARE(args->arguments,
                 QStringList{QStringLiteral(TEST_PROCESS_PATH)} + child.arguments());
        // The whole hash is compared, so a variable leaking in from the test's own environment
        // fails as well.
        const QHash<QString, QString> expected{
            {u"PATH"_s, u"/usr/bin:/bin"_s}, {u"SECRET"_s, u"a=b=c"_s}, {u"EMPTY"_s, u""_s}};
        QCOMPARE(args->environment, expected);
        // The kernel reports a working directory with symbolic links resolved, so the expected
        // path has to be canonical.
        QCOMPARE(ProcessInspector::workingDirectory(pid), QDir(folder.path()).canonicalPath());
        QCOMPARE(ProcessInspector::name(pid), u"inspected"_s);
        QCOMPARE(ProcessInspector::bsdInfo(pid)->parentPID, Pid(::getpid()));
    }

    void zombiesAndDescendants()
    {
        TestProcess child(QStringList{u"zombie"_s});
        QVERIFY2(child.error().isEmpty(), qPrintable(child.error()));
        const Pid zombie = child.values(u"ZOMBIE"_s).value(0).toInt();
        QVERIFY(zombie > 0);
        QVERIFY(ProcessInspector::bsdInfo(zombie)->isZombie);
        QVERIFY(!ProcessInspector::isAlive(zombie));
        QVERIFY(ProcessInspector::isAlive(Pid(child.pid())));
        QVERIFY(!ProcessInspector::procArgs(zombie)); // a zombie's cmdline is empty
        QCOMPARE(ProcessInspector::descendants(Pid(child.pid())), QList<Pid>{zombie});
        // Breadth-first: the child comes before its own child.
        const QList<Pid> mine = ProcessInspector::descendants(::getpid());
        // indexOf gives -1 for a missing pid, which would pass the order check below without this
        // one.
        QVERIFY(mine.indexOf(Pid(child.pid())) >= 0);
        QVERIFY(mine.indexOf(Pid(child.pid())) < mine.indexOf(zombie));
        QVERIFY(!mine.contains(::getpid()));
    }

    void goneProcess()
    {
        Pid gone = 0;
        {
            TestProcess child(QStringList{});
            QVERIFY2(child.error().isEmpty(), qPrintable(child.error()));
            gone = Pid(child.pid());
        } // stopped and reaped here
        QVERIFY(!ProcessInspector::bsdInfo(gone));
        QVERIFY(!ProcessInspector::isAlive(gone));
        QCOMPARE(ProcessInspector::name(gone), QString());
        QCOMPARE(ProcessInspector::executablePath(gone), QString());
        QVERIFY(!ProcessInspector::workingDirectory(gone));
        QVERIFY(!ProcessInspector::procArgs(gone));
        QCOMPARE(ProcessInspector::arguments(gone), QStringList());
        QCOMPARE(ProcessInspector::descendants(gone), QList<Pid>());
        // To kill(2), 0 means the caller's process group and -1 every process it may signal, so
        // neither names a single process.
        QVERIFY(!ProcessInspector::isAlive(0));
        QVERIFY(!ProcessInspector::isAlive(-1));
    }

    void userNames()
    {
        QCOMPARE(ProcessInspector::userName(0), u"root"_s);
        // An id without an account comes back as its digits. This one exceeds 2147483647, so a
        // signed 32-bit conversion would yield -294967297.
        QCOMPARE(ProcessInspector::userName(3999999999u), u"3999999999"_s);
    }
};

QTEST_GUILESS_MAIN(ProcessInspectorTest)
#include "tst_processinspector.moc"
