/*
 * Turns logind's sleep broadcast into a Qt signal: the constructor subscribes without naming a
 * sender, and the slot compares each message's sender with the owner that BusNameOwner reports at
 * that moment.
 */
#include "SleepSignal.h"

#include "BusNameOwner.h"

#include <QDBusMessage>

using namespace Qt::StringLiterals;

namespace TideWarden::Platform {

namespace {
const QString logindService = u"org.freedesktop.login1"_s;
}

SleepSignal::SleepSignal(const QDBusConnection &systemBus, QObject *parent)
    : QObject(parent), m_logind(new BusNameOwner(systemBus, logindService, this))
{
    // From any sender: the slot decides, against the owner followed above.
    QDBusConnection(systemBus).connect(QString(), u"/org/freedesktop/login1"_s,
                                       u"org.freedesktop.login1.Manager"_s, u"PrepareForSleep"_s,
                                       this, SLOT(onPrepareForSleep(bool, QDBusMessage)));
}

// While the name has no owner nothing passes, so an empty sender can never match an empty owner.
void SleepSignal::onPrepareForSleep(bool starting, const QDBusMessage &message)
{
    // false announces the wake-up.
    if (starting && !m_logind->owner().isEmpty() && message.service() == m_logind->owner())
        emit aboutToSleep();
}

} // namespace TideWarden::Platform
