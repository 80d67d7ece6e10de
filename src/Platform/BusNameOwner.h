#pragma once

// Follows which connection owns a well-known name on a bus, so that signals sent in that
// name's place can be checked against their real sender: any client on a bus may emit a
// signal with any path and interface, and only the sender's unique name tells them apart.
// The owner is asked for once, without waiting, and then followed through the bus's
// NameOwnerChanged announcements.

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusServiceWatcher;

namespace TideWarden::Platform {

class BusNameOwner : public QObject
{
    Q_OBJECT

public:
    BusNameOwner(const QDBusConnection &bus, const QString &name, QObject *parent = nullptr);

    // The owner's unique name (":1.42"); empty while nobody owns the name or the answer to
    // the first question is still out.
    QString owner() const { return m_owner; }

signals:
    // Another connection owns the name now, or nobody does (`owner` empty).
    void ownerChanged(const QString &owner);

private:
    void setOwner(const QString &owner);

    QString m_owner;
    // Set once the bus has announced an owner change: it is newer than the first answer.
    bool m_followed = false;
};

} // namespace TideWarden::Platform
