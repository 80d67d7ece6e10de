#pragma once

// Starts tw_test_process with a list of steps and waits until it has performed them.
// The process is stopped and reaped when the object goes.

#include <QHash>
#include <QProcess>
#include <QStringList>

#include <memory>

class TestProcess
{
public:
    // `environment` is added to a minimal one that holds PATH only.
    explicit TestProcess(const QStringList &steps, const QString &workingDirectory = {},
                         const QHash<QString, QString> &environment = {});
    ~TestProcess();

    // Empty when the process started and printed READY, else what went wrong.
    QString error() const { return m_error; }
    qint64 pid() const;
    // The ports of the "PORT n" lines the process printed, in order.
    QList<quint16> ports() const;
    // The values of the "KEY value" lines the process printed, in order.
    QStringList values(const QString &key) const;
    QStringList arguments() const { return m_arguments; }

private:
    std::unique_ptr<QProcess> m_process;
    QStringList m_lines;
    QStringList m_arguments;
    QString m_error;
};

// A process of the user "nobody" (uid and gid 65534) that listens on a loopback port,
// forked from the test without exec: it needs nothing from the file system, so it starts
// wherever the build lies, also below folders that nobody cannot enter. Needs root. It is
// killed and reaped when the object goes.
class OtherUserListener
{
public:
    // The process starts in `workingDirectory` when one is given.
    explicit OtherUserListener(const QString &workingDirectory = {});
    ~OtherUserListener();
    OtherUserListener(const OtherUserListener &) = delete;
    OtherUserListener &operator=(const OtherUserListener &) = delete;

    // Empty when the process listens, else what went wrong.
    QString error() const { return m_error; }
    qint64 pid() const { return m_pid; }

private:
    qint64 m_pid = 0;
    QString m_error;
};

// True when this machine can bind an IPv6 loopback socket.
bool hasIPv6();
