// Stopping listeners through the store: real children listening on real loopback ports,
// found by real scans, stopped with real signals and started again by Undo.

#include "FixedStore.h"
#include "OddNames.h"
#include "PortStore.h"
#include "PrivateNetwork.h"
#include "TestProcess.h"

#include "ProcFs.h"
#include "ProcessInspector.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace TideWarden;
using TideWardenKit::ListeningPort;
using TideWardenKit::Port;
namespace ProcessInspector = TideWardenKit::ProcessInspector;

namespace {

// A port nobody listens on just now, for a server that must come back on the same one.
Port freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves sin_port at 0, which makes bind() pick an unused port.
    // getsockname() then reads the choice back, and close() frees it for the server that is
    // started later.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(fd);
    // The port is stored in network byte order. The bytes 0x1F 0x90, for instance, become 8080 on
    // any host.
    return ntohs(address.sin_port);
}

// Waits up to 20 seconds while this thread's events keep running, so work that reports back
// through the event loop can complete. A plain blocking wait would hold that work up. A cancelled
// future counts as finished too, so true says nothing about success.
template <typename T> bool finishes(const QFuture<T> &future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 20000);
}

// A zombie counts as not alive, so a stopped child need not be reaped before this turns false.
bool isAlive(qint64 pid)
{
    return ProcessInspector::isAlive(TideWardenKit::Pid(pid));
}

} // namespace

class PortStoreKillTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    // Declared before m_store, which is built on it, so that the store is also destroyed first
    // when the members go.
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<PortStore> m_store;
    // Owns the servers in the order they were started. Removing an entry stops its process.
    std::vector<std::unique_ptr<TestProcess>> m_servers;

    // This folder gets a package.json and the plain one does not, which is what makes a listener a
    // project or a service here. The space in the name also puts paths and display names with
    // spaces through the store.
    QString projectFolder() const { return m_root.filePath(u"web app"_s); }
    QString plainFolder() const { return m_root.filePath(u"plain"_s); }

    // Changes these three settings and leaves the rest alone. A forceKillAfter of 0 turns
    // escalation off, so a server that ignores SIGTERM outlives an unforced kill. With a positive
    // value it is killed once the wait is over.
    void configure(bool askBeforeKill, bool skipConfirm, qint64 forceKillAfter = 5)
    {
        m_settings->update([&](SettingsData &data) {
            data.askBeforeKill = askBeforeKill;
            data.skipConfirmForDevServers = skipConfirm;
            data.forceKillAfter = forceKillAfter;
        });
    }

    // A started server's pid, or 0 when it did not start.
    qint64 startServer(const QString &folder, QStringList steps,
                       const QHash<QString, QString> &environment = {})
    {
        auto server = std::make_unique<TestProcess>(steps, folder, environment);
        if (!server->error().isEmpty()) {
            qWarning("%s", qPrintable(server->error()));
            return 0;
        }
        // The server has to outlive this call: left in the local pointer, it would be stopped on
        // return.
        m_servers.push_back(std::move(server));
        return m_servers.back()->pid();
    }

    // The first listener of `pid` in a fresh scan.
    std::optional<ListeningPort> scanned(qint64 pid)
    {
        // The scan must have finished before ports() is read, or the list could predate a server
        // just started. A timeout and a pid without a listener both give nullopt. The result is a
        // copy, so tests may alter it without touching the store's list.
        if (!finishes(m_store->refresh()))
            return std::nullopt;
        for (const ListeningPort &listener : m_store->ports()) {
            if (listener.pid == pid)
                return listener;
        }
        return std::nullopt;
    }

    // Without a toast this is empty, so a test can poll it before the report has arrived.
    QString toastText() const { return m_store->toast() ? m_store->toast()->text : QString(); }
    bool toastHasUndo() const { return m_store->toast() && bool(m_store->toast()->undo); }

private slots:
    void initTestCase()
    {
        // Whether a port is free after a stop is read from every listening socket this
        // process can see; in a network of its own no other program's server takes that
        // port number in the meantime. Without root the test shares the machine's network.
        if (const QString why = enterPrivateNetwork(); !why.isEmpty())
            qInfo("Sharing the machine's network: %s", qPrintable(why));
        QVERIFY(m_root.isValid());
        QVERIFY(QDir().mkpath(projectFolder()));
        QVERIFY(QDir().mkpath(plainFolder()));
        QFile manifest(projectFolder() + u"/package.json"_s);
        QVERIFY(manifest.open(QIODevice::WriteOnly));
        manifest.write(R"({"name": "web-app", "scripts": {"dev": "vite"}})");
    }

    void init()
    {
        m_settings = std::make_unique<AppSettings>(SettingsData(), false);
        m_store = std::make_unique<PortStore>(*m_settings, ownChildren());
    }

    void cleanup()
    {
        m_store.reset();
        m_settings.reset();
        m_servers.clear();
    }

    // A protected process gets advice whatever the settings, and a service is confirmed even when
    // asking is off. A project is confirmed only while askBeforeKill is on and skipConfirm is off:
    // on and on gives a kill, on and off gives the card. Forcing changes none of this.
    void requestKillFollowsTheDecisionTable_data()
    {
        QTest::addColumn<QString>("kind"); // project, service or protected
        QTest::addColumn<bool>("askBeforeKill");
        QTest::addColumn<bool>("skipConfirm");
        QTest::addColumn<bool>("force");
        QTest::addColumn<QString>("result"); // confirm, kill or advice

        const auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
        row("protected, asking") << u"protected"_s << true << false << false << u"advice"_s;
        row("protected, not asking") << u"protected"_s << false << true << true << u"advice"_s;
        row("service, not asking") << u"service"_s << false << false << false << u"confirm"_s;
        row("service, skipping, forced") << u"service"_s << true << true << true << u"confirm"_s;
        row("project, asking") << u"project"_s << true << false << true << u"confirm"_s;
        row("project, skipping") << u"project"_s << true << true << false << u"kill"_s;
        row("project, not asking") << u"project"_s << false << false << false << u"kill"_s;
    }
    void requestKillFollowsTheDecisionTable()
    {
        QFETCH(QString, kind);
        QFETCH(bool, askBeforeKill);
        QFETCH(bool, skipConfirm);
        QFETCH(bool, force);
        QFETCH(QString, result);
        configure(askBeforeKill, skipConfirm);
        // Port 0 lets the system choose, so servers running side by side do not collide.
        QStringList steps{u"listen"_s, u"127.0.0.1"_s, u"0"_s};
        // The process name alone makes the listener protected: it still runs in the project
        // folder, whose other servers can be stopped.
        if (kind == u"protected")
            steps << u"name"_s << u"systemd"_s;
        const qint64 pid = startServer(kind == u"service" ? plainFolder() : projectFolder(), steps);
        const auto listener = scanned(pid);
        QVERIFY(listener);
        // Checks that the scan classed the server as the row assumes. Otherwise a wrong class
        // would look like a wrong decision below.
        QCOMPARE(listener->category() == TideWardenKit::PortCategory::service, kind == u"service");
        QCOMPARE(listener->canKill(), kind != u"protected");

        // A request for a listener that does not exist serves as a marker. Only the confirm rows
        // may replace it; advice and a direct kill must leave it as it was.
        const auto pending = KillRequest::single(u"1:1:127.0.0.1"_s, false);
        m_store->setConfirm(pending);
        m_store->requestKill(*listener, force);
        if (result == u"confirm") {
            QCOMPARE(m_store->confirm(), KillRequest::single(listener->id(), force));
            QVERIFY(!m_store->toast());
        } else if (result == u"advice") {
            QCOMPARE(toastText(), listener->protection->advice());
            QVERIFY(!toastHasUndo());
            QCOMPARE(m_store->confirm(), pending);
        } else {
            QCOMPARE(m_store->confirm(), pending);
            QVERIFY(m_store->killing().isEmpty()); // the kill starts after the call returned
            // Polling runs the event loop, which the deferred kill needs in order to start and
            // report.
            QTRY_COMPARE(toastText(),
                         u"Stopped tw_test_process on :"_s + QString::number(listener->port));
            QVERIFY(!isAlive(pid));
            // The check after the branches expects a living server, which holds for confirm and
            // advice only.
            return;
        }
        QVERIFY(isAlive(pid));
    }

    // The pending request carries an id, not the listener itself, so confirmKill() has to find the
    // listener again when the user answers.
    void confirmKillActsOnTheListenerAsItIsNow()
    {
        configure(true, false, 0); // no escalation: only a forced kill stops the server
        // Ignoring SIGTERM tells the two kinds of kill apart. If the force flag of the pending
        // request (false) were used, the server would survive and the expected toast would never
        // come.
        const qint64 pid =
            startServer(plainFolder(), {u"ignore-term"_s, u"listen"_s, u"127.0.0.1"_s, u"0"_s});
        const auto listener = scanned(pid);
        QVERIFY(listener);

        m_store->confirmKill(true); // nothing pending: nothing happens
        QVERIFY(!m_store->toast());
        m_store->setConfirm(KillRequest::single(u"999999:1:127.0.0.1"_s, false));
        m_store->confirmKill(true); // that listener has gone
        // A request whose listener is missing is still cleared, so no card stays up for something
        // that can no longer be stopped.
        QVERIFY(!m_store->confirm());
        QVERIFY(!m_store->toast());

        // The card's forced button decides, not the plain command that asked.
        m_store->requestKill(*listener, false);
        QCOMPARE(m_store->confirm(), KillRequest::single(listener->id(), false));
        m_store->confirmKill(true);
        QVERIFY(!m_store->confirm());
        QTRY_COMPARE(toastText(),
                     u"Stopped tw_test_process on :"_s + QString::number(listener->port));
        QVERIFY(!isAlive(pid));
    }

    void performReportsTheOutcome_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text"); // PORT stands for the listener's port
        QTest::addColumn<bool>("undo");
        QTest::addColumn<bool>("survives");

        const auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
        row("project") << u"project"_s << u"Stopped tw_test_process on :PORT"_s << true << false;
        row("service") << u"service"_s << u"Stopped tw_test_process on :PORT"_s << false << false;
        row("this program") << u"own"_s << u"Refusing to kill this process."_s << false << true;
        row("ignores SIGTERM, no escalation")
            << u"stubborn"_s << u"tw_test_process is still running"_s << false << true;
        // The scan saw another process under this pid: the one meant has gone, and the
        // process now under it holds the port.
        row("pid taken over") << u"reused"_s
                              << u"Another process holds :PORT now; nothing was stopped"_s << false
                              << true;
    }
    void performReportsTheOutcome()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(bool, undo);
        QFETCH(bool, survives);
        configure(true, false, kind == u"stubborn" ? 0 : 5);
        QStringList steps{u"listen"_s, u"127.0.0.1"_s, u"0"_s};
        if (kind == u"stubborn")
            steps.prepend(u"ignore-term"_s);
        const qint64 pid = startServer(kind == u"service" ? plainFolder() : projectFolder(), steps);
        auto listener = scanned(pid);
        QVERIFY(listener);
        // A stop the store makes is expected: the watched port's going posts no notice.
        m_settings->update([&](SettingsData &data) {
            data.watchedPorts = {listener->port};
            data.notifyStop = true;
        });
        if (kind == u"own") {
            listener->pid = TideWardenKit::Pid(::getpid());
            listener->startedAt.reset();
            listener->startTicks.reset();
        } else if (kind == u"reused") {
            // Started one clock tick before this process: in the same second, most likely.
            QVERIFY(listener->startTicks);
            listener->startTicks = *listener->startTicks - 1;
        }

        QStringList events;
        m_store->postNotification = [&](const QString &title, const QString &body) {
            events << u"notify: "_s + title + u" / "_s + body;
        };
        connect(m_store.get(), &PortStore::toastChanged, this, [&] {
            if (m_store->toast())
                events << u"toast: "_s + toastText();
        });
        m_store->setRoute(Route::detail(listener->id()));

        const QFuture<void> kill = m_store->perform(*listener, false, true);
        QCOMPARE(m_store->killing(), QSet<QString>{listener->id()});
        QVERIFY(m_store->perform(*listener, false, true).isFinished()); // already in flight
        QVERIFY(finishes(kill));

        const QString port = QString::number(listener->port);
        const QString expectedText = QString(text).replace(u"PORT"_s, port);
        QStringList expected{u"toast: "_s + expectedText};
        if (text.startsWith(u"Stopped"_s)) {
            QCOMPARE(events.size(), 2);
            QVERIFY2(
                QRegularExpression(u"^notify: Port "_s + port +
                                   u" is free / Stopped "
                                   u"tw_test_process \\("_s +
                                   QRegularExpression::escape(m_store->displayName(*listener)) +
                                   u"\\) in \\d+\\.\\d s$"_s)
                    .match(events.front())
                    .hasMatch(),
                qPrintable(events.front()));
            events.removeFirst();
        }
        QCOMPARE(events, expected);
        QCOMPARE(toastHasUndo(), undo);
        QVERIFY(m_store->killing().isEmpty());
        QVERIFY(m_store->route().isList());
        QCOMPARE(isAlive(pid), survives);
    }

    // A process can call itself anything: its name reaches the toast and the notice on one
    // line, as written, and cannot reorder the words around it.
    void oddNamesInTheReports_data() { OddNames::addRows(); }
    void oddNamesInTheReports()
    {
        QFETCH(QString, name);
        QFETCH(QString, inSentence);
        configure(false, false);
        const qint64 pid = startServer(projectFolder(), {u"listen"_s, u"127.0.0.1"_s, u"0"_s});
        auto listener = scanned(pid);
        QVERIFY(listener);
        // Only the copy handed to perform() gets the odd name. The real process keeps its own, so
        // the reports must take the name from the listener they were given.
        listener->processName = name;
        QStringList notices;
        m_store->postNotification = [&](const QString &title, const QString &body) {
            notices << title + u" / "_s + body;
        };
        QVERIFY(finishes(m_store->perform(*listener, false, true)));
        const QString port = QString::number(listener->port);
        QCOMPARE(toastText(), u"Stopped "_s + inSentence + u" on :"_s + port);
        QCOMPARE(notices.size(), 1);
        // The name in brackets is that of the folder, "web app", not the "web-app" from
        // package.json.
        QVERIFY2(notices.front().startsWith(u"Port "_s + port + u" is free / Stopped "_s +
                                            inSentence + u" (web app) in "_s),
                 qPrintable(notices.front()));
    }

    // The kill runs to its end; its report is dropped with the store.
    void storeMayGoWhileAKillRuns()
    {
        // Ignoring SIGTERM keeps the kill in flight while the store is destroyed. The process can
        // then end only through the escalation, which has to work without the store.
        configure(true, false, 1);
        const qint64 pid =
            startServer(projectFolder(), {u"ignore-term"_s, u"listen"_s, u"127.0.0.1"_s, u"0"_s});
        const auto listener = scanned(pid);
        QVERIFY(listener);
        const QFuture<void> kill = m_store->perform(*listener, false, false);
        m_store.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!isAlive(pid), 10000);
        QTRY_VERIFY(kill.isFinished());
        // Whoever holds the future sees it finish as cancelled, rather than waiting forever for a
        // report that will not come.
        QVERIFY(kill.isCanceled());
    }

    void undoStartsTheServerAgainAndItListens()
    {
        // The port is fixed because a restart repeats the same arguments. With port 0 the new
        // server would listen somewhere else and could not be recognised below.
        const Port port = freePort();
        // The value holds a space, a semicolon and $(c), which a shell would split or run. It has
        // to reach the restarted server unchanged.
        const qint64 pid = startServer(
            projectFolder(), {u"listen"_s, u"127.0.0.1"_s, QString::number(port), u"hold"_s},
            {{u"TW_ONLY_IN_THE_SERVER"_s, u"a b; $(c)"_s}});
        const auto listener = scanned(pid);
        QVERIFY(listener);
        QVERIFY(listener->project);

        QVERIFY(finishes(m_store->perform(*listener, false, false)));
        QVERIFY(!isAlive(pid));
        QVERIFY(toastHasUndo());
        // Copied out first, because clearing the toast destroys the function stored in it.
        const auto undo = m_store->toast()->undo;
        m_store->setToast(std::nullopt); // the toast goes before its Undo runs
        undo();
        QCOMPARE(toastText(), u"Restarted 1 server"_s);

        // The store's own rescan a little later finds the server listening again.
        std::optional<ListeningPort> restarted;
        // The lambda runs again on each poll. Comparing pids keeps an old entry for the stopped
        // server, which has the same port, from passing as the restarted one.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const ListeningPort &l : m_store->ports()) {
                    if (l.port == port && l.pid != pid)
                        restarted = l;
                }
                return restarted.has_value();
            }(),
            10000);
        QCOMPARE(restarted->arguments, listener->arguments);
        QCOMPARE(restarted->workingDirectory, listener->workingDirectory);
        const auto args = ProcessInspector::procArgs(restarted->pid);
        QVERIFY(args);
        QCOMPARE(args->environment.value(u"TW_ONLY_IN_THE_SERVER"_s), u"a b; $(c)"_s);

        // The restarted server was started by the store and is not in m_servers, so cleanup()
        // would not stop it.
        QVERIFY(finishes(m_store->perform(*restarted, true, false)));
        QVERIFY(!isAlive(restarted->pid));
    }

    // A restart would run another user's command with this user's rights.
    void anotherUsersServerGetsNoUndo()
    {
        if (::geteuid() != 0)
            QSKIP("starting a server as another user needs root");
        // With onlyMine left on, a listener of another user could be filtered out before the test
        // finds it.
        m_settings->update([](SettingsData &data) { data.onlyMine = false; });
        OtherUserListener server(projectFolder());
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        const auto listener = scanned(server.pid());
        QVERIFY(listener);
        QCOMPARE(listener->userName, u"nobody"_s);
        // The listener does belong to a project, which would normally earn an Undo, so its absence
        // below comes down to the user.
        QVERIFY(listener->project);

        QVERIFY(finishes(m_store->perform(*listener, false, false)));
        QCOMPARE(toastText(), u"Stopped "_s + listener->processName + u" on :"_s +
                                  QString::number(listener->port));
        QVERIFY(!toastHasUndo());
        QVERIFY(!isAlive(server.pid()));
    }

    void undoThatCannotStartSaysSo()
    {
        // Uses a folder of its own, since it is deleted later and the shared project folder must
        // last for the other tests. The copied package.json makes it a project, so Undo is
        // offered.
        const QString folder = m_root.filePath(u"short-lived"_s);
        QVERIFY(QDir().mkpath(folder));
        QFile(projectFolder() + u"/package.json"_s).copy(folder + u"/package.json"_s);
        const qint64 pid = startServer(folder, {u"listen"_s, u"127.0.0.1"_s, u"0"_s});
        const auto listener = scanned(pid);
        QVERIFY(listener);
        QVERIFY(finishes(m_store->perform(*listener, false, false)));
        QVERIFY(toastHasUndo());
        // Deleted between the stop and Undo: the server must first run there, and the restart must
        // then find its working directory gone.
        QVERIFY(QDir(folder).removeRecursively());
        m_store->toast()->undo();
        QCOMPARE(toastText(), u"Couldn't restart"_s);
    }

    // The text has a singular and a plural form, and names the total only when some server
    // survived: three servers with one ignoring SIGTERM give "2 of 3".
    void killAllCountsOnlyWhatStopped_data()
    {
        QTest::addColumn<int>("servers");
        QTest::addColumn<bool>("oneIgnoresTerm");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1 << false << u"Stopped 1 dev server"_s;
        QTest::newRow("two") << 2 << false << u"Stopped 2 dev servers"_s;
        QTest::newRow("three, one still running") << 3 << true << u"Stopped 2 of 3 dev servers"_s;
    }
    void killAllCountsOnlyWhatStopped()
    {
        QFETCH(int, servers);
        QFETCH(bool, oneIgnoresTerm);
        QFETCH(QString, text);
        configure(true, false, 0);
        QList<qint64> pids;
        for (int i = 0; i < servers; ++i) {
            QStringList steps{u"listen"_s, u"127.0.0.1"_s, u"0"_s};
            if (oneIgnoresTerm && i == 1)
                steps.prepend(u"ignore-term"_s);
            pids << startServer(projectFolder(), steps);
        }
        // The service starts last, so the scan that looks for it also sees every dev server
        // started before. It must stay out of devServers() and survive the kill.
        const qint64 service = startServer(plainFolder(), {u"listen"_s, u"127.0.0.1"_s, u"0"_s});
        const auto serviceListener = scanned(service);
        QVERIFY(serviceListener);
        QCOMPARE(m_store->devServers().size(), servers);

        // While asking is on, this only puts up the card. The servers must still be running when
        // it shows.
        m_store->requestKillAll();
        QCOMPARE(m_store->confirm(), KillRequest::all());
        QVERIFY(isAlive(pids.front()));
        m_store->setConfirm(std::nullopt);

        configure(false, false, 0);
        // The open page belongs to the service, which is not stopped, yet a kill of all dev
        // servers still leads back to the list.
        m_store->setRoute(Route::detail(serviceListener->id()));
        m_store->requestKillAll();
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), text, 20000);
        QVERIFY(toastHasUndo());
        QVERIFY(m_store->route().isList());
        for (int i = 0; i < servers; ++i)
            QCOMPARE(isAlive(pids[i]), oneIgnoresTerm && i == 1);
        QVERIFY(isAlive(service));
    }

    // A server that outlived kill-all is still running: its Undo must not start it twice.
    void killAllUndoRestartsOnlyWhatStopped()
    {
        using TideWardenKit::Pid;
        configure(false, false, 0); // no escalation: the stubborn one survives SIGTERM
        // The random tag ends up in the command line of both servers, so the last check can tell
        // that Undo ran this test's own command.
        const QString tag = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QStringList serve{u"listen"_s, u"127.0.0.1"_s, u"0"_s, u"hold"_s, u"--"_s, tag};
        const qint64 first = startServer(projectFolder(), serve);
        const qint64 stubborn = startServer(projectFolder(), QStringList{u"ignore-term"_s} + serve);
        QVERIFY(first && stubborn);
        QVERIFY(finishes(m_store->refresh()));
        QCOMPARE(m_store->devServers().size(), 2);

        m_store->requestKillAll();
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), u"Stopped 1 of 2 dev servers"_s, 20000);
        QVERIFY(!isAlive(first));
        QVERIFY(isAlive(stubborn));
        QVERIFY(toastHasUndo());
        const auto undo = m_store->toast()->undo;
        m_store->setToast(std::nullopt);

        // What Undo starts is a child of this program: the children that are new after it,
        // each held by a pidfd so that only they are stopped at the end. Their command
        // lines are not read at once: right after the start a child's may still be empty.
        const QList<Pid> before = ProcessInspector::descendants(Pid(::getpid()));
        undo();
        // Taken right after undo() returns, so the difference between the two lists is what Undo
        // started. A second entry would mean that the surviving server had been started twice.
        QList<Pid> restarted = ProcessInspector::descendants(Pid(::getpid()));
        restarted.removeIf([&](Pid pid) { return before.contains(pid); });
        std::vector<TideWardenKit::ProcFs::UniqueFd> handles;
        for (const Pid pid : restarted)
            handles.emplace_back(int(::syscall(SYS_pidfd_open, pid, 0)));
        // Set up before the checks below, because a failing one returns from the function at once
        // and would leave the restarted server running.
        const auto stopRestarted = qScopeGuard([&] {
            for (const auto &handle : handles)
                ::syscall(SYS_pidfd_send_signal, handle.get(), SIGKILL, nullptr, 0);
        });
        QCOMPARE(toastText(), u"Restarted 1 server"_s);
        QCOMPARE(restarted.size(), 1);
        // The expected arguments lack "ignore-term", which proves that the stopped server was
        // restarted and not the stubborn one. Polling allows for a command line that is still
        // empty.
        QTRY_COMPARE(ProcessInspector::arguments(restarted.front()),
                     QStringList{QStringLiteral(TEST_PROCESS_PATH)} + serve);
    }

    void devServersHoldOneListenerPerStoppableProject()
    {
        // With merging on, the two sockets of one process could show as a single entry, and there
        // would be nothing to reduce to one.
        m_settings->update([](SettingsData &data) { data.mergeSockets = false; });
        const qint64 twoPorts = startServer(projectFolder(), {u"listen"_s, u"127.0.0.1"_s, u"0"_s,
                                                              u"listen"_s, u"127.0.0.1"_s, u"0"_s});
        // It runs in the project folder but cannot be stopped, so devServers() must leave it out.
        // The service is left out for having no project.
        const qint64 protectedServer = startServer(
            projectFolder(), {u"name"_s, u"systemd"_s, u"listen"_s, u"127.0.0.1"_s, u"0"_s});
        const qint64 service = startServer(plainFolder(), {u"listen"_s, u"127.0.0.1"_s, u"0"_s});
        QVERIFY(twoPorts && protectedServer && service);
        QVERIFY(finishes(m_store->refresh()));

        m_settings->update([](SettingsData &data) { data.showSystem = true; });
        QList<ListeningPort> ofTwoPorts;
        for (const ListeningPort &listener : m_store->visible()) {
            if (listener.pid == twoPorts)
                ofTwoPorts << listener;
        }
        QCOMPARE(ofTwoPorts.size(), 2);
        // Of the two sockets, the one that comes first in visible() stands for the server, so
        // kill-all counts and stops the process once.
        QCOMPARE(m_store->devServers(), QList<ListeningPort>{ofTwoPorts.front()});

        // Nothing to stop: no card, no toast.
        m_servers.erase(m_servers.begin());
        QTRY_VERIFY(!isAlive(twoPorts));
        // The store still lists the stopped server until a new scan replaces its ports.
        QVERIFY(finishes(m_store->refresh()));
        QVERIFY(m_store->devServers().isEmpty());
        m_store->requestKillAll();
        QVERIFY(!m_store->confirm());
        QVERIFY(!m_store->toast());
    }
};

// Provides the application object and event loop that the futures and timers need, without a
// display.
QTEST_GUILESS_MAIN(PortStoreKillTest)
#include "tst_portstorekill.moc"
