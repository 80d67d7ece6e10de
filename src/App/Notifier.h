#pragma once

// The program's one way to the user's notifications: it builds the plain notices, the
// port-conflict notice with its "Kill & free port" and "Open :PORT" actions and the
// before-sleep offer with "Kill all dev servers", posts them to the desktop's notification
// server, and hands the user's answers to the store.
//
// Each answer is taken only for a notice that this notifier posted to the server that
// answers, and what it acts on comes from the notifier's own record of that notice, never
// from the bus: the server sends back nothing but an id and an action name. A conflict's
// record keeps the process that held the port when the notice went out, so that freeing the
// port stops that process and no other.
//
// Nothing is posted until the notifier is connected to a bus (activate() does that for an
// installed program); alerts also need a settings holder and a notification style that is
// not badge-only. Posting never waits and never fails visibly.

#include "PortStore.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QPointer>

namespace TideWarden::Platform {
class DesktopNotifications;
class SleepSignal;
struct Notification;
} // namespace TideWarden::Platform

namespace TideWarden {

class Notifier : public QObject
{
    Q_OBJECT

public:
    // The single instance, created on first use and never destroyed.
    static Notifier &shared();

    // Held weakly: answers after the store has gone are ignored. The store's alerts and
    // kills post through the hooks installed here.
    void setStore(PortStore *store);
    void setSettings(AppSettings *settings);
    // Connects to the session bus's notification server when the program runs installed.
    void activate();
    // Connects to the notification server of `bus`, replacing an earlier connection and the
    // records of the notices posted through it.
    void connectTo(const QDBusConnection &bus);
    // Offers to stop the development servers when the machine behind `systemBus` is about
    // to sleep, while the store's settings ask for that and there is at least one.
    void offerBeforeSleep(const QDBusConnection &systemBus);

    void post(const QString &title, const QString &body);
    // A problem of the program itself rather than an alert: posted whatever the alert style,
    // without a sound.
    void postProblem(const QString &title, const QString &body);
    void postConflict(const TideWardenKit::PortConflict &conflict);
    void postSleepOffer(int count);

private:
    enum class Kind { conflict, sleep };
    struct Notice
    {
        Kind kind;
        std::optional<TideWardenKit::Port> port;
        std::optional<PortStore::PortHolder> holder;
    };

    Notifier() = default;

    bool allowed() const;
    Platform::Notification content(const QString &title, const QString &body) const;
    void send(const Platform::Notification &notification, std::optional<Notice> notice);
    void respond(quint32 id, const QString &action);

    QPointer<PortStore> m_store;
    QPointer<AppSettings> m_settings;
    QPointer<Platform::DesktopNotifications> m_server;
    QPointer<Platform::SleepSignal> m_sleep;
    // The notices that can be answered, by the current server's id.
    QHash<quint32, Notice> m_notices;
};

} // namespace TideWarden
