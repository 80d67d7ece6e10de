/*
 * Gives a test its own home folder and runs a program as a child process whose environment points
 * there. AppHome creates the folders and builds the environment that an AppProcess is then
 * constructed with; `run` waits for the exit, while `start` leaves the program running for
 * `stopWith` or the destructor to end.
 */
#include "AppProcess.h"

#include "ProjectTree.h"

#include <QDir>
#include <QFile>

#include <signal.h>

using namespace Qt::StringLiterals;

AppHome::AppHome()
{
    // The runtime folder gets owner-only access (0700), as the XDG rules ask of XDG_RUNTIME_DIR.
    if (!m_folder.isValid() || !QDir().mkpath(configHome()) || !QDir().mkpath(runtimeDir()) ||
        !QFile::setPermissions(runtimeDir(),
                               QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        m_error = u"cannot prepare the home folder %1"_s.arg(m_folder.path());
}

bool AppHome::writeSettings(const QByteArray &document) const
{
    return writeTree(configHome(), {{u"tidewarden/settings.v1.json"_s, document}}).isEmpty();
}

QProcessEnvironment AppHome::environment(const QString &platform) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, path());
    environment.insert(u"XDG_CONFIG_HOME"_s, configHome());
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtimeDir());
    environment.insert(u"QT_QPA_PLATFORM"_s, platform);
    return environment;
}

AppProcess::AppProcess(const QProcessEnvironment &environment, const QString &program)
    : m_environment(environment), m_program(program), m_process(std::make_unique<QProcess>())
{
    m_process->setProcessEnvironment(m_environment);
    m_process->setStandardOutputFile(QProcess::nullDevice());
}

AppProcess::~AppProcess()
{
    if (m_process->state() == QProcess::NotRunning)
        return;
    m_process->kill();
    m_process->waitForFinished(-1);
}

QString AppProcess::start(const QStringList &arguments)
{
    m_process->start(m_program, arguments);
    if (!m_process->waitForStarted(10'000))
        return u"%1 did not start: %2"_s.arg(m_program, m_process->errorString());
    return {};
}

int AppProcess::run(const QStringList &arguments, int timeoutMs)
{
    if (!start(arguments).isEmpty())
        return -1;
    // Blocks without running this thread's events, so the program must not need an answer from
    // this thread to finish.
    if (!m_process->waitForFinished(timeoutMs)) {
        m_process->kill();
        m_process->waitForFinished(-1);
        return -1;
    }
    return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
}

QString AppProcess::standardError()
{
    // Reading empties the process's buffer; the member keeps the earlier part, so each call
    // returns the text from the start.
    m_standardError += m_process->readAllStandardError();
    return QString::fromLocal8Bit(m_standardError);
}

int AppProcess::stopWith(int signalNumber, int timeoutMs)
{
    // Without a process the id is 0, and kill() with 0 would signal this test's whole process
    // group.
    if (m_process->state() != QProcess::Running)
        return -1;
    ::kill(pid_t(m_process->processId()), signalNumber);
    // On a timeout the program is left running, for the destructor to kill.
    if (!m_process->waitForFinished(timeoutMs))
        return -1;
    return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
}
