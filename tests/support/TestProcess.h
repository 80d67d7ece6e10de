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

// True when this machine can bind an IPv6 loopback socket.
bool hasIPv6();
