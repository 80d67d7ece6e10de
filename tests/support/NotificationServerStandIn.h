#pragma once

// A stand-in for the desktop's notification server, on a connection of its own to a test's
// bus: it owns org.freedesktop.Notifications, answers GetCapabilities with the capabilities
// it was given, records every Notify call with increasing ids, and emits the server's
// signals when the test says so. Goes off the bus with the object.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class NotificationServerStandIn : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Received
    {
        uint id = 0;
        QString appName;
        uint replacesId = 0;
        QString icon;
        QString title;
        QString body;
        QStringList actions; // keys and labels, alternating
        QVariantMap hints;
        int expiry = 0;
    };

    NotificationServerStandIn(const QString &busAddress, const QStringList &capabilities);
    ~NotificationServerStandIn() override;

    // Empty when the stand-in owns the name.
    QString error() const { return m_error; }
    QString uniqueName() const { return m_bus.baseService(); }
    const QList<Received> &received() const { return m_received; }
    int capabilityQuestions() const { return m_capabilityQuestions; }

    void invokeAction(uint id, const QString &action);
    void close(uint id, uint reason = 2);

    // The server's ActionInvoked, for anybody or only for the connection `destination`.
    static QDBusMessage actionInvokedSignal(uint id, const QString &action,
                                            const QString &destination = {});

public slots:
    QStringList GetCapabilities();
    uint Notify(const QString &appName, uint replacesId, const QString &icon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int expiry);

private:
    QString m_connectionName;
    QDBusConnection m_bus;
    QStringList m_capabilities;
    QList<Received> m_received;
    int m_capabilityQuestions = 0;
    uint m_nextId = 1;
    QString m_error;
};
