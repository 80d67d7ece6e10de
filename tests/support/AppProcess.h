#pragma once

// The built tidewarden executable run by a test as a user would run it, in a home folder
// of the test's own: HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR point into a temporary
// folder, the rest of the environment (the private bus, DISPLAY) is this process's.
// Every process it started is stopped and reaped when it goes.

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class AppHome
{
public:
    AppHome();

    QString error() const { return m_error; }
    QString path() const { return m_folder.path(); }
    QString configHome() const { return m_folder.path() + QStringLiteral("/config"); }
    QString runtimeDir() const { return m_folder.path() + QStringLiteral("/runtime"); }
    // Writes `document` as the settings file; false when it cannot be written.
    bool writeSettings(const QByteArray &document) const;
    // Writes settings of a user who is past the welcome window, so that a start shows no
    // window; false when they cannot be written.
    bool skipWelcome() const { return writeSettings(R"({"hasOnboarded":true})"); }
    // The environment the executable runs in; `platform` is its QT_QPA_PLATFORM.
    QProcessEnvironment environment(const QString &platform = QStringLiteral("offscreen")) const;

private:
    QTemporaryDir m_folder;
    QString m_error;
};

class AppProcess
{
public:
    explicit AppProcess(const QProcessEnvironment &environment,
                        const QString &program = QStringLiteral(TIDEWARDEN_PATH));
    ~AppProcess();
    AppProcess(const AppProcess &) = delete;
    AppProcess &operator=(const AppProcess &) = delete;

    // Starts the executable in the background; empty when it started.
    QString start(const QStringList &arguments = {});
    // Runs it to its end (at most `timeoutMs`) and returns its exit code, -1 when it was
    // still running (then killed) or crashed.
    int run(const QStringList &arguments = {}, int timeoutMs = 10'000);

    QProcess &process() { return *m_process; }
    qint64 pid() const { return m_process->processId(); }
    bool isRunning() const { return m_process->state() == QProcess::Running; }
    QString standardError();
    // Sends `signalNumber` and waits at most `timeoutMs` for the exit; the exit code, or
    // -1 when it did not end normally in time.
    int stopWith(int signalNumber, int timeoutMs);

private:
    QProcessEnvironment m_environment;
    QString m_program;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_standardError;
};
