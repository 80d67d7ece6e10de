/*
 * Runs helper processes for tests and ties their lives to C++ objects. One kind is a program
 * started through QProcess, whose output lines are collected up to READY and later searched by
 * key. The other is a forked child that gives up root, listens on loopback and reports through a
 * pipe. Both constructors block until the helper is ready or has failed, so error() is to be
 * checked before anything else is used.
 */
#include "TestProcess.h"

#include <QProcessEnvironment>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

TestProcess::TestProcess(const QStringList &steps, const QString &workingDirectory,
                         const QHash<QString, QString> &environment)
    : m_process(std::make_unique<QProcess>()), m_arguments(steps)
{
    // Built from nothing, so the test's own environment does not leak in. A PATH given by the
    // caller replaces the one set here.
    QProcessEnvironment minimal;
    minimal.insert(u"PATH"_s, u"/usr/bin:/bin"_s);
    for (auto it = environment.begin(); it != environment.end(); ++it)
        minimal.insert(it.key(), it.value());
    m_process->setProcessEnvironment(minimal);
    if (!workingDirectory.isEmpty())
        m_process->setWorkingDirectory(workingDirectory);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QStringLiteral(TEST_PROCESS_PATH), m_arguments);
    if (!m_process->waitForStarted(5000)) {
        m_error = u"could not start: "_s + m_process->errorString();
        return;
    }
    while (!m_lines.contains(u"READY"_s)) {
        // Lines already buffered bring no further signal, so they are looked for before waiting.
        // The ten seconds apply to each wait, not to the whole loop.
        if (!m_process->canReadLine() && !m_process->waitForReadyRead(10000)) {
            m_error = u"no READY; lines so far: "_s + m_lines.join(u'|');
            return;
        }
        while (m_process->canReadLine())
            m_lines.append(QString::fromUtf8(m_process->readLine()).trimmed());
    }
}

TestProcess::~TestProcess()
{
    if (m_process->state() == QProcess::NotRunning)
        return;
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(3000)) {
        m_process->kill();
        m_process->waitForFinished(3000);
    }
}

qint64 TestProcess::pid() const
{
    return m_process->processId();
}

QStringList TestProcess::values(const QString &key) const
{
    QStringList found;
    // The space keeps a key from matching a longer one: "PORT" finds "PORT 3000" but not "PORTS
    // 3000".
    const QString prefix = key + u' ';
    for (const QString &line : m_lines) {
        if (line.startsWith(prefix))
            found.append(line.mid(prefix.size()));
    }
    return found;
}

QList<quint16> TestProcess::ports() const
{
    QList<quint16> ports;
    for (const QString &value : values(u"PORT"_s))
        ports.append(value.toUShort());
    return ports;
}

OtherUserListener::OtherUserListener(const QString &workingDirectory)
{
    // Converted before the fork, as allocating memory in the child is not async-signal-safe.
    const QByteArray folder = workingDirectory.toLocal8Bit();
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        m_error = u"pipe: "_s + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls between fork and _exit: the test runs threads.
        ::close(ready[0]);
        constexpr uid_t nobody = 65534;
        // The order matters: the folder is entered while still root, and setuid comes last because
        // the groups can no longer be changed after it.
        if ((!folder.isEmpty() && ::chdir(folder.constData()) != 0) ||
            ::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port was left at 0, so the kernel picks a free one.
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(fd, 4) != 0)
            ::_exit(3);
        const char byte = 1;
        if (::write(ready[1], &byte, 1) != 1)
            ::_exit(4);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    if (child < 0) {
        ::close(ready[0]);
        m_error = u"fork: "_s + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // Kept before the outcome is known, so the destructor also reaps a child that gave up early.
    m_pid = child;
    char byte = 0;
    // With the parent's write end closed, a child that exits early makes read return 0 instead of
    // blocking.
    if (::read(ready[0], &byte, 1) != 1)
        m_error = u"the process of nobody did not listen"_s;
    ::close(ready[0]);
}

OtherUserListener::~OtherUserListener()
{
    if (m_pid <= 0)
        return;
    ::kill(pid_t(m_pid), SIGKILL);
    ::waitpid(pid_t(m_pid), nullptr, 0);
}

bool hasIPv6()
{
    const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}
