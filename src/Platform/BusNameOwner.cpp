/*
 * Keeps the current owner of a bus name from two sources, the change announcements and the answer
 * to one initial question. Both end in setOwner, which signals only real changes, and m_followed
 * decides between them when they cross.
 */
#include "BusNameOwner.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

using namespace Qt::StringLiterals;

namespace TideWarden::Platform {

BusNameOwner::BusNameOwner(const QDBusConnection &bus, const QString &name, QObject *parent)
    : QObject(parent)
{
    // Without a bus the owner stays empty and no signal comes.
    if (!bus.isConnected())
        return;
    auto *watcher =
        new QDBusServiceWatcher(name, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    // Connected before the question is sent, so that no change falls between the two.
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                // Set for an empty new owner too: if :1.42 leaves before the answer naming it is
                // handled, that answer must not bring it back.
                m_followed = true;
                setOwner(newOwner);
            });

    auto question =
        QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                       u"org.freedesktop.DBus"_s, u"GetNameOwner"_s);
    question << name;
    auto *answer = new QDBusPendingCallWatcher(bus.asyncCall(question), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *call) {
                call->deleteLater();
                const QDBusPendingReply<QString> reply = *call;
                // An error means nobody owns the name; an announcement already seen is newer.
                if (!m_followed && reply.isValid())
                    setOwner(reply.value());
            });
}

void BusNameOwner::setOwner(const QString &owner)
{
    if (owner == m_owner)
        return;
    m_owner = owner;
    emit ownerChanged(m_owner);
}

} // namespace TideWarden::Platform
