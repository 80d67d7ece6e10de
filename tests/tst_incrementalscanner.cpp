// The incremental scanner against the full scan, with a family of real processes that fork,
// exit, open and close listeners, hand sockets to each other and exec between scans. The
// test runs in a network namespace of its own, so that only its own listeners are seen and
// the rest of the machine cannot make the two scans differ.

#include "IncrementalScanner.h"
#include "PortScanner.h"
#include "PrivateNetwork.h"
#include "ProjectTree.h"
#include "TestProcess.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using namespace TideWardenKit;

namespace {

// The process family helper, driven one command at a time.
class Family
{
public:
    Family()
    {
        m_head.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_head.start(QStringLiteral(PROCESS_FAMILY_PATH), {});
        const QString ready = readLine();
        if (ready.startsWith(QLatin1String("READY ")))
            m_members.insert(0, {ready.mid(6).toLongLong(), {}});
    }
    ~Family()
    {
        m_head.closeWriteChannel();
        m_head.waitForFinished(5000);
        // Members end when their channels close; wait so that none outlives the test.
        for (const Member &member : std::as_const(m_members))
            waitGone(member.pid);
    }

    bool isReady() const { return m_members.contains(0); }

    // The reply's words, "OK" first, or an empty list (and `error()`) on failure.
    QStringList ask(const QString &command)
    {
        m_head.write(command.toUtf8() + '\n');
        const QString reply = readLine();
        if (!reply.startsWith(QLatin1String("OK"))) {
            m_error = command + QLatin1String(" -> ") + reply;
            return {};
        }
        return reply.split(u' ', Qt::SkipEmptyParts);
    }
    QString error() const { return m_error; }

    struct Member
    {
        qint64 pid = 0;
        QMap<int, quint16> sockets; // descriptor -> port
    };
    QMap<int, Member> &members() { return m_members; }

    static bool waitGone(qint64 pid)
    {
        QDeadlineTimer deadline(5000);
        while (QFileInfo::exists(u"/proc/%1"_s.arg(pid)) && !deadline.hasExpired())
            QThread::msleep(2);
        return !QFileInfo::exists(u"/proc/%1"_s.arg(pid));
    }

private:
    QString readLine()
    {
        while (!m_head.canReadLine()) {
            if (!m_head.waitForReadyRead(10000))
                return u"(no answer)"_s;
        }
        return QString::fromUtf8(m_head.readLine()).trimmed();
    }

    QProcess m_head;
    QMap<int, Member> m_members;
    QString m_error;
};

// The entries that only one of two lists holds, for a failure message.
QString difference(const QList<ListeningPort> &actual, const QList<ListeningPort> &expected)
{
    const auto line = [](const ListeningPort &l) {
        return u"  %1 %2 exe %3 args %4 cwd %5 project %6 parent %7 %8 user %9"_s
                   .arg(l.id(), l.processName, l.executablePath, l.arguments.join(u' '),
                        l.workingDirectory.value_or(QString()),
                        l.project ? l.project->root : QString())
                   .arg(l.parentPID)
                   .arg(l.parentName, l.userName) +
               u" sockets %1"_s.arg(l.sockets.size());
    };
    QStringList text{u"only in the incremental scan:"_s};
    for (const ListeningPort &l : actual)
        if (!expected.contains(l))
            text << line(l);
    text << u"only in the full scan:"_s;
    for (const ListeningPort &l : expected)
        if (!actual.contains(l))
            text << line(l);
    return text.join(u'\n');
}

QList<ListeningPort> withoutPids(QList<ListeningPort> list, const QSet<qint64> &pids)
{
    list.removeIf([&](const ListeningPort &l) { return pids.contains(l.pid); });
    return list;
}

// What a poll walked beyond the fd folders of the processes new since the last scan: empty
// when it walked only those.
QString walkedBeyondNewProcesses(const IncrementalScanner::Work &work)
{
    if (work.full)
        return u"a full scan"_s;
    if (work.fdFoldersWalked > work.processesNew)
        return u"%1 walked, %2 new"_s.arg(work.fdFoldersWalked).arg(work.processesNew);
    return {};
}

} // namespace

class IncrementalScannerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unchangedMachineWalksOnlyNewProcesses();
    void passedSocketFoundByNextFullScan();
    void socketOfAnUnlistedProcessIsNoNews();
    void optionsChangeMakesAFullScan();
    void factChangedUnderARunningProcess_data();
    void factChangedUnderARunningProcess();
    void matchesFullScanUnderChurn();

private:
    QString m_skipReason;
    ScanOptions m_options;
};

void IncrementalScannerTest::initTestCase()
{
    m_skipReason = enterPrivateNetwork();
    m_options.dockerCompose = false;
}

void IncrementalScannerTest::unchangedMachineWalksOnlyNewProcesses()
{
    if (!m_skipReason.isEmpty())
        QSKIP(qPrintable(m_skipReason));
    Family family;
    QVERIFY(family.isReady());
    QVERIFY2(!family.ask(u"listen 0"_s).isEmpty(), qPrintable(family.error()));
    QVERIFY2(!family.ask(u"fork 0"_s).isEmpty(), qPrintable(family.error()));

    IncrementalScanner scanner;
    const QList<ListeningPort> first = scanner.scan(m_options);
    QVERIFY(scanner.lastWork().full);
    QCOMPARE(first.size(), 2); // the listener and the child that inherited it

    const QList<ListeningPort> second = scanner.scan(m_options);
    // Processes of the rest of the machine may have started meanwhile; nothing else is
    // walked.
    const QString extra = walkedBeyondNewProcesses(scanner.lastWork());
    QVERIFY2(extra.isEmpty(), qPrintable(extra));
    QVERIFY2(second == first, qPrintable(difference(second, first)));
    const QList<ListeningPort> full = PortScanner::scan(m_options);
    QVERIFY2(second == full, qPrintable(difference(second, full)));
}

void IncrementalScannerTest::passedSocketFoundByNextFullScan()
{
    if (!m_skipReason.isEmpty())
        QSKIP(qPrintable(m_skipReason));
    Family family;
    QVERIFY(family.isReady());
    const QStringList receiver = family.ask(u"fork 0"_s);
    const QStringList socket = family.ask(u"listen 0"_s);
    QVERIFY2(!receiver.isEmpty() && !socket.isEmpty(), qPrintable(family.error()));

    IncrementalScanner scanner;
    QCOMPARE(scanner.scan(m_options).size(), 1);
    QVERIFY(!family.ask(u"pass 0 %1 %2 keep"_s.arg(receiver[1], socket[2])).isEmpty());
    const QList<ListeningPort> full = PortScanner::scan(m_options);
    QCOMPARE(full.size(), 2);
    // Nothing in the kernel's socket dump or the process list tells of the new holder.
    QCOMPARE(scanner.scan(m_options).size(), 1);
    const QStringList other = family.ask(u"listen 0"_s);
    QVERIFY(!other.isEmpty());
    scanner.invalidate();
    const QList<ListeningPort> afterFull = scanner.scan(m_options);
    const QList<ListeningPort> fullWithOther = PortScanner::scan(m_options);
    QCOMPARE(fullWithOther.size(), 3);
    QVERIFY2(afterFull == fullWithOther, qPrintable(difference(afterFull, fullWithOther)));
    QVERIFY(scanner.lastWork().full);

    // Handed over and closed by the sender, the socket's known holder no longer names it:
    // seen at once, also by the first poll after a full scan.
    QVERIFY(!family.ask(u"pass 0 %1 %2 move"_s.arg(receiver[1], other[2])).isEmpty());
    const QList<ListeningPort> moved = scanner.scan(m_options);
    QVERIFY(!scanner.lastWork().full);
    const QList<ListeningPort> fullAfterMove = PortScanner::scan(m_options);
    QCOMPARE(fullAfterMove.size(), 3);
    QVERIFY2(moved == fullAfterMove, qPrintable(difference(moved, fullAfterMove)));
}

// A socket whose holder the scan does not list (here another user's) stays unclaimed from
// scan to scan; that alone must not send every poll through every fd folder.
void IncrementalScannerTest::socketOfAnUnlistedProcessIsNoNews()
{
    if (!m_skipReason.isEmpty())
        QSKIP(qPrintable(m_skipReason));
    if (::geteuid() != 0)
        QSKIP("starting a process of another user needs root");
    const OtherUserListener other;
    QVERIFY2(other.error().isEmpty(), qPrintable(other.error()));

    Family family;
    QVERIFY(family.isReady());
    QVERIFY(!family.ask(u"listen 0"_s).isEmpty());
    IncrementalScanner scanner;
    QCOMPARE(scanner.scan(m_options).size(), 1); // only the user's own
    const QList<ListeningPort> again = scanner.scan(m_options);
    const QString extra = walkedBeyondNewProcesses(scanner.lastWork());
    QVERIFY2(extra.isEmpty(), qPrintable(extra));
    QCOMPARE(again.size(), 1);
}

void IncrementalScannerTest::optionsChangeMakesAFullScan()
{
    if (!m_skipReason.isEmpty())
        QSKIP(qPrintable(m_skipReason));
    IncrementalScanner scanner;
    scanner.scan(m_options);
    scanner.scan(m_options);
    QVERIFY(!scanner.lastWork().full);
    ScanOptions other = m_options;
    other.mergeSockets = !other.mergeSockets;
    scanner.scan(other);
    QVERIFY(scanner.lastWork().full);
}

// One row for each fact of a running process that a poll reads again: each change alters
// that fact alone, so a poll that missed it would keep the listener as it was. In a change,
// {copy} stands for a copy of the family's program and {folder} for an empty folder.
void IncrementalScannerTest::factChangedUnderARunningProcess_data()
{
    QTest::addColumn<QStringList>("setup"); // the holder listens before the first scan
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("needsRoot");

    // Exec'd once, the member runs under the argument vector that the copy keeps.
    QTest::newRow("executable path")
        << QStringList{u"listen 0"_s, u"exec 0"_s} << u"exec 0 {copy}"_s << false;
    QTest::newRow("arguments") << QStringList{u"listen 0"_s} << u"exec 0"_s << false;
    QTest::newRow("name") << QStringList{u"listen 0"_s} << u"name 0 renamed"_s << false;
    QTest::newRow("working directory")
        << QStringList{u"listen 0"_s} << u"chdir 0 {folder}"_s << false;
    QTest::newRow("parent") << QStringList{u"fork 0"_s, u"listen 1"_s} << u"exit 0"_s << false;
    QTest::newRow("parent name") << QStringList{u"fork 0"_s, u"listen 1"_s} << u"name 0 renamed"_s
                                 << false;
    QTest::newRow("user") << QStringList{u"listen 0"_s} << u"user 0 65534"_s << true;
}

void IncrementalScannerTest::factChangedUnderARunningProcess()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, change);
    QFETCH(bool, needsRoot);
    if (!m_skipReason.isEmpty())
        QSKIP(qPrintable(m_skipReason));
    if (needsRoot && ::geteuid() != 0)
        QSKIP("changing a process's user needs root");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString copy = folder.filePath(QFileInfo(QStringLiteral(PROCESS_FAMILY_PATH)).fileName());
    QVERIFY(QFile::copy(QStringLiteral(PROCESS_FAMILY_PATH), copy));
    const QString empty = folder.filePath(u"empty"_s);
    QVERIFY(QDir().mkdir(empty));
    change.replace(u"{copy}"_s, copy).replace(u"{folder}"_s, empty);

    Family family;
    QVERIFY(family.isReady());
    for (const QString &step : std::as_const(setup))
        QVERIFY2(!family.ask(step).isEmpty(), qPrintable(family.error()));
    ScanOptions options = m_options;
    options.currentUserOnly = false; // the holder stays listed under another user
    IncrementalScanner scanner;
    const QList<ListeningPort> before = scanner.scan(options);
    QCOMPARE(before.size(), 1);

    QVERIFY2(!family.ask(change).isEmpty(), qPrintable(family.error()));
    // A member's exit is answered once its descriptors are closed, which the kernel does
    // before it hands the member's children to the head: the new parent may show a moment
    // after the answer.
    QList<ListeningPort> full;
    QVERIFY2(QTest::qWaitFor([&] { return (full = PortScanner::scan(options)) != before; }),
             "the step changed nothing that a scan shows");
    const QList<ListeningPort> poll = scanner.scan(options);
    QVERIFY(!scanner.lastWork().full);
    QVERIFY2(poll == full, qPrintable(difference(poll, full)));
}

void IncrementalScannerTest::matchesFullScanUnderChurn()
{
    if (!m_skipReason.isEmpty())
        QSKIP(qPrintable(m_skipReason));
    QTemporaryDir folders;
    QVERIFY(folders.isValid());
    QVERIFY(
        writeTree(folders.path(), {{u"web/package.json"_s, R"({"dependencies":{"next":"14.1.0"}})"},
                                   {u"api/go.mod"_s, "module api\n"}})
            .isEmpty());
    const QStringList places{folders.filePath(u"web"_s), folders.filePath(u"api"_s), u"/"_s};

    Family family;
    QVERIFY(family.isReady());
    auto &members = family.members();
    // A failure prints its seed; TW_CHURN_SEED replays it.
    const quint32 seed = qEnvironmentVariableIsSet("TW_CHURN_SEED")
                             ? qgetenv("TW_CHURN_SEED").toUInt()
                             : QRandomGenerator::global()->generate();
    qInfo("seed %u", seed);
    QRandomGenerator random(seed);
    const auto pick = [&](auto &&accept) -> int {
        QList<int> ids;
        for (auto it = members.cbegin(); it != members.cend(); ++it)
            if (accept(it.value()))
                ids.append(it.key());
        return ids.isEmpty() ? -1 : ids[random.bounded(int(ids.size()))];
    };
    const auto any = [](const Family::Member &) { return true; };
    const auto holding = [](const Family::Member &m) { return !m.sockets.isEmpty(); };

    IncrementalScanner scanner;
    for (int step = 0; step < 160; ++step) {
        // The receiver of a socket that another process still holds (the sender's other
        // descriptor of it, a child that inherited it, or the sender's kept copy) leaves no
        // trace until the next full scan.
        QSet<qint64> maybeUnseen;
        const int choice = random.bounded(9);
        const int id = pick(any);
        QString done;
        if (choice == 0 && members.size() < 8) {
            const QStringList reply = family.ask(u"fork %1"_s.arg(id));
            QVERIFY2(!reply.isEmpty(), qPrintable(family.error()));
            members.insert(reply[1].toInt(), {reply[2].toLongLong(), members[id].sockets});
            done = u"fork"_s;
        } else if (choice == 1 && members.size() > 1) {
            const qint64 pid = members[id].pid;
            QVERIFY2(!family.ask(u"exit %1"_s.arg(id)).isEmpty(), qPrintable(family.error()));
            members.remove(id);
            QVERIFY(Family::waitGone(pid));
            done = u"exit"_s;
        } else if (choice == 2 && members[id].sockets.size() < 3) {
            const QStringList reply = family.ask(u"listen %1"_s.arg(id));
            QVERIFY2(!reply.isEmpty(), qPrintable(family.error()));
            members[id].sockets.insert(reply[2].toInt(), quint16(reply[1].toUInt()));
            done = u"listen"_s;
        } else if (choice == 3 && pick(holding) >= 0) {
            const int holder = pick(holding);
            const int fd = members[holder].sockets.firstKey();
            QVERIFY(!family.ask(u"close %1 %2"_s.arg(holder).arg(fd)).isEmpty());
            members[holder].sockets.remove(fd);
            done = u"close"_s;
        } else if ((choice == 4 || choice == 5) && pick(holding) >= 0 && members.size() > 1) {
            const int from = pick(holding);
            const int to =
                pick([&](const Family::Member &m) { return m.pid != members[from].pid; });
            const int fd = members[from].sockets.lastKey();
            const bool keep = choice == 4;
            const QStringList reply = family.ask(
                u"pass %1 %2 %3 %4"_s.arg(from).arg(to).arg(fd).arg(keep ? u"keep"_s : u"move"_s));
            QVERIFY2(!reply.isEmpty(), qPrintable(family.error()));
            members[to].sockets.insert(reply[1].toInt(), members[from].sockets[fd]);
            if (!keep)
                members[from].sockets.remove(fd);
            maybeUnseen.insert(members[to].pid);
            done = u"pass %1 from %2 to %3"_s.arg(keep ? u"keep"_s : u"move"_s)
                       .arg(members[from].pid)
                       .arg(members[to].pid);
        } else if (choice == 6) {
            QVERIFY2(!family.ask(u"exec %1"_s.arg(id)).isEmpty(), qPrintable(family.error()));
            done = u"exec"_s;
        } else if (choice == 7) {
            const QString place = places[random.bounded(int(places.size()))];
            QVERIFY(!family.ask(u"chdir %1 %2"_s.arg(id).arg(place)).isEmpty());
            done = u"chdir"_s;
        } else if (choice == 8) {
            QVERIFY(!family.ask(u"name %1 member-%2"_s.arg(id).arg(step)).isEmpty());
            done = u"name"_s;
        }
        if (done.isEmpty())
            continue;

        const QList<ListeningPort> incremental = scanner.scan(m_options);
        const QList<ListeningPort> full = PortScanner::scan(m_options);
        QVERIFY2(withoutPids(incremental, maybeUnseen) == withoutPids(full, maybeUnseen),
                 qPrintable(u"after step %1 (%2):\n"_s.arg(step).arg(done) +
                            difference(incremental, full)));
        if (!maybeUnseen.isEmpty()) {
            scanner.invalidate();
            const QList<ListeningPort> again = scanner.scan(m_options);
            QVERIFY2(again == full, qPrintable(difference(again, full)));
        }
    }
}

QTEST_GUILESS_MAIN(IncrementalScannerTest)
#include "tst_incrementalscanner.moc"
