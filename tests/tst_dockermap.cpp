/*
 * Checks how Docker's container listing becomes a map from host port to container, and how that
 * map is parsed, queried, cached and joined to scanned listeners. Tests that run docker put a
 * shell script in its place, which records its runs, so a test can count queries and see that no
 * process is left behind. Parsing is tested on raw bytes, queries on explicit path lists, and the
 * cache and scanner through setLocations, which must come before the first containers or scan call
 * of a test. The locations and the cached map are shared by the whole process, so the tests rely
 * on them being reset in between. Several tests measure real time against the query timeout or a
 * map's age.
 */
#include "DockerMapInternal.h"
#include "Listener.h"
#include "PortScanner.h"
#include "TestProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace TideWardenKit;
using namespace Qt::StringLiterals;

namespace {

// A docker executable written by the test: it logs its pid to "runs" and its template
// argument to "format", then runs `body`, in which $dir is its folder.
class StandIn
{
public:
    // The file objects are closed when they go out of scope, so the script is complete on disk and
    // no longer open for writing before a query starts it.
    explicit StandIn(const QByteArray &body, const QByteArray &output = {})
    {
        setOutput(output);
        QFile script(path());
        script.open(QIODevice::WriteOnly);
        // The pid is logged before the body runs, so a run that hangs or fails still counts.
        // printf '%s' writes the argument unchanged, without adding a newline or interpreting
        // backslashes.
        script.write("#!/bin/sh\ndir='" + QFile::encodeName(m_dir.path()) + "'\n" +
                     "echo $$ >> \"$dir/runs\"\nprintf '%s' \"$3\" > \"$dir/format\"\n" + body +
                     '\n');
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }

    QString path() const { return m_dir.filePath(u"docker"_s); }
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // Opening for writing truncates the file, so new output replaces the old. The script reads the
    // file when it runs, so a change shows up in the next query and not in a map already cached.
    void setOutput(const QByteArray &output) const
    {
        QFile file(this->file(u"output"_s));
        file.open(QIODevice::WriteOnly);
        file.write(output);
    }
    // Returns one pid per start, oldest first. Before the first start there is no log and the list
    // is empty, which tests use to prove that docker was not asked.
    QList<qint64> runs() const
    {
        QFile log(file(u"runs"_s));
        QList<qint64> pids;
        if (log.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : log.readAll().split('\n'))
                if (!line.isEmpty())
                    pids.append(line.toLongLong());
        }
        return pids;
    }
    // True once every stand-in that ran has gone and been reaped (a zombie keeps /proc/PID).
    bool allGone() const
    {
        // With no runs this is true as well, so a test that relies on it must also show that the
        // script ran.
        const QList<qint64> pids = runs();
        return std::none_of(pids.begin(), pids.end(),
                            [](qint64 pid) { return QFileInfo::exists(u"/proc/%1"_s.arg(pid)); });
    }

private:
    QTemporaryDir m_dir;
};

const QByteArray catOutput = "cat \"$dir/output\"";

// Turns a map into sorted text that a test can compare in one step. The order is that of strings,
// so "443 ..." comes before "80 ...". A missing label shows as "-", while a label that is present
// but empty would show as nothing.
QStringList describe(const ContainerMap &map)
{
    QStringList entries;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const DockerContainer &c = it.value();
        // The four texts are filled in by one call, so a "%1" inside a container name would not be
        // taken for a place marker.
        entries << u"%1 %2 %3 %4 %5"_s.arg(it.key()).arg(c.name, c.image,
                                                         c.composeProject.value_or(u"-"_s),
                                                         c.workingDirectory.value_or(u"-"_s));
    }
    entries.sort();
    return entries;
}

// Container i is published on port 10000 + i, so 2000 containers take ports 10000 to 11999. A
// count above 55536 would pass port 65535.
QByteArray manyContainers(int count)
{
    QByteArray output;
    for (int i = 0; i < count; ++i)
        output += "service-" + QByteArray::number(i) +
                  "\tregistry.example/team/image:" + QByteArray(40, 'v') +
                  "\t0.0.0.0:" + QByteArray::number(10000 + i) +
                  "->80/tcp\tproject\t/srv/project\n";
    return output;
}

// The scanned listener of the process `pid`, or null.
const ListeningPort *listenerOf(const QList<ListeningPort> &scan, qint64 pid)
{
    // The result points into `scan`, so the caller must keep that list in a variable for as long
    // as it uses the pointer. If a process has several listeners, the first one is returned.
    const auto found =
        std::find_if(scan.begin(), scan.end(), [pid](const auto &l) { return l.pid == pid; });
    return found == scan.end() ? nullptr : &*found;
}

// The version is set although the framework is not, so that a test can see whether attaching a
// container leaves it alone.
ListeningPort listener(const QString &processName, Port port)
{
    return Listener(port, 42, processName).framework(std::nullopt, u"1.0"_s);
}

} // namespace

class DockerMapTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { DockerMap::internal::setLocations(DockerMap::internal::defaultLocations()); }

    // A line holds five fields split by tabs: name, image, ports, compose project and working
    // directory. The expected entries use the format of describe.
    void parse_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("compose container, IPv4 and IPv6")
            << "web\tnginx:1.27\t0.0.0.0:8080->80/tcp, [::]:8080->80/tcp\tshop\t/Users/me/shop\n"_ba
            << QStringList{u"8080 web nginx:1.27 shop /Users/me/shop"_s};
        QTest::newRow("no labels") << "cache\tredis\t127.0.0.1:6379->6379/tcp\t\t\n"_ba
                                   << QStringList{u"6379 cache redis - -"_s};
        // One container gives an entry for each published port; "443/udp" has no host side and
        // adds nothing.
        QTest::newRow("several ports, one container")
            << "web\tcaddy\t0.0.0.0:80->80/tcp, 0.0.0.0:443->443/tcp, 443/udp\t\t"_ba
            << QStringList{u"443 web caddy - -"_s, u"80 web caddy - -"_s};
        // The colons inside an IPv6 address, and a zone such as %eth0, must not be mistaken for
        // the start of the port.
        QTest::newRow("IPv6 only forms")
            << "v6\timg\t[::1]:9000->9000/tcp, [fe80::1%eth0]:9001->80/tcp\t\t"_ba
            << QStringList{u"9000 v6 img - -"_s, u"9001 v6 img - -"_s};
        QTest::newRow("port range gives nothing")
            << "api\timg\t0.0.0.0:8000-8001->8000-8001/tcp\t\t"_ba << QStringList{};
        QTest::newRow("exposed, not published") << "db\tpostgres\t5432/tcp\t\t"_ba << QStringList{};
        QTest::newRow("later line wins")
            << "old\ta\t0.0.0.0:8080->80/tcp\t\t\nnew\tb\t0.0.0.0:8080->80/tcp\tp\t\n"_ba
            << QStringList{u"8080 new b p -"_s};
        // The first line has three tabs and so four fields. Empty labels still count as fields,
        // which is why the second line is kept.
        QTest::newRow("four fields skipped, others kept")
            << "short\ta\t0.0.0.0:1111->80/tcp\tp\nok\tb\t0.0.0.0:2222->80/tcp\t\t\n"_ba
            << QStringList{u"2222 ok b - -"_s};
        QTest::newRow("fields after the fifth ignored")
            << "x\ty\t0.0.0.0:3000->3000/tcp\tp\t/w\textra\t0.0.0.0:4000->1/tcp"_ba
            << QStringList{u"3000 x y p /w"_s};
        // The ports field, the third, is empty here. Text that looks like a mapping stands in the
        // other four and must be ignored.
        QTest::newRow("ports only from the ports field")
            << "a:1->b\t0.0.0.0:5->6\t\tq:7->\t:8->"_ba << QStringList{};
        QTest::newRow("empty lines, no final newline")
            << "\n\nx\ty\t0.0.0.0:3001->3000/tcp\t\t\n\n"_ba << QStringList{u"3001 x y - -"_s};
        // 65535 is the highest port. 65536 must not wrap round to 0, and the twenty-digit number
        // does not even fit in 64 bits.
        QTest::newRow("port numbers out of range")
            << "x\ty\t0.0.0.0:65536->1/tcp, 0.0.0.0:99999999999999999999->1/tcp, "
               "0.0.0.0:65535->1/tcp\t\t"_ba
            << QStringList{u"65535 x y - -"_s};
        // The literal is split before "b" because a hex escape takes in all hex digits that
        // follow, so "\xfeb" would be a single escape. The cut-off sequence \xc3 must not swallow
        // the tab after it.
        QTest::newRow("invalid UTF-8 replaced")
            << "we\xff\xfe"
               "b\tnginx\t0.0.0.0:8081->80/tcp\t\xc3\t\n"_ba
            << QStringList{u"8081 we\uFFFD\uFFFDb nginx \uFFFD -"_s};
        // The explicit length is needed because the data begins with a null byte, where a plain C
        // string would end.
        QTest::newRow("binary noise") << QByteArray("\0\x01\t\t\t\t\xff:1\n", 11) << QStringList{};
        QTest::newRow("empty") << QByteArray() << QStringList{};
    }

    void parse()
    {
        QFETCH(QByteArray, output);
        QTEST(describe(DockerMap::internal::parse(output)), "entries");
    }

    void queryRunsTheFirstExecutableWithTheTemplate()
    {
        StandIn docker(catOutput, "web\tnginx\t0.0.0.0:8080->80/tcp\tshop\t/srv/shop\n"
                                  "bad\xff\tx\t0.0.0.0:8081->80/tcp\t\t\n");
        StandIn later(catOutput, "other\tx\t0.0.0.0:9090->80/tcp\t\t\n");
        QTemporaryDir scratch;
        QFile plain(scratch.filePath(u"not-executable"_s));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const ContainerMap map =
            DockerMap::internal::query({scratch.filePath(u"missing"_s), plain.fileName(),
                                        scratch.path(), docker.path(), later.path()});
        QCOMPARE(describe(map),
                 (QStringList{u"8080 web nginx shop /srv/shop"_s, u"8081 bad\uFFFD x - -"_s}));
        QCOMPARE(later.runs().size(), 0);
        QFile format(docker.file(u"format"_s));
        QVERIFY(format.open(QIODevice::ReadOnly));
        const QString expected = u"{{.Names}}\t{{.Image}}\t{{.Ports}}\t{{.Label "
                                 u"\"com.docker.compose.project\"}}\t{{.Label "
                                 u"\"com.docker.compose.project.working_dir\"}}"_s;
        QCOMPARE(QString::fromUtf8(format.readAll()), expected);
        // The length confirms that the separators are real tabs: written as a backslash and a "t",
        // the four of them would make it 128.
        QCOMPARE(expected.size(), 124);
    }

    void queryWithoutDocker()
    {
        QTemporaryDir scratch;
        QCOMPARE(DockerMap::internal::query({scratch.filePath(u"docker"_s)}), ContainerMap());
        QCOMPARE(DockerMap::internal::query({}), ContainerMap());
    }

    void defaultLocations()
    {
        const QStringList locations = DockerMap::internal::defaultLocations();
        QCOMPARE(locations.first(), u"/usr/local/bin/docker"_s);
        for (const char *path : {"/opt/homebrew/bin/docker", "/usr/bin/docker", "/snap/bin/docker"})
            QVERIFY(locations.contains(QLatin1String(path)));
        // indexOf gives -1 for a missing entry, so this also fails when the second path is not in
        // the list.
        QVERIFY(locations.indexOf(u"/opt/homebrew/bin/docker"_s) <
                locations.indexOf(QDir::homePath() + u"/.orbstack/bin/docker"_s));
        QVERIFY(locations.indexOf(u"/Applications/Docker.app/Contents/Resources/bin/docker"_s) > 0);
    }

    // Elapsed time must be at least minimumMs and below maximumMs. Rows that start at `timeout`
    // must wait it out, with 1500 ms to spare for ending the process; rows that start at 0 must
    // finish before it.
    void queryFaults_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("minimumMs");
        QTest::addColumn<int>("maximumMs");
        const int timeout = DockerMap::internal::timeoutMilliseconds;
        const QByteArray line = "x\ty\t0.0.0.0:1234->80/tcp\t\t";
        // exec makes sleep take over the script's pid, so the logged pid is that of the process
        // that hangs.
        QTest::newRow("hangs") << "exec sleep 30"_ba << QStringList{} << timeout << timeout + 1500;
        // An ignored signal stays ignored across exec, so SIGTERM does not end this sleep and the
        // query has to use something stronger.
        QTest::newRow("hangs and ignores SIGTERM")
            << "trap '' TERM\nexec sleep 30"_ba << QStringList{} << timeout << timeout + 1500;
        // A line that arrived before the timeout is dropped: a listing cut short counts as no
        // listing.
        QTest::newRow("prints, then hangs")
            << "echo '" + line + "'\nexec sleep 30" << QStringList{} << timeout << timeout + 1500;
        // The valid line goes to stderr, so an entry here would mean that stderr had been parsed.
        QTest::newRow("fails with text on stderr")
            << "echo 'Cannot connect to the Docker daemon' >&2\necho '" + line + "' >&2\nexit 1"
            << QStringList{} << 0 << timeout;
        // A failing exit code does not discard what was printed, unlike a timeout.
        QTest::newRow("prints, then fails")
            << "echo '" + line + "'\nexit 1" << QStringList{u"1234 x y - -"_s} << 0 << timeout;
        // The end of the output is not the end of docker: the query still waits for the process,
        // and the timeout empties the result.
        QTest::newRow("closes stdout, then runs on")
            << "echo '" + line + "'\nexec >&-\nexec sleep 30" << QStringList{} << timeout
            << timeout + 1500;
        // Output that does not stop has to be cut off before the timeout, and none of it is kept.
        QTest::newRow("endless output")
            << "exec yes '" + line + "'" << QStringList{} << 0 << timeout;
    }

    void queryFaults()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, minimumMs);
        QFETCH(int, maximumMs);
        StandIn docker(body);
        QElapsedTimer clock;
        clock.start();
        const ContainerMap map = DockerMap::internal::query({docker.path()});
        const qint64 elapsed = clock.elapsed();
        QTEST(describe(map), "entries");
        QVERIFY2(elapsed >= minimumMs && elapsed < maximumMs, qPrintable(QString::number(elapsed)));
        QCOMPARE(docker.runs().size(), 1);
        // Checked straight after the query returns, so the query itself must have ended and reaped
        // the process.
        QVERIFY(docker.allGone());
    }

    // More than a pipe buffer arrives whole and at once: the output is read while docker runs.
    void largeListing()
    {
        const QByteArray output = manyContainers(2000);
        // The listing is about 249 kB. A reader that waited for docker to exit first would leave
        // it blocked on a full pipe until the timeout.
        QVERIFY(output.size() > 2 * 64 * 1024);
        StandIn docker(catOutput, output);
        QElapsedTimer clock;
        clock.start();
        const ContainerMap map = DockerMap::internal::query({docker.path()});
        QVERIFY(clock.elapsed() < DockerMap::internal::timeoutMilliseconds);
        QCOMPARE(map.size(), 2000);
        QCOMPARE(map.value(11999).name, u"service-1999"_s);
        QVERIFY(docker.allGone());
    }

    void cacheServesYoungMaps()
    {
        StandIn docker(catOutput, "web\tnginx\t0.0.0.0:8080->80/tcp\t\t\n");
        DockerMap::internal::setLocations({docker.path()});
        QCOMPARE(DockerMap::containers(8.0).value(8080).name, u"web"_s);
        docker.setOutput("api\tnode\t0.0.0.0:8080->80/tcp\t\t\n");
        QCOMPARE(DockerMap::containers(8.0).value(8080).name, u"web"_s);
        QCOMPARE(docker.runs().size(), 1);
        // An age of 0 accepts no cached map, so these two calls raise the count from 1 to 3.
        QCOMPARE(DockerMap::containers(0).value(8080).name, u"api"_s);
        QCOMPARE(DockerMap::containers(0).value(8080).name, u"api"_s);
        QCOMPARE(docker.runs().size(), 3);
        // After 400 ms the map is older than the 0.3 s allowed, which forces the fourth run. The
        // call after that finds the new map young enough.
        QTest::qSleep(400);
        DockerMap::containers(0.3);
        QCOMPARE(docker.runs().size(), 4);
        DockerMap::containers(0.3);
        QCOMPARE(docker.runs().size(), 4);
    }

    // The age counts from the end of the query, and an empty answer is cached like any other.
    void cacheAgeAndEmptyMaps()
    {
        // The script takes longer than the 0.8 s allowed. Were the age counted from the start of
        // the query, the map would be too old on arrival and the second call would run docker
        // again.
        StandIn docker("sleep 1\n" + catOutput);
        DockerMap::internal::setLocations({docker.path()});
        QVERIFY(DockerMap::containers(0.8).isEmpty());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(DockerMap::containers(0.8).isEmpty());
        QVERIFY(clock.elapsed() < 500);
        QCOMPARE(docker.runs().size(), 1);
    }

    // Docker runs without the lock: a caller that finds a fresh map is not held up by a
    // slow query that another caller started.
    void slowQueryBlocksNobody()
    {
        // Without the file "slow" the test in brackets fails, the sleep is skipped and the script
        // goes on to cat. The first query is therefore quick, and creating the file slows down the
        // later ones.
        StandIn docker("[ -e \"$dir/slow\" ] && sleep 1.5\n" + catOutput,
                       "web\tnginx\t0.0.0.0:8080->80/tcp\t\t\n");
        DockerMap::internal::setLocations({docker.path()});
        QCOMPARE(DockerMap::containers(8.0).size(), 1);
        QFile(docker.file(u"slow"_s)).open(QIODevice::WriteOnly);
        QScopedPointer<QThread> slow(QThread::create([] { DockerMap::containers(0); }));
        slow->start();
        // The second logged pid shows that the other thread's query is inside docker before the
        // clock starts.
        QTRY_COMPARE(docker.runs().size(), 2);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(DockerMap::containers(60).size(), 1);
        QVERIFY(clock.elapsed() < 500);
        // If the slow query had already ended, the quick answer above would prove nothing.
        QVERIFY(!slow->isFinished());
        QVERIFY(slow->wait(5000));
        QVERIFY(docker.allGone());
    }

    void attachContainers()
    {
        ContainerMap containers;
        containers.insert(8080, {u"web"_s, u"nginx:1.27"_s, u"shop"_s, u"/srv/shop"_s});
        containers.insert(6379, {u"cache"_s, u"redis:7"_s, std::nullopt, std::nullopt});
        // The first two are runtime processes on mapped ports. The third is on 5432, which has no
        // container; the last two are on mapped ports, but "node" and "docker" do not count as
        // runtimes.
        QList<ListeningPort> listeners{listener(u"docker-proxy"_s, 8080),
                                       listener(u"com.docker.backend"_s, 6379),
                                       listener(u"OrbStack Helper"_s, 5432),
                                       listener(u"node"_s, 8080), listener(u"docker"_s, 6379)};
        const QList<ListeningPort> before = listeners;
        PortScanner::attachContainers(listeners, containers);

        QCOMPARE(listeners[0].framework, u"Docker"_s);
        QCOMPARE(listeners[0].containerName, u"web"_s);
        QCOMPARE(listeners[0].project, (Project{u"shop"_s, u"/srv/shop"_s, u"compose"_s}));
        QCOMPARE(listeners[0].detectedBy, u"Docker Compose · nginx:1.27"_s);
        QCOMPARE(listeners[0].frameworkVersion, u"1.0"_s);
        QCOMPARE(listeners[0].category(), PortCategory::project);

        QCOMPARE(listeners[1].containerName, u"cache"_s);
        // Without compose labels the project takes the container's name and has no folder.
        QCOMPARE(listeners[1].project, (Project{u"cache"_s, QString(), u"compose"_s}));
        QCOMPARE(listeners[1].detectedBy, u"Docker · redis:7"_s);

        // An unmapped port, and processes that are no container runtime, keep their facts.
        QCOMPARE(listeners.mid(2), before.mid(2));
    }

    void scanNamesContainerPorts()
    {
        // Port 0 lets the system choose a free port, so the listing can be written only after this
        // process is listening and has reported its port.
        TestProcess forwarder({u"name"_s, u"docker-proxy"_s, u"listen"_s, u"127.0.0.1"_s, u"0"_s});
        QVERIFY2(forwarder.error().isEmpty(), qPrintable(forwarder.error()));
        const QByteArray port = QByteArray::number(forwarder.ports().value(0));
        StandIn docker(catOutput,
                       "web\tnginx:1.27\t127.0.0.1:" + port +
                           "->80/tcp\tshop\t/srv/shop\nother\tx\t0.0.0.0:1->1/tcp\t\t\n");
        DockerMap::internal::setLocations({docker.path()});

        ScanOptions options;
        // With the option off, the same listener must stay without a container and docker must not
        // run, although the listing has a match for it.
        options.dockerCompose = false;
        const auto plainScan = PortScanner::scan(options);
        const ListeningPort *plain = listenerOf(plainScan, forwarder.pid());
        QVERIFY(plain);
        QCOMPARE(plain->processName, u"docker-proxy"_s);
        QCOMPARE(plain->containerName, std::nullopt);
        QCOMPARE(docker.runs().size(), 0);

        options.dockerCompose = true;
        const auto scan = PortScanner::scan(options);
        const ListeningPort *found = listenerOf(scan, forwarder.pid());
        QVERIFY(found);
        QCOMPARE(found->framework, u"Docker"_s);
        QCOMPARE(found->containerName, u"web"_s);
        QCOMPARE(found->project, (Project{u"shop"_s, u"/srv/shop"_s, u"compose"_s}));
        QCOMPARE(found->detectedBy, u"Docker Compose · nginx:1.27"_s);
        QCOMPARE(docker.runs().size(), 1);
        PortScanner::scan(options); // the map is young: no second run
        QCOMPARE(docker.runs().size(), 1);
    }

    void scanWithoutContainerRuntimeAsksNothing()
    {
        TestProcess server({u"listen"_s, u"127.0.0.1"_s, u"0"_s});
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        StandIn docker(catOutput);
        DockerMap::internal::setLocations({docker.path()});
        const auto scan = PortScanner::scan(ScanOptions());
        // This also needs a machine on which no container runtime is listening, since such a
        // listener would make the scan ask docker.
        QVERIFY(std::none_of(scan.begin(), scan.end(), [](const auto &l) { return l.isDocker(); }));
        // Shows that the scan did find listeners, so the zero runs below are not due to an empty
        // scan.
        QVERIFY(listenerOf(scan, server.pid()));
        QCOMPARE(docker.runs().size(), 0);
    }
};

// The tests need no display, so the main function creates no GUI application. The moc output is
// included below it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(DockerMapTest)
#include "tst_dockermap.moc"
