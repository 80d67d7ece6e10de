// The demonstration listeners as the panel's row logic sees them, and the store that holds
// them.

#include "AppSettings.h"
#include "DemoData.h"
#include "PortStore.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

using namespace TideWarden;
using namespace TideWardenKit;
namespace DemoData = TideWarden::Snapshot::DemoData;
using namespace Qt::StringLiterals;

class DemoDataTest : public QObject
{
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
    void debuggerSharesTheServersProcess();
    void builtOnce();
    void demoStoreNeverScans();
};

// `index` is a position in the store's list, so reordering the demo listeners breaks these rows.
// The id reads pid, port, address: 48211:3000:127.0.0.1.
void DemoDataTest::rows_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<bool>("isProject");
    QTest::addColumn<bool>("isStale");
    QTest::addColumn<QString>("uptime");
    QTest::newRow("next") << 0 << u"48211:3000:127.0.0.1"_s << u"acme-web"_s << true << false
                          << u"2h 14m"_s;
    QTest::newRow("astro") << 1 << u"52890:4321:127.0.0.1"_s << u"docs-site"_s << true << false
                           << u"12m"_s;
    // This project has run for 27 hours and counts as stale, which also puts "running" in front of
    // its uptime. The gateway below, at five hours, gets neither.
    QTest::newRow("laravel, the one forgotten")
        << 3 << u"30115:8000:127.0.0.1"_s << u"billing-api"_s << true << true << u"running 1d 3h"_s;
    QTest::newRow("compose, five hours is not stale")
        << 4 << u"1204:8080:127.0.0.1"_s << u"gateway"_s << true << false << u"5h 02m"_s;
    // Services that run since boot are no projects and not stale, and their uptime text names the
    // boot instead of a duration.
    QTest::newRow("postgres since boot")
        << 6 << u"812:5432:127.0.0.1"_s << u"PostgreSQL 16"_s << false << false << u"since boot"_s;
    QTest::newRow("redis since boot")
        << 7 << u"815:6379:127.0.0.1"_s << u"Redis"_s << false << false << u"since boot"_s;
}

void DemoDataTest::rows()
{
    QFETCH(int, index);
    QFETCH(QString, id);
    QFETCH(QString, displayName);
    QFETCH(bool, isProject);
    QFETCH(bool, isStale);
    QFETCH(QString, uptime);
    AppSettings settings(SettingsData(), false);
    const auto store = DemoData::store(settings);
    // Checked before at(index), which asserts on a position outside the list.
    QCOMPARE(store->ports().size(), 9);
    const ListeningPort &listener = store->ports().at(index);
    QCOMPARE(listener.id(), id);
    QCOMPARE(store->displayName(listener), displayName);
    QCOMPARE(listener.category() == PortCategory::project, isProject);
    QCOMPARE(store->isStale(listener), isStale);
    QCOMPARE(store->uptimeText(listener), uptime);
    QVERIFY(listener.canKill());
}

// Entries 0 and 5 are two ports of one process. Both carry the full set of sockets, which is why
// the server alone already reports 3000 and 9229.
void DemoDataTest::debuggerSharesTheServersProcess()
{
    const ListeningPort &server = DemoData::ports().at(0);
    const ListeningPort &debugger = DemoData::ports().at(5);
    QCOMPARE(debugger.port, Port(9229));
    QCOMPARE(debugger.pid, server.pid);
    QCOMPARE(debugger.project, server.project);
    QCOMPARE(debugger.workingDirectory, server.workingDirectory);
    QCOMPARE(debugger.sockets, server.sockets);
    QCOMPARE(server.allPorts(), (QList<Port>{3000, 9229}));
    QVERIFY(debugger.isInspector());
    QCOMPARE(server.project->root, QDir::homePath() + u"/Code/acme-web"_s);
    QCOMPARE(server.project->gitBranch, u"feat/checkout-v2"_s);
}

void DemoDataTest::builtOnce()
{
    const QList<ListeningPort> first = DemoData::ports();
    // The same list, not one built again with start times taken anew.
    QCOMPARE(&DemoData::ports(), &DemoData::ports());
    // Equal data pointers show that the copy in `first` and the list still share their storage. A
    // rebuilt or detached list would have a different one even with equal contents.
    QCOMPARE(DemoData::ports().constData(), first.constData());
    AppSettings settings(SettingsData(), false);
    const auto store = DemoData::store(settings);
    // Emptying one store must not reach the shared list, nor a store made from it afterwards.
    store->setPorts({});
    QCOMPARE(DemoData::ports(), first);
    QCOMPARE(DemoData::store(settings)->ports(), first);
}

void DemoDataTest::demoStoreNeverScans()
{
    AppSettings settings(SettingsData(), false);
    const auto store = DemoData::store(settings);
    QVERIFY(store->isDemo());
    QVERIFY(store->hasLoaded());
    // The spy starts after the store has been filled, so it counts changes from the refresh and
    // the polling only.
    QSignalSpy changes(store.get(), &PortStore::portsChanged);
    // A refresh of the demo store must still return a future that finishes, or this line would
    // block the test.
    store->refresh().waitForFinished();
    store->startPolling();
    // A poll's first turn scans at once: any scan started has finished and been handed
    // back once the pool is idle and the events are through.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(changes.count(), 0);
    // Without a signal the contents could still have changed, so the list itself is compared as
    // well.
    QCOMPARE(store->ports(), DemoData::ports());
}

QTEST_GUILESS_MAIN(DemoDataTest)
#include "tst_demodata.moc"
