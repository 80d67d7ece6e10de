/*
 * Starts helper programs as child processes and points this process's environment at them.
 * PrivateBus and XServer each wait for the first line of a BackgroundProgram, an address or a
 * display number, and publish it through a ScopedEnvironment, which puts the old value back when
 * it goes. Programs started afterwards inherit the result, which is how `rerunOnXServer` gives a
 * second run of the test executable its own display and bus. BusClient adds a connection with ways
 * to wait until messages have passed.
 */
#include "DesktopSession.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QUuid>

#include <signal.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int startTimeoutMs = 10'000;
constexpr int stopGraceMs = 2'000;

} // namespace

BackgroundProgram::BackgroundProgram(const QString &program, const QStringList &arguments,
                                     const QProcessEnvironment &environment, bool readyLine)
    : m_process(std::make_unique<QProcess>())
{
    m_process->setProcessEnvironment(environment);
    // Kept apart, standard error can be quoted when no line comes and cannot mix into it. Without
    // a ready line it goes to the test's own standard error.
    m_process->setProcessChannelMode(readyLine ? QProcess::SeparateChannels
                                               : QProcess::ForwardedErrorChannel);
    if (!readyLine)
        m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->start(program, arguments);
    if (!m_process->waitForStarted(startTimeoutMs)) {
        m_error = u"%1 did not start: %2"_s.arg(program, m_process->errorString());
        return;
    }
    if (!readyLine)
        return;
    const QDeadlineTimer deadline(startTimeoutMs);
    // One read may bring only part of a line, so the wait goes on until a newline is there, within
    // one deadline. A false return means time is up or the program has ended.
    while (!m_process->canReadLine() && !deadline.hasExpired()) {
        if (!m_process->waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    if (!m_process->canReadLine()) {
        m_error = u"%1 printed no line: %2"_s.arg(
            program, QString::fromLocal8Bit(m_process->readAllStandardError()));
        return;
    }
    m_firstLine = QString::fromLocal8Bit(m_process->readLine()).trimmed();
}

BackgroundProgram::~BackgroundProgram()
{
    // Also keeps a process id of 0 away from kill(), which would signal the whole process group.
    if (m_process->state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_process->processId()), SIGTERM);
    // SIGTERM lets the program tidy up; after `stopGraceMs` it is killed, and the last wait reaps
    // it.
    if (!m_process->waitForFinished(stopGraceMs)) {
        m_process->kill();
        m_process->waitForFinished(-1);
    }
}

qint64 BackgroundProgram::pid() const
{
    return m_process->processId();
}

bool BackgroundProgram::isRunning() const
{
    return m_process->state() == QProcess::Running;
}

// `m_hadPrevious` tells a variable set to nothing from one not set. Scopes on one name must end in
// reverse order: over X, an outer A and an inner B go back to A, then to X.
ScopedEnvironment::ScopedEnvironment(const char *name, const QByteArray &value)
    : m_name(name), m_previous(qgetenv(name)), m_hadPrevious(qEnvironmentVariableIsSet(name))
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (m_hadPrevious)
        qputenv(m_name.constData(), m_previous);
    else
        qunsetenv(m_name.constData());
}

PrivateBus::PrivateBus(Kind kind)
{
    if (!m_folder.isValid()) {
        m_error = u"no temporary folder for the bus"_s;
        return;
    }
    // Everybody may own any name and send anything: the tests play both the services and
    // their clients, and check senders themselves where that matters.
    const QString config = m_folder.filePath(u"bus.conf"_s);
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = u"cannot write %1"_s.arg(config);
        return;
    }
    file.write(uR"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)"_s.arg(m_folder.path())
                   .toUtf8());
    // Writes out what QFile still buffers, since the daemon reads the file next.
    file.close();

    // `--nofork` keeps the daemon this process's own child, to be stopped with the object;
    // `--print-address` gives the line that `firstLine` returns.
    m_daemon = std::make_unique<BackgroundProgram>(
        u"dbus-daemon"_s,
        QStringList{u"--config-file="_s + config, u"--nofork"_s, u"--print-address"_s},
        QProcessEnvironment::systemEnvironment(), true);
    if (!m_daemon->error().isEmpty()) {
        m_error = m_daemon->error();
        return;
    }
    m_address = m_daemon->firstLine();
    m_environment = std::make_unique<ScopedEnvironment>(
        kind == Kind::Session ? "DBUS_SESSION_BUS_ADDRESS" : "DBUS_SYSTEM_BUS_ADDRESS",
        m_address.toUtf8());
}

QString PrivateBus::error() const
{
    return m_error;
}

XServer::XServer(QSize size)
{
    // -displayfd picks the first free display and writes its number on that descriptor, so
    // tests running side by side never race for one.
    m_server = std::make_unique<BackgroundProgram>(
        u"Xvfb"_s,
        QStringList{u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s,
                    u"%1x%2x24"_s.arg(size.width()).arg(size.height()), u"-nolisten"_s, u"tcp"_s},
        QProcessEnvironment::systemEnvironment(), true);
    if (!m_server->error().isEmpty()) {
        m_error = m_server->error();
        return;
    }
    bool isNumber = false;
    // Only checks that the line is a number; the display is built from the text, "99" giving
    // ":99".
    m_server->firstLine().toInt(&isNumber);
    if (!isNumber) {
        m_error = u"Xvfb printed no display number: %1"_s.arg(m_server->firstLine());
        return;
    }
    m_display = QLatin1Char(':') + m_server->firstLine();
    m_displayEnvironment = std::make_unique<ScopedEnvironment>("DISPLAY", m_display.toUtf8());
    // A null value removes WAYLAND_DISPLAY, so programs started from here do not find a Wayland
    // session through it.
    m_waylandEnvironment = std::make_unique<ScopedEnvironment>("WAYLAND_DISPLAY", QByteArray());
}

QString XServer::error() const
{
    return m_error;
}

// `m_bus` is opened with `m_name`, so `m_name` must be declared first.
BusClient::BusClient(const QString &address)
    : m_name(QUuid::createUuid().toString()), m_bus(QDBusConnection::connectToBus(address, m_name))
{
}

BusClient::~BusClient()
{
    QDBusConnection::disconnectFromBus(m_name);
}

void BusClient::flush()
{
    // A blocking question to the bus daemon: messages sent earlier on this connection are handled
    // by it before the answer comes.
    m_bus.interface()->serviceOwner(u"org.freedesktop.DBus"_s);
}

void BusClient::settle()
{
    flush();
    // What arrived during the round trip is delivered as events, so this must follow `flush`.
    QCoreApplication::processEvents();
}

ProgramDesktop::ProgramDesktop()
{
    if (!display.error().isEmpty())
        qFatal("%s", qPrintable(display.error()));
    if (!bus.error().isEmpty())
        qFatal("%s", qPrintable(bus.error()));
}

QString rerunOnXServer(const char *testFunction, QSize screen, const char *dataTag,
                       const QProcessEnvironment &added)
{
    XServer server(screen);
    if (!server.error().isEmpty())
        return server.error();
    PrivateBus bus;
    if (!bus.error().isEmpty())
        return bus.error();
    QProcessEnvironment environment;
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    // `added` comes last and can replace the platform. `rerunHere` lays all this over the current
    // environment, in which `server` and `bus` have already set their variables.
    environment.insert(added);
    QString test = QString::fromLatin1(testFunction);
    // Qt Test takes one data row as function:tag, "opens" with "wide" as "opens:wide".
    if (dataTag)
        test += u':' + QString::fromUtf8(dataTag);
    return rerunHere({test}, environment);
}

QString rerunHere(const QStringList &arguments, const QProcessEnvironment &added, int timeoutMs)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(added);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(timeoutMs))
        return u"the child run did not finish: "_s + QString::fromLocal8Bit(child.readAll());
    const QByteArray output = child.readAll();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return QString::fromLocal8Bit(output);
    return {};
}

QString xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(u"xdotool"_s, arguments);
    if (!tool.waitForFinished(10'000) || tool.exitCode() != 0)
        return u"xdotool %1 failed: %2"_s.arg(arguments.join(u' '),
                                              QString::fromLocal8Bit(tool.readAllStandardError()));
    return {};
}

QStringList visibleWindowIds(const QString &field, const QString &pattern)
{
    QProcess search;
    search.start(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, field, pattern});
    if (!search.waitForFinished(10'000))
        return {};
    // The output ends in a newline, so without skipping, "12\n34\n" would give a third, empty id.
    return QString::fromLatin1(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}
