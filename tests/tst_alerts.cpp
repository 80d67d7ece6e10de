// The comparison of each applied scan with the one before: scripted scans through the
// store's refresh, the notices it posts through its hooks, and the conflict badge on a clock
// driven by hand.

#include "FakeClock.h"
#include "Listener.h"
#include "PortStore.h"
#include "TestProcess.h"

#include <QMutex>
#include <QTest>

using namespace TideWarden;
using namespace TideWardenKit;
using namespace Qt::StringLiterals;

using Listeners = QList<ListeningPort>;
using Conflicts = QList<PortConflict>;

namespace {

// The result has an executable but no project. Rows built on it therefore expect watched-port
// notices and no "New dev server": port 4000 under pid 1 comes and goes in silence.
ListeningPort service(Port port, Pid pid)
{
    return Listener(port, pid, u"postgres"_s).executable(u"/usr/lib/postgresql/15/bin/postgres"_s);
}

// The project root follows from the name: "api" gives /srv/api. A process of this kind that was
// absent from the scan before is what the rows expect a "New dev server" notice for.
ListeningPort project(Port port, Pid pid, const QString &name)
{
    return Listener(port, pid).executable(u"/usr/bin/node"_s).project(name, u"/srv/"_s + name);
}

// The `--inspect` argument is the one difference from project(). The rows expect such a listener
// not to be announced although it belongs to a project.
ListeningPort inspector(Port port, Pid pid, const QString &name)
{
    return Listener(project(port, pid, name))
        .arguments({u"node"_s, u"--inspect"_s, u"server.js"_s});
}

// The first party is fixed, with pid 100 to match service(3000, 100). Port, challenger pid and
// challenger name vary, and the badge tests compare the whole value, so the name counts there too.
PortConflict conflict(Port port, Pid challenger, const QString &challengerName = u"vite"_s)
{
    return {port, u"web"_s, 100, u"/srv/web"_s, challengerName, challenger};
}

// One applied scan: what it sees, the ports a kill marked just before it, and the notices
// expected from it ("title | body", conflicts as "conflict PORT:PID").
struct Step
{
    Listeners listeners;
    Conflicts conflicts = {};
    // A non-empty set also changes how the scan is started: Fixture::apply() then goes through
    // stop() instead of a plain refresh.
    QSet<Port> markedBefore = {};
    // Empty means that the scan must post nothing, not that its notices go unchecked, because
    // scripts() compares the whole list.
    QStringList notices = {};
};
using Script = QList<Step>;

// A scan and a conflict search that return the current step's values.
class ScriptedEngine
{
public:
    // Call this before the scan starts. The lock is there because the store may run the two
    // functions below on another thread while the test sets the next step.
    void set(const Step &step)
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->step = step;
    }
    PortStore::Engine engine(Clock *clock) const
    {
        // Both functions ignore their arguments and return the scripted values. They hold the
        // shared state rather than a copy of the step, so an engine handed out once, as in
        // Fixture, still sees each step set later.
        return {clock,
                [state = m_state](const ScanOptions &) {
                    QMutexLocker lock(&state->mutex);
                    return state->step.listeners;
                },
                [state = m_state](const QSet<Port> &, const Listeners &, double) {
                    QMutexLocker lock(&state->mutex);
                    return state->step.conflicts;
                }};
    }

private:
    struct State
    {
        QMutex mutex;
        Step step;
    };
    // Shared with the functions given to the store, so a scan that is still running keeps the
    // mutex and the step alive even when this object is gone.
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// The member order matters: the initialiser of `store` uses the settings, the engine and the
// clock, so these three must be declared before it.
struct Fixture
{
    explicit Fixture(SettingsData data) : settings(std::move(data), false)
    {
        // The hooks flatten a notice into one string, which lets a single QStringList hold both
        // kinds in the order they were posted.
        store.postNotification = [this](const QString &title, const QString &body) {
            posted << title + u" | "_s + body;
        };
        store.postConflict = [this](const PortConflict &c) {
            posted << u"conflict %1:%2"_s.arg(c.port).arg(c.challengerPID);
        };
    }

    // Applies the step's scan; the notices it posted.
    QStringList apply(const Step &step)
    {
        // Clearing first limits the result to this step's notices. The step must be in the engine
        // before the refresh or the kill starts, or the scan would return the values of the step
        // before.
        posted.clear();
        engine.set(step);
        // Exactly one of the two runs. After a kill no extra refresh follows, since a second scan
        // of the same step would be compared with the first one and shift the script by one.
        QFuture<void> done =
            step.markedBefore.isEmpty() ? store.refresh() : stop(step.markedBefore);
        // qWaitFor() keeps the event loop turning while it waits. After 20 seconds the text
        // returned here takes the place of the notices, matches no row, and so shows up in the
        // failure message of scripts().
        if (!QTest::qWaitFor([&] { return done.isFinished(); }, 20000))
            return {u"the refresh did not finish"_s};
        return posted;
    }

    // Marks the ports the way the panel's stop button does: by stopping a process of this
    // test that the listener on them names. The kill's own rescan then applies the step.
    QFuture<void> stop(const QSet<Port> &ports)
    {
        // The process objects stay in the fixture, so they outlive this call and the kill that
        // runs on after it.
        stopped.push_back(std::make_unique<TestProcess>(QStringList{}));
        if (!stopped.back()->error().isEmpty())
            return {};
        // The listener carries the pid of the real child process, so the kill hits that child and
        // not pid 100 of the scripted listeners. `*ports.begin()` needs a non-empty set, which
        // apply() checks.
        ListeningPort holder = service(*ports.begin(), Pid(stopped.back()->pid()));
        // One listener carries a socket for each port of the set, so a single kill can mark them
        // all.
        for (const Port port : ports)
            holder.sockets.append(SocketInfo{.port = port, .address = holder.address});
        return store.perform(holder, false, false);
    }

    FakeClock clock;
    ScriptedEngine engine;
    AppSettings settings;
    PortStore store{settings, engine.engine(&clock)};
    QStringList posted;
    std::vector<std::unique_ptr<TestProcess>> stopped;
};

// The rows rely on 3000 and 8080 being the watched ports: 4000 stands for an unwatched one, and
// 5000 to 5004 yield dev server notices without a watched-port notice beside them.
SettingsData allAlerts()
{
    SettingsData data;
    data.watchedPorts = {3000, 8080};
    data.notifyStart = true;
    data.notifyStop = true;
    data.notifyNewDev = true;
    data.notifyTaken = true;
    return data;
}

} // namespace

Q_DECLARE_METATYPE(Script)

class AlertsTest : public QObject
{
    Q_OBJECT

private slots:
    void scripts_data();
    void scripts();
    void activeConflictLastsNinetySeconds();
    void laterConflictKeepsTheBadgeLonger();
};

void AlertsTest::scripts_data()
{
    QTest::addColumn<SettingsData>("settings");
    QTest::addColumn<Script>("script");

    const SettingsData all = allAlerts();
    const QString started = u"Port 3000 is listening | A server just started on :3000."_s;
    const QString stopped = u"Port 3000 stopped | The server on :3000 exited unexpectedly."_s;
    const Listeners none;
    const Listeners web{service(3000, 100)};

    // The first scan holds a watched port, a project and a conflict, each of which would be worth
    // a notice later on. The second sees the same listeners, so it has nothing to report either.
    QTest::newRow("the first scan is the baseline")
        << all
        << Script{{{service(3000, 100), project(5000, 10, u"api"_s)}, {conflict(3000, 20)}},
                  {{service(3000, 100), project(5000, 10, u"api"_s)}}};
    QTest::newRow("a watched port starts and stops")
        << all << Script{{none}, {web, {}, {}, {started}}, {none, {}, {}, {stopped}}};
    // In the second scan port 3000 passes from pid 100 to pid 200. The port is held in both scans,
    // so this counts neither as a stop nor as a start.
    QTest::newRow("watched in any address, by any process")
        << all
        << Script{{web},
                  {{service(3000, 200)}},
                  {{service(3000, 200), service(8080, 1)},
                   {},
                   {},
                   {u"Port 8080 is listening | A server "
                    u"just started on :8080."_s}}};
    QTest::newRow("unwatched ports say nothing")
        << all << Script{{none}, {{service(4000, 1)}}, {none}};
    SettingsData quiet = all;
    quiet.notifyStart = false;
    quiet.notifyStop = false;
    QTest::newRow("switches off") << quiet << Script{{none}, {web}, {none}};
    QTest::newRow("started and stopped between two scans") << all << Script{{none}, {none}};
    // The mark silences the stop in scan 2, but not the start in scan 3.
    QTest::newRow("a stop the program made, gone at the next scan")
        << all << Script{{web}, {none, {}, {3000}}, {web, {}, {}, {started}}};
    // Port 3000 is still held in the scan right after the kill and disappears in the next one. The
    // mark has to survive scan 2 for scan 3 to stay silent.
    QTest::newRow("a stop the program made, gone only a scan later")
        << all << Script{{web}, {web, {}, {3000}}, {none}};
    // Scan 2 uses up the mark. If it stayed, the stop in scan 4 would be swallowed.
    QTest::newRow("the mark goes with the port: a later stop is announced")
        << all
        << Script{{web}, {none, {}, {3000}}, {web, {}, {}, {started}}, {none, {}, {}, {stopped}}};
    // Port 3000 is free both before and after the kill, so the mark has no stop to wait for. It
    // must be dropped at scan 2, or it would hide the stop in scan 4.
    QTest::newRow("a mark on a port that nobody holds expects nothing later")
        << all
        << Script{{none}, {none, {}, {3000}}, {web, {}, {}, {started}}, {none, {}, {}, {stopped}}};

    const ListeningPort api = project(5000, 10, u"api"_s);
    const ListeningPort shop = project(5001, 11, u"shop"_s);
    ListeningPort shopSecond = shop;
    shopSecond.port = 5002;
    ListeningPort shopThird = shop;
    shopThird.port = 5003;
    ListeningPort shopRestarted = shop;
    shopRestarted.pid = 14;
    // In scan 2 pid 11 is new and holds 5001 and 5002, which gives two notices; the service and
    // the inspector give none. In scan 3 pid 11 is known, so its further port 5003 is silent. In
    // scan 4 port 5001 belongs to pid 14, a new process, and is announced again.
    QTest::newRow("new dev servers, once per port of a new process")
        << all
        << Script{
               {{api}},
               {{api, shop, service(5432, 12), inspector(9230, 13, u"debug"_s), shopSecond},
                {},
                {},
                {u"New dev server | shop is listening on :5001."_s,
                 u"New dev server | shop is listening on :5002."_s}},
               {{api, shop, shopSecond, shopThird}},
               {{api, shopRestarted}, {}, {}, {u"New dev server | shop is listening on :5001."_s}}};
    const ListeningPort debugger = inspector(9230, 13, u"debug"_s);
    ListeningPort debuggerApp = project(5004, 13, u"debug"_s);
    // Pid 13 first appears with its inspector port alone, which is not announced but makes the
    // process known. Its application port 5004 in scan 3 is therefore silent too.
    QTest::newRow("an inspector's process is known afterwards")
        << all << Script{{none}, {{debugger}}, {{debugger, debuggerApp}}};
    SettingsData named = all;
    named.customNames = {CustomName{QUuid::createUuid(), 5001, u"Storefront"_s}};
    QTest::newRow("the user's name for the port")
        << named
        << Script{{none},
                  {{shop}, {}, {}, {u"New dev server | Storefront is listening on :5001."_s}}};
    SettingsData placeholder = all;
    placeholder.customNames = {CustomName{QUuid::createUuid(), 5001, u"%2 shop %1"_s}};
    // Guards the way the notice text is put together: filling in the name first and the port with
    // a later arg() call would replace the %1 inside the name.
    QTest::newRow("a name that looks like a placeholder stays as it is")
        << placeholder
        << Script{{none},
                  {{shop}, {}, {}, {u"New dev server | %2 shop %1 is listening on :5001."_s}}};
    // A line break becomes one space, also when it is the pair \r\n. The override character U+202E
    // is removed. A right-to-left name is wrapped in the isolates U+2068 and U+2069, so that it
    // does not reorder the words around it.
    for (const auto &[row, name, shown] :
         {std::tuple{"a name with line breaks is on one line", u"a\nb\r\nc"_s, u"a b c"_s},
          std::tuple{"a name reads as written", u"ab\u202Ecod.exe"_s, u"abcod.exe"_s},
          std::tuple{"a right-to-left name keeps to itself", u"\u05E9\u05E8\u05EA"_s,
                     u"\u2068\u05E9\u05E8\u05EA\u2069"_s}}) {
        SettingsData odd = all;
        odd.customNames = {CustomName{QUuid::createUuid(), 5001, name}};
        QTest::newRow(row) << odd
                           << Script{{none},
                                     {{shop},
                                      {},
                                      {},
                                      {u"New dev server | "_s + shown +
                                       u" is listening on :5001."_s}}};
    }
    SettingsData noNewDev = all;
    noNewDev.notifyNewDev = false;
    QTest::newRow("new dev servers off") << noNewDev << Script{{none}, {{shop}}};

    // The conflict in the baseline is not counted as announced, so scan 2 posts it and scan 3 does
    // not. In scan 4 a new challenger on 3000 and a known challenger on another port both count as
    // new, while 3000:20 stays silent.
    QTest::newRow("a conflict once per port and challenger")
        << all
        << Script{{web, {conflict(3000, 20)}},
                  {web, {conflict(3000, 20)}, {}, {u"conflict 3000:20"_s}},
                  {web, {conflict(3000, 20)}},
                  {web,
                   {conflict(3000, 21), conflict(3000, 20), conflict(8080, 20)},
                   {},
                   {u"conflict 3000:21"_s, u"conflict 8080:20"_s}}};
    // One scan causes all four kinds at once. The lists are compared in order, so a change in the
    // posting order fails here.
    QTest::newRow("notices in order: started, stopped, new servers, conflicts")
        << all
        << Script{{{service(8080, 1)}},
                  {{service(3000, 100), shop},
                   {conflict(5001, 30)},
                   {},
                   {started, u"Port 8080 stopped | The server on :8080 exited unexpectedly."_s,
                    u"New dev server | shop is listening on :5001."_s, u"conflict 5001:30"_s}}};
}

void AlertsTest::scripts()
{
    QFETCH(SettingsData, settings);
    QFETCH(Script, script);
    // Each row gets a new fixture, and with it a store without a baseline. Within a row the scans
    // must share it, as each is compared with the one before.
    Fixture f(settings);
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QStringList notices = f.apply(script.at(i));
        QVERIFY2(notices == script.at(i).notices,
                 qPrintable(u"scan %1 posted [%2], expected [%3]"_s.arg(i + 1).arg(
                     notices.join(u", "_s), script.at(i).notices.join(u", "_s))));
    }
}

// The badge appears with the second scan at 0 s and is still there at 89.9 s. At exactly 90 s it
// is gone, so the end of the span is not included.
void AlertsTest::activeConflictLastsNinetySeconds()
{
    Fixture f(allAlerts());
    // The badge does not depend on notices reaching anybody.
    f.store.postConflict = nullptr;
    const Listeners web{service(3000, 100)};
    f.apply({web, {conflict(3000, 20)}});
    QCOMPARE(f.store.activeConflict(), std::nullopt); // the baseline records nothing
    f.apply({web, {conflict(3000, 20)}});
    QCOMPARE(f.store.activeConflict(), conflict(3000, 20));
    f.clock.advance(89.9);
    QCOMPARE(f.store.activeConflict(), conflict(3000, 20));
    f.apply({web, {conflict(3000, 20)}}); // seen again: not announced, the timer stays
    f.clock.advance(0.1);
    QCOMPARE(f.store.activeConflict(), std::nullopt);
}

void AlertsTest::laterConflictKeepsTheBadgeLonger()
{
    Fixture f(allAlerts());
    const Listeners web{service(3000, 100)};
    // A scan without conflicts serves as the baseline, so that the next one can record its
    // conflict.
    f.apply({web});
    f.apply({web, {conflict(3000, 20)}});
    f.clock.advance(30);
    f.apply({web, {conflict(3000, 21, u"next"_s)}});
    f.clock.advance(60); // the first conflict's time is up, but it was replaced
    QCOMPARE(f.store.activeConflict(), conflict(3000, 21, u"next"_s));
    // The second conflict came at 30 s, so its ninety seconds end at 120 s, which this step
    // reaches.
    f.clock.advance(30);
    QCOMPARE(f.store.activeConflict(), std::nullopt);
}

QTEST_GUILESS_MAIN(AlertsTest)
#include "tst_alerts.moc"
