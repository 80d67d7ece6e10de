/*
 * Starts at-spi-bus-launcher and at-spi2-registryd as child processes and talks to the bus they
 * form through a separate Python client process. The AccessibilityBus constructor needs its order:
 * the launcher's D-Bus answer gives the address that the registry and later clients get in
 * AT_SPI_BUS_ADDRESS. `tree` and `act` start one client for each call through `runClient`, while
 * AtspiEvents keeps a client running and gathers its output lines as events. Both ways keep this
 * thread's events going while they wait, since the client may be asking about widgets of this
 * process.
 */
#include "AccessibilityBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <QTimer>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

const QString clientPython = u"/usr/bin/python3"_s;
constexpr int startTimeoutMs = 20'000;

// The first argument of the answer to `call` on the bus at `address`; empty when there is
// none.
QString answer(const QString &address, const QDBusMessage &call)
{
    // Connections are kept by name for the whole process, and a name already in use would give
    // back the old connection, whatever the address.
    const QString name = QUuid::createUuid().toString();
    QString first;
    {
        // The block lets `bus` go before the name is disconnected; a handle still held would keep
        // the connection open.
        QDBusConnection bus = QDBusConnection::connectToBus(address, name);
        const QDBusMessage reply = bus.call(call);
        // An error reply counts as no answer. A boolean becomes the text "true" or "false", which
        // the registry check relies on.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            first = reply.arguments().constFirst().toString();
    }
    QDBusConnection::disconnectFromBus(name);
    return first;
}

// Asks `question` until it gets an answer other than empty or `unready`, at most
// `startTimeoutMs` and while `program` runs.
QString waitForAnswer(const BackgroundProgram &program, const std::function<QString()> &question,
                      const QString &unready = {})
{
    const QDeadlineTimer deadline(startTimeoutMs);
    while (program.isRunning() && !deadline.hasExpired()) {
        const QString reply = question();
        if (!reply.isEmpty() && reply != unready)
            return reply;
        QThread::msleep(50);
    }
    return {};
}

// Runs `process` to its end (at most `timeoutMs`) while this thread's events go on.
bool finishWithEvents(QProcess &process, int timeoutMs)
{
    // A process that has already ended emits no further `finished`, so the loop would run until
    // the timer.
    if (process.state() != QProcess::NotRunning) {
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (process.state() == QProcess::NotRunning)
        return true;
    process.kill();
    process.waitForFinished(-1);
    return false;
}

// Takes a node before its children, so a root with A (holding A1) and B gives root, A, A1, B. A
// node without "children" reads as an empty array and ends the descent.
void collect(const QJsonObject &node, const AtspiClient::Match &match, QList<QJsonObject> &found)
{
    if (match(node))
        found.append(node);
    for (const QJsonValue child : node.value(u"children"_s).toArray())
        collect(child.toObject(), match, found);
}

} // namespace

// Each early return leaves the members of the later steps null and this process's environment
// unchanged, with the reason in `m_error`.
AccessibilityBus::AccessibilityBus()
{
    const QString session = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (session.isEmpty() || !m_runtime.isValid()) {
        m_error = u"no private session bus to start the accessibility bus on"_s;
        return;
    }
    // The launcher keeps its bus's socket under the runtime folder; one of its own keeps
    // tests running side by side apart. Without a display it leaves every X server alone:
    // Qt finds the bus through the session bus.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, m_runtime.path());
    environment.remove(u"DISPLAY"_s);
    m_launcher = std::make_unique<BackgroundProgram>(
        u"/usr/libexec/at-spi-bus-launcher"_s,
        QStringList{u"--launch-immediately"_s, u"--a11y=1"_s}, environment);
    if (!m_launcher->error().isEmpty()) {
        m_error = m_launcher->error();
        return;
    }
    m_address = waitForAnswer(*m_launcher, [&] {
        return answer(session, QDBusMessage::createMethodCall(u"org.a11y.Bus"_s, u"/org/a11y/bus"_s,
                                                              u"org.a11y.Bus"_s, u"GetAddress"_s));
    });
    if (m_address.isEmpty()) {
        m_error = u"at-spi-bus-launcher gave no accessibility bus address"_s;
        return;
    }

    environment.insert(u"AT_SPI_BUS_ADDRESS"_s, m_address);
    m_registry = std::make_unique<BackgroundProgram>(u"/usr/libexec/at-spi2-registryd"_s,
                                                     QStringList{}, environment);
    const QString registered = waitForAnswer(
        *m_registry,
        [&] {
            // The bus daemon answers this itself, "false" until the registry has its name; unlike
            // a call to that name, it starts no service.
            QDBusMessage call = QDBusMessage::createMethodCall(
                u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus"_s,
                u"NameHasOwner"_s);
            call << u"org.a11y.atspi.Registry"_s;
            return answer(m_address, call);
        },
        u"false"_s);
    if (registered.isEmpty()) {
        m_error = u"at-spi2-registryd did not take its name: "_s + m_registry->error();
        return;
    }
    // The launcher reports the bus as enabled; this also holds where a desktop's own
    // setting would say otherwise.
    m_alwaysOn = std::make_unique<ScopedEnvironment>("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
}

// Members go in reverse order of declaration: the environment variable is restored first, then the
// registry stops, then the launcher, and last its runtime folder is removed.
AccessibilityBus::~AccessibilityBus() = default;

QProcessEnvironment AccessibilityBus::clientEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"AT_SPI_BUS_ADDRESS"_s, m_address);
    return environment;
}

QString AccessibilityBus::runClient(const QStringList &arguments, qint64 pid, int timeoutMs,
                                    QByteArray *output) const
{
    QProcess client;
    client.setProcessEnvironment(clientEnvironment());
    // `arguments` must hold at least the command. The pid goes between it and the rest: {"act",
    // role, name, action} for 42 becomes script, act, --pid, 42, role, name, action.
    QStringList all{QStringLiteral(ATSPI_CLIENT_PATH), arguments.first()};
    if (pid != 0)
        all << u"--pid"_s << QString::number(pid);
    client.start(clientPython, all + arguments.mid(1));
    if (!finishWithEvents(client, timeoutMs))
        return u"the AT-SPI client did not finish within %1 ms"_s.arg(timeoutMs);
    if (client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0)
        return u"the AT-SPI client failed: "_s +
               QString::fromLocal8Bit(client.readAllStandardError());
    if (output)
        *output = client.readAllStandardOutput();
    return {};
}

QJsonObject AccessibilityBus::tree(qint64 pid, QString *error, int timeoutMs) const
{
    QByteArray output;
    QString failure = runClient({u"tree"_s}, pid, timeoutMs, &output);
    QJsonObject root;
    if (failure.isEmpty()) {
        QJsonParseError parse;
        // Text that does not parse gives a null document, whose object is empty, so a failure
        // never returns half a tree.
        root = QJsonDocument::fromJson(output, &parse).object();
        if (parse.error != QJsonParseError::NoError)
            failure = u"the AT-SPI client printed no tree: "_s + parse.errorString();
    }
    if (error)
        *error = failure;
    return root;
}

QString AccessibilityBus::act(qint64 pid, const QString &role, const QString &name,
                              const QString &action, int timeoutMs) const
{
    return runClient({u"act"_s, role, name, action}, pid, timeoutMs, nullptr);
}

namespace AtspiClient {

QList<QJsonObject> find(const QJsonObject &node, const Match &match)
{
    QList<QJsonObject> found;
    collect(node, match, found);
    return found;
}

Match is(const QString &role, const QString &name)
{
    // Null is the wildcard, not emptiness: an empty but non-null `name` takes only elements with
    // no name. The strings are copied, so the matcher may outlive the arguments.
    return [role, name](const QJsonObject &node) {
        return (role.isNull() || node.value(u"role"_s).toString() == role) &&
               (name.isNull() || node.value(u"name"_s).toString() == name);
    };
}

bool hasState(const QJsonObject &node, const QString &state)
{
    return node.value(u"states"_s).toArray().contains(state);
}

QString brief(const QJsonObject &node)
{
    QJsonObject shown = node;
    shown.remove(u"children"_s);
    return QString::fromUtf8(QJsonDocument(shown).toJson(QJsonDocument::Compact));
}

} // namespace AtspiClient

AtspiEvents::AtspiEvents(const AccessibilityBus &bus, double seconds, qint64 pid,
                         const QStringList &types)
    : m_process(std::make_unique<QProcess>())
{
    m_process->setProcessEnvironment(bus.clientEnvironment());
    QStringList arguments{QStringLiteral(ATSPI_CLIENT_PATH), u"events"_s, QString::number(seconds)};
    if (pid != 0)
        arguments << u"--pid"_s << QString::number(pid);
    m_process->start(clientPython, arguments + types);
    const QDeadlineTimer deadline(startTimeoutMs);
    while (!m_pending.contains('\n') && m_process->state() != QProcess::NotRunning &&
           !deadline.hasExpired()) {
        // Short turns of 20 ms switch between serving this process's events, which the client may
        // depend on, and reading its pipe.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        m_process->waitForReadyRead(20);
        m_pending += m_process->readAllStandardOutput();
    }
    const qsizetype end = m_pending.indexOf('\n');
    if (end < 0 || m_pending.left(end) != "ready") {
        m_error = u"the AT-SPI client does not listen: "_s +
                  QString::fromLocal8Bit(m_process->readAllStandardError());
        return;
    }
    // Output may already hold events behind the first line: of "ready\n{...}\n" the first 6 bytes
    // go and the rest waits for `readLines`.
    m_pending.remove(0, end + 1);
}

AtspiEvents::~AtspiEvents()
{
    if (m_process->state() == QProcess::NotRunning)
        return;
    m_process->kill();
    m_process->waitForFinished(-1);
}

void AtspiEvents::readLines()
{
    m_pending += m_process->readAllStandardOutput();
    qsizetype end;
    // Bytes after the last newline stay in `m_pending` until the rest of their line arrives. A
    // line that is no JSON object, or an empty one, is dropped.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QJsonObject event = QJsonDocument::fromJson(m_pending.left(end)).object();
        if (!event.isEmpty())
            m_events.append(event);
        m_pending.remove(0, end + 1);
    }
}

QList<QJsonObject> AtspiEvents::events()
{
    QCoreApplication::processEvents();
    readLines();
    return m_events;
}

QJsonObject AtspiEvents::waitFor(const AtspiClient::Match &match, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Starts at 0 for each call, so events received before it count, and the same `match` asked
    // twice gives the same event again. Within a call no event is tested twice.
    qsizetype checked = 0;
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        m_process->waitForReadyRead(20);
        readLines();
        for (; checked < m_events.size(); ++checked) {
            if (match(m_events.at(checked)))
                return m_events.at(checked);
        }
    } while (!deadline.hasExpired());
    return {};
}
