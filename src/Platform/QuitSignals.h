#pragma once

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal delivered by the event loop, so that
// a logout, a `kill` or Ctrl-C ends the program between two events, with nothing
// half-written. The handler only writes the signal's number into a pipe; a socket
// notifier reads it on the thread that created the object. Until that thread's event loop
// first runs, nobody would read the pipe, so a signal then ends the process at once (with
// status 0, as a quit through the loop does): the start has nothing half-written yet, and
// whatever it waits for, a quit signal is not held up. The signal mask is left alone, so
// child processes start with the usual signal behaviour.

#include <QObject>

class QSocketNotifier;

namespace TideWarden::Platform {

class QuitSignals : public QObject
{
    Q_OBJECT

public:
    // Only one may exist at a time. When the pipe cannot be made, the signals keep their
    // default behaviour (the process ends at once).
    explicit QuitSignals(QObject *parent = nullptr);
    // Gives the signals their default behaviour back.
    ~QuitSignals() override;

signals:
    void received(int signalNumber);

private:
    void readPending();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace TideWarden::Platform
