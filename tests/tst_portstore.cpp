#include "FakeClock.h"
#include "Listener.h"
#include "PortStore.h"
#include "Presentation.h"
#include "TestProcess.h"

#include "Formatting.h"

#include <QDir>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <atomic>

using namespace TideWarden;
using namespace TideWardenKit;
using namespace Qt::StringLiterals;

using Listeners = QList<ListeningPort>;
// Lets RefreshMode be used as a column type in QTest data tables.
Q_DECLARE_METATYPE(RefreshMode)

namespace {

// A listener without a project, which the store counts as a service. The default path contains the
// version folder "15", from which the display name "PostgreSQL 15" is made.
ListeningPort service(Port port, Pid pid, const QString &processName = u"postgres"_s,
                      const QString &executablePath = u"/usr/lib/postgresql/15/bin/postgres"_s)
{
    return Listener(port, pid, processName).executable(executablePath);
}

// Adds a project to a node listener. Without a root the folder becomes /srv/ plus the name, so
// "shop" lives in /srv/shop.
ListeningPort project(Port port, Pid pid, const QString &name, const QString &root = {},
                      const QString &processName = u"node"_s)
{
    return Listener(service(port, pid, processName, u"/usr/bin/node"_s))
        .project(name, root.isEmpty() ? u"/srv/"_s + name : root);
}

ListeningPort withProtection(ListeningPort listener)
{
    return Listener(std::move(listener)).systemProtected();
}

// A scan that returns whatever the test last gave it and counts its calls.
class ScanStandIn
{
public:
    // The lock is needed because a scan may be reading the list on a pool thread at the same
    // moment.
    void setResult(Listeners listeners)
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->result = std::move(listeners);
    }
    // Counts scans that have begun, not those that have finished. The counter is atomic, so it can
    // be read without the lock.
    int calls() const { return m_state->calls; }
    PortStore::ScanFunction function() const
    {
        return [state = m_state](const ScanOptions &) {
            ++state->calls;
            QMutexLocker lock(&state->mutex);
            return state->result;
        };
    }

private:
    struct State
    {
        QMutex mutex;
        Listeners result;
        std::atomic<int> calls = 0;
    };
    // Shared with each function handed out by function(); the last owner frees it.
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// A store over a stand-in scan and a clock driven by hand; no conflict search runs.
struct Fixture
{
    explicit Fixture(SettingsData data = {})
        : settings(std::move(data), false),
          store(settings, PortStore::Engine{&clock, scan.function(),
                                            [](const QSet<Port> &, const Listeners &, double) {
                                                return QList<PortConflict>{};
                                            }})
    {
    }

    // Publishes `listeners` through a completed refresh.
    bool publish(const Listeners &listeners)
    {
        // The result has to be in place before refresh() starts, since the scan may run at once on
        // another thread.
        scan.setResult(listeners);
        QFuture<void> done = store.refresh();
        // Waiting runs the event loop, which the store needs to apply the result. False means
        // either a timeout or a published list that differs from the one given.
        return QTest::qWaitFor([&] { return done.isFinished(); }) && store.ports() == listeners;
    }

    // The order of these members matters. The store is built from the other three and keeps using
    // the clock and settings, so it comes last: it is constructed after them and destroyed before
    // them.
    FakeClock clock;
    ScanStandIn scan;
    AppSettings settings;
    PortStore store;
};

} // namespace

class PortStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void initialState()
    {
        Fixture f;
        QVERIFY(f.store.ports().isEmpty());
        QVERIFY(!f.store.hasLoaded());
        QCOMPARE(f.store.route(), Route::list());
        QVERIFY(!f.store.confirm());
        QCOMPARE(f.store.query(), QString());
        QCOMPARE(f.store.segment(), Segment::all);
        QVERIFY(!f.store.toast());
        QVERIFY(f.store.killing().isEmpty());
        QVERIFY(!f.store.stats());
        QCOMPARE(f.store.searchFocusToken(), 0);
        QVERIFY(!f.store.panelVisible());
        QVERIFY(!f.store.isDemo());
        // The constructor starts nothing.
        QCOMPARE(f.clock.pendingCount(), 0);
        QThreadPool::globalInstance()->waitForDone(); // any scan started has run
        QCOMPARE(f.scan.calls(), 0);
    }

    // --- Poll loop ---

    void cadence_data()
    {
        QTest::addColumn<RefreshMode>("mode");
        QTest::addColumn<bool>("panelShown");
        QTest::addColumn<bool>("refreshes");
        // The sleep that follows a turn, in milliseconds to match msecsToNextWake().
        QTest::addColumn<int>("sleepMs");
        QTest::newRow("live, shown") << RefreshMode::live << true << true << 1000;
        // In live mode a hidden panel slows the scans from one per second to one per 2.5 seconds.
        // The fixed intervals ignore the panel.
        QTest::newRow("live, hidden") << RefreshMode::live << false << true << 2500;
        QTest::newRow("every2, shown") << RefreshMode::every2 << true << true << 2000;
        QTest::newRow("every2, hidden") << RefreshMode::every2 << false << true << 2000;
        QTest::newRow("every10, shown") << RefreshMode::every10 << true << true << 10000;
        QTest::newRow("every10, hidden") << RefreshMode::every10 << false << true << 10000;
        QTest::newRow("onOpen, shown") << RefreshMode::onOpen << true << true << 2000;
        // The one row without scans. The loop still wakes each second, because that is how it
        // notices that the panel has been opened.
        QTest::newRow("onOpen, hidden") << RefreshMode::onOpen << false << false << 1000;
    }

    // Each turn: the first at once, then one scan (or none) per sleep of the row's length.
    void cadence()
    {
        QFETCH(RefreshMode, mode);
        QFETCH(bool, panelShown);
        QFETCH(bool, refreshes);
        QFETCH(int, sleepMs);
        SettingsData data;
        data.refresh = mode;
        Fixture f(data);
        // Shown before polling starts, and waited for, so that the scan caused by opening is
        // already part of the count taken below.
        if (panelShown) {
            f.store.setPanelVisible(true); // rescans once of its own
            QTRY_VERIFY(f.store.hasLoaded());
        }
        // One for a shown panel, zero for a hidden one.
        const int before = f.scan.calls();

        f.store.startPolling();
        for (int turn = 1; turn <= 3; ++turn) {
            // For a shown panel with one earlier scan, turn 2 expects 1 + 2 = 3 scans. In the
            // hidden onOpen row the number stays at 0.
            const int expected = before + (refreshes ? turn : 0);
            QTRY_COMPARE(f.clock.pendingCount(), 1); // the turn's scan is done, its sleep began
            QCOMPARE(f.scan.calls(), expected);
            QCOMPARE(f.clock.msecsToNextWake(), sleepMs);
            // Stops one millisecond short of the wake, for example at 2.499 s of 2.5 s, to show
            // that the loop does not wake early. The last millisecond then starts the next turn.
            f.clock.advance((sleepMs - 1) / 1000.0);
            QCOMPARE(f.clock.pendingCount(), 1);
            f.clock.advance(0.001);
        }
        // Only the hidden onOpen row ends without a loaded list, since neither the panel nor the
        // loop has scanned there.
        QCOMPARE(f.store.hasLoaded(), panelShown || refreshes);
    }

    void pollCadenceMatchesTheTable()
    {
        // A Cadence holds whether to scan and the sleep in seconds, so 1.0 here is the 1000 ms of
        // the first row of the cadence table.
        QCOMPARE(Presentation::pollCadence(RefreshMode::live, true),
                 (Presentation::Cadence{true, 1.0}));
        // The flag and the sleep are independent: this turn scans nothing and still sleeps for a
        // second.
        QCOMPARE(Presentation::pollCadence(RefreshMode::onOpen, false),
                 (Presentation::Cadence{false, 1.0}));
    }

    void aChangedModeTakesEffectAfterTheCurrentSleep()
    {
        SettingsData data;
        data.refresh = RefreshMode::every10;
        Fixture f(data);
        f.store.startPolling();
        QTRY_COMPARE(f.clock.pendingCount(), 1);
        // Changed while the loop is asleep. The loop reads the mode once per turn, so the
        // ten-second sleep already begun is neither cut short nor restarted.
        f.settings.update([](SettingsData &d) { d.refresh = RefreshMode::live; });
        QCOMPARE(f.clock.msecsToNextWake(), 10000);
        f.clock.advance(10);
        QTRY_COMPARE(f.scan.calls(), 2);
        QTRY_COMPARE(f.clock.pendingCount(), 1);
        // The turn after the old sleep uses live mode with a hidden panel, hence 2500 ms.
        QCOMPARE(f.clock.msecsToNextWake(), 2500);
    }

    void onOpenScansOnlyOnceThePanelOpens()
    {
        SettingsData data;
        data.refresh = RefreshMode::onOpen;
        Fixture f(data);
        f.store.startPolling();
        // Five seconds span several of the one-second sleeps of a hidden onOpen panel, none of
        // which may lead to a scan.
        f.clock.advance(5);
        QThreadPool::globalInstance()->waitForDone(); // any scan started has run
        QCOMPARE(f.scan.calls(), 0);
        QVERIFY(!f.store.hasLoaded());

        f.store.setPanelVisible(true);
        QTRY_VERIFY(f.store.hasLoaded());
        // This scan comes from opening the panel and not from the loop, which is still asleep.
        QCOMPARE(f.scan.calls(), 1);
        f.clock.advance(1); // the hidden turn's sleep ends; this turn sees the open panel
        QTRY_COMPARE(f.scan.calls(), 2);
        // With the panel open, onOpen polls at the shown rate of one scan per two seconds.
        QTRY_COMPARE(f.clock.msecsToNextWake(), 2000);
    }

    void aSecondStartEndsTheFirstLoop()
    {
        Fixture f;
        f.store.startPolling();
        QTRY_COMPARE(f.clock.pendingCount(), 1);
        f.store.startPolling();
        // A new loop scans at once, so one scan from each start makes two.
        QTRY_COMPARE(f.scan.calls(), 2);
        QTRY_COMPARE(f.clock.pendingCount(), 1); // the first loop's sleep was cancelled
        // The default mode sleeps 2.5 s while hidden. One live loop brings the count to 3; a
        // surviving first loop would bring it to 4.
        f.clock.advance(2.5);
        QTRY_COMPARE(f.scan.calls(), 3);
        QTRY_COMPARE(f.clock.pendingCount(), 1);
    }

    void theLoopEndsWithTheStore()
    {
        // The clock and the scan are locals of the test rather than parts of a Fixture, so they
        // can still be examined after the store has been destroyed.
        FakeClock clock;
        ScanStandIn scan;
        AppSettings settings(SettingsData(), false);
        auto store =
            std::make_unique<PortStore>(settings, PortStore::Engine{&clock, scan.function()});
        store->startPolling();
        QTRY_COMPARE(clock.pendingCount(), 1);
        // Destroying the store must cancel the pending sleep. If it stayed in the clock, the later
        // advance would resume a loop whose store no longer exists.
        store.reset();
        QCOMPARE(clock.pendingCount(), 0);
        clock.advance(10);
        QThreadPool::globalInstance()->waitForDone(); // any scan started has run
        // The one scan is that of the loop's first turn, before the store went.
        QCOMPARE(scan.calls(), 1);
    }

    void demonstrationStoreNeverScans()
    {
        Fixture f;
        const Listeners demo{project(3000, 11, u"shop"_s)};
        // The flag is set before anything else, so each later call that would normally scan or
        // sample meets it.
        f.store.setIsDemo(true);
        f.store.setPorts(demo);
        f.store.startPolling();
        // A demonstration store gives back a future that is already finished, so callers that wait
        // for a refresh do not hang.
        QFuture<void> done = f.store.refresh();
        QVERIFY(done.isFinished());
        // Opening the panel and asking for statistics are the other ways to start background work.
        // Both must leave the clock without a sleep and the scan count at zero.
        f.store.setPanelVisible(true);
        f.store.beginStats(11);
        f.clock.advance(10);
        QThreadPool::globalInstance()->waitForDone(); // any scan started has run
        QCOMPARE(f.scan.calls(), 0);
        QCOMPARE(f.store.ports(), demo);
        QVERIFY(!f.store.stats());
        QCOMPARE(f.clock.pendingCount(), 0);
    }

    // --- Refresh ---

    void anEqualListNotifiesNobody()
    {
        Fixture f;
        QSignalSpy ports(&f.store, &PortStore::portsChanged);
        QSignalSpy loaded(&f.store, &PortStore::hasLoadedChanged);
        const Listeners first{project(3000, 11, u"shop"_s), service(5432, 12)};

        QVERIFY(f.publish(first));
        QCOMPARE(ports.count(), 1);
        QCOMPARE(loaded.count(), 1);
        // The same list is scanned and applied again, but the store compares before it notifies,
        // so the count stays at 1.
        QVERIFY(f.publish(first));
        QCOMPARE(ports.count(), 1);
        QVERIFY(f.publish({first.at(1)}));
        QCOMPARE(ports.count(), 2);
        // An empty list is a real change and notifies. It does not mean "not loaded", so
        // hasLoaded() stays true.
        QVERIFY(f.publish({}));
        QCOMPARE(ports.count(), 3);
        QCOMPARE(loaded.count(), 1); // set once, never unset
        QVERIFY(f.store.hasLoaded());
        // Four publishes made four scans, so the missing signal comes from the comparison and not
        // from a scan that was skipped.
        QCOMPARE(f.scan.calls(), 4);
    }

    // Each applied scan is the baseline of the next comparison: its ports and its project
    // processes are known to the next one.
    void aRefreshRecordsTheBaselineOfTheNextComparison()
    {
        SettingsData data;
        // All three ports are watched and the start, stop and new-server notices are on, so a
        // wrong baseline would show up as an extra title in the list.
        data.watchedPorts = {3000, 9229, 5432};
        data.notifyStart = true;
        data.notifyStop = true;
        data.notifyNewDev = true;
        Fixture f(data);
        QStringList posted;
        // Records the titles and ignores the body text.
        f.store.postNotification = [&posted](const QString &title, const QString &) {
            posted << title;
        };
        const Listeners all{project(3000, 11, u"shop"_s), project(9229, 11, u"shop"_s),
                            service(5432, 12)};
        // The first scan announces nothing although watched ports appear in it, because there is
        // no earlier list to compare with. The second is equal to it and silent as well.
        QVERIFY(f.publish(all));
        QVERIFY(f.publish(all));
        QCOMPARE(posted, QStringList());
        // Process 11 is gone, and it held two watched ports, so two stop notices follow. Port 5432
        // is in both lists and stays quiet.
        QVERIFY(f.publish({service(5432, 12)}));
        QCOMPARE(posted, (QStringList{u"Port 3000 stopped"_s, u"Port 9229 stopped"_s}));
        posted.clear();
        // Port 3000 returns with a project process missing from the previous list, which gives two
        // notices: one for the watched port and one for the new development server.
        QVERIFY(f.publish({service(5432, 12), project(3000, 11, u"shop"_s)}));
        QCOMPARE(posted, (QStringList{u"Port 3000 is listening"_s, u"New dev server"_s}));
    }

    // Two refreshes overlap and the older scan finishes last: its list is dropped, and
    // both callers resume.
    void aLateOlderResultIsDropped()
    {
        FakeClock clock;
        // Watched and announced if the older scan were compared after the newer one.
        SettingsData data;
        data.watchedPorts = {3000};
        data.notifyStart = true;
        data.notifyNewDev = true;
        AppSettings settings(data, false);
        struct Gate
        {
            QSemaphore open;
            std::atomic<int> calls = 0;
        };
        // Shared with the scan function, which runs on pool threads, so neither side depends on
        // the other's lifetime.
        auto gate = std::make_shared<Gate>();
        const Listeners older{project(3000, 11, u"shop"_s), project(5173, 12, u"web"_s)};
        const Listeners newer{project(5173, 12, u"web"_s)};
        PortStore store(settings,
                        PortStore::Engine{&clock, [gate, older, newer](const ScanOptions &) {
                                              // The counter is raised atomically, so exactly one
                                              // scan sees 0. That one waits at the semaphore while
                                              // later calls return at once.
                                              if (gate->calls++ == 0) {
                                                  gate->open.acquire();
                                                  return older;
                                              }
                                              return newer;
                                          }});
        QSignalSpy ports(&store, &PortStore::portsChanged);
        QStringList posted;
        store.postNotification = [&posted](const QString &title, const QString &) {
            posted << title;
        };

        QFuture<void> first = store.refresh();
        // The first scan must have taken number 0 before the second refresh starts. Otherwise the
        // two could swap roles and the newer call would be the one that blocks.
        QTRY_COMPARE(gate->calls.load(), 1);
        QFuture<void> second = store.refresh();
        // The second refresh completes while the first is still held, which puts the results in
        // reverse order.
        QTRY_VERIFY(second.isFinished());
        QCOMPARE(store.ports(), newer);
        gate->open.release();
        // The first caller's future also finishes, even though its result is thrown away.
        QTRY_VERIFY(first.isFinished());
        QCOMPARE(store.ports(), newer);
        // One change, from the newer list. Applying the older one as well would have raised the
        // count.
        QCOMPARE(ports.count(), 1);
        QCOMPARE(posted, QStringList()); // the old scan was not compared
    }

    // The scan runs to its end; its result goes nowhere, and a caller waiting for the
    // refresh sees it cancelled.
    void theStoreMayGoWhileItsScanRuns()
    {
        FakeClock clock;
        AppSettings settings(SettingsData(), false);
        // The semaphore and the flag are shared with the scan function because it goes on running
        // after the store has been destroyed.
        auto gate = std::make_shared<QSemaphore>();
        auto started = std::make_shared<std::atomic<bool>>(false);
        auto store = std::make_unique<PortStore>(
            settings, PortStore::Engine{&clock, [gate, started](const ScanOptions &) {
                                            *started = true;
                                            gate->acquire();
                                            return Listeners{project(3000, 11, u"shop"_s)};
                                        }});
        store->startPolling();
        QFuture<void> done = store->refresh();
        // Destroying the store before a scan had begun would test a different case, so the test
        // waits until one is inside the function.
        QTRY_VERIFY(*started);
        store.reset();
        // Checked while the scan is still blocked: the future ends with the store, not with the
        // scan.
        QVERIFY(done.isFinished());
        QVERIFY(done.isCanceled());
        // The polling loop and the explicit refresh may each have a scan waiting. Two permits free
        // both, and the pool has to be empty before the test returns.
        gate->release(2);
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(clock.pendingCount(), 0);
    }

    void theConflictSearchRunsOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("notifyTaken");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }

    void theConflictSearchRunsOnlyWhenAsked()
    {
        QFETCH(bool, notifyTaken);
        FakeClock clock;
        ScanStandIn scan;
        const Listeners scanned{project(3000, 11, u"shop"_s)};
        scan.setResult(scanned);
        SettingsData data;
        data.notifyTaken = notifyTaken;
        data.watchedPorts = {3000, 8080};
        AppSettings settings(data, false);
        struct Call
        {
            QSet<Port> watched;
            Listeners listeners;
            double within = 0;
        };
        // Filled on another thread, hence the mutex next to it. Both are shared with the search
        // function.
        auto calls = std::make_shared<QList<Call>>();
        auto mutex = std::make_shared<QMutex>();
        PortStore store(
            settings, PortStore::Engine{&clock, scan.function(),
                                        [calls, mutex](const QSet<Port> &watched,
                                                       const Listeners &listeners, double within) {
                                            QMutexLocker lock(mutex.get());
                                            calls->append({watched, listeners, within});
                                            return QList<PortConflict>{};
                                        }});
        QFuture<void> done = store.refresh();
        QTRY_VERIFY(done.isFinished());
        QMutexLocker lock(mutex.get());
        // The refresh has finished, so a search that belonged to it has already been recorded.
        // With the setting off, the function must not be called at all.
        QCOMPARE(calls->size(), notifyTaken ? 1 : 0);
        if (notifyTaken) {
            // The search gets the watched ports as a set, together with the list just scanned, so
            // it judges the same listeners that the refresh publishes.
            QCOMPARE(calls->at(0).watched, (QSet<Port>{3000, 8080}));
            QCOMPARE(calls->at(0).listeners, scanned);
            QCOMPARE(calls->at(0).within, 20.0);
        }
    }

    // --- Lists and row presentation ---

    void sections_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("pinned");
        // The expected ports in display order. A port occurs once per listener, so 3000 appears
        // twice when both of its processes match.
        QTest::addColumn<QList<Port>>("projects");
        QTest::addColumn<QList<Port>>("services");
        const QStringList none;
        QTest::newRow("no search: by port")
            << u""_s << none << QList<Port>{3000, 3000, 5173, 30001} << QList<Port>{5432, 6379};
        // Spaces and tabs are trimmed, and an empty search then lets everything through.
        QTest::newRow("blank search")
            << u" \t "_s << none << QList<Port>{3000, 3000, 5173, 30001} << QList<Port>{5432, 6379};
        // The match is on part of the text: 30001 contains 3000 and is found too, while 5173 is
        // not.
        QTest::newRow("port, project name and neighbours")
            << u" 3000 "_s << none << QList<Port>{3000, 3000, 30001} << QList<Port>{};
        // A line break stays in the search text, and nothing in the fixture contains one.
        QTest::newRow("a line break is not trimmed")
            << u"3000\n"_s << none << QList<Port>{} << QList<Port>{};
        // The folder is searched in its shortened form. The three projects under the home folder
        // match; the one in /opt/tool does not.
        QTest::newRow("home folder as ~")
            << u"~/code"_s << none << QList<Port>{3000, 3000, 5173} << QList<Port>{};
        QTest::newRow("framework label") << u"next"_s << none << QList<Port>{5173} << QList<Port>{};
        // Port 5432 is shown as "Database", yet the process name can still be found, and the case
        // of the letters does not matter.
        QTest::newRow("process name behind a custom name")
            << u"POSTGRES"_s << none << QList<Port>{} << QList<Port>{5432};
        QTest::newRow("custom name") << u"database"_s << none << QList<Port>{} << QList<Port>{5432};
        QTest::newRow("service display name")
            << u"redis"_s << none << QList<Port>{} << QList<Port>{6379};
        // Two of the listeners have this working directory, but their projects lie elsewhere, so
        // neither is found.
        QTest::newRow("not the working directory")
            << u"/tmp/elsewhere"_s << none << QList<Port>{} << QList<Port>{};
        // A pin moves its port to the front of its own section. The others follow by port, and a
        // pinned service does not move among the projects.
        QTest::newRow("pinned first")
            << u""_s << QStringList{u"5173"_s, u"6379"_s} << QList<Port>{5173, 3000, 3000, 30001}
            << QList<Port>{6379, 5432};
        // The pins are stored as 30001, 3000 but shown as 3000, 3000, 30001. Pinning divides the
        // list into two groups, each sorted by number, and the order of pinning has no effect.
        QTest::newRow("two pinned ports by number")
            << u""_s << QStringList{u"30001"_s, u"3000"_s} << QList<Port>{3000, 3000, 30001, 5173}
            << QList<Port>{5432, 6379};
    }

    void sections()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, pinned);
        QFETCH(QList<Port>, projects);
        QFETCH(QList<Port>, services);
        SettingsData data;
        data.pinned = pinned;
        // Gives 5432 a name that matches neither its process nor its service name, so the search
        // rows can tell these apart.
        data.customNames = {CustomName{QUuid::createUuid(), 5432, u"Database"_s}};
        Fixture f(data);
        const QString home = QDir::homePath();
        ListeningPort next = project(5173, 40, u"web"_s, home + u"/code/web"_s);
        next.framework = u"Next.js"_s;
        ListeningPort elsewhere = project(30001, 50, u"tool"_s, u"/opt/tool"_s);
        elsewhere.workingDirectory = u"/tmp/elsewhere"_s;
        // Published ahead of the other process on port 3000 although its pid is higher, so the
        // right order can come only from sorting.
        ListeningPort second = project(3000, 20, u"app3000"_s, home + u"/code/app3000"_s);
        ListeningPort first = project(3000, 10, u"shop"_s, home + u"/code/shop"_s);
        first.workingDirectory = u"/tmp/elsewhere"_s;
        QVERIFY(f.publish({second, next, service(6379, 60, u"redis-server"_s, u"/usr/bin/redis"_s),
                           elsewhere, first, service(5432, 70)}));
        f.store.setQuery(query);

        const auto portsOf = [](const Listeners &listeners) {
            QList<Port> result;
            for (const ListeningPort &listener : listeners)
                result.append(listener.port);
            return result;
        };
        QCOMPARE(portsOf(f.store.projectPorts()), projects);
        QCOMPARE(portsOf(f.store.servicePorts()), services);
        // Two listeners on one port: the lower process id first.
        const Listeners shown = f.store.projectPorts();
        // Checks neighbours that share a port. The port lists above cannot show this, as both
        // entries read 3000.
        for (qsizetype i = 1; i < shown.size(); ++i) {
            if (shown[i].port == shown[i - 1].port)
                QVERIFY(shown[i - 1].pid < shown[i].pid);
        }
        // The search never changes the counts.
        QCOMPARE(f.store.counts(), (PortStore::Counts{6, 4, 2}));
        QCOMPARE(f.store.summary(), u"6 listening on localhost"_s);
    }

    void countsAndSummaryFollowTheFilter_data()
    {
        QTest::addColumn<bool>("showServices");
        QTest::addColumn<qint64>("portMin");
        QTest::addColumn<int>("all");
        QTest::addColumn<int>("projects");
        QTest::addColumn<QString>("summary");
        // Five listeners are published. Port 80 lies below 1024 and the protected one is hidden by
        // default, which leaves 3000, 5173 and 5432: three in all, two of them projects.
        QTest::newRow("defaults") << true << qint64(1024) << 3 << 2
                                  << u"3 listening on localhost"_s;
        QTest::newRow("no services")
            << false << qint64(1024) << 2 << 2 << u"2 listening on localhost"_s;
        // A lower limit of 4000 also removes 3000, and with services off only 5173 remains.
        QTest::newRow("one left") << false << qint64(4000) << 1 << 1
                                  << u"1 listening on localhost"_s;
        QTest::newRow("none") << false << qint64(60000) << 0 << 0 << u"0 listening on localhost"_s;
    }

    void countsAndSummaryFollowTheFilter()
    {
        QFETCH(bool, showServices);
        QFETCH(qint64, portMin);
        QFETCH(int, all);
        QFETCH(int, projects);
        QFETCH(QString, summary);
        SettingsData data;
        data.showServices = showServices;
        data.portMin = portMin;
        Fixture f(data);
        // 80 is below the default range; the protected one is a system listener.
        QVERIFY(f.publish({project(80, 5, u"low"_s), project(3000, 10, u"shop"_s),
                           project(5173, 11, u"web"_s), service(5432, 12),
                           withProtection(service(7000, 13, u"launchd"_s, {}))}));
        // The services are whatever is visible and not a project, so the row does not list them
        // separately.
        QCOMPARE(f.store.counts(), (PortStore::Counts{all, projects, all - projects}));
        QCOMPARE(f.store.summary(), summary);
        // The counts must agree with the list they describe.
        QCOMPARE(f.store.visible().size(), all);
    }

    void displayName_data()
    {
        QTest::addColumn<ListeningPort>("listener");
        QTest::addColumn<QString>("name");
        ListeningPort named = project(3000, 1, u"shop"_s);
        // The sources are tried in a fixed order: custom name, project name, container name,
        // service name. The rows take them away one at a time.
        QTest::newRow("custom name over the project") << named << u"Storefront"_s;
        QTest::newRow("project") << project(5173, 1, u"web"_s) << u"web"_s;
        // An empty project name is passed over, unlike an empty container name below.
        ListeningPort container = project(8080, 1, QString());
        container.containerName = u"api-1"_s;
        QTest::newRow("empty project name: container") << container << u"api-1"_s;
        ListeningPort emptyContainer = container;
        // The field holds an empty string and is not absent. Being present is enough to end the
        // search, so the result is empty and not the service name.
        emptyContainer.containerName = QString();
        QTest::newRow("an empty container name counts") << emptyContainer << QString();
        // No container at all, so the name is derived from the process: redis-server becomes
        // "Redis".
        ListeningPort bare = project(8081, 1, QString());
        bare.processName = u"redis-server"_s;
        QTest::newRow("then the service name") << bare << u"Redis"_s;
        QTest::newRow("service") << service(5432, 1) << u"PostgreSQL 15"_s;
    }

    void displayName()
    {
        QFETCH(ListeningPort, listener);
        QFETCH(QString, name);
        SettingsData data;
        // Two names for the same port: the first in the list wins.
        data.customNames = {CustomName{QUuid::createUuid(), 3000, u"Storefront"_s},
                            CustomName{QUuid::createUuid(), 3000, u"Second"_s}};
        QCOMPARE(Presentation::displayName(listener, data), name);
    }

    void badge_data()
    {
        QTest::addColumn<ListeningPort>("listener");
        QTest::addColumn<bool>("frameworkBadges");
        // A null string stands for "no badge". The test turns it into an empty optional before
        // comparing.
        QTest::addColumn<QString>("badge"); // null: none
        ListeningPort inspector = project(9229, 1, u"shop"_s);
        inspector.framework = u"Next.js"_s;
        // The inspector badge takes precedence over the framework, which is set here as well.
        QTest::newRow("inspector") << inspector << true << u"Inspector"_s;
        ListeningPort inspectArgument = project(4000, 1, u"shop"_s);
        // The argument names the listener's own port, 4000, which marks it as an inspector
        // although that is not port 9229. Turning framework badges off does not hide this badge.
        inspectArgument.arguments = QStringList{u"node"_s, u"--inspect=4000"_s};
        QTest::newRow("inspector by argument") << inspectArgument << false << u"Inspector"_s;
        // Port 9229 alone is not enough: without a project the listener is a service and gets a
        // service badge.
        QTest::newRow("an inspector service gets the service badge")
            << service(9229, 1, u"node"_s, u"/usr/bin/node"_s) << true << u"daemon"_s;
        // Service badges are chosen from the path of the executable, and the framework switch has
        // no effect on them.
        QTest::newRow("brew service")
            << service(6379, 1, u"redis-server"_s, u"/home/linuxbrew/.linuxbrew/bin/redis-server"_s)
            << false << u"brew"_s;
        QTest::newRow("snap service")
            << service(6379, 1, u"redis-server"_s, u"/snap/redis/bin/redis-server"_s) << true
            << u"App"_s;
        ListeningPort next = project(3000, 1, u"shop"_s);
        next.framework = u"Next.js"_s;
        next.frameworkVersion = u"14.1"_s;
        // The version is known but left out of the badge.
        QTest::newRow("framework, without its version") << next << true << u"Next.js"_s;
        QTest::newRow("framework badges off") << next << false << QString();
        QTest::newRow("no framework") << project(3000, 1, u"shop"_s) << true << QString();
    }

    void badge()
    {
        QFETCH(ListeningPort, listener);
        QFETCH(bool, frameworkBadges);
        QFETCH(QString, badge);
        SettingsData data;
        data.showFrameworkBadges = frameworkBadges;
        QCOMPARE(Presentation::badge(listener, data),
                 badge.isNull() ? std::nullopt : std::optional(badge));
    }

    void staleAndUptime_data()
    {
        QTest::addColumn<ListeningPort>("listener");
        QTest::addColumn<qint64>("startedSecondsAgo"); // -1: no start time
        QTest::addColumn<qint64>("staleAfterHours");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<QString>("uptime");
        // Eight hours in seconds, 28800. Three times that is the full day used by the "1d 0h"
        // rows.
        const qint64 eight = 8 * 3600;
        const ListeningPort shop = project(3000, 1, u"shop"_s);
        // The limit itself is not yet stale. One second more is, and the text then gains the word
        // "running" while the rounded duration stays the same.
        QTest::newRow("8 h exactly") << shop << eight << qint64(8) << false << u"8h 00m"_s;
        QTest::newRow("8 h and 1 s")
            << shop << eight + 1 << qint64(8) << true << u"running 8h 00m"_s;
        // A limit of 0 hours turns the check off. Taken literally, it would make each listener
        // stale at once.
        QTest::newRow("switched off") << shop << 3 * eight << qint64(0) << false << u"1d 0h"_s;
        QTest::newRow("young") << shop << qint64(30) << qint64(1) << false << u"<1m"_s;
        QTest::newRow("inspector never")
            << project(9229, 1, u"shop"_s) << 3 * eight << qint64(8) << false << u"1d 0h"_s;
        // A service shows "since boot" when it started within 90 s after the boot.
        const bool startedAfterBoot =
            Format::bootTime().secsTo(QDateTime::currentDateTime()) > 3 * eight + 90;
        QTest::newRow("service never") << service(5432, 1) << 3 * eight << qint64(8) << false
                                       << (startedAfterBoot ? u"1d 0h"_s : u"since boot"_s);
        QTest::newRow("no start time") << shop << qint64(-1) << qint64(8) << false << QString();
    }

    void staleAndUptime()
    {
        QFETCH(ListeningPort, listener);
        QFETCH(qint64, startedSecondsAgo);
        QFETCH(qint64, staleAfterHours);
        QFETCH(bool, stale);
        QFETCH(QString, uptime);
        SettingsData data;
        data.staleAfterHours = staleAfterHours;
        data.badgeOnConflict = true;
        Fixture f(data);
        // A row with -1 leaves the start time unset, which must give neither staleness nor a text.
        if (startedSecondsAgo >= 0)
            listener.startedAt = f.clock.now().addSecs(-startedSecondsAgo);
        // The rules are called first with an explicit time; the store must then give the same
        // answers from its own clock.
        QCOMPARE(Presentation::isStale(listener, data, f.clock.now()), stale);
        QCOMPARE(Presentation::uptimeText(listener, data, f.clock.now()), uptime);
        // The store words its rows by these rules, and a stale visible listener lights the
        // status item's badge.
        QCOMPARE(f.store.isStale(listener), stale);
        QCOMPARE(f.store.uptimeText(listener), uptime);
        // The new port changes the outcome of the inspector row: a day-old listener on 40000 is
        // stale. That is why the badge is compared with a fresh isStale() and not with the row's
        // value.
        listener.port = 40000; // visible, not an inspector
        QVERIFY(f.publish({listener}));
        QCOMPARE(f.store.showBadge(), f.store.isStale(listener));
    }

    void sinceBoot_data()
    {
        QTest::addColumn<bool>("isService");
        QTest::addColumn<int>("secondsAfterBoot");
        QTest::addColumn<bool>("sinceBoot");
        QTest::newRow("service 30 s after boot") << true << 30 << true;
        // 89 and 120 seconds lie on either side of the 90-second window.
        QTest::newRow("service 89 s after boot") << true << 89 << true;
        QTest::newRow("service 2 min after boot") << true << 120 << false;
        // The wording is for services. A project started just as early shows its duration.
        QTest::newRow("project 30 s after boot") << false << 30 << false;
    }

    void sinceBoot()
    {
        QFETCH(bool, isService);
        QFETCH(int, secondsAfterBoot);
        QFETCH(bool, sinceBoot);
        ListeningPort listener = isService ? service(5432, 1) : project(3000, 1, u"shop"_s);
        // Counted from the real boot time, because the rule compares with that and not with a
        // settable clock.
        listener.startedAt = Format::bootTime().addSecs(secondsAfterBoot);
        const QDateTime now = QDateTime::currentDateTime();
        // Not const, since remove() below edits it in place. On a machine that has been up for
        // hours the project row may be stale and begin with "running ", which is stripped before
        // the durations are compared.
        QString text = Presentation::uptimeText(listener, SettingsData(), now);
        if (sinceBoot)
            QCOMPARE(text, u"since boot"_s);
        else
            QCOMPARE(text.remove(u"running "_s), Format::uptime(*listener.startedAt, now));
    }

    void folderLabel_data()
    {
        QTest::addColumn<ListeningPort>("listener");
        QTest::addColumn<QString>("label"); // null: none
        const QString home = QDir::homePath();
        QTest::newRow("below home")
            << project(3000, 1, u"shop"_s, home + u"/code/shop"_s) << u"~/code/shop"_s;
        QTest::newRow("home itself") << project(3000, 1, u"shop"_s, home) << u"~"_s;
        // The folder starts with the same characters as the home folder but is not inside it. A
        // plain prefix test would wrongly shorten it to "~2/shop".
        QTest::newRow("a neighbour of home")
            << project(3000, 1, u"shop"_s, home + u"2/shop"_s) << QString(home + u"2/shop"_s);
        QTest::newRow("elsewhere") << project(3000, 1, u"shop"_s, u"/srv/shop"_s) << u"/srv/shop"_s;
        // The project exists but its root is empty. The working directory is set to show that it
        // is not used in its place.
        ListeningPort noRoot = project(3000, 1, u"shop"_s);
        noRoot.project->root.clear();
        noRoot.workingDirectory = home + u"/code"_s;
        QTest::newRow("empty root: none, not the working directory") << noRoot << QString();
        // A service has no project folder, and a working directory does not make up for it.
        ListeningPort plain = service(5432, 1);
        plain.workingDirectory = home;
        QTest::newRow("no project") << plain << QString();
    }

    void folderLabel()
    {
        QFETCH(ListeningPort, listener);
        QFETCH(QString, label);
        QCOMPARE(Presentation::folderLabel(listener),
                 label.isNull() ? std::nullopt : std::optional(label));
    }

    void portByIdFindsHiddenListeners()
    {
        Fixture f;
        const ListeningPort hidden = project(80, 7, u"low"_s); // below the visible range
        QVERIFY(f.publish({project(3000, 1, u"shop"_s), hidden}));
        // One of the two listeners is visible, so finding the other by its id shows that the
        // lookup covers the unfiltered list.
        QVERIFY(f.store.visible().size() == 1);
        QCOMPARE(f.store.port(hidden.id()), hidden);
        // An unknown id gives an empty optional, which callers have to expect once a listener has
        // gone.
        QCOMPARE(f.store.port(u"9:9:9"_s), std::nullopt);
    }

    void menuBarTitle_data()
    {
        QTest::addColumn<MenuBarMode>("mode");
        QTest::addColumn<QList<quint16>>("watched");
        QTest::addColumn<Listeners>("listeners");
        QTest::addColumn<QString>("title");
        const Listeners two{project(3000, 1, u"shop"_s), service(5432, 2)};
        // Counts the visible listeners, services included.
        QTest::newRow("count") << MenuBarMode::iconAndCount << QList<quint16>{} << two << u"2"_s;
        // The only listener is below the visible range. The title is then empty and not "0".
        QTest::newRow("count of none is empty") << MenuBarMode::iconAndCount << QList<quint16>{}
                                                << Listeners{project(80, 1, u"low"_s)} << QString();
        QTest::newRow("icon only") << MenuBarMode::iconOnly << QList<quint16>{} << two << QString();
        // The settings decide the order, not the port numbers: 5432 precedes 3000, and 8080 is
        // left out because nothing listens on it.
        QTest::newRow("watched, in the watched order")
            << MenuBarMode::watchedPorts << QList<quint16>{5432, 8080, 3000} << two
            << u":5432 :3000"_s;
        // One entry per watched item and not per listener. Two watched items and two listeners on
        // 3000 give two entries, not four.
        QTest::newRow("watched twice, listened on twice")
            << MenuBarMode::watchedPorts << QList<quint16>{3000, 3000}
            << Listeners{project(3000, 1, u"shop"_s), project(3000, 2, u"shop"_s)}
            << u":3000 :3000"_s;
        QTest::newRow("hidden listeners do not count")
            << MenuBarMode::watchedPorts << QList<quint16>{80}
            << Listeners{project(80, 1, u"low"_s)} << QString();
    }

    void menuBarTitle()
    {
        QFETCH(MenuBarMode, mode);
        QFETCH(QList<quint16>, watched);
        QFETCH(Listeners, listeners);
        QFETCH(QString, title);
        SettingsData data;
        data.menuBarMode = mode;
        data.watchedPorts = watched;
        Fixture f(data);
        QVERIFY(f.publish(listeners));
        QCOMPARE(f.store.menuBarTitle(), title);
    }

    void badgeOnConflict_data()
    {
        QTest::addColumn<bool>("badgeOnConflict");
        QTest::addColumn<bool>("conflict");
        QTest::addColumn<bool>("staleListener");
        QTest::addColumn<bool>("shown");
        QTest::newRow("nothing") << true << false << false << false;
        QTest::newRow("conflict") << true << true << false << true;
        QTest::newRow("stale") << true << false << true << true;
        // The switch wins even when both reasons for a badge are present.
        QTest::newRow("switched off") << false << true << true << false;
    }

    void badgeOnConflict()
    {
        QFETCH(bool, badgeOnConflict);
        QFETCH(bool, conflict);
        QFETCH(bool, staleListener);
        QFETCH(bool, shown);
        SettingsData data;
        data.badgeOnConflict = badgeOnConflict;
        Fixture f(data);
        ListeningPort shop = project(3000, 1, u"shop"_s);
        // Nine hours exceeds the default staleness limit and one minute does not. The offset is
        // taken from the fake clock, the same one the store reads.
        shop.startedAt = f.clock.now().addSecs(staleListener ? -9 * 3600 : -60);
        QVERIFY(f.publish({shop}));
        if (conflict)
            f.store.setActiveConflict(PortConflict{3000, u"shop"_s, 1, {}, u"web"_s, 2});
        QCOMPARE(f.store.showBadge(), shown);
    }

    // --- Toasts ---

    void aToastGoesOnTime_data()
    {
        QTest::addColumn<bool>("withUndo");
        // How long the toast stays, in milliseconds. Offering an undo gives the user 6 seconds
        // instead of 2.6.
        QTest::addColumn<int>("lifetimeMs");
        QTest::newRow("plain") << false << 2600;
        QTest::newRow("with undo") << true << 6000;
    }

    void aToastGoesOnTime()
    {
        QFETCH(bool, withUndo);
        QFETCH(int, lifetimeMs);
        Fixture f;
        QSignalSpy changes(&f.store, &PortStore::toastChanged);
        int undone = 0;
        // Passing a null function means there is no undo, and that also selects the shorter time.
        f.store.showToast(u"Copied pid 4242"_s,
                          withUndo ? std::function<void()>([&] { ++undone; }) : nullptr);
        QVERIFY(f.store.toast());
        QCOMPARE(f.store.toast()->text, u"Copied pid 4242"_s);
        QCOMPARE(bool(f.store.toast()->undo), withUndo);
        // One millisecond before the end the toast is still there; the next step removes it.
        f.clock.advance((lifetimeMs - 1) / 1000.0);
        QVERIFY(f.store.toast());
        f.clock.advance(0.001);
        QVERIFY(!f.store.toast());
        // One signal for appearing and one for leaving. Running out of time must not trigger the
        // undo.
        QCOMPARE(changes.count(), 2);
        QCOMPARE(undone, 0);
    }

    void aNewerToastReplacesTheOlderAndKeepsItsOwnTime()
    {
        Fixture f;
        // The undo gives this one six seconds, so its timer would still be pending when the second
        // toast ends.
        f.store.showToast(u"first"_s, [] {});
        const QUuid firstID = f.store.toast()->id;
        f.clock.advance(1);
        f.store.showToast(u"second"_s);
        QCOMPARE(f.store.toast()->text, u"second"_s);
        QVERIFY(f.store.toast()->id != firstID);
        // The second toast began at 1 s and ends at 3.6 s. This stops at 3.599 s, well before the
        // 6 s of the first.
        f.clock.advance(2.599); // past nothing of the first toast's 6 s but its own 2.6 s
        QCOMPARE(f.store.toast()->text, u"second"_s);
        f.clock.advance(0.001);
        QVERIFY(!f.store.toast());
        // Nothing is left waiting, so the first toast's timer was cancelled when it was replaced.
        QCOMPARE(f.clock.pendingCount(), 0);
    }

    void anAssignedToastStaysOnceTheTimerHasRun()
    {
        Fixture f;
        QSignalSpy changes(&f.store, &PortStore::toastChanged);
        f.store.showToast(u"first"_s);
        // Lets the 2.6 seconds run out, so no timer is left that could remove the toast assigned
        // next.
        f.clock.advance(3);
        f.store.setToast(Toast{QUuid::createUuid(), u"assigned"_s, {}});
        // setToast() starts no timer of its own, so a minute later the toast is still there.
        f.clock.advance(60);
        QCOMPARE(f.store.toast()->text, u"assigned"_s);
        // No equality: assigning none twice notifies twice.
        f.store.setToast(std::nullopt);
        f.store.setToast(std::nullopt);
        // Shown, expired, assigned, then cleared twice: five signals.
        QCOMPARE(changes.count(), 5);
    }

    // --- Statistics ---

    void statisticsLoopStartsStopsAndResets()
    {
        Fixture f;
        // A busy process, so that there is processor time to measure between two samples.
        auto child = std::make_unique<TestProcess>(QStringList{u"busy"_s});
        QVERIFY2(child->error().isEmpty(), qPrintable(child->error()));
        const Pid pid = Pid(child->pid());

        // Every value stats() took, in order; a quick first sample may arrive within
        // beginStats() itself.
        QList<std::optional<ProcessStats>> seen;
        // Collects each value as it is announced, which lets the test check the order as well as
        // the final state.
        connect(&f.store, &PortStore::statsChanged, this, [&] { seen.append(f.store.stats()); });

        // The token identifies this run of the loop. Ending with a token from an earlier run must
        // have no effect.
        const PortStore::StatsToken first = f.store.beginStats(pid);
        QTRY_VERIFY(f.store.stats());
        QCOMPARE(seen.size(), 1);
        QVERIFY(f.store.stats()->memoryBytes > 0);
        QVERIFY(!f.store.stats()->cpuPercent); // one reading gives no share
        QCOMPARE(f.clock.msecsToNextWake(), 1000);
        // A processor share is the difference between two readings over time, so it appears with
        // the second sample, one second later.
        f.clock.advance(1);
        QTRY_VERIFY(f.store.stats()->cpuPercent);

        // Cancels the sleep but keeps the last figures, so the display does not go blank.
        f.store.endStats(first);
        QCOMPARE(f.clock.pendingCount(), 0);
        const auto kept = f.store.stats();
        f.clock.advance(5);
        QCOMPARE(f.store.stats(), kept);

        // A new loop empties the figures and forgets the old reading.
        seen.clear();
        const PortStore::StatsToken second = f.store.beginStats(pid);
        // Two announcements: the figures are emptied, then the first new sample arrives. That
        // sample has no processor share, which proves the reading from the earlier loop was not
        // used.
        QTRY_COMPARE(seen.size(), 2);
        QCOMPARE(seen.at(0), std::nullopt);
        QVERIFY(seen.at(1) && !seen.at(1)->cpuPercent);
        f.clock.advance(1);
        QTRY_VERIFY(f.store.stats()->cpuPercent);
        // The ended loop's token is stale: the new loop goes on.
        f.store.endStats(first);
        // The second loop's sleep is still pending after the stale token was used.
        QTRY_COMPARE(f.clock.pendingCount(), 1);

        // The process exits: the last figures stay and the loop goes on.
        QTRY_COMPARE(f.clock.pendingCount(), 1);
        const auto last = f.store.stats();
        // Ends the process being measured. The next sample fails, and that neither clears the
        // figures nor stops the loop.
        child.reset();
        f.clock.advance(1);
        QTRY_COMPARE(f.clock.pendingCount(), 1); // the next sleep begins after the sample
        QCOMPARE(f.store.stats(), last);

        // Hiding the panel stops the loop as endStats() does; its token is stale then, and
        // cannot end a later loop. The later process starts first: under ThreadSanitizer a
        // fork while the shown panel's scan runs on a pool thread can crash the runtime.
        auto later = std::make_unique<TestProcess>(QStringList{});
        QVERIFY2(later->error().isEmpty(), qPrintable(later->error()));
        // Opened just so that it can be hidden, because setting the state it already has would do
        // nothing.
        f.store.setPanelVisible(true);
        f.store.setPanelVisible(false);
        QTRY_COMPARE(f.clock.pendingCount(), 0);
        QCOMPARE(f.store.stats(), last);
        f.store.beginStats(Pid(later->pid()));
        // This token belongs to the loop that hiding ended. The loop begun on the line before must
        // survive it, as the pending sleep shows.
        f.store.endStats(second);
        QTRY_COMPARE(f.clock.pendingCount(), 1);
    }

    // --- Navigation ---

    void escapeDismissesOneLayerAtATime()
    {
        Fixture f;
        int closed = 0;
        // Counts the calls to the hook, so the test can tell the step that closes the panel from
        // those that stay inside it.
        f.store.closePanel = [&] { ++closed; };
        f.store.setRoute(Route::detail(u"1:3000:127.0.0.1"_s));
        // Blanks filter nothing, but they are still text in the search field and take one step of
        // their own to clear.
        f.store.setQuery(u"   "_s);
        // All three layers are now set. They go in the order confirmation, detail screen, search
        // text, and the panel closes only once none is left.
        f.store.setConfirm(KillRequest::single(u"1:3000:127.0.0.1"_s, true));

        f.store.escape();
        QVERIFY(!f.store.confirm());
        QVERIFY(f.store.route().isDetail());
        f.store.escape();
        QCOMPARE(f.store.route(), Route::list());
        QCOMPARE(f.store.query(), u"   "_s);
        f.store.escape();
        QCOMPARE(f.store.query(), QString());
        QCOMPARE(closed, 0);
        f.store.escape();
        QCOMPARE(closed, 1);
        // The hook is optional, so the store has to check it before calling: calling an empty
        // std::function throws.
        f.store.closePanel = nullptr;
        f.store.escape(); // no hook: nothing
        QCOMPARE(closed, 1);
    }

    void submitQuery_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<Segment>("segment");
        QTest::addColumn<QString>("target"); // the id asked to be stopped; empty: none
        // Taken from the same helper as the published listener, so the ids agree without writing
        // out the format.
        const QString web = project(5173, 21, u"web"_s).id();
        QTest::newRow("a port") << u"5173"_s << Segment::all << web;
        QTest::newRow("spaces and tabs around") << u" \t5173 "_s << Segment::all << web;
        // A leading plus is accepted as part of a number, whereas a minus or a sign alone is not.
        QTest::newRow("a leading plus") << u"+5173"_s << Segment::all << web;
        // The segment limits what the list shows, not what a typed port can reach: 5173 is a
        // project and is found from the services view.
        QTest::newRow("hidden by the segment") << u"5173"_s << Segment::services << web;
        // Two processes hold 8080. The one with the lower pid is protected and passed over, so the
        // request names pid 31.
        QTest::newRow("the first stoppable one")
            << u"8080"_s << Segment::all
            << service(8080, 31, u"nginx"_s, u"/usr/sbin/nginx"_s).id();
        QTest::newRow("only a protected one") << u"5432"_s << Segment::all << QString();
        // Port 80 is below the visible range, and typing its number does not reach around that
        // filter.
        QTest::newRow("a hidden one") << u"80"_s << Segment::all << QString();
        QTest::newRow("no listener") << u"4000"_s << Segment::all << QString();
        QTest::newRow("a name") << u"node"_s << Segment::all << QString();
        // Ports end at 65535. The number must be refused, not cut down to 16 bits, where 70000
        // would become 4464.
        QTest::newRow("too large") << u"70000"_s << Segment::all << QString();
        QTest::newRow("inner space") << u"51 73"_s << Segment::all << QString();
        QTest::newRow("a minus sign") << u"-5173"_s << Segment::all << QString();
        QTest::newRow("a sign alone") << u"+"_s << Segment::all << QString();
        QTest::newRow("empty") << u"  "_s << Segment::all << QString();
    }

    void submitQuery()
    {
        QFETCH(QString, query);
        QFETCH(Segment, segment);
        QFETCH(QString, target);
        Fixture f;
        QVERIFY(f.publish({project(80, 9, u"low"_s), project(5173, 21, u"web"_s),
                           withProtection(service(5432, 30, u"postgres"_s, {})),
                           withProtection(service(8080, 30, u"launchd"_s, {})),
                           service(8080, 31, u"nginx"_s, u"/usr/sbin/nginx"_s)}));
        // Makes the protected listeners visible, so that the rows refusing them do so because of
        // the protection and not because they are filtered out.
        f.settings.update([](SettingsData &d) { d.showSystem = true; });
        f.store.setSegment(segment);
        f.store.setQuery(query);
        f.store.submitQuery();
        if (target.isEmpty())
            QVERIFY(!f.store.confirm());
        else
            QCOMPARE(f.store.confirm(), KillRequest::single(target, false));
        // Submitting leaves the search text alone, whether or not a request was made.
        QCOMPARE(f.store.query(), query);
    }

    void openingThePanelResetsItAndRescans()
    {
        Fixture f;
        QVERIFY(f.publish({project(3000, 1, u"shop"_s)}));
        // Fills in each piece of state that opening might touch, so the checks below can separate
        // what is reset from what is kept.
        f.store.setRoute(Route::detail(u"1:3000:127.0.0.1"_s));
        f.store.setQuery(u"shop"_s);
        f.store.setConfirm(KillRequest::all());
        f.store.setSegment(Segment::services);
        f.store.showToast(u"kept"_s);
        QSignalSpy focus(&f.store, &PortStore::searchFocusTokenChanged);

        f.store.setPanelVisible(true);
        // A second call with the same value must do nothing; otherwise the focus token would reach
        // 2.
        f.store.setPanelVisible(true); // no change: no second rescan
        QCOMPARE(f.store.route(), Route::list());
        QCOMPARE(f.store.query(), QString());
        QVERIFY(!f.store.confirm());
        // The token is a counter, so each opening is a change that a view can react to, even if
        // the search field was focused before.
        QCOMPARE(f.store.searchFocusToken(), 1);
        QCOMPARE(focus.count(), 1);
        // The chosen segment and the toast survive, unlike the screen, the search text and the
        // confirmation.
        QCOMPARE(f.store.segment(), Segment::services);
        QCOMPARE(f.store.toast()->text, u"kept"_s);
        // One scan from publish() and one from opening the panel.
        QTRY_COMPARE(f.scan.calls(), 2);

        // Hiding keeps the screen and the search as they are.
        f.store.setRoute(Route::detail(u"1:3000:127.0.0.1"_s));
        f.store.setQuery(u"x"_s);
        f.store.setPanelVisible(false);
        QVERIFY(f.store.route().isDetail());
        QCOMPARE(f.store.query(), u"x"_s);
        f.store.setPanelVisible(true);
        // Hiding made no scan, so this second opening brings the count from 2 to 3.
        QTRY_COMPARE(f.scan.calls(), 3);
        QCOMPARE(f.store.searchFocusToken(), 2);
    }

    void valueTypes()
    {
        QCOMPARE(Route::list(), Route::list());
        QCOMPARE(Route::detail(u"a"_s), Route::detail(u"a"_s));
        QVERIFY(Route::detail(u"a"_s) != Route::detail(u"b"_s));
        // The kind is compared as well as the id, so a detail route with an empty id is not
        // mistaken for the list. The same holds for the requests below.
        QVERIFY(Route::detail(QString()) != Route::list());
        QCOMPARE(KillRequest::all(), KillRequest::all());
        QVERIFY(KillRequest::single(u"a"_s, false) != KillRequest::single(u"a"_s, true));
        QVERIFY(KillRequest::single(QString(), false) != KillRequest::all());
        // The order of the cases is part of the contract, so a reordered enumeration fails here.
        QCOMPARE(allCases<Segment>(),
                 (QList<Segment>{Segment::all, Segment::projects, Segment::services}));
        QCOMPARE(rawValue(Segment::projects), u"projects"_s);
        QCOMPARE(fromRawValue<Segment>(u"services"), Segment::services);
        // Raw values are matched exactly, including case, and an unknown text gives an empty
        // optional rather than a default.
        QCOMPARE(fromRawValue<Segment>(u"Services"), std::nullopt);
    }

    void settersNotifyOnlyOnChange()
    {
        Fixture f;
        QSignalSpy route(&f.store, &PortStore::routeChanged);
        QSignalSpy killing(&f.store, &PortStore::killingChanged);
        QSignalSpy stats(&f.store, &PortStore::statsChanged);
        QSignalSpy conflict(&f.store, &PortStore::activeConflictChanged);
        // The store already starts on the list, so this call is not a change. Of the three route
        // calls only the second one counts.
        f.store.setRoute(Route::list());
        f.store.setRoute(Route::detail(u"a"_s));
        f.store.setRoute(Route::detail(u"a"_s));
        f.store.setKilling({u"a"_s});
        f.store.setKilling({u"a"_s});
        f.store.setStats(ProcessStats{1.5, 100});
        f.store.setStats(ProcessStats{1.5, 100});
        // The memory is the same and only the processor share has gone, which is still a
        // difference. That makes two signals from three calls.
        f.store.setStats(ProcessStats{std::nullopt, 100});
        const PortConflict taken{3000, u"shop"_s, 1, {}, u"web"_s, 2};
        f.store.setActiveConflict(taken);
        f.store.setActiveConflict(taken);
        QCOMPARE(route.count(), 1);
        QCOMPARE(killing.count(), 1);
        QCOMPARE(stats.count(), 2);
        QCOMPARE(conflict.count(), 1);
    }

    // --- Through the real engine ---

    void aRealListenerComesAndGoes()
    {
        SettingsData data;
        // The kernel picks the child's port, so no lower limit should decide whether it is
        // visible.
        data.portMin = 0;
        AppSettings settings(data, false);
        FakeClock clock;
        // Naming just the clock leaves the other engine members at their defaults, so the store
        // runs the real scan.
        PortStore store(settings, PortStore::Engine{&clock});
        auto child =
            std::make_unique<TestProcess>(QStringList{u"listen"_s, u"127.0.0.1"_s, u"0"_s});
        QVERIFY2(child->error().isEmpty(), qPrintable(child->error()));
        const Port port = child->ports().value(0);
        const Pid pid = Pid(child->pid());
        // Matches on pid and port together: the machine has other listeners, and the port number
        // could be taken by someone else later.
        const auto isChild = [&](const ListeningPort &l) { return l.pid == pid && l.port == port; };

        QFuture<void> done = store.refresh();
        QTRY_VERIFY(done.isFinished());
        QVERIFY(store.hasLoaded());
        // Looks in the unfiltered list and asks merely whether the child is in it, since the rest
        // depends on the machine.
        QVERIFY(std::any_of(store.ports().cbegin(), store.ports().cend(), isChild));

        // The process has to be gone before the second refresh starts, or that scan could still
        // see its socket.
        child.reset();
        done = store.refresh();
        QTRY_VERIFY(done.isFinished());
        QVERIFY(std::none_of(store.ports().cbegin(), store.ports().cend(), isChild));
    }
};

// Provides an event loop without a display, which the QTRY waits and the store's results depend
// on.
QTEST_GUILESS_MAIN(PortStoreTest)
#include "tst_portstore.moc"
