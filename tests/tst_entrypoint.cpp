// The tidewarden executable as a user starts it: one instance per session, a second start
// handed over to the first, a clean end on the quit signals, the snapshot switch.

#include "AppProcess.h"
#include "DesktopSession.h"
#include "ProjectTree.h"
#include "Snapshot.h"
#include "TestProcess.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QScopeGuard>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

using namespace TideWarden;
using namespace Qt::StringLiterals;

namespace {

const QString busName = u"org.tidewarden.TideWarden"_s;

// A private session bus, a home of the test's own and a connection that watches the bus
// for the application's name.
struct WatchedSession
{
    // bus is declared before watcher and so is built first, which makes its address valid here. Qt
    // keeps connections by name for the whole process and hands out an existing one again, so the
    // destructor drops the name; otherwise the next test would watch the old bus.
    WatchedSession() : watcher(QDBusConnection::connectToBus(bus.address(), u"watcher"_s)) {}
    ~WatchedSession() { QDBusConnection::disconnectFromBus(u"watcher"_s); }
    WatchedSession(const WatchedSession &) = delete;
    WatchedSession &operator=(const WatchedSession &) = delete;

    QString error() const { return !bus.error().isEmpty() ? bus.error() : home.error(); }
    bool isRegistered() const { return watcher.interface()->isServiceRegistered(busName).value(); }
    uint owner() const { return watcher.interface()->servicePid(busName).value(); }

    PrivateBus bus;
    AppHome home;
    QDBusConnection watcher;
};

// True when some process holds the lock file at `path`.
bool isLockedElsewhere(const QString &path)
{
    // Without O_CREAT a missing file counts as not locked, so a test can poll before the
    // application has made it. LOCK_NB makes flock answer at once, and closing the descriptor
    // gives up a lock won here.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

// True when `pid` has ended: gone, or a zombie that its parent (not this test) has not
// reaped yet.
bool hasEnded(pid_t pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray fields = stat.readAll();
    // The state letter comes after the program name, which stands in parentheses and may contain
    // some itself, hence the search for the last one. In "7 (a) b) Z 1" that is at index 7, and
    // two further on, at 9, is the Z.
    return fields.mid(fields.lastIndexOf(')') + 2, 1) == "Z";
}

// The number of visible windows named exactly `name` on the current display.
int visibleWindows(const QString &name)
{
    QProcess search;
    search.start(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--name"_s,
                                u"^%1$"_s.arg(QRegularExpression::escape(name))});
    // A search that cannot start or hangs gives -1, which equals none of the counts the tests
    // expect. Otherwise xdotool prints one window id a line, so the newlines are the count, and no
    // match gives 0.
    if (!search.waitForFinished(10000))
        return -1;
    return int(search.readAllStandardOutput().count('\n'));
}

// The lines of a text file, none when it cannot be read.
QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// What a task bar reads from a window to draw and group it: the sizes of its icons and the
// class it is matched to a desktop entry by.
struct WindowIdentity
{
    QStringList iconSizes;
    QString wmClass;
};

WindowIdentity identityOf(const QString &windowId)
{
    QProcess xprop;
    xprop.start(u"xprop"_s, {u"-id"_s, windowId, u"WM_CLASS"_s, u"_NET_WM_ICON"_s});
    if (!xprop.waitForFinished(10000))
        return {};
    const QString text = QString::fromUtf8(xprop.readAllStandardOutput());
    WindowIdentity identity;
    auto icons = QRegularExpression(u"Icon \\((\\d+ x \\d+)\\)"_s).globalMatch(text);
    while (icons.hasNext())
        identity.iconSizes.append(icons.next().captured(1));
    identity.wmClass =
        QRegularExpression(u"WM_CLASS\\(STRING\\) = (.*)"_s).match(text).captured(1).trimmed();
    return identity;
}

// The connections that wait in the listening socket `path` for its owner to accept them.
int pendingConnections(const QString &path)
{
    QProcess tool;
    tool.start(u"ss"_s, {u"-xlH"_s, u"src"_s, path});
    if (!tool.waitForFinished(10000))
        return -1;
    const QList<QByteArray> fields = tool.readAllStandardOutput().simplified().split(' ');
    // Netid, State, Recv-Q (the accept queue of a listening socket), ...
    return fields.size() > 2 ? fields.at(2).toInt() : -1;
}

// The socket file of a bus address "unix:path=...,guid=...".
QString socketPath(const QString &address)
{
    const QRegularExpression path(u"unix:path=([^,;]+)"_s);
    return path.match(address).captured(1);
}

// Stops a process of the test's own for the life of the object (SIGSTOP, then SIGCONT).
class Frozen
{
public:
    explicit Frozen(qint64 pid) : m_pid(pid_t(pid)) { ::kill(m_pid, SIGSTOP); }
    ~Frozen() { ::kill(m_pid, SIGCONT); }
    Frozen(const Frozen &) = delete;
    Frozen &operator=(const Frozen &) = delete;

private:
    pid_t m_pid;
};

// The pid in the script's "(pid N)", 0 when there is none.
pid_t scriptPid(const QString &output, const QString &before)
{
    // With "is running" as the text before, "is running (pid 123)" gives 123. The text is escaped,
    // so it is matched literally.
    const QRegularExpression pattern(QRegularExpression::escape(before) + u" \\(pid (\\d+)\\)"_s);
    const auto match = pattern.match(output);
    return match.hasMatch() ? pid_t(match.captured(1).toInt()) : 0;
}

} // namespace

class EntryPointTest : public QObject
{
    Q_OBJECT

private slots:
    void outputDirectory_data();
    void outputDirectory();
    void snapshotSwitchEndsWithoutApplication_data();
    void snapshotSwitchEndsWithoutApplication();
    void secondStartLeavesFirstRunning_data();
    void secondStartLeavesFirstRunning();
    void quitSignalEndsCleanly_data();
    void quitSignalEndsCleanly();
    void withoutBusTheLockFileDecides();
    void oneInstanceWhateverTheBus_data();
    void oneInstanceWhateverTheBus();
    void runScriptReplacesTheInstalledInstance();
    void secondStartTogglesPanelWithoutTray();
    void quitFinishesAKillFirst_data();
    void quitFinishesAKillFirst();
    void windowsCarryTheMarkAndTheEntryName();
    void stalledBusHoldsNothingUp();
    void quitSignalEndsAStartWaitingForTheBus();
};

void EntryPointTest::outputDirectory_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<std::optional<QString>>("expected");
    const QString program = u"/usr/bin/tidewarden"_s;
    QTest::newRow("no arguments") << QStringList{program} << std::optional<QString>();
    QTest::newRow("folder") << QStringList{program, u"--snapshot"_s, u"/tmp/shots"_s}
                            << std::optional<QString>(u"/tmp/shots"_s);
    // With no folder after it the switch gives no value, and the executable then starts as usual,
    // which the next test checks.
    QTest::newRow("switch last") << QStringList{program, u"--dark"_s, u"--snapshot"_s}
                                 << std::optional<QString>();
    QTest::newRow("first switch wins")
        << QStringList{program, u"--snapshot"_s, u"a"_s, u"--snapshot"_s, u"b"_s}
        << std::optional<QString>(u"a"_s);
    QTest::newRow("folder with hyphens") << QStringList{program, u"--snapshot"_s, u"--dark"_s}
                                         << std::optional<QString>(u"--dark"_s);
    QTest::newRow("not exactly the switch")
        << QStringList{program, u"--snapshot=x"_s, u"--Snapshot"_s, u"y"_s}
        << std::optional<QString>();
    // The first element is searched like the others, not skipped as the program's path.
    QTest::newRow("program path is an argument")
        << QStringList{u"--snapshot"_s, u"here"_s} << std::optional<QString>(u"here"_s);
}

void EntryPointTest::outputDirectory()
{
    QFETCH(QStringList, arguments);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(Snapshot::outputDirectory(arguments), expected);
}

void EntryPointTest::snapshotSwitchEndsWithoutApplication_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("startsApplication");
    // HOME is a marker, because the rows are built before the test has a home; the test puts the
    // real path in its place.
    QTest::newRow("folder given") << QStringList{u"--snapshot"_s, u"HOME/shots"_s} << false;
    QTest::newRow("switch last") << QStringList{u"--snapshot"_s} << true;
}

void EntryPointTest::snapshotSwitchEndsWithoutApplication()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, startsApplication);
    WatchedSession session;
    QVERIFY2(session.error().isEmpty(), qPrintable(session.error()));
    const AppHome &home = session.home;

    AppProcess app(home.environment());
    // The folder is written into, so it lies in the test's home.
    arguments.replaceInStrings(u"HOME"_s, home.path());
    QCOMPARE(app.start(arguments), QString());
    if (startsApplication) {
        // This row starts the normal application, which does not end by itself, so the test waits
        // for its name on the bus and then stops it.
        QTRY_VERIFY_WITH_TIMEOUT(session.isRegistered(), 20000);
        QCOMPARE(app.stopWith(SIGTERM, 5000), 0);
    } else {
        QVERIFY(app.process().waitForFinished(30000));
        QCOMPARE(app.process().exitCode(), 0);
        QVERIFY(QFileInfo(home.path() + u"/shots"_s).isDir());
        QVERIFY(!session.isRegistered());
    }
}

void EntryPointTest::secondStartLeavesFirstRunning_data()
{
    QTest::addColumn<int>("starts");
    QTest::newRow("second start") << 2;
    QTest::newRow("third start") << 3;
}

void EntryPointTest::secondStartLeavesFirstRunning()
{
    QFETCH(int, starts);
    WatchedSession session;
    QVERIFY2(session.error().isEmpty(), qPrintable(session.error()));
    const AppHome &home = session.home;

    AppProcess first(home.environment());
    QCOMPARE(first.start(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(session.isRegistered(), 20000);
    // Taken once and compared after each later start: a different pid would mean that the name had
    // changed hands.
    const uint owner = session.owner();
    QCOMPARE(qint64(owner), first.pid());

    // starts includes the first one, so 3 gives two rounds.
    for (int i = 1; i < starts; ++i) {
        AppProcess later(home.environment());
        QCOMPARE(later.run(), 0);
        QVERIFY(first.isRunning());
        QCOMPARE(session.owner(), owner);
    }
    QCOMPARE(first.stopWith(SIGTERM, 10000), 0);
    // The bus gives up the name when it notices the closed connection, which may be a moment after
    // the exit, hence the repeated check.
    QTRY_VERIFY(!session.isRegistered());
}

void EntryPointTest::quitSignalEndsCleanly_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void EntryPointTest::quitSignalEndsCleanly()
{
    QFETCH(int, signalNumber);
    WatchedSession session;
    QVERIFY2(session.error().isEmpty(), qPrintable(session.error()));
    const AppHome &home = session.home;

    AppProcess app(home.environment());
    QCOMPARE(app.start(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(session.isRegistered(), 20000);
    // A process killed by the default action of the signal would not report exit code 0, so this
    // shows that the application handles it and leaves in order.
    QCOMPARE(app.stopWith(signalNumber, 10000), 0);
}

void EntryPointTest::withoutBusTheLockFileDecides()
{
    AppHome home;
    QVERIFY2(home.error().isEmpty(), qPrintable(home.error()));
    QProcessEnvironment environment = home.environment();
    // An address where nothing listens, rather than none: with the variable unset, a D-Bus library
    // may try to start a bus by itself.
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent/bus"_s);
    const QString lockFile = home.runtimeDir() + u"/tidewarden.lock"_s;

    AppProcess first(environment);
    QCOMPARE(first.start(), QString());
    // There is no bus name to wait for here, so the held lock is the sign that the first instance
    // is up.
    QTRY_VERIFY_WITH_TIMEOUT(isLockedElsewhere(lockFile), 10000);

    AppProcess second(environment);
    QCOMPARE(second.run(), 0);
    QVERIFY(second.standardError().contains(u"already running"_s));
    QVERIFY(first.isRunning());

    QCOMPARE(first.stopWith(SIGTERM, 10000), 0);
    // Checked once, without waiting: the kernel releases the lock at the latest when the process
    // that holds it has exited.
    QVERIFY(!isLockedElsewhere(lockFile));
    // The lock goes with the process, so the next start runs the application again.
    AppProcess next(environment);
    QCOMPARE(next.start(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(isLockedElsewhere(lockFile), 10000);
    QVERIFY(next.isRunning());
    QCOMPARE(next.stopWith(SIGTERM, 10000), 0);
}

void EntryPointTest::oneInstanceWhateverTheBus_data()
{
    // Which session bus each start sees: the test's, none at all, another one, or the
    // test's after it went away.
    QTest::addColumn<QString>("firstBus");
    QTest::addColumn<QString>("secondBus");
    QTest::newRow("second start without a bus") << u"bus"_s << u"none"_s;
    QTest::newRow("second start on another bus") << u"bus"_s << u"other"_s;
    QTest::newRow("second start after the bus went away") << u"bus"_s << u"gone"_s;
    QTest::newRow("first without a bus, second on one") << u"none"_s << u"bus"_s;
}

void EntryPointTest::oneInstanceWhateverTheBus()
{
    QFETCH(QString, firstBus);
    QFETCH(QString, secondBus);
    // On the heap so that one row can end the bus in the middle of the test. Its address is copied
    // below, because the second environment is built after that.
    auto bus = std::make_unique<PrivateBus>();
    QVERIFY2(bus->error().isEmpty(), qPrintable(bus->error()));
    PrivateBus other;
    QVERIFY2(other.error().isEmpty(), qPrintable(other.error()));
    AppHome home;
    QVERIFY2(home.error().isEmpty(), qPrintable(home.error()));
    const QString busAddress = bus->address();
    const auto environment = [&](const QString &which) {
        QProcessEnvironment environment = home.environment();
        // Without an address and a display nothing can start a bus either.
        environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
        environment.remove(u"DISPLAY"_s);
        // "bus" and "gone" give the same address; they differ in whether a bus still answers
        // there. For "none" the variable stays unset.
        if (which != u"none"_s)
            environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s,
                               which == u"other"_s ? other.address() : busAddress);
        return environment;
    };
    const QString lockFile = home.runtimeDir() + u"/tidewarden.lock"_s;

    AppProcess first(environment(firstBus));
    QCOMPARE(first.start(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(isLockedElsewhere(lockFile), 20000);
    // The held lock alone does not show that the name is taken. Waiting for both means that the
    // bus is not taken away, nor the second instance started, while the first is still
    // registering.
    if (firstBus == u"bus"_s) {
        QDBusConnection watcher = QDBusConnection::connectToBus(busAddress, u"watcher"_s);
        QTRY_VERIFY_WITH_TIMEOUT(watcher.interface()->isServiceRegistered(busName).value(), 20000);
        QDBusConnection::disconnectFromBus(u"watcher"_s);
    }
    if (secondBus == u"gone"_s)
        bus.reset();

    AppProcess second(environment(secondBus));
    QCOMPARE(second.run({}, 30000), 0);
    // Exit code 0 alone could have other reasons; the message shows that the second start ended
    // because it found the first.
    QVERIFY2(second.standardError().contains(u"already running"_s),
             qPrintable(second.standardError()));
    QVERIFY(first.isRunning());
    // The second start did not take the name on its own bus either.
    if (secondBus == u"other"_s) {
        QDBusConnection watcher = QDBusConnection::connectToBus(other.address(), u"watcher"_s);
        QVERIFY(!watcher.interface()->isServiceRegistered(busName).value());
        QDBusConnection::disconnectFromBus(u"watcher"_s);
    }
    QCOMPARE(first.stopWith(SIGTERM, 10000), 0);
}

void EntryPointTest::runScriptReplacesTheInstalledInstance()
{
    WatchedSession session;
    QVERIFY2(session.error().isEmpty(), qPrintable(session.error()));
    const AppHome &home = session.home;

    const QString prefix = home.path() + u"/prefix with space"_s;
    const QString installed = prefix + u"/bin/tidewarden"_s;
    QVERIFY(QDir().mkpath(prefix + u"/bin"_s));
    // QFile::copy takes the permissions along, so the copy can be run. Its own path lets the test
    // tell it from the built executable.
    QVERIFY(QFile::copy(QStringLiteral(TIDEWARDEN_PATH), installed));

    // Gives the script's exit code, or -1 when it hangs or crashes. Both of its streams end up in
    // output, so a message is found whichever one it was written to.
    const auto runScript = [&](QString *output) {
        QProcess script;
        script.setProcessEnvironment(home.environment());
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(QStringLiteral(RUN_SCRIPT_PATH), {prefix});
        const bool finished = script.waitForFinished(20000);
        *output = QString::fromLocal8Bit(script.readAll());
        return finished && script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
    };

    // The instances leave the script's session; a failing check must not leave one behind.
    QList<pid_t> started;
    // Declared after session, so it runs before the bus and the home are taken down.
    const auto stopStarted = qScopeGuard([&started] {
        for (const pid_t pid : std::as_const(started)) {
            // scriptPid gives 0 when it finds nothing, and kill with 0 would signal the test's
            // whole process group. There is no /proc/0, so hasEnded is true for it and no signal
            // is sent.
            if (!hasEnded(pid))
                ::kill(pid, SIGTERM);
        }
    });

    QString output;
    QCOMPARE(runScript(&output), 0);
    const pid_t first = scriptPid(output, u"is running"_s);
    // Entered before the check, so that a failing one still leaves the pid to the guard.
    started.append(first);
    QVERIFY2(first > 0, qPrintable(output));
    QCOMPARE(QFile::symLinkTarget(u"/proc/%1/exe"_s.arg(first)), installed);
    QTRY_COMPARE_WITH_TIMEOUT(session.owner(), uint(first), 10000);

    QCOMPARE(runScript(&output), 0);
    QCOMPARE(scriptPid(output, u"Stopped the running Tide Warden"_s), first);
    const pid_t second = scriptPid(output, u"is running"_s);
    started.append(second);
    QVERIFY2(second > 0 && second != first, qPrintable(output));
    // Checked once, without waiting: the script must not return while the old instance is still
    // running.
    QVERIFY(hasEnded(first));
    QTRY_COMPARE_WITH_TIMEOUT(session.owner(), uint(second), 10000);

    QCOMPARE(::kill(second, SIGTERM), 0);
    QTRY_VERIFY(hasEnded(second));
}

void EntryPointTest::secondStartTogglesPanelWithoutTray()
{
    XServer display;
    QVERIFY2(display.error().isEmpty(), qPrintable(display.error()));
    WatchedSession session;
    QVERIFY2(session.error().isEmpty(), qPrintable(session.error()));
    const AppHome &home = session.home;
    // Past the welcome window, so that the panel is the only window.
    QVERIFY(home.skipWelcome());

    AppProcess first(home.environment(u"xcb"_s));
    QCOMPARE(first.start(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(session.isRegistered(), 20000);
    QCOMPARE(visibleWindows(u"Tide Warden"_s), 0);

    // A busy machine may take seconds to start a program and map a window.
    for (const int expected : {1, 0, 1}) {
        AppProcess again(home.environment(u"xcb"_s));
        QCOMPARE(again.run({}, 30000), 0);
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(u"Tide Warden"_s), expected, 20000);
    }
    // The global shortcut toggles it as well: while the panel holds the keyboard, and
    // through the grab on the root window when it does not.
    for (const int expected : {0, 1}) {
        QCOMPARE(xdotool({u"key"_s, u"ctrl+alt+p"_s}), QString());
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(u"Tide Warden"_s), expected, 20000);
    }
    QVERIFY(first.isRunning());
    QCOMPARE(first.stopWith(SIGTERM, 10000), 0);
}

void EntryPointTest::quitFinishesAKillFirst_data()
{
    QTest::addColumn<QString>("quit");
    QTest::newRow("Ctrl+Q in the panel") << u"ctrl+q"_s;
    QTest::newRow("SIGTERM") << u"SIGTERM"_s;
}

// A server that survives SIGTERM, stopped from the panel (its port typed into the search,
// then Return) with escalation after 2 s, and the program quit at once: it leaves only
// after the server's SIGKILL.
void EntryPointTest::quitFinishesAKillFirst()
{
    QFETCH(QString, quit);
    XServer display;
    QVERIFY2(display.error().isEmpty(), qPrintable(display.error()));
    WatchedSession session;
    QVERIFY2(session.error().isEmpty(), qPrintable(session.error()));
    const AppHome &home = session.home;
    QVERIFY(
        home.writeSettings(R"({"hasOnboarded":true,"askBeforeKill":false,"forceKillAfter":2})"));

    // A project server, so that the kill needs no confirmation.
    const QString project = home.path() + u"/web"_s;
    QCOMPARE(writeTree(home.path(), {{u"web/package.json"_s, R"({"name": "web"})"}}), QString());
    const QString notes = home.path() + u"/terms"_s;
    TestProcess server({u"term-note"_s, notes, u"listen"_s, u"127.0.0.1"_s, u"0"_s}, project);
    QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
    const QString port = QString::number(server.ports().value(0));

    AppProcess app(home.environment(u"xcb"_s));
    QCOMPARE(app.start(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(session.isRegistered(), 20000);
    AppProcess toggle(home.environment(u"xcb"_s));
    QCOMPARE(toggle.run({}, 30000), 0);
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(u"Tide Warden"_s), 1, 20000);

    // Return stops the listener once a scan lists it; SIGTERM reaching the server says so.
    QCOMPARE(xdotool({u"type"_s, u"--delay"_s, u"40"_s, port}), QString());
    QVERIFY(QTest::qWaitFor(
        [&] {
            xdotool({u"key"_s, u"Return"_s});
            return QTest::qWaitFor([&] { return !fileLines(notes).isEmpty(); }, 2000);
        },
        30000));
    if (quit == u"SIGTERM")
        ::kill(pid_t(app.pid()), SIGTERM);
    else
        QCOMPARE(xdotool({u"key"_s, quit}), QString());

    QVERIFY2(app.process().waitForFinished(20000), "the program did not end");
    QCOMPARE(app.process().exitCode(), 0);
    QVERIFY2(hasEnded(pid_t(server.pid())), "the server outlived the program");
    QCOMPARE(fileLines(notes), QStringList{QString::number(server.pid())});
}

// A task bar or window switcher shows the app's mark for each window, and groups the windows
// under the desktop entry that WM_CLASS names.
void EntryPointTest::windowsCarryTheMarkAndTheEntryName()
{
    XServer display;
    QVERIFY2(display.error().isEmpty(), qPrintable(display.error()));
    WatchedSession session;
    QVERIFY2(session.error().isEmpty(), qPrintable(session.error()));
    QFile entry(QStringLiteral(DESKTOP_ENTRY_PATH));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QString wmClassOfEntry = QRegularExpression(u"\nStartupWMClass=(.*)\n"_s)
                                       .match(QString::fromUtf8(entry.readAll()))
                                       .captured(1);
    // The entry is installed as tidewarden.desktop.
    QCOMPARE(wmClassOfEntry, u"tidewarden"_s);

    // A first start: the welcome window; Ctrl+, there opens the settings window.
    AppProcess app(session.home.environment(u"xcb"_s));
    QCOMPARE(app.start(), QString());
    QStringList welcome;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(welcome = visibleWindowIds(u"--class"_s, u"^tidewarden$"_s)).isEmpty(), 20000);
    QCOMPARE(welcome.size(), 1);
    QCOMPARE(xdotool({u"key"_s, u"--window"_s, welcome.first(), u"ctrl+comma"_s}), QString());
    QStringList settings;
    QTRY_VERIFY_WITH_TIMEOUT(!(settings = visibleWindowIds(u"--name"_s, u"^General$"_s)).isEmpty(),
                             20000);

    const QStringList expectedSizes{u"16 x 16"_s, u"22 x 22"_s, u"24 x 24"_s,  u"32 x 32"_s,
                                    u"48 x 48"_s, u"64 x 64"_s, u"128 x 128"_s};
    for (const QString &window : {welcome.first(), settings.first()}) {
        const WindowIdentity identity = identityOf(window);
        QCOMPARE(identity.iconSizes, expectedSizes);
        QCOMPARE(identity.wmClass, u"\"tidewarden\", \"%1\""_s.arg(wmClassOfEntry));
    }
    QCOMPARE(app.stopWith(SIGTERM, 10000), 0);
}

// A session bus that takes connections and never answers (its daemon stopped): the start
// goes on without it, the welcome window and the panel come up, a second start ends, and
// the quit signal ends the program.
void EntryPointTest::stalledBusHoldsNothingUp()
{
    XServer display;
    QVERIFY2(display.error().isEmpty(), qPrintable(display.error()));
    PrivateBus bus;
    QVERIFY2(bus.error().isEmpty(), qPrintable(bus.error()));
    AppHome home;
    QVERIFY2(home.error().isEmpty(), qPrintable(home.error()));
    const Frozen frozen(bus.pid());

    AppProcess first(home.environment(u"xcb"_s));
    QCOMPARE(first.start(), QString());
    // The welcome window of a first start (its title a single space), then the panel
    // through the global shortcut.
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(u" "_s), 1, 30000);
    QCOMPARE(xdotool({u"key"_s, u"ctrl+alt+p"_s}), QString());
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(u"Tide Warden"_s), 1, 20000);

    AppProcess second(home.environment(u"xcb"_s));
    QCOMPARE(second.run({}, 30000), 0);
    QVERIFY2(second.standardError().contains(u"already running"_s),
             qPrintable(second.standardError()));
    QVERIFY(first.isRunning());
    QCOMPARE(first.stopWith(SIGTERM, 10000), 0);
}

void EntryPointTest::quitSignalEndsAStartWaitingForTheBus()
{
    PrivateBus bus;
    QVERIFY2(bus.error().isEmpty(), qPrintable(bus.error()));
    AppHome home;
    QVERIFY2(home.error().isEmpty(), qPrintable(home.error()));
    const QString socket = socketPath(bus.address());
    QCOMPARE(pendingConnections(socket), 0);
    const Frozen frozen(bus.pid());

    AppProcess app(home.environment());
    QCOMPARE(app.start(), QString());
    // The start has connected and waits for the bus to answer.
    QTRY_COMPARE_WITH_TIMEOUT(pendingConnections(socket), 1, 20000);
    QCOMPARE(app.stopWith(SIGTERM, 10000), 0);
}

// The windows belong to child processes, so the test program itself needs no GUI application
// object.
QTEST_GUILESS_MAIN(EntryPointTest)
#include "tst_entrypoint.moc"
