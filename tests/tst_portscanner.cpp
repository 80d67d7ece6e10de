/*
 * Checks the port scanner against hand-made sockets and against child processes started for the
 * purpose. The first tests feed fixed values to the static helpers that pick a representative
 * socket, build one process's listeners and sort them. The later ones start a TestProcess, scan
 * the whole machine, narrow the result to the child's pid with listenersOfPid() and compare it
 * with the ports the child reported. The project tests also share a fixture folder, which their
 * data function fills before the first row runs. A child must stay alive until the scan that
 * should see it has returned.
 */
#include "IncrementalScanner.h"
#include "PortScanner.h"
#include "ProcessInspector.h"
#include "ProjectTree.h"
#include "TestProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace TideWardenKit;
using namespace Qt::StringLiterals;

namespace {

// The third value tells the address families apart: false here, true in v6(). The exposure is
// passed in rather than worked out from the address, so the expected values do not depend on the
// scanner's own classification.
SocketInfo v4(Port port, const QString &address, Exposure exposure)
{
    return SocketInfo{port, address, false, exposure};
}

SocketInfo v6(Port port, const QString &address, Exposure exposure)
{
    return SocketInfo{port, address, true, exposure};
}

// A scan reports the listeners of the whole machine, so a test may judge only those of its own
// child. The order of the scan is kept, which the tests rely on when they index into the result.
QList<ListeningPort> listenersOfPid(const QList<ListeningPort> &all, qint64 pid)
{
    QList<ListeningPort> mine;
    for (const ListeningPort &listener : all) {
        if (listener.pid == pid)
            mine.append(listener);
    }
    return mine;
}

// Changes one option and leaves the rest at their defaults, so that a difference from a default
// scan can come from merging alone.
ScanOptions withMerging(bool merge)
{
    ScanOptions options;
    options.mergeSockets = merge;
    return options;
}

// An absent value becomes "-" while a present but empty one stays empty, so the joined strings in
// the project test can tell the two apart.
QString show(const std::optional<QString> &text)
{
    return text.value_or(u"-"_s);
}

} // namespace

// QTest::addColumn needs the type known to the meta-type system. The macro has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(ScanOptions)

class PortScannerTest : public QObject
{
    Q_OBJECT

private slots:
    void representative_data()
    {
        // In the rows with several sockets the expected one comes last, so an implementation that
        // simply took the first element would fail them.
        QTest::addColumn<QList<SocketInfo>>("group");
        QTest::addColumn<SocketInfo>("expected");
        const auto all4 = v4(3000, u"0.0.0.0"_s, Exposure::allInterfaces());
        const auto all6 = v6(3000, u"::"_s, Exposure::allInterfaces());
        const auto lo4 = v4(3000, u"127.0.0.1"_s, Exposure::loopback());
        const auto lo6 = v6(3000, u"::1"_s, Exposure::loopback());
        const auto lan = v4(3000, u"192.168.1.5"_s, Exposure::specific(u"192.168.1.5"_s));
        const auto lan2 = v4(3000, u"10.0.0.2"_s, Exposure::specific(u"10.0.0.2"_s));
        QTest::newRow("wildcard before loopback") << QList{lo6, lo4, all6} << all6;
        QTest::newRow("IPv4 before IPv6") << QList{all6, all4} << all4;
        QTest::newRow("loopback pair") << QList{lo6, lo4} << lo4;
        QTest::newRow("specific before loopback") << QList{lo4, lan} << lan;
        QTest::newRow("address text breaks ties") << QList{lan, lan2} << lan2;
        QTest::newRow("single") << QList{lo6} << lo6;
    }

    void representative()
    {
        QFETCH(QList<SocketInfo>, group);
        QTEST(PortScanner::representative(group), "expected");
    }

    void listenersOfOneProcess()
    {
        // The prototype carries what is the same for the whole process. listenersOf() copies these
        // facts to each listener it makes and adds the port, address, exposure and socket list.
        ListeningPort prototype;
        prototype.pid = 77;
        prototype.processName = u"vite"_s;
        const auto a = v4(5173, u"127.0.0.1"_s, Exposure::loopback());
        const auto b = v6(5173, u"::1"_s, Exposure::loopback());
        const auto c = v4(24678, u"0.0.0.0"_s, Exposure::allInterfaces());
        const QList<SocketInfo> sorted{a, b, c};

        // Four sockets go in, unsorted and with b twice. They reduce to three distinct sockets on
        // two ports, hence two merged listeners. Port 5173 takes its address from the IPv4
        // loopback socket, the same choice representative() makes.
        const auto merged = PortScanner::listenersOf(prototype, {c, b, a, b}, true);
        QCOMPARE(merged.size(), 2);
        QCOMPARE(merged[0].port, Port(5173));
        QCOMPARE(merged[0].address, u"127.0.0.1"_s);
        QCOMPARE(merged[1].port, Port(24678));
        for (const ListeningPort &listener : merged) {
            QCOMPARE(listener.sockets, sorted); // duplicates dropped, whole process list
            QCOMPARE(listener.processName, u"vite"_s);
        }
        // Without merging, the two sockets on 5173 stay two listeners, so three come out, and each
        // has the address and exposure of its own socket.
        const auto separate = PortScanner::listenersOf(prototype, {c, b, a}, false);
        QCOMPARE(separate.size(), 3);
        QCOMPARE(separate[0].address, u"127.0.0.1"_s);
        QCOMPARE(separate[1].address, u"::1"_s);
        QCOMPARE(separate[1].exposure, Exposure::loopback());
    }

    void finalOrder()
    {
        // Sets just the three fields that take part in the ordering, and therefore in id().
        const auto make = [](Port port, Pid pid, const QString &address) {
            ListeningPort l;
            l.port = port;
            l.pid = pid;
            l.address = address;
            return l;
        };
        // The keys are port, pid and address, in that order. Port 3000 comes first; within it pid
        // 10 precedes pid 20, and the two entries of pid 10 are split by address text. Pid 9 ends
        // up last, because its port 8080 outweighs its low pid.
        QList<ListeningPort> list{make(8080, 9, u"::"_s), make(3000, 20, u"::1"_s),
                                  make(3000, 10, u"127.0.0.1"_s), make(3000, 10, u"0.0.0.0"_s)};
        PortScanner::sortListeners(list);
        // An id is pid, port and address joined by colons. IPv6 addresses bring colons of their
        // own, so "20:3000:::1" reads as pid 20, port 3000, address "::1".
        QCOMPARE(list[0].id(), u"10:3000:0.0.0.0"_s);
        QCOMPARE(list[1].id(), u"10:3000:127.0.0.1"_s);
        QCOMPARE(list[2].id(), u"20:3000:::1"_s);
        QCOMPARE(list[3].id(), u"9:8080:::"_s);
    }

    // A real process with sockets of every kind: only its listening TCP sockets count.
    void realListeners()
    {
        const bool ipv6 = hasIPv6();
        // The peer has to be listening before the child starts, because its port number becomes
        // one of the child's arguments. Port 0 lets the kernel pick a free one, which avoids
        // clashes with other programs.
        TestProcess peer(QStringList{u"listen"_s, u"127.0.0.1"_s, u"0"_s});
        QVERIFY2(peer.error().isEmpty(), qPrintable(peer.error()));
        const QString peerPort = QString::number(peer.ports().value(0));

        // A "listen-pair" step opens an IPv4 and an IPv6 socket on one shared port. A machine
        // without IPv6 gets single IPv4 listeners instead, so the expected counts below depend on
        // this choice.
        QStringList steps = ipv6 ? QStringList{u"listen-pair"_s, u"0.0.0.0"_s,   u"::"_s,
                                               u"listen-pair"_s, u"127.0.0.1"_s, u"::1"_s}
                                 : QStringList{u"listen"_s, u"0.0.0.0"_s,   u"0"_s,
                                               u"listen"_s, u"127.0.0.1"_s, u"0"_s};
        // These steps give the child a UDP socket and an outgoing TCP connection, neither of which
        // may turn up as a listener.
        steps += {u"udp"_s, u"127.0.0.1"_s, u"connect"_s, u"127.0.0.1"_s, peerPort, u"zombie"_s};
        // Declared before the child, so it is destroyed after it: the folder is the child's
        // working directory and must outlast the process.
        QTemporaryDir folder;
        TestProcess child(steps, folder.path(), {{u"HOME"_s, folder.path()}});
        QVERIFY2(child.error().isEmpty(), qPrintable(child.error()));
        const QList<quint16> ports = child.ports();
        const Port wildcardPort = ports.value(0);
        // A pair reports its port once per socket, so with IPv6 the loopback pair starts at index
        // 2. With single listeners it is at index 1.
        const Port loopbackPort = ports.value(ipv6 ? 2 : 1);
        const QString udpPort = child.values(u"UDP"_s).value(0);

        const QList<ListeningPort> all = PortScanner::scan(ScanOptions());
        // The ordering is checked over the listeners of the whole machine, not just the child's.
        // Each neighbouring pair is compared, which is enough to prove the full list sorted.
        for (qsizetype i = 1; i < all.size(); ++i) {
            const auto &a = all[i - 1];
            const auto &b = all[i];
            QVERIFY(std::tie(a.port, a.pid, a.address) <= std::tie(b.port, b.pid, b.address));
        }
        const QList<ListeningPort> merged = listenersOfPid(all, child.pid());
        QCOMPARE(merged.size(), 2);
        // The port numbers are not known beforehand, and the scan sorts by port, so either
        // listener may come first. With ports 40001 for the wildcard and 40002 for loopback, the
        // wildcard is at index 0; swapped numbers put it at 1.
        const bool wildcardFirst = wildcardPort < loopbackPort;
        const ListeningPort &wildcard = merged[wildcardFirst ? 0 : 1];
        const ListeningPort &loopback = merged[wildcardFirst ? 1 : 0];
        QCOMPARE(wildcard.port, wildcardPort);
        QCOMPARE(wildcard.address, u"0.0.0.0"_s);
        QCOMPARE(wildcard.exposure, Exposure::allInterfaces());
        QCOMPARE(loopback.port, loopbackPort);
        QCOMPARE(loopback.address, u"127.0.0.1"_s);
        QCOMPARE(loopback.exposure, Exposure::loopback());
        QVERIFY(udpPort.toUShort() != wildcard.port && udpPort.toUShort() != loopback.port);

        // The full socket list expected on both merged listeners: two entries without IPv6, four
        // with it. Each listener carries the sockets of the whole process, not just those on its
        // own port.
        QList<SocketInfo> sockets{v4(wildcardPort, u"0.0.0.0"_s, Exposure::allInterfaces())};
        if (ipv6)
            sockets.append(v6(wildcardPort, u"::"_s, Exposure::allInterfaces()));
        sockets.append(v4(loopbackPort, u"127.0.0.1"_s, Exposure::loopback()));
        if (ipv6)
            sockets.append(v6(loopbackPort, u"::1"_s, Exposure::loopback()));
        // The same order the scanner gives its socket lists. It has to be applied here because the
        // loopback port may be lower than the wildcard port.
        std::sort(sockets.begin(), sockets.end(), [](const SocketInfo &a, const SocketInfo &b) {
            return std::tie(a.port, a.address) < std::tie(b.port, b.address);
        });

        const qint64 now = QDateTime::currentSecsSinceEpoch();
        for (const ListeningPort &listener : merged) {
            QCOMPARE(listener.sockets, sockets);
            QCOMPARE(listener.pid, Pid(child.pid()));
            // The test program started the child itself, so its own pid and name are the parent's.
            QCOMPARE(listener.parentPID, Pid(::getpid()));
            QCOMPARE(listener.parentName, u"tst_portscanner"_s);
            QCOMPARE(listener.processName, u"tw_test_process"_s);
            QCOMPARE(listener.executablePath, QStringLiteral(TEST_PROCESS_PATH));
            // The first argument is the path of the program, followed by the steps exactly as
            // passed.
            QCOMPARE(listener.arguments, QStringList{QStringLiteral(TEST_PROCESS_PATH)} + steps);
            // The system reports a working directory with symbolic links resolved, so the
            // temporary path has to be resolved as well before the two can match.
            QCOMPARE(listener.workingDirectory, QDir(folder.path()).canonicalPath());
            QCOMPARE(listener.userName, ProcessInspector::userName(::geteuid()));
            // The start time is optional, and it must be present before the next line dereferences
            // it. The five seconds leave room for whole-second rounding and a slow start.
            QVERIFY(listener.startedAt);
            QVERIFY(qAbs(listener.startedAt->toSecsSinceEpoch() - now) <= 5);
            QVERIFY(!listener.protection);
            QVERIFY(!listener.containerName);
        }

        // Without merging, each socket is a listener of its own, IPv4 first.
        const QList<ListeningPort> separate =
            listenersOfPid(PortScanner::scan(withMerging(false)), child.pid());
        QCOMPARE(separate.size(), ipv6 ? 4 : 2);
        if (ipv6) {
            // The two sockets of a pair share a port, so they are neighbours in the sorted list.
            // The pair with the lower port takes indexes 0 and 1, the other 2 and 3.
            const int w = wildcardFirst ? 0 : 2;
            const int l = wildcardFirst ? 2 : 0;
            QCOMPARE(separate[w].address, u"0.0.0.0"_s);
            QCOMPARE(separate[w + 1].address, u"::"_s);
            QCOMPARE(separate[w + 1].exposure, Exposure::allInterfaces());
            QCOMPARE(separate[l].address, u"127.0.0.1"_s);
            QCOMPARE(separate[l + 1].address, u"::1"_s);
            QCOMPARE(separate[l + 1].exposure, Exposure::loopback());
        }
        // The peer that accepted nothing still lists its own listener only.
        QCOMPARE(listenersOfPid(all, peer.pid()).size(), 1);
    }

    // A real server whose working directory lies in a fixture project: the scan gives it
    // that project and the framework its manifest names, as the options allow.
    void projectAndFramework_data()
    {
        QTest::addColumn<ScanOptions>("options");
        QTest::addColumn<QString>("project"); // "name|marker|branch", empty: none
        QTest::addColumn<QString>("facts");   // "framework|version|detectedBy"

        QVERIFY(m_fixture.isValid());
        // writeTree() returns an error text, so an empty string means success. The "src/" entry
        // supplies the folder the child is started in, one level below the project root.
        QCOMPARE(writeTree(m_fixture.path(),
                           {{u"shop/package.json"_s,
                             R"({"dependencies": {"react": "^18.3.1", "next": "^14.2.3"}})"},
                            {u"shop/.git/HEAD"_s, "ref: refs/heads/checkout\n"},
                            {u"shop/src/"_s, {}}}),
                 QString());
        // Each variant starts as a copy of the defaults and changes one setting, so the outcome of
        // its row can be traced to that setting.
        const ScanOptions defaults;
        ScanOptions noBranch = defaults;
        noBranch.gitBranch = false;
        ScanOptions gitMarkerOnly = defaults;
        // With .git as the sole marker, the root stays the same folder but the marker named in the
        // result changes. The framework is still read from package.json.
        gitMarkerOnly.markers = {u".git"_s};
        ScanOptions elsewhere = defaults;
        elsewhere.projectFolders = {m_fixture.filePath(u"other"_s)};
        ScanOptions insideFolders = defaults;
        // The matching folder is second in the list and ends in a slash, so the row also covers a
        // search past the first entry and a path that is not in its plain form.
        insideFolders.projectFolders = {m_fixture.filePath(u"other"_s), m_fixture.path() + u'/'};
        ScanOptions noProjects = defaults;
        noProjects.detectFromWorkingDirectory = false;

        // The manifest names both react and next, and Next.js is the one reported. The version
        // "^14.2.3" is shortened to its major number, 14.
        const QString nextFacts = u"Next.js|14|package.json · next"_s;
        QTest::newRow("defaults") << defaults << u"shop|package.json|checkout"_s << nextFacts;
        QTest::newRow("no git branch") << noBranch << u"shop|package.json|-"_s << nextFacts;
        QTest::newRow("only .git marks a project")
            << gitMarkerOnly << u"shop|.git|checkout"_s << nextFacts;
        QTest::newRow("inside a project folder")
            << insideFolders << u"shop|package.json|checkout"_s << nextFacts;
        // An empty project column means that none may be found. The framework facts must then be
        // absent too, although the manifest still exists on disk.
        QTest::newRow("outside the project folders") << elsewhere << QString() << u"-|-|-"_s;
        QTest::newRow("no detection from the working directory")
            << noProjects << QString() << u"-|-|-"_s;
    }

    void projectAndFramework()
    {
        QFETCH(ScanOptions, options);
        QFETCH(QString, project);
        const QString root = m_fixture.filePath(u"shop"_s);
        // Started in shop/src rather than in shop, so the project is found only by walking up from
        // the working directory.
        TestProcess child(QStringList{u"listen"_s, u"127.0.0.1"_s, u"0"_s}, root + u"/src"_s);
        QVERIFY2(child.error().isEmpty(), qPrintable(child.error()));

        const auto listeners = listenersOfPid(PortScanner::scan(options), child.pid());
        QCOMPARE(listeners.size(), 1);
        const ListeningPort &listener = listeners.first();
        // The fixture is outside the build tree, but the test process's own path is not.
        if (ProjectResolver::framework(listener.processName, listener.executablePath,
                                       listener.arguments))
            QSKIP("the test process's path names a framework itself");
        // Compares presence in both directions: a project that turns up in a "none" row fails as
        // well as one that is missing.
        QCOMPARE(listener.project.has_value(), !project.isEmpty());
        if (listener.project) {
            QCOMPARE(listener.project->root, QFileInfo(root).canonicalFilePath());
            QCOMPARE(QStringList({listener.project->name, show(listener.project->marker),
                                  show(listener.project->gitBranch)})
                         .join(u'|'),
                     project);
        }
        QTEST(QStringList({show(listener.framework), show(listener.frameworkVersion),
                           show(listener.detectedBy)})
                  .join(u'|'),
              "facts");
    }

    // Enough descriptors that the fd folders are read by several threads: every listener
    // is still found once, with its own process's facts.
    void longWalkFindsEveryListener()
    {
        // Owning pointers keep all six children alive until the end of the test, through both
        // scans.
        std::vector<std::unique_ptr<TestProcess>> children;
        // Six processes with 400 extra descriptors each add about 2400 entries to the walk, on top
        // of whatever else the machine is running.
        for (int i = 0; i < 6; ++i) {
            children.push_back(std::make_unique<TestProcess>(
                QStringList{u"descriptors"_s, u"400"_s, u"listen"_s, u"127.0.0.1"_s, u"0"_s}));
            QVERIFY2(children.back()->error().isEmpty(), qPrintable(children.back()->error()));
        }
        const QList<ListeningPort> first = PortScanner::scan(ScanOptions());
        const QList<ListeningPort> second = PortScanner::scan(ScanOptions());
        for (const auto &child : children) {
            const QList<ListeningPort> mine = listenersOfPid(first, child->pid());
            QCOMPARE(mine.size(), 1);
            QCOMPARE(mine[0].port, child->ports().value(0));
            QCOMPARE(mine[0].arguments,
                     QStringList{QStringLiteral(TEST_PROCESS_PATH)} + child->arguments());
            // Compares whole records between two scans of the same processes, so a fact attached
            // to the wrong process in just one of them shows up.
            QCOMPARE(listenersOfPid(second, child->pid()), mine);
        }
    }

    // Who holds a port, from the kernel as it is now: the holder, a process under its pid
    // with another start time, anybody, nobody once it has gone.
    void holding()
    {
        // Held by pointer so that the test can end the process halfway and ask again about the
        // same port and pid.
        auto server =
            std::make_unique<TestProcess>(QStringList{u"listen"_s, u"127.0.0.1"_s, u"0"_s});
        QVERIFY2(server->error().isEmpty(), qPrintable(server->error()));
        const Port port = server->ports().value(0);
        const Pid pid = Pid(server->pid());
        const auto info = ProcessInspector::bsdInfo(pid);
        QVERIFY(info);

        // Returns both answers as one pair: whether anyone holds the port, and whether the process
        // asked about does.
        const auto asked = [port](Pid pid, std::optional<quint64> startTicks) {
            const PortScanner::PortHolding now = PortScanner::holding(port, pid, startTicks);
            return std::pair(now.held, now.byProcess);
        };
        QCOMPARE(asked(pid, info->startTicks), std::pair(true, true));
        // Without a start time the pid alone identifies the process.
        QCOMPARE(asked(pid, std::nullopt), std::pair(true, true));
        // One tick off stands for a pid that has been given to another process: the port is still
        // held, but not by the process that was meant.
        QCOMPARE(asked(pid, info->startTicks + 1), std::pair(true, false));
        QCOMPARE(asked(Pid(::getpid()), std::nullopt), std::pair(true, false));
        QCOMPARE(asked(0, std::nullopt), std::pair(true, false));
        // Ending the server frees the port. Even the correct pid and start time then give false
        // for both answers.
        server.reset();
        QCOMPARE(asked(pid, info->startTicks), std::pair(false, false));
    }

    // Every listener of a process carries the process's whole socket list. With thousands
    // of sockets in one process those lists must be one list shared by all its listeners,
    // or memory and time grow with the square of the sockets; the incremental scanner also
    // hands an unchanged process's list on from one scan to the next, full scans included,
    // so that comparing the two scans costs one comparison per listener.
    void manySocketsOfOneProcessShareOneList_data()
    {
        QTest::addColumn<bool>("incremental");
        QTest::newRow("full scan") << false;
        QTest::newRow("incremental scanner") << true;
    }
    void manySocketsOfOneProcessShareOneList()
    {
        QFETCH(bool, incremental);
        // With 3000 ports, each listener lists 3000 sockets. Separate copies would make 9,000,000
        // entries, one shared list makes 3000.
        constexpr qsizetype count = 3000;
        TestProcess child(QStringList{u"listen-many"_s, QString::number(count), u"127.0.0.1"_s});
        QVERIFY2(child.error().isEmpty(), qPrintable(child.error()));

        // Lives outside the lambda so that its state carries over from one scan to the next, which
        // the second half of the test depends on.
        IncrementalScanner scanner;
        const auto scan = [&] {
            return listenersOfPid(incremental ? scanner.scan(ScanOptions())
                                              : PortScanner::scan(ScanOptions()),
                                  child.pid());
        };
        const QList<ListeningPort> mine = scan();
        QCOMPARE(mine.size(), count);
        // Identifies lists by the address of their data. constData() matters here: a non-const
        // access could detach a shared QList and create the very copy this test rules out.
        QSet<const SocketInfo *> lists;
        qsizetype entries = 0;
        for (const ListeningPort &listener : mine) {
            QCOMPARE(listener.sockets.size(), count);
            if (!lists.contains(listener.sockets.constData())) {
                lists.insert(listener.sockets.constData());
                entries += listener.sockets.size();
            }
        }
        // Entries are added once per distinct list. One shared list gives 3000; a second copy
        // anywhere would already give 6000.
        QCOMPARE(entries, count);
        const QList<quint16> ports = child.ports();
        QCOMPARE(QSet<Port>(ports.cbegin(), ports.cend()).size(), count);

        if (!incremental)
            return;
        // The first pass is an ordinary follow-up scan. The second follows invalidate(), which
        // forces a full one, and must still hand on the same list.
        for (const bool full : {false, true}) {
            if (full)
                scanner.invalidate();
            const QList<ListeningPort> next = scan();
            QCOMPARE(next, mine);
            // The earlier result still holds its list, so that memory cannot have been freed and
            // reused. An equal address therefore proves that the list itself was handed on.
            for (const ListeningPort &listener : next)
                QCOMPARE(listener.sockets.constData(), mine.first().sockets.constData());
        }
    }

    void unchangedMachineGivesEqualScans()
    {
        TestProcess child(QStringList{u"listen"_s, u"127.0.0.1"_s, u"0"_s});
        QVERIFY2(child.error().isEmpty(), qPrintable(child.error()));
        // The two calls pass opposite flags, but with a single socket on a single port the result
        // must be the same. All fields are compared, so a fact that drifts between readings of an
        // unchanged process fails.
        const auto first = listenersOfPid(PortScanner::scan(true), child.pid());
        const auto second = listenersOfPid(PortScanner::scan(false), child.pid());
        QCOMPARE(first.size(), 1);
        QCOMPARE(first, second);
    }

private:
    // A member rather than a local, because projectAndFramework_data() fills it once and each row
    // of projectAndFramework() then reads it.
    QTemporaryDir m_fixture;
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(PortScannerTest)
#include "tst_portscanner.moc"
