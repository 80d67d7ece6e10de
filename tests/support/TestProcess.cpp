#include "TestProcess.h"

#include <QProcessEnvironment>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

TestProcess::TestProcess(const QStringList &steps, const QString &workingDirectory,
                         const QHash<QString, QString> &environment)
    : m_process(std::make_unique<QProcess>()), m_arguments(steps)
{
    QProcessEnvironment minimal;
    minimal.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    for (auto it = environment.begin(); it != environment.end(); ++it)
        minimal.insert(it.key(), it.value());
    m_process->setProcessEnvironment(minimal);
    if (!workingDirectory.isEmpty())
        m_process->setWorkingDirectory(workingDirectory);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QStringLiteral(TEST_PROCESS_PATH), m_arguments);
    if (!m_process->waitForStarted(5000)) {
        m_error = QStringLiteral("could not start: ") + m_process->errorString();
        return;
    }
    while (!m_lines.contains(QStringLiteral("READY"))) {
        if (!m_process->canReadLine() && !m_process->waitForReadyRead(10000)) {
            m_error = QStringLiteral("no READY; lines so far: ") + m_lines.join(u'|');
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
    for (const QString &value : values(QStringLiteral("PORT")))
        ports.append(value.toUShort());
    return ports;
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
