#pragma once

// Private desktop services for one test: a D-Bus bus of its own and an X server. Each points
// this process's environment at itself while it lives (so start it before the first use of
// QDBusConnection or of a QGuiApplication on xcb), puts the previous value back when it goes,
// and stops and reaps its program.

#include <QByteArray>
#include <QDBusConnection>
#include <QProcess>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A program that runs for the life of the object: SIGTERM when it goes, SIGKILL after two
// seconds, always reaped. `readyLine` set: the constructor waits (at most ten seconds) for the
// first line of standard output, which `firstLine()` then holds.
class BackgroundProgram
{
public:
    BackgroundProgram(
        const QString &program, const QStringList &arguments,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
        bool readyLine = false);
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram &) = delete;
    BackgroundProgram &operator=(const BackgroundProgram &) = delete;

    // Empty when the program started (and printed its first line when one was awaited).
    QString error() const { return m_error; }
    QString firstLine() const { return m_firstLine; }
    qint64 pid() const;
    bool isRunning() const;

private:
    std::unique_ptr<QProcess> m_process;
    QString m_firstLine;
    QString m_error;
};

// Sets an environment variable for the life of the object.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const QByteArray &value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    QByteArray m_name;
    QByteArray m_previous;
    bool m_hadPrevious;
};

// A dbus-daemon of the test's own that anybody on it may own names on and talk to.
// `Session` sets DBUS_SESSION_BUS_ADDRESS; `System` sets DBUS_SYSTEM_BUS_ADDRESS, a stand-in
// for the system bus (for logind and the like).
class PrivateBus
{
public:
    enum class Kind { Session, System };
    explicit PrivateBus(Kind kind = Kind::Session);

    QString error() const;
    QString address() const { return m_address; }
    qint64 pid() const { return m_daemon ? m_daemon->pid() : 0; }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<BackgroundProgram> m_daemon;
    std::unique_ptr<ScopedEnvironment> m_environment;
    QString m_address;
    QString m_error;
};

// A connection of the test's own to a bus, gone with the object.
class BusClient
{
public:
    explicit BusClient(const QString &address);
    ~BusClient();
    BusClient(const BusClient &) = delete;
    BusClient &operator=(const BusClient &) = delete;

    QDBusConnection &bus() { return m_bus; }
    // Returns once the bus has handled everything sent on this connection before: the bus
    // answers a connection's calls in order, after routing its earlier messages.
    void flush();
    // Also delivers what reached this connection before the bus's answer.
    void settle();

private:
    QString m_name;
    QDBusConnection m_bus;
};

// An Xvfb server on the first free display; sets DISPLAY and clears WAYLAND_DISPLAY.
class XServer
{
public:
    explicit XServer(QSize size = {1280, 800});

    QString error() const;
    QString display() const { return m_display; }

private:
    std::unique_ptr<BackgroundProgram> m_server;
    std::unique_ptr<ScopedEnvironment> m_displayEnvironment;
    std::unique_ptr<ScopedEnvironment> m_waylandEnvironment;
    QString m_display;
    QString m_error;
};

// A test program's own desktop for its whole run, made first thing in main(): an X server
// and a session bus. A program that cannot have them stops there, saying why.
struct ProgramDesktop
{
    ProgramDesktop();

    XServer display;
    PrivateBus bus;
};

// Runs a test function of this test program again in a child process on an X server and a bus of
// its own (for what only a real X server shows: pointer crossings, window manager hints), with a
// screen of `screen` pixels and `environment` added to this process's; given a data tag, only
// that row. Returns an empty string when the child passed, else its output.
QString rerunOnXServer(const char *testFunction, QSize screen = {1280, 800},
                       const char *dataTag = nullptr,
                       const QProcessEnvironment &environment = QProcessEnvironment());

// Runs this test program again in a child process on the current desktop, with `arguments`
// (test functions, "function:tag" for one row) and `environment` added to this process's.
// Returns an empty string when the child passed within `timeoutMs`, else its output.
QString rerunHere(const QStringList &arguments,
                  const QProcessEnvironment &environment = QProcessEnvironment(),
                  int timeoutMs = 60'000);

// Runs xdotool with `arguments` on the X server that DISPLAY names, as the pointer and the
// keyboard act there; empty when it succeeded, else what went wrong.
QString xdotool(const QStringList &arguments);

// The ids of the visible windows on that X server whose `field` ("--name", "--class",
// "--classname") matches the regular expression `pattern`; none when xdotool cannot tell.
QStringList visibleWindowIds(const QString &field, const QString &pattern);
