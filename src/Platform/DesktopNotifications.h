#pragma once

// The desktop's notification server, reached over the session bus by the freedesktop
// Desktop Notifications protocol. Every call is asynchronous. The server's capabilities are
// asked for when a server is first needed and again whenever another connection takes over
// the server's name; notices posted meanwhile wait for that answer, so that they carry
// their actions where the server can show them.
//
// Responses are trusted only from the connection that owns the server's name at the time
// they arrive: any client on the session bus can emit ActionInvoked, and the actions stop
// processes. Server ids are only meaningful for the server that issued them, so a change of
// owner is announced and earlier ids are to be forgotten.

#include "BusNameOwner.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

namespace TideWarden::Platform {

struct NotificationAction
{
    QString key; // "default" is a click on the notice itself
    QString label;
};

struct Notification
{
    QString title;
    QString body;                      // plain text, escaped here for servers that read markup
    QList<NotificationAction> actions; // left out where the server announces no "actions"
    bool critical = false;             // urgency critical
    bool playSound = false;            // the message sound, else the sound suppressed
};

class DesktopNotifications : public QObject
{
    Q_OBJECT

public:
    static inline const QString serviceName = QStringLiteral("org.freedesktop.Notifications");

    explicit DesktopNotifications(const QDBusConnection &bus, QObject *parent = nullptr);

    // Calls `posted` with the server's id for the notice once the server that owns the name
    // now has accepted it; never when the notice was refused or the server has changed.
    void notify(const Notification &notification, std::function<void(quint32 id)> posted);

signals:
    // The user chose `action` on the notice `id` of the current server.
    void actionInvoked(quint32 id, const QString &action);
    // The notice `id` of the current server is gone.
    void closed(quint32 id);
    // Another server (or none) owns the name: ids issued so far mean nothing any more.
    void serverChanged();

private slots:
    // Connected by name, so that the message tells who sent the signal.
    void onActionInvoked(uint id, const QString &action, const QDBusMessage &message);
    void onClosed(uint id, uint reason, const QDBusMessage &message);

private:
    struct Waiting
    {
        Notification notification;
        std::function<void(quint32)> posted;
        quint64 questionsAsked = 0; // how many questions for the capabilities went out before
    };

    bool fromServer(const QDBusMessage &message) const;
    void askCapabilities();
    void send(const Notification &notification, std::function<void(quint32)> posted);

    QDBusConnection m_bus;
    BusNameOwner *m_server;
    QStringList m_capabilities;
    bool m_capabilitiesKnown = false;
    bool m_asking = false;
    quint64 m_questionsAsked = 0;
    QList<Waiting> m_waiting;
};

} // namespace TideWarden::Platform
