/*
 * Plays a notification server on a test's bus. The constructor connects, exports the object and
 * then takes the service name, stopping at the first failure, which error() reports. Clients'
 * calls arrive at the two public slots, which record them for the test to inspect. In the other
 * direction, the test sends the signals itself, with ids that Notify() gave out.
 */
#include "NotificationServerStandIn.h"

#include <QDBusConnectionInterface>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {
const QString service = u"org.freedesktop.Notifications"_s;
const QString path = u"/org/freedesktop/Notifications"_s;

QString freshConnectionName()
{
    return u"notification-server-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
}
} // namespace

NotificationServerStandIn::NotificationServerStandIn(const QString &busAddress,
                                                     const QStringList &capabilities)
    : m_connectionName(freshConnectionName()),
      m_bus(QDBusConnection::connectToBus(busAddress, m_connectionName)),
      m_capabilities(capabilities)
{
    if (!m_bus.isConnected()) {
        m_error = u"cannot connect to "_s + busAddress;
        return;
    }
    // The object is registered before the name, so a client that sees the name appear finds the
    // object already there.
    if (!m_bus.registerObject(path, this, QDBusConnection::ExportAllSlots))
        m_error = u"cannot register the notification object"_s;
    else if (!m_bus.registerService(service))
        m_error = u"cannot own "_s + service;
}

NotificationServerStandIn::~NotificationServerStandIn()
{
    QDBusConnection::disconnectFromBus(m_connectionName);
}

QDBusMessage NotificationServerStandIn::actionInvokedSignal(uint id, const QString &action,
                                                            const QString &destination)
{
    // Without a destination the signal is broadcast; with one, the bus delivers it to that
    // connection only.
    auto signal =
        destination.isEmpty()
            ? QDBusMessage::createSignal(path, service, u"ActionInvoked"_s)
            : QDBusMessage::createTargetedSignal(destination, path, service, u"ActionInvoked"_s);
    // The argument types and their order form the signal's D-Bus signature, here "us".
    signal << id << action;
    return signal;
}

void NotificationServerStandIn::invokeAction(uint id, const QString &action)
{
    m_bus.send(actionInvokedSignal(id, action));
}

void NotificationServerStandIn::close(uint id, uint reason)
{
    auto signal = QDBusMessage::createSignal(path, service, u"NotificationClosed"_s);
    signal << id << reason;
    m_bus.send(signal);
}

QStringList NotificationServerStandIn::GetCapabilities()
{
    // Counted so a test can tell how often clients asked.
    ++m_capabilityQuestions;
    return m_capabilities;
}

uint NotificationServerStandIn::Notify(const QString &appName, uint replacesId, const QString &icon,
                                       const QString &summary, const QString &body,
                                       const QStringList &actions, const QVariantMap &hints,
                                       int expiry)
{
    // Ids start at 1, and a call with `replacesId` set still gets a new one.
    const uint id = m_nextId++;
    // The values follow the field order of Received; `summary` lands in `title`.
    m_received.append({id, appName, replacesId, icon, summary, body, actions, hints, expiry});
    return id;
}
