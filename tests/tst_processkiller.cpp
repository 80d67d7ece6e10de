/*
 * Runs ProcessKiller::terminate with real signals and compares the returned outcome with what
 * became of the target. Data slots pair a KillOptions with the expected kind, and time bounds or a
 * second look through ProcessInspector, /proc or a socket tell apart paths that end in the same
 * kind. ProcessKiller::terminate returns a future: the local helper of the same name blocks on it,
 * while finishPending also inspects it unfinished. Two slots need root and let a separate program
 * do the killing, in its own pid namespace or as another user.
 */
#include "ProcFs.h"
#include "ProcessInspector.h"
#include "ProcessKiller.h"
#include "TestProcess.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace TideWardenKit;
using namespace Qt::StringLiterals;

// Test data columns store their values by meta type, so addColumn and QFETCH need these types
// declared.
Q_DECLARE_METATYPE(KillOptions)
Q_DECLARE_METATYPE(KillOutcome::Kind)

namespace TideWardenKit {
// QCOMPARE finds this overload through the namespace of its argument, so it has to stay in the one
// KillOutcome lives in. QTest releases the text with delete[], which is why it is allocated by
// qstrdup.
char *toString(const KillOutcome &outcome)
{
    return qstrdup(qPrintable(u"kind %1, %2 s, \"%3\""_s.arg(int(outcome.kind))
                                  .arg(outcome.seconds)
                                  .arg(outcome.message)));
}
} // namespace TideWardenKit

namespace {

// Without a forceAfter value no SIGKILL follows the first signal, whereas 0.0 lets it follow at
// the first check. The two must not be confused.
KillOptions options(int signal, std::optional<double> forceAfter, bool includeChildren = true)
{
    return KillOptions{signal, forceAfter, includeChildren};
}

// Blocks the test thread until the outcome is there, which takes ten seconds or more for a target
// that outlives the signal.
KillOutcome terminate(qint64 pid, const KillOptions &options)
{
    return ProcessKiller::terminate(Pid(pid), options).result();
}

// Whether something accepts connections on the loopback port.
bool accepts(quint16 port)
{
    // The kernel completes a loopback connection as soon as a socket listens, before the server
    // calls accept. True therefore shows that some process still holds the listening socket, even
    // if none of its threads is serving it.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// The state letter of /proc/PID/stat ('T' for stopped), or 0 when it cannot be read.
char processState(Pid pid)
{
    const auto fields = ProcFs::ProcessDir(pid).stat();
    return fields ? fields->state : 0;
}

} // namespace

class ProcessKillerTest : public QObject
{
    Q_OBJECT

private slots:
    void outcomes()
    {
        QCOMPARE(KillOptions(), options(SIGTERM, 5.0, true));
        QCOMPARE(KillOptions::force, options(SIGKILL, std::nullopt, true));
        QVERIFY(KillOutcome::terminated(0).isSuccess());
        QVERIFY(KillOutcome::forceKilled(1).isSuccess());
        QVERIFY(!KillOutcome::refused().isSuccess());
        QVERIFY(!KillOutcome::failed(u"x"_s).isSuccess());
        QVERIFY(!KillOutcome::stillRunning().isSuccess());
        // Equality covers seconds and message as well as the kind. Comparing with terminated(0)
        // further down therefore also asserts that no waiting time was reported.
        QCOMPARE_NE(KillOutcome::terminated(0.3), KillOutcome::terminated(0.36));
        QCOMPARE_NE(KillOutcome::failed(u"a"_s), KillOutcome::failed(u"b"_s));
    }

    void refused_data()
    {
        // kill(2) reads 0 as the caller's process group, -1 as every process it may signal and
        // -4242 as process group 4242, so such values have to be turned away before a signal is
        // sent.
        QTest::addColumn<Pid>("pid");
        QTest::newRow("kernel") << Pid(0);
        QTest::newRow("init") << Pid(1);
        QTest::newRow("process group") << Pid(-1);
        QTest::newRow("negative") << Pid(-4242);
        QTest::newRow("own process") << Pid(::getpid());
    }

    void refused()
    {
        QFETCH(Pid, pid);
        // The call is real: if a change lets one of these pids through, SIGKILL goes out to the
        // test itself or to whatever the pid stands for.
        const KillOutcome outcome = ProcessKiller::terminate(pid, KillOptions::force).result();
        QCOMPARE(outcome, KillOutcome::refused());
        QCOMPARE(outcome.message, u"Refusing to kill this process."_s);
    }

    void alreadyGone()
    {
        qint64 exited = 0;
        {
            TestProcess child(QStringList{});
            QVERIFY2(child.error().isEmpty(), qPrintable(child.error()));
            exited = child.pid();
        } // stopped and reaped here
        QCOMPARE(terminate(exited, KillOptions::force), KillOutcome::terminated(0));

        // The parent object has to live until the comparison is done, because the zombie exists
        // only while its parent runs without reaping it. A zombie has already exited, so it counts
        // as gone with zero seconds.
        TestProcess parent(QStringList{u"zombie"_s});
        QVERIFY2(parent.error().isEmpty(), qPrintable(parent.error()));
        const Pid zombie = parent.values(u"ZOMBIE"_s).value(0).toInt();
        QVERIFY(zombie > 0);
        QCOMPARE(terminate(zombie, KillOptions::force), KillOutcome::terminated(0));
    }

    // The start time a scan saw, in clock ticks: a process that no longer has it is not the
    // one meant.
    void startTimeAsScanned_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<bool>("stillAlive");
        QTest::newRow("same start") << 0LL << false;
        QTest::newRow("pid taken over since") << -500LL << true;
        QTest::newRow("pid taken over one tick later") << -1LL << true;
    }

    void startTimeAsScanned()
    {
        QFETCH(qint64, offset);
        TestProcess child(QStringList{});
        QVERIFY2(child.error().isEmpty(), qPrintable(child.error()));
        const auto info = ProcessInspector::bsdInfo(Pid(child.pid()));
        QVERIFY(info && info->startTicks > 0);
        // Unsigned arithmetic wraps, so a negative offset works: with startTicks at 90000 and an
        // offset of -500, the scan is taken to have seen 89500.
        const quint64 scanned = info->startTicks + quint64(offset);
        const KillOutcome outcome =
            ProcessKiller::terminate(Pid(child.pid()), KillOptions::force, scanned).result();
        // The kind is the same in each row, since the process that was meant is gone either way.
        // Only the check for life below tells whether a signal was sent.
        QCOMPARE(outcome.kind, KillOutcome::Kind::terminated);
        QTEST(ProcessInspector::isAlive(Pid(child.pid())), "stillAlive");
        if (offset != 0)
            QCOMPARE(outcome, KillOutcome::terminated(0));
    }

    // A stopped server's pid taken over by a newcomer within the same second: the newcomer
    // started on a later clock tick and must get no signal.
    void pidTakenOverWithinTheSecond()
    {
        if (::geteuid() != 0)
            QSKIP("choosing the next pid needs root in a pid namespace of the test's own");
        QProcess probe;
        // A new pid namespace applies to the children of unshare, not to unshare itself, hence
        // --fork. With --mount-proc, /proc shows the pids of that namespace and not those outside.
        probe.start(u"unshare"_s,
                    {u"--pid"_s, u"--fork"_s, u"--mount-proc"_s, QStringLiteral(PID_REUSE_PATH)});
        QVERIFY(probe.waitForFinished(60000));
        const QString errors = QString::fromUtf8(probe.readAllStandardError()).trimmed();
        // Exit code 77 means that the probe could not set up its case; its error output becomes
        // the reason for skipping.
        if (probe.exitCode() == 77)
            QSKIP(qPrintable(errors));
        QVERIFY2(probe.exitCode() == 0, qPrintable(errors));
        const QString expected =
            u"OUTCOME %1 0.0\nNEWCOMER alive\n"_s.arg(int(KillOutcome::Kind::terminated));
        QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()), expected);
    }

    // Real children with real signals; `stillAlive` tells whether the process should
    // survive the termination (only SIGTERM, which it ignores, was sent).
    void stopping_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<KillOptions>("options");
        QTest::addColumn<KillOutcome::Kind>("kind");
        QTest::addColumn<double>("minSeconds");
        QTest::addColumn<double>("maxSeconds");
        QTest::addColumn<bool>("stillAlive");
        using Kind = KillOutcome::Kind;
        const QStringList slowExit{u"term-exit"_s, u"300"_s};
        const QStringList stubborn{u"ignore-term"_s};
        QTest::newRow("exits 300 ms after SIGTERM")
            << slowExit << KillOptions() << Kind::terminated << 0.29 << 1.5 << false;
        // The lower bound lies above the deadline of 0.3 s because escalation happens at a check,
        // not at the exact moment. The same holds for 0.14 with a deadline of 0 below.
        QTest::newRow("ignores SIGTERM, escalation after 0.3 s")
            << stubborn << options(SIGTERM, 0.3) << Kind::forceKilled << 0.44 << 2.0 << false;
        // Left to itself this child would exit after 300 ms, so forceKilled shows that the
        // escalation came first.
        QTest::newRow("forceAfter 0 escalates at the first check")
            << slowExit << options(SIGTERM, 0.0) << Kind::forceKilled << 0.14 << 1.0 << false;
        // SIGKILL is the first signal here and not an escalation, so the kind is terminated
        // although the process was killed.
        QTest::newRow("force") << stubborn << KillOptions::force << Kind::terminated << 0.0 << 1.0
                               << false;
        // A stillRunning outcome carries zero seconds, so both bounds are 0.0 and the real wait is
        // measured by the test's own clock.
        QTest::newRow("ignores SIGTERM, no escalation")
            << stubborn << options(SIGTERM, std::nullopt) << Kind::stillRunning << 0.0 << 0.0
            << true;
    }

    void stopping()
    {
        QFETCH(QStringList, steps);
        QFETCH(KillOptions, options);
        QFETCH(double, minSeconds);
        QFETCH(double, maxSeconds);
        TestProcess child(steps);
        QVERIFY2(child.error().isEmpty(), qPrintable(child.error()));
        QElapsedTimer clock;
        clock.start();
        const KillOutcome outcome = terminate(child.pid(), options);
        QTEST(outcome.kind, "kind");
        QVERIFY2(outcome.seconds >= minSeconds && outcome.seconds <= maxSeconds,
                 qPrintable(QString::number(outcome.seconds)));
        if (outcome.kind == KillOutcome::Kind::stillRunning)
            QVERIFY(clock.elapsed() >= 10000);
        QTEST(ProcessInspector::isAlive(Pid(child.pid())), "stillAlive");
    }

    // A tree suspended with SIGSTOP (Ctrl+Z) is woken after the signal, so that each
    // process runs its SIGTERM handler instead of waiting, stopped, for the deadline.
    void stoppedTree_data()
    {
        QTest::addColumn<KillOptions>("options");
        QTest::newRow("escalation after 5 s") << options(SIGTERM, 5.0);
        QTest::newRow("no escalation") << options(SIGTERM, std::nullopt);
    }

    void stoppedTree()
    {
        QFETCH(KillOptions, options);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString marks = folder.filePath(u"marks"_s);
        TestProcess parent({u"term-mark"_s, marks, u"tree"_s});
        QVERIFY2(parent.error().isEmpty(), qPrintable(parent.error()));
        const QList<Pid> tree{Pid(parent.pid()), parent.values(u"CHILD"_s).value(0).toInt(),
                              parent.values(u"GRANDCHILD"_s).value(0).toInt()};
        // Whatever the outcome, no stopped process of the test outlives it.
        const auto wake = qScopeGuard([&tree] {
            // Locals are destroyed in reverse order, so this runs before parent is torn down, and
            // the teardown meets no process that is still suspended.
            for (const Pid pid : tree)
                ::kill(pid, SIGCONT);
        });
        for (const Pid pid : tree) {
            QVERIFY(pid > 0);
            QCOMPARE(::kill(pid, SIGSTOP), 0);
        }
        // kill returns before the stop has taken effect. Without this wait, SIGTERM could reach a
        // process that is still running and the test would pass without covering the suspended
        // case.
        for (const Pid pid : tree)
            QTRY_COMPARE(processState(pid), 'T');

        const KillOutcome outcome = terminate(tree.front(), options);
        QCOMPARE(outcome.kind, KillOutcome::Kind::terminated);
        QFile file(marks);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QList<Pid> marked;
        // The newline at the end of the file leaves an empty last piece, which toInt would turn
        // into a pid of 0.
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                marked.append(line.toInt());
        }
        // The handlers run in no fixed order, so both lists are sorted. Duplicates survive
        // sorting, so a pid marked twice fails the comparison too.
        std::sort(marked.begin(), marked.end());
        QList<Pid> expected = tree;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(marked, expected);
    }

    // The wait at the program's exit lasts until the promised SIGKILL has gone out, and no
    // longer than the first signal where none is promised.
    void finishPending_data()
    {
        QTest::addColumn<KillOptions>("options");
        QTest::addColumn<bool>("killed");
        QTest::newRow("escalation after 0.5 s") << options(SIGTERM, 0.5) << true;
        QTest::newRow("no escalation") << options(SIGTERM, std::nullopt) << false;
    }

    void finishPending()
    {
        QFETCH(KillOptions, options);
        QFETCH(bool, killed);
        // Held by pointer so that the branch without escalation can end the child in the middle of
        // the test.
        auto stubborn = std::make_unique<TestProcess>(QStringList{u"ignore-term"_s});
        QVERIFY2(stubborn->error().isEmpty(), qPrintable(stubborn->error()));
        const Pid pid = Pid(stubborn->pid());
        QElapsedTimer clock;
        clock.start();
        const QFuture<KillOutcome> outcome = ProcessKiller::terminate(pid, options);
        ProcessKiller::finishPending();
        if (killed) {
            QVERIFY2(clock.elapsed() >= 500, "returned before the deadline");
            // finishPending returns once SIGKILL has been sent, and the process may take a moment
            // longer to disappear, so this polls.
            QTRY_VERIFY(!ProcessInspector::isAlive(pid));
            QCOMPARE(outcome.result().kind, KillOutcome::Kind::forceKilled);
        } else {
            // Still in its ten-second wait, which the exit does not sit out.
            QVERIFY(!outcome.isFinished());
            QVERIFY(ProcessInspector::isAlive(pid));
            stubborn.reset(); // ends it, and with it the wait
            // The child ended without an escalation from ProcessKiller, so the kind is terminated.
            // result() blocks until the running wait has noticed.
            QCOMPARE(outcome.result().kind, KillOutcome::Kind::terminated);
        }
    }

    // The main thread ended with pthread_exit: /proc shows the leader as a zombie while
    // another thread keeps the process and its listening socket. It is gone only when its
    // whole thread group is.
    void zombieLeaderWithALiveThread_data()
    {
        QTest::addColumn<bool>("ignoresTerm");
        QTest::addColumn<KillOptions>("options");
        QTest::addColumn<KillOutcome::Kind>("kind");
        QTest::addColumn<bool>("stillListening");
        using Kind = KillOutcome::Kind;
        QTest::newRow("SIGTERM ends it") << false << KillOptions() << Kind::terminated << false;
        QTest::newRow("ignores SIGTERM, escalation after 0.3 s")
            << true << options(SIGTERM, 0.3) << Kind::forceKilled << false;
        QTest::newRow("ignores SIGTERM, no escalation")
            << true << options(SIGTERM, std::nullopt) << Kind::stillRunning << true;
    }

    void zombieLeaderWithALiveThread()
    {
        QFETCH(bool, ignoresTerm);
        QFETCH(KillOptions, options);
        // Port 0 lets the kernel choose a free port, which is read back from ports(). The step
        // leader-exit stays last because it ends the main thread, and ignore-term is therefore put
        // in front.
        QStringList steps{u"listen"_s, u"127.0.0.1"_s, u"0"_s, u"leader-exit"_s};
        if (ignoresTerm)
            steps.prepend(u"ignore-term"_s);
        TestProcess server(steps);
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        const quint16 port = server.ports().value(0);
        // Until the leader shows up as a zombie, this would be an ordinary process and the case
        // would go untested. The default BsdInfo lets the polling go on while no information can
        // be read.
        QTRY_VERIFY(ProcessInspector::bsdInfo(Pid(server.pid())).value_or(BsdInfo()).isZombie);
        QVERIFY(accepts(port));

        const KillOutcome outcome = terminate(server.pid(), options);
        QTEST(outcome.kind, "kind");
        // Zero seconds is the answer for a process found gone at the start, as in alreadyGone. A
        // zombie leader mistaken for a dead process would give just that.
        if (outcome.kind == KillOutcome::Kind::terminated)
            QVERIFY2(outcome.seconds > 0, "reported gone before anything was sent");
        // The socket closes when the last thread is gone, so the port reveals survivors that the
        // leader's state hides.
        QTEST(accepts(port), "stillListening");
    }

    void tree_data()
    {
        QTest::addColumn<bool>("includeChildren");
        QTest::newRow("children included") << true;
        QTest::newRow("children left alone") << false;
    }

    void tree()
    {
        QFETCH(bool, includeChildren);
        TestProcess parent({u"ignore-term"_s, u"tree"_s});
        QVERIFY2(parent.error().isEmpty(), qPrintable(parent.error()));
        const Pid child = parent.values(u"CHILD"_s).value(0).toInt();
        const Pid grandchild = parent.values(u"GRANDCHILD"_s).value(0).toInt();
        // A missing line in the child's output turns into 0 through value(0).toInt(), and the
        // checks for life below would then say nothing about the tree.
        QVERIFY(child > 0 && grandchild > 0);

        const KillOutcome outcome = terminate(parent.pid(), options(SIGTERM, 0.2, includeChildren));
        // The parent ignores SIGTERM, so it takes the escalation after 0.2 s to end it in both
        // rows, whether or not its descendants are included.
        QCOMPARE(outcome.kind, KillOutcome::Kind::forceKilled);
        QVERIFY(!ProcessInspector::isAlive(Pid(parent.pid())));
        // Left alone, the descendants wait on: they end when the parent's stdin closes.
        QCOMPARE(ProcessInspector::isAlive(child), !includeChildren);
        QCOMPARE(ProcessInspector::isAlive(grandchild), !includeChildren);
    }

    void otherUsersProcess()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to start a probe as another user; no foreign process is touched");
        TestProcess target(QStringList{});
        QVERIFY2(target.error().isEmpty(), qPrintable(target.error()));
        QProcess probe;
        // The target belongs to root and the probe acts as another user, so its signal is denied
        // with EPERM. The probe prints the kind and the message; its exit code of 0 only says that
        // it ran through.
        probe.start(QStringLiteral(KILL_PROBE_PATH), {QString::number(target.pid())});
        QVERIFY(probe.waitForFinished(10000));
        QCOMPARE(probe.exitCode(), 0);
        const QString expected =
            QString::number(int(KillOutcome::Kind::failed)) + u' ' + qt_error_string(EPERM) + u'\n';
        QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()), expected);
        QVERIFY(ProcessInspector::isAlive(Pid(target.pid())));
    }
};

QTEST_GUILESS_MAIN(ProcessKillerTest)
#include "tst_processkiller.moc"
