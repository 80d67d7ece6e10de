#pragma once

// Tells when the machine is about to sleep: logind's PrepareForSleep(true) on the system
// bus. Only the connection that owns org.freedesktop.login1 is believed, since any client on
// the bus can emit a signal of that name. Without a system bus or logind nothing is ever
// announced.

#include <QDBusConnection>
#include <QObject>

namespace TideWarden::Platform {

class BusNameOwner;

class SleepSignal : public QObject
{
    Q_OBJECT

public:
    explicit SleepSignal(const QDBusConnection &systemBus, QObject *parent = nullptr);

signals:
    void aboutToSleep();

private slots:
    void onPrepareForSleep(bool starting, const QDBusMessage &message);

private:
    BusNameOwner *m_logind;
};

} // namespace TideWarden::Platform
