// The notifier against a stand-in notification server on a private session bus, and once
// against a real one (dunst under Xvfb): what it posts, and which answers reach the store.
// The store scans for real where a real process is to be stopped.

#include "Notifier.h"

#include "PortScanner.h"

#include "DesktopSession.h"
#include "NotificationServerStandIn.h"
#include "TestProcess.h"

#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QMutex>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <csignal>

using namespace TideWarden;
using namespace TideWardenKit;
using namespace Qt::StringLiterals;

// Drives the one shared Notifier against private D-Bus buses and checks the effects from outside:
// the notices received, the store's toast, the URLs opened and the processes still alive. A test
// starts its bus first, then the notification server, then a Fixture, which hands the notifier new
// settings, a new store and that bus. Scans are real but filtered through OwnProcesses, so a
// process has to be added and rescanned before the store knows it. To show that something was not
// posted, the tests post one more notice and compare everything that arrived up to it.
Q_DECLARE_METATYPE(NotificationStyle)

namespace {

// Records the addresses that would have gone to the browser.
class Browser : public QObject
{
    Q_OBJECT

public:
    // In order of arrival, since the tests compare the whole list. It is emptied before each test
    // and each data row.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by its name with a QUrl, so it has to stay a slot called "open"
    // with this parameter.
    void open(const QUrl &url) { opened.append(url); }
};

// Alive, and not a zombie waiting to be reaped.
bool running(qint64 pid)
{
    // A process that has been reaped has no /proc entry, so opening the file fails and it counts
    // as gone.
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The command name stands in parentheses and may itself hold blanks and parentheses, so the
    // state is found from the last one. In "12 (a) b) S 1" the last ")" is at index 8 and the
    // state "S" at index 10.
    const qsizetype end = line.lastIndexOf(')');
    // Without a ")" `end` is -1 and the answer is false; the size check keeps a cut-off line from
    // being read past its end.
    return end > 0 && line.size() > end + 2 && line.at(end + 2) != 'Z' && line.at(end + 2) != 'X';
}

// The names "web" and "vite" come back in the expected bodies, so changing them here breaks those
// rows. Without a folder the sentence has no "from" part.
PortConflict conflictOn(Port port, Pid holder, const std::optional<QString> &folder = {})
{
    return {port, u"web"_s, holder, folder, u"vite"_s, 424242};
}

// The machine as a real scan sees it, but only the processes that the test started: no
// answer can reach anybody else's process.
class OwnProcesses
{
public:
    // Takes effect at the next scan: a process added after the last rescan is not in the store's
    // list yet.
    void add(qint64 pid)
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->pids.insert(Pid(pid));
    }
    // From now on the scans see every process as started `ticks` clock ticks later: as
    // if a newcomer had taken over its pid.
    void shiftStartTicks(quint64 ticks)
    {
        // Replaces the earlier shift and does not add to it. Each scan starts from the real ticks,
        // so repeated scans do not drift either.
        QMutexLocker lock(&m_state->mutex);
        m_state->tickShift = ticks;
    }
    // The scan function holds its own reference to the state, so a scan that is still running when
    // this object goes has valid data to read.
    PortStore::Engine engine() const
    {
        PortStore::Engine engine;
        engine.scan = [state = m_state](const ScanOptions &options) {
            // The slow real scan runs before the lock is taken, so add() and shiftStartTicks() do
            // not wait for it.
            QList<ListeningPort> listeners = PortScanner::scan(options);
            QMutexLocker lock(&state->mutex);
            // Everything else that listens on this machine is dropped here, which is what keeps a
            // kill in these tests away from foreign processes.
            listeners.removeIf(
                [&](const ListeningPort &listener) { return !state->pids.contains(listener.pid); });
            for (ListeningPort &listener : listeners) {
                // A listener whose start is unknown stays unknown; shifting it would make up a
                // value.
                if (listener.startTicks)
                    *listener.startTicks += state->tickShift;
            }
            return listeners;
        };
        return engine;
    }

private:
    struct State
    {
        // Guards both fields, which the test changes while a scan may be reading them.
        QMutex mutex;
        QSet<Pid> pids;
        quint64 tickShift = 0;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// A listening test process in a project folder of its own.
std::unique_ptr<TestProcess> devServer(const QTemporaryDir &projects, const QString &name)
{
    // A folder for each name makes each server a project of its own, which the tests rely on when
    // they count dev servers.
    const QString folder = projects.filePath(name);
    QDir().mkpath(folder);
    QFile marker(folder + u"/package.json"_s);
    // A marker that cannot be written is not reported here; it would show later as a wrong number
    // of dev servers.
    if (marker.open(QIODevice::WriteOnly))
        marker.write(R"({"name": "app"})");
    // Port 0 lets the system choose a free port, so parallel runs do not collide. The caller has
    // to check error() before using the process.
    return std::make_unique<TestProcess>(QStringList{u"listen"_s, u"127.0.0.1"_s, u"0"_s}, folder);
}

// A store and a notifier connected to the notification server of `address`.
struct Fixture
{
    // The settings come first because the store is built on them. The notifier gets all three
    // objects before the test posts anything, as it may still point at those of the test before.
    explicit Fixture(const QString &address, SettingsData data = {})
        : settings(std::move(data), false), store(settings, own.engine()), client(address)
    {
        Notifier::shared().setSettings(&settings);
        Notifier::shared().setStore(&store);
        Notifier::shared().connectTo(client.bus());
    }

    bool rescan()
    {
        // Waits with the event loop running, so work that is queued to this thread can finish. The
        // result is false when the scan takes longer than qWaitFor's default time, and callers
        // wrap it in QVERIFY.
        QFuture<void> done = store.refresh();
        return QTest::qWaitFor([&] { return done.isFinished(); });
    }

    // Members are built in the order of declaration, and the store's initializer uses both `own`
    // and `settings`, so these two have to stay above it.
    OwnProcesses own;
    AppSettings settings;
    PortStore store;
    BusClient client;
};

} // namespace

class NotifierTest : public QObject
{
    Q_OBJECT

    Browser m_browser;

private slots:
    void initTestCase()
    {
        // Both web schemes go to the recorder, so a test run opens no browser window and the URL
        // can be compared.
        QDesktopServices::setUrlHandler(u"http"_s, &m_browser, "open");
        QDesktopServices::setUrlHandler(u"https"_s, &m_browser, "open");
    }
    void cleanupTestCase()
    {
        // The handlers refer to m_browser, so they are taken back before the test object and its
        // member go.
        QDesktopServices::unsetUrlHandler(u"http"_s);
        QDesktopServices::unsetUrlHandler(u"https"_s);
    }
    void init() { m_browser.opened.clear(); }

    void conflictNotice_data();
    void conflictNotice();
    void conflictNoticeTamesNames_data();
    void conflictNoticeTamesNames();
    void sleepOfferTitles_data();
    void sleepOfferTitles();
    void badgeOnlyPostsNothing();
    void answersReachTheStoreOnlyFromTheServer_data();
    void answersReachTheStoreOnlyFromTheServer();
    void killFreeLeavesAnotherHolderAlone_data();
    void killFreeLeavesAnotherHolderAlone();
    void killFreeAnnouncesOnlyAFreedPort_data();
    void killFreeAnnouncesOnlyAFreedPort();
    void sleepOffer_data();
    void sleepOffer();
    void realServerRoundTrip();
};

void NotifierTest::conflictNotice_data()
{
    QTest::addColumn<NotificationStyle>("style");
    QTest::addColumn<bool>("playSound");
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<std::optional<QString>>("folder");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("actions");

    // One labelled "Open :3000"; the click on the notice itself carries no label.
    const QStringList actions{u"kill-free"_s,  u"Kill & free port"_s, u"open"_s,
                              u"Open :3000"_s, u"default"_s,          QString()};
    // The expected text has "~" for this path: home plus "/code/R&D <web>" reads "~/code/R&amp;D
    // &lt;web&gt;". The escaping is expected here because the server of this row announces
    // "body-markup".
    const QString home = QDir::homePath();
    QTest::newRow("banner, folder in the home folder, markup")
        << NotificationStyle::banner << false
        << QStringList{u"actions"_s, u"body"_s, u"body-markup"_s}
        << std::optional(home + u"/code/R&D <web>"_s)
        << u"web from ~/code/R&amp;D &lt;web&gt; is holding it. vite tried to start on the same "
           u"port."_s
        << actions;
    // This server does not announce "actions", so the notice has to come without any, and a plain
    // body without escapes.
    QTest::newRow("alert with sound, no folder, plain text, no actions")
        << NotificationStyle::alert << true << QStringList{u"body"_s} << std::optional<QString>()
        << u"web is holding it. vite tried to start on the same port."_s << QStringList();
    // Only the home folder is shortened; "/srv/web" stays whole.
    QTest::newRow("folder outside the home folder")
        << NotificationStyle::banner << false << QStringList{u"actions"_s}
        << std::optional(u"/srv/web"_s)
        << u"web from /srv/web is holding it. vite tried to start on the same port."_s << actions;
}

void NotifierTest::conflictNotice()
{
    QFETCH(NotificationStyle, style);
    QFETCH(bool, playSound);
    QFETCH(QStringList, capabilities);
    QFETCH(std::optional<QString>, folder);
    QFETCH(QString, body);
    QFETCH(QStringList, actions);

    PrivateBus bus;
    QVERIFY2(bus.error().isEmpty(), qPrintable(bus.error()));
    // The capabilities are what the notifier adapts to, so they are fixed per row.
    NotificationServerStandIn server(bus.address(), capabilities);
    SettingsData data;
    data.notificationStyle = style;
    data.playSound = playSound;
    Fixture f(bus.address(), data);

    Notifier::shared().postConflict(conflictOn(3000, 100, folder));
    QTRY_COMPARE(server.received().size(), 1);
    const auto &notice = server.received().first();
    QCOMPARE(notice.title, u"Port 3000 is already in use"_s);
    QCOMPARE(notice.body, body);
    QCOMPARE(notice.actions, actions);
    // The hint has to be absent for a banner, not merely set to a lower value.
    QCOMPARE(notice.hints.contains(u"urgency"_s), style == NotificationStyle::alert);
    // A missing hint gives an empty string, so with the sound off this passes when no sound is
    // named.
    QCOMPARE(notice.hints.value(u"sound-name"_s).toString(),
             playSound ? u"message-new-instant"_s : QString());
    // A missing hint reads as false, so with the sound on the notifier may leave it out or send
    // false.
    QCOMPARE(notice.hints.value(u"suppress-sound"_s).toBool(), !playSound);
}

// Other programs' names and folders are put into the sentence on one line, as written, and
// cannot reorder it.
void NotifierTest::conflictNoticeTamesNames_data()
{
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("challenger");
    QTest::addColumn<QString>("body");
    // These names look like the markers of QString::arg. Filled in one after the other, a holder
    // called "%1" could be replaced by a later name; here all three have to come out unchanged.
    QTest::newRow("placeholders") << u"%1"_s << u"/srv/%2"_s << u"%3"_s
                                  << u"%1 from /srv/%2 is holding it. %3 tried to start on the "
                                     u"same port."_s;
    // A line break becomes one blank, and "\r\n" counts as one break: "vi\r\nte" gives "vi te"
    // with a single blank.
    QTest::newRow("line breaks") << u"we\nb"_s << u"/srv/a\nb"_s << u"vi\r\nte"_s
                                 << u"we b from /srv/a b is holding it. vi te tried to start on "
                                    u"the same port."_s;
    QTest::newRow("overrides") << u"ab\u202Ecod.exe"_s << u"/srv/\u202Eb"_s << u"x\u2066y"_s
                               << u"abcod.exe from /srv/b is holding it. xy tried to start on "
                                  u"the same port."_s;
    // Right-to-left names are kept but wrapped in U+2068 and U+2069, which isolate them so that
    // the English words around them keep their order. The other rows show that left-to-right names
    // get no such wrapping.
    QTest::newRow("right-to-left")
        << u"\u05E9"_s << u"/srv/\u05D0"_s << u"\u05D1"_s
        << u"\u2068\u05E9\u2069 from \u2068/srv/\u05D0\u2069 is holding it. \u2068\u05D1\u2069 "
           u"tried to start on the same port."_s;
}

void NotifierTest::conflictNoticeTamesNames()
{
    QFETCH(QString, holder);
    QFETCH(QString, folder);
    QFETCH(QString, challenger);
    QFETCH(QString, body);
    PrivateBus bus;
    QVERIFY2(bus.error().isEmpty(), qPrintable(bus.error()));
    // No "body-markup" here, so the expected texts are compared without escapes.
    NotificationServerStandIn server(bus.address(), {u"body"_s});
    Fixture f(bus.address());

    Notifier::shared().postConflict({3000, holder, 100, folder, challenger, 424242});
    QTRY_COMPARE(server.received().size(), 1);
    QCOMPARE(server.received().first().body, body);
}

void NotifierTest::sleepOfferTitles_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("title");
    // One server needs its own wording: "server is", against "servers are" for three.
    QTest::newRow("one") << 1 << u"1 dev server is still running"_s;
    QTest::newRow("three") << 3 << u"3 dev servers are still running"_s;
}

void NotifierTest::sleepOfferTitles()
{
    QFETCH(int, count);
    QFETCH(QString, title);
    PrivateBus bus;
    QVERIFY2(bus.error().isEmpty(), qPrintable(bus.error()));
    NotificationServerStandIn server(bus.address(), {u"actions"_s});
    Fixture f(bus.address());

    // The count is passed in directly, so the store needs no running servers for this.
    Notifier::shared().postSleepOffer(count);
    Notifier::shared().post(u"Port 3000 is free"_s, u"Stopped node (web) in 0.2 s"_s);
    QTRY_COMPARE(server.received().size(), 2);
    QCOMPARE(server.received().at(0).title, title);
    QCOMPARE(server.received().at(0).body, u"Your computer is going to sleep. Stop them now?"_s);
    QCOMPARE(server.received().at(0).actions,
             (QStringList{u"kill-all"_s, u"Kill all dev servers"_s}));
    // Plain notices carry no actions.
    QCOMPARE(server.received().at(1).title, u"Port 3000 is free"_s);
    // The server does accept actions, so the empty list comes from the notice and not from a
    // missing capability.
    QCOMPARE(server.received().at(1).actions, QStringList());
}

void NotifierTest::badgeOnlyPostsNothing()
{
    PrivateBus bus;
    QVERIFY2(bus.error().isEmpty(), qPrintable(bus.error()));
    NotificationServerStandIn server(bus.address(), {u"actions"_s});
    SettingsData data;
    data.notificationStyle = NotificationStyle::badgeOnly;
    Fixture f(bus.address(), data);

    Notifier::shared().post(u"Port 3000 stopped"_s, u"gone"_s);
    Notifier::shared().postConflict(conflictOn(3000, 100));
    Notifier::shared().postSleepOffer(2);
    // The style changes only after the three posts. If they had been kept back rather than
    // dropped, they would arrive ahead of "after".
    f.settings.update([](SettingsData &d) { d.notificationStyle = NotificationStyle::banner; });
    Notifier::shared().post(u"after"_s, u"the style changed"_s);
    // Notices leave in order: the last one's arrival shows that none came before it.
    QTRY_COMPARE(server.received().size(), 1);
    QCOMPARE(server.received().first().title, u"after"_s);
}

void NotifierTest::answersReachTheStoreOnlyFromTheServer_data()
{
    QTest::addColumn<QString>("sender"); // "server" or "forger"
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("closedFirst");
    QTest::addColumn<AddressHost>("host");
    QTest::addColumn<QString>("opened"); // empty: nothing

    QTest::newRow("open") << u"server"_s << u"open"_s << false << AddressHost::localhost
                          << u"http://localhost:3000"_s;
    QTest::newRow("a click on the notice opens")
        << u"server"_s << u"default"_s << false << AddressHost::loopbackIP
        << u"http://127.0.0.1:3000"_s;
    // The forged signal carries the right id and a valid action; only the connection that sends it
    // is wrong.
    QTest::newRow("another connection's signal")
        << u"forger"_s << u"open"_s << false << AddressHost::localhost << QString();
    // A conflict notice offers "kill-free", "open" and "default"; "kill-all" belongs to the sleep
    // offer, so it must do nothing here.
    QTest::newRow("an action the notice does not carry")
        << u"server"_s << u"kill-all"_s << false << AddressHost::localhost << QString();
    QTest::newRow("a notice already closed")
        << u"server"_s << u"open"_s << true << AddressHost::localhost << QString();
}

void NotifierTest::answersReachTheStoreOnlyFromTheServer()
{
    QFETCH(QString, sender);
    QFETCH(QString, action);
    QFETCH(bool, closedFirst);
    QFETCH(AddressHost, host);
    QFETCH(QString, opened);

    PrivateBus bus;
    QVERIFY2(bus.error().isEmpty(), qPrintable(bus.error()));
    NotificationServerStandIn server(bus.address(), {u"actions"_s});
    SettingsData data;
    data.host = host;
    Fixture f(bus.address(), data);
    // A misrouted "kill-all" would stop it.
    QTemporaryDir projects;
    const auto devServerProcess = devServer(projects, u"app"_s);
    QVERIFY2(devServerProcess->error().isEmpty(), qPrintable(devServerProcess->error()));
    f.own.add(devServerProcess->pid());
    QVERIFY(f.rescan());
    // Makes sure that "kill-all" would have a target; otherwise the checks at the end would prove
    // nothing.
    QCOMPARE(f.store.devServers().size(), 1);
    BusClient forger(bus.address());

    // Nothing listens on these ports, so opening them opens the plain address.
    Notifier::shared().postConflict(conflictOn(3000, 100));
    // The second notice is the marker: its answer opens in every row, so its URL shows that the
    // first answer has been dealt with.
    Notifier::shared().postConflict(conflictOn(3001, 100));
    QTRY_COMPARE(server.received().size(), 2);
    const uint id = server.received().at(0).id;
    if (closedFirst)
        server.close(id);
    if (sender == u"server")
        server.invokeAction(id, action);
    else
        forger.bus().send(NotificationServerStandIn::actionInvokedSignal(id, action));
    // The forged signal has to be through the bus before the second answer goes out. Otherwise the
    // test could finish before the signal had a chance to do harm.
    forger.settle();
    // The second notice's answer comes after the first one's and always opens.
    server.invokeAction(server.received().at(1).id, u"open"_s);

    // With the "open" row this is port 3000, then 3001; with the forger's row only 3001. Comparing
    // the whole list catches a wrong order as well as an extra URL.
    QList<QUrl> expected;
    if (!opened.isEmpty())
        expected << QUrl(opened);
    expected << QUrl(host == AddressHost::localhost ? u"http://localhost:3001"_s
                                                    : u"http://127.0.0.1:3001"_s);
    QTRY_COMPARE(m_browser.opened.size(), expected.size());
    QCOMPARE(m_browser.opened, expected);
    // No kill is in flight, nor was one reported.
    QVERIFY(f.store.killing().isEmpty());
    QCOMPARE(f.store.toast(), std::nullopt);
    QVERIFY(running(devServerProcess->pid()));
}

void NotifierTest::killFreeLeavesAnotherHolderAlone_data()
{
    QTest::addColumn<bool>("samePid");
    QTest::addColumn<bool>("rescan");
    QTest::newRow("another process on the port") << false << true;
    // The holder went and another server took the port within the scan interval.
    QTest::newRow("another process on the port, the last scan still lists the holder")
        << false << false;
    // Pid and port match the notice here; only the start ticks tell the two processes apart.
    QTest::newRow("a newcomer under the holder's pid, one clock tick later") << true << true;
}

// The notice named one process; another holds the port when the user answers.
void NotifierTest::killFreeLeavesAnotherHolderAlone()
{
    QFETCH(bool, samePid);
    QFETCH(bool, rescan);
    PrivateBus bus;
    QVERIFY2(bus.error().isEmpty(), qPrintable(bus.error()));
    NotificationServerStandIn server(bus.address(), {u"actions"_s});
    Fixture f(bus.address());

    // Held by pointer so that it can be ended in the middle of the test to release its port.
    auto first = std::make_unique<TestProcess>(QStringList{u"listen"_s, u"127.0.0.1"_s, u"0"_s});
    QVERIFY2(first->error().isEmpty(), qPrintable(first->error()));
    const Port port = first->ports().first();
    f.own.add(first->pid());
    QVERIFY(f.rescan());
    Notifier::shared().postConflict(conflictOn(port, Pid(first->pid())));
    QTRY_COMPARE(server.received().size(), 1);

    std::unique_ptr<TestProcess> second;
    if (samePid) {
        // One tick is the smallest difference there is, so the comparison of start times has to be
        // exact.
        f.own.shiftStartTicks(1);
    } else {
        // The first process must be gone before the second starts, since both listen on the same
        // address and port.
        first.reset();
        second = std::make_unique<TestProcess>(
            QStringList{u"listen"_s, u"127.0.0.1"_s, QString::number(port)});
        QVERIFY2(second->error().isEmpty(), qPrintable(second->error()));
        f.own.add(second->pid());
    }
    // Without this scan the store still lists the first holder, which matches the notice, so the
    // list alone cannot reveal the change.
    if (rescan)
        QVERIFY(f.rescan());
    server.invokeAction(server.received().first().id, u"kill-free"_s);
    QTRY_VERIFY(f.store.toast().has_value());
    QCOMPARE(f.store.toast()->text,
             u"Another process holds :%1 now; nothing was stopped"_s.arg(port));
    QVERIFY(f.store.killing().isEmpty());
    // `second` is null in the row that keeps the pid, so the process to look at depends on the
    // row.
    QVERIFY(running(samePid ? first->pid() : second->pid()));
    // Notices leave in order: nothing said the port was free before this one.
    Notifier::shared().post(u"after"_s, u"the answer"_s);
    QTRY_COMPARE(server.received().size(), 2);
    QCOMPARE(server.received().at(1).title, u"after"_s);
}

void NotifierTest::killFreeAnnouncesOnlyAFreedPort_data()
{
    QTest::addColumn<bool>("killChildren");
    QTest::newRow("the children go too: the port is free") << true;
    QTest::newRow("the children keep the socket") << false;
}

// The holder's children inherited its listening socket; the port is free only when they
// have gone with it.
void NotifierTest::killFreeAnnouncesOnlyAFreedPort()
{
    QFETCH(bool, killChildren);
    PrivateBus bus;
    QVERIFY2(bus.error().isEmpty(), qPrintable(bus.error()));
    NotificationServerStandIn server(bus.address(), {u"actions"_s});
    SettingsData data;
    data.killChildren = killChildren;
    Fixture f(bus.address(), data);

    // Held on a signal, so that the children keep the socket after the holder has gone.
    TestProcess holder({u"hold"_s, u"listen"_s, u"127.0.0.1"_s, u"0"_s, u"tree"_s});
    QVERIFY2(holder.error().isEmpty(), qPrintable(holder.error()));
    const Port port = holder.ports().first();
    // A value that is not reported turns into 0 here.
    const qint64 child = holder.values(u"CHILD"_s).value(0).toLongLong();
    const qint64 grandchild = holder.values(u"GRANDCHILD"_s).value(0).toLongLong();
    // Has to come before the guard below: kill() with pid 0 signals the test's whole process
    // group.
    QVERIFY(child > 0 && grandchild > 0);
    // When the children are to be kept, nothing else in the test ends them. The guard also runs
    // when a check returns early.
    const auto endChildren = qScopeGuard([child, grandchild] {
        ::kill(pid_t(child), SIGKILL);
        ::kill(pid_t(grandchild), SIGKILL);
    });
    // Only the holder is added; its children stay filtered out of the store's list although they
    // share the socket.
    f.own.add(holder.pid());
    QVERIFY(f.rescan());
    Notifier::shared().postConflict(conflictOn(port, Pid(holder.pid())));
    QTRY_COMPARE(server.received().size(), 1);

    server.invokeAction(server.received().first().id, u"kill-free"_s);
    // Stopping a process takes longer than the default wait may allow.
    QTRY_VERIFY_WITH_TIMEOUT(f.store.toast().has_value(), 10'000);
    // The toast reads the same in both rows, because the holder was stopped either way. Only the
    // "is free" notice tells them apart.
    QCOMPARE(f.store.toast()->text, u"Stopped tw_test_process on :%1"_s.arg(port));
    QVERIFY(!running(holder.pid()));
    QCOMPARE(running(child), !killChildren);

    Notifier::shared().post(u"after"_s, u"the answer"_s);
    QStringList titles;
    // Waits for the last title and not for a number of notices, so a wrongly posted "is free"
    // shows up in the comparison instead of being missed.
    QTRY_VERIFY([&] {
        titles.clear();
        for (const auto &notice : server.received())
            titles << notice.title;
        return titles.contains(u"after"_s);
    }());
    // With the children killed there are three titles: in use, free, after. With the children left
    // there are two, since the port is still held.
    QStringList expected{u"Port %1 is already in use"_s.arg(port)};
    if (killChildren)
        expected << u"Port %1 is free"_s.arg(port);
    expected << u"after"_s;
    QCOMPARE(titles, expected);
    // Reading index 1 relies on the comparison above having passed.
    if (killChildren)
        QVERIFY(server.received().at(1).body.startsWith(u"Stopped tw_test_process ("_s));
}

void NotifierTest::sleepOffer_data()
{
    QTest::addColumn<bool>("offer");
    QTest::addColumn<int>("servers");
    QTest::addColumn<bool>("fromLogind");
    QTest::addColumn<QString>("title"); // empty: no offer

    QTest::newRow("two servers") << true << 2 << true << u"2 dev servers are still running"_s;
    QTest::newRow("the setting off") << false << 2 << true << QString();
    QTest::newRow("no dev server") << true << 0 << true << QString();
    QTest::newRow("sent by another connection") << true << 2 << false << QString();
}

void NotifierTest::sleepOffer()
{
    QFETCH(bool, offer);
    QFETCH(int, servers);
    QFETCH(bool, fromLogind);
    QFETCH(QString, title);

    PrivateBus session;
    // The sleep signal travels on the system bus and the notices on the session bus, so the test
    // needs one of each kind.
    PrivateBus system(PrivateBus::Kind::System);
    QVERIFY2(session.error().isEmpty(), qPrintable(session.error()));
    QVERIFY2(system.error().isEmpty(), qPrintable(system.error()));
    NotificationServerStandIn server(session.address(), {u"actions"_s});
    BusClient logind(system.address());
    // Owning this name is what makes the connection count as logind; `sender` sends the same
    // signal without it.
    QVERIFY(logind.bus().registerService(u"org.freedesktop.login1"_s));
    BusClient sender(system.address());

    SettingsData data;
    data.offerKillOnSleep = offer;
    Fixture f(session.address(), data);
    std::vector<std::unique_ptr<TestProcess>> devServers;
    QTemporaryDir projects;
    for (int i = 0; i < servers; ++i) {
        devServers.push_back(devServer(projects, u"app%1"_s.arg(i)));
        QVERIFY2(devServers.back()->error().isEmpty(), qPrintable(devServers.back()->error()));
        f.own.add(devServers.back()->pid());
    }
    QVERIFY(f.rescan());
    // Also holds for the row without servers, where the store has to be empty for the offer to
    // stay away.
    QCOMPARE(f.store.devServers().size(), servers);

    BusClient watcher(system.address());
    Notifier::shared().offerBeforeSleep(watcher.bus());
    watcher.settle(); // logind's owner is known

    auto prepare = QDBusMessage::createSignal(
        u"/org/freedesktop/login1"_s, u"org.freedesktop.login1.Manager"_s, u"PrepareForSleep"_s);
    // logind sends true before the computer sleeps and false after it wakes; the offer belongs to
    // the first.
    prepare << true;
    (fromLogind ? logind : sender).bus().send(prepare);
    (fromLogind ? logind : sender).settle();
    // Lets the notifier's side receive the signal before "after" is posted, so an offer it caused
    // comes first in the list.
    watcher.settle();
    Notifier::shared().post(u"after"_s, u"the signal"_s);

    QStringList expected;
    if (!title.isEmpty())
        expected << title;
    expected << u"after"_s;
    QTRY_COMPARE(server.received().size(), expected.size());
    QStringList titles;
    for (const auto &notice : server.received())
        titles << notice.title;
    QCOMPARE(titles, expected);
}

// dunst shows the notice; its context menu (a command that keeps the menu's lines and
// picks the "kill-free" line) offers "Open" once and answers the notice, and the holder
// that the notice named is stopped.
void NotifierTest::realServerRoundTrip()
{
    // Has to be up before dunst starts, which needs a display to show the notice.
    XServer display;
    QVERIFY2(display.error().isEmpty(), qPrintable(display.error()));
    PrivateBus bus;
    QVERIFY2(bus.error().isEmpty(), qPrintable(bus.error()));
    QTemporaryDir config;
    QFile picker(config.filePath(u"pick"_s));
    QVERIFY(picker.open(QIODevice::WriteOnly));
    // dunst writes the menu to the command's input and takes the printed line as the choice. The
    // script keeps a copy beside itself and prints the first line that contains ",kill-free]".
    picker.write(
        "#!/bin/sh\ncat > \"$0.lines\"\nexec /usr/bin/grep -m1 -F ,kill-free] \"$0.lines\"\n");
    // Writes the script out and releases it: Linux refuses to run a file that is still open for
    // writing.
    picker.close();
    QVERIFY(picker.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QFile dunstrc(config.filePath(u"dunstrc"_s));
    QVERIFY(dunstrc.open(QIODevice::WriteOnly));
    dunstrc.write("[global]\n    dmenu = " + picker.fileName().toUtf8() + "\n");
    dunstrc.close();
    const QString dunst = QStandardPaths::findExecutable(u"dunst"_s);
    QVERIFY2(!dunst.isEmpty(), "dunst is not installed (scripts/install-deps.sh installs it)");
    BackgroundProgram server(dunst, {u"-config"_s, dunstrc.fileName()});
    QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));

    Fixture f(bus.address());
    // dunst starts as a separate program, so the notice has to wait until it owns the service
    // name.
    QTRY_VERIFY_WITH_TIMEOUT(
        f.client.bus().interface()->isServiceRegistered(u"org.freedesktop.Notifications"_s),
        10'000);
    TestProcess holder({u"listen"_s, u"127.0.0.1"_s, u"0"_s});
    QVERIFY2(holder.error().isEmpty(), qPrintable(holder.error()));
    const Port port = holder.ports().first();
    f.own.add(holder.pid());
    QVERIFY(f.rescan());

    Notifier::shared().postConflict(conflictOn(port, Pid(holder.pid())));
    // When dunstctl fails or prints nothing the result is empty, which the polling checks below
    // take as "not yet".
    const auto dunstctl = [](const QStringList &arguments) {
        QProcess process;
        process.start(u"dunstctl"_s, arguments);
        process.waitForFinished(10'000);
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    };
    // The context menu is only of use once the notice is on the screen.
    QTRY_COMPARE_WITH_TIMEOUT(dunstctl({u"count"_s, u"displayed"_s}), u"1"_s, 10'000);
    dunstctl({u"context"_s});
    QTRY_VERIFY_WITH_TIMEOUT(!running(holder.pid()), 15'000);
    // The same name that the script builds from its own path.
    QFile lines(picker.fileName() + u".lines"_s);
    QVERIFY(lines.open(QIODevice::ReadOnly));
    const QString offered = QString::fromUtf8(lines.readAll());
    // The notice has two actions that open the port, but the one for the click has an empty label,
    // so the menu may show this text once only.
    QCOMPARE(offered.count(u"Open :%1"_s.arg(port)), 1);

    dunstctl({u"close-all"_s});
    // The closed notice is looked up in dunst's history, which shows that the title reached it as
    // posted.
    QTRY_VERIFY(dunstctl({u"history"_s}).contains(u"Port %1 is already in use"_s.arg(port)));
}

int main(int argc, char **argv)
{
    // Has to be set before the application object is built, since that is when Qt chooses its
    // platform; the test's own side then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    NotifierTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_notifier.moc"
