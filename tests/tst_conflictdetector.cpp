/*
 * Checks which ports a process asks for by its command line and environment, and how such a
 * process is paired with the listener already holding the port. The first part works on plain
 * lists. The second starts real processes: the holder comes first, because the system picks its
 * port and only then can $PORT be filled in for the challenger. A port scan supplies the
 * listeners, and the conflicts found for that port are compared field by field with the expected
 * one.
 */
#include "ConflictDetector.h"
#include "PortScanner.h"
#include "TestProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace TideWardenKit;
using namespace Qt::StringLiterals;

using Environment = QHash<QString, QString>;
// Lets a test data column carry the hash.
Q_DECLARE_METATYPE(Environment)

namespace {

// A set has no fixed order, so it is turned into a sorted list before comparing.
QList<Port> sorted(const QSet<Port> &ports)
{
    QList<Port> list(ports.begin(), ports.end());
    std::sort(list.begin(), list.end());
    return list;
}

// Replaces the placeholder inside longer texts too: with port 40123, "-P$PORT" becomes "-P40123".
// The list is taken by value, so the caller's row stays as it was.
QStringList withPort(QStringList texts, Port port)
{
    texts.replaceInStrings(u"$PORT"_s, QString::number(port));
    return texts;
}

// The manifest is what makes the folder a project. The folder must be created before the file is
// opened, which the order of the && operands ensures.
bool makeProject(const QString &folder)
{
    QFile manifest(folder + u"/package.json"_s);
    return QDir().mkpath(folder) && manifest.open(QIODevice::WriteOnly) && manifest.write("{}\n");
}

} // namespace

class ConflictDetectorTest : public QObject
{
    Q_OBJECT

private slots:
    void requestedPorts_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<Environment>("env");
        QTest::addColumn<QList<Port>>("ports");
        const Environment none;
        const QString npm = u"npm"_s;
        QTest::newRow("PORT") << QStringList{npm} << Environment{{u"PORT"_s, u"4000"_s}}
                              << QList<Port>{4000};
        QTest::newRow("PORT empty or not a number")
            << QStringList{npm} << Environment{{u"PORT"_s, u""_s}} << QList<Port>{};
        QTest::newRow("-p 3000") << QStringList{npm, u"-p"_s, u"3000"_s} << none
                                 << QList<Port>{3000};
        QTest::newRow("--port 3000")
            << QStringList{npm, u"run"_s, u"dev"_s, u"--"_s, u"--port"_s, u"3000"_s} << none
            << QList<Port>{3000};
        QTest::newRow("-P 3000") << QStringList{npm, u"-P"_s, u"3000"_s} << none
                                 << QList<Port>{3000};
        QTest::newRow("--port=3000")
            << QStringList{npm, u"--port=3000"_s} << none << QList<Port>{3000};
        QTest::newRow("-p3000") << QStringList{npm, u"-p3000"_s} << none << QList<Port>{3000};
        QTest::newRow("local addresses")
            << QStringList{npm, u"localhost:5173"_s, u"127.0.0.1:8000"_s, u"0.0.0.0:8080"_s} << none
            << QList<Port>{5173, 8000, 8080};
        QTest::newRow("after the last colon")
            << QStringList{npm, u"localhost:1:2"_s} << none << QList<Port>{2};
        // The two sources add up; neither overrides the other.
        QTest::newRow("environment and command line")
            << QStringList{npm, u"--port=3001"_s} << Environment{{u"PORT"_s, u"3000"_s}}
            << QList<Port>{3000, 3001};
        // "-p3001" is no number, so the first flag yields nothing. The argument is then read as a
        // flag with its port attached.
        QTest::newRow("the argument after a flag gets its own turn")
            << QStringList{npm, u"-p"_s, u"-p3001"_s} << none << QList<Port>{3001};
        // The number may carry a sign as long as the result lies between 0 and 65535, so "-0"
        // gives port 0.
        QTest::newRow("plus sign, minus zero, bounds")
            << QStringList{npm, u"--port=+3000"_s, u"--port=-0"_s, u"--port=65535"_s} << none
            << QList<Port>{0, 3000, 65535};
        // An attached number works with the small -p but not with -P. Also refused are hosts other
        // than the local ones, numbers outside 0 to 65535, blanks or letters around the number,
        // and a flag at the end with nothing after it.
        QTest::newRow("refused forms") << QStringList{npm,
                                                      u"-P3000"_s,
                                                      u"--port=abc"_s,
                                                      u"-p"_s,
                                                      u"dev"_s,
                                                      u"::1:3000"_s,
                                                      u"192.168.1.5:3000"_s,
                                                      u"10.0.0.1:8080"_s,
                                                      u"host:3000"_s,
                                                      u"--port=-1"_s,
                                                      u"--port=65536"_s,
                                                      u"--port= 3000"_s,
                                                      u"--port="_s,
                                                      u"--port=3000x"_s,
                                                      u"-p"_s}
                                       << Environment{{u"PORT"_s, u"abc"_s}} << QList<Port>{};
    }

    void requestedPorts()
    {
        QFETCH(QStringList, args);
        QFETCH(Environment, env);
        QTEST(sorted(ConflictDetector::requestedPorts(args, env)), "ports");
    }

    // A real listener in the fixture project "api" (or, with `holderInProject` off, in a
    // folder without project) and a real young process that asks for its port from
    // `folder`: "other" (the project "web"), "same" (below "api") or "none" (no project).
    void attempts_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<Environment>("env");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("holderInProject");
        QTest::addColumn<bool>("watched");
        // The greatest age in seconds at which a process still counts as a challenger.
        QTest::addColumn<double>("within");
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<QString>("challengerName"); // empty: no conflict
        const QStringList flag{u"--"_s, u"--port"_s, u"$PORT"_s};
        const Environment none;
        const Environment port{{u"PORT"_s, u"$PORT"_s}};
        // The manifest is an empty object and names nothing, so the expected "web" is the folder's
        // name.
        QTest::newRow("another project")
            << flag << none << u"other"_s << true << true << 20.0 << 0 << u"web"_s;
        // Started outside any project, the challenger is shown by its process name instead.
        QTest::newRow("PORT, no project") << QStringList{} << port << u"none"_s << true << true
                                          << 20.0 << 0 << u"tw_test_process"_s;
        // The challenger starts in api/src, which belongs to the holder's project, so the two are
        // not in conflict.
        QTest::newRow("same project")
            << flag << none << u"same"_s << true << true << 20.0 << 0 << QString();
        QTest::newRow("port not watched")
            << flag << none << u"other"_s << true << false << 20.0 << 0 << QString();
        // After 2.1 seconds the challenger is past the limit of one second. The 20 seconds of the
        // other rows leave room for a slow machine.
        QTest::newRow("too old") << flag << none << u"other"_s << true << true << 1.0 << 2100
                                 << QString();
        // It asks for the held port but listens on one of its own, so it is not taken for a
        // process that failed to get its port.
        QTest::newRow("listening itself")
            << QStringList{u"listen"_s, u"127.0.0.1"_s, u"0"_s} + flag << none << u"other"_s << true
            << true << 20.0 << 0 << QString();
        // Without a project, the conflict names the folder the holder runs in, here "plain".
        QTest::newRow("holder without project: its working directory")
            << flag << none << u"other"_s << false << true << 20.0 << 0 << u"web"_s;
        // The same forms that requestedPorts() refuses, now on a real command line.
        QTest::newRow("other forms")
            << QStringList{u"--"_s, u"-P$PORT"_s, u"host:$PORT"_s, u"192.168.1.5:$PORT"_s} << none
            << u"other"_s << true << true << 20.0 << 0 << QString();
    }

    void attempts()
    {
        QFETCH(QStringList, steps);
        QFETCH(Environment, env);
        QFETCH(QString, folder);
        QFETCH(bool, holderInProject);
        QFETCH(bool, watched);
        QFETCH(double, within);
        QFETCH(int, waitMs);
        QFETCH(QString, challengerName);

        QTemporaryDir fixtures;
        // The temporary path may lead through links, while the system reports working directories
        // resolved; the expected folder has to match that.
        const QString root = QDir(fixtures.path()).canonicalPath();
        const QString api = root + u"/api"_s;
        const QString plain = root + u"/plain"_s;
        QVERIFY(makeProject(api) && makeProject(root + u"/web"_s));
        QVERIFY(QDir().mkpath(api + u"/src"_s) && QDir().mkpath(plain));
        const QString holderFolder = holderInProject ? api : plain;
        // Port 0 lets the system choose a free port, so the test cannot collide with a service
        // already running.
        TestProcess holder({u"listen"_s, u"127.0.0.1"_s, u"0"_s}, holderFolder);
        QVERIFY2(holder.error().isEmpty(), qPrintable(holder.error()));
        const Port held = holder.ports().value(0);

        // The fetched environment is this row's own copy and can be filled in directly.
        for (auto it = env.begin(); it != env.end(); ++it)
            *it = withPort({*it}, held).value(0);
        const QHash<QString, QString> folders{
            {u"other"_s, root + u"/web"_s}, {u"same"_s, api + u"/src"_s}, {u"none"_s, root}};
        TestProcess challenger(withPort(steps, held), folders.value(folder), env);
        QVERIFY2(challenger.error().isEmpty(), qPrintable(challenger.error()));
        QThread::msleep(waitMs);

        const QList<ListeningPort> listeners = PortScanner::scan(ScanOptions());
        // An unwatched row watches the neighbouring port, so the set is not empty but lacks the
        // held one.
        const QSet<Port> watchedPorts = watched ? QSet<Port>{held} : QSet<Port>{Port(held + 1)};
        // Other young processes of this machine may hold or want other ports; only this
        // holder's port is looked at.
        QList<PortConflict> found;
        for (const PortConflict &conflict :
             ConflictDetector::attempts(watchedPorts, listeners, within)) {
            if (conflict.port == held)
                found.append(conflict);
        }

        // Stays empty for rows without a challenger name, so those require that no conflict is
        // found on the held port.
        QList<PortConflict> expected;
        if (!challengerName.isEmpty())
            expected.append(PortConflict{held, u"tw_test_process"_s, Pid(holder.pid()),
                                         holderFolder, challengerName, Pid(challenger.pid())});
        QCOMPARE(found, expected);
    }
};

QTEST_GUILESS_MAIN(ConflictDetectorTest)
#include "tst_conflictdetector.moc"
