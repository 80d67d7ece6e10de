#include "Notifier.h"

#include "DesktopNotifications.h"
#include "Formatting.h"
#include "Installation.h"
#include "Presentation.h"
#include "SleepSignal.h"

using namespace Qt::StringLiterals;
using TideWardenKit::PortConflict;
namespace Format = TideWardenKit::Format;

namespace TideWarden {

namespace {
const QString killFree = u"kill-free"_s;
const QString open = u"open"_s;
const QString killAll = u"kill-all"_s;
// The protocol's name for a click on the notice itself.
const QString bodyClick = u"default"_s;
} // namespace

Notifier &Notifier::shared()
{
    static Notifier *const instance = new Notifier;
    return *instance;
}

// The store posts through its hooks; the notifier outlives it.
void Notifier::setStore(PortStore *store)
{
    m_store = store;
    if (!store)
        return;
    store->postNotification = [this](const QString &title, const QString &body) {
        post(title, body);
    };
    store->postConflict = [this](const PortConflict &conflict) { postConflict(conflict); };
}

void Notifier::setSettings(AppSettings *settings)
{
    m_settings = settings;
}

void Notifier::activate()
{
    if (Platform::Installation::runsInstalled())
        connectTo(QDBusConnection::sessionBus());
}

void Notifier::connectTo(const QDBusConnection &bus)
{
    delete m_server;
    m_notices.clear();
    m_server = new Platform::DesktopNotifications(bus, this);
    connect(m_server, &Platform::DesktopNotifications::actionInvoked, this, &Notifier::respond);
    connect(m_server, &Platform::DesktopNotifications::closed, this,
            [this](quint32 id) { m_notices.remove(id); });
    // Ids are the issuing server's: a successor hands out the same numbers afresh.
    connect(m_server, &Platform::DesktopNotifications::serverChanged, this,
            [this] { m_notices.clear(); });
}

void Notifier::offerBeforeSleep(const QDBusConnection &systemBus)
{
    delete m_sleep;
    m_sleep = new Platform::SleepSignal(systemBus, this);
    connect(m_sleep, &Platform::SleepSignal::aboutToSleep, this, [this] {
        if (!m_store || !m_store->settings().data().offerKillOnSleep)
            return;
        if (const qsizetype servers = m_store->devServers().size(); servers > 0)
            postSleepOffer(int(servers));
    });
}

bool Notifier::allowed() const
{
    return m_server && m_settings &&
           m_settings->data().notificationStyle != NotificationStyle::badgeOnly;
}

Platform::Notification Notifier::content(const QString &title, const QString &body) const
{
    Platform::Notification notification{.title = title, .body = body};
    if (m_settings) {
        notification.playSound = m_settings->data().playSound;
        notification.critical = m_settings->data().notificationStyle == NotificationStyle::alert;
    }
    return notification;
}

void Notifier::send(const Platform::Notification &notification, std::optional<Notice> notice)
{
    QPointer<Notifier> self(this);
    QPointer<Platform::DesktopNotifications> server(m_server);
    m_server->notify(notification, [self, server, notice](quint32 id) {
        // A notice that comes back from a replaced connection belongs to nobody.
        if (notice && self && server && self->m_server == server)
            self->m_notices.insert(id, *notice);
    });
}

void Notifier::post(const QString &title, const QString &body)
{
    if (allowed())
        send(content(title, body), std::nullopt);
}

void Notifier::postProblem(const QString &title, const QString &body)
{
    if (m_server)
        send({.title = title, .body = body}, std::nullopt);
}

void Notifier::postConflict(const PortConflict &conflict)
{
    if (!allowed())
        return;
    const QString port = QString::number(conflict.port);
    QString body = Format::isolated(conflict.holderName);
    if (conflict.holderFolder)
        body +=
            u" from "_s + Format::isolated(Presentation::abbreviatingHome(*conflict.holderFolder));
    body += u" is holding it. "_s + Format::isolated(conflict.challengerName) +
            u" tried to start on the same port."_s;

    Platform::Notification notification = content(u"Port %1 is already in use"_s.arg(port), body);
    // The click on the notice goes unlabelled: servers that draw a button for every
    // labelled action (xfce4-notifyd) would show "Open" twice, and a body click needs no
    // words. "open" keeps the label, for servers that draw no button for a body click.
    notification.actions = {
        {killFree, u"Kill & free port"_s}, {open, u"Open :"_s + port}, {bodyClick, QString()}};

    // The holder as the scan that found the conflict saw it, start time included, so that
    // a process that took over its id later is not mistaken for it.
    PortStore::PortHolder holder{.pid = conflict.holderPID};
    if (m_store) {
        for (const TideWardenKit::ListeningPort &listener : m_store->ports()) {
            if (listener.port == conflict.port && listener.pid == conflict.holderPID) {
                holder.startTicks = listener.startTicks;
                break;
            }
        }
    }
    send(notification, Notice{Kind::conflict, conflict.port, holder});
}

void Notifier::postSleepOffer(int count)
{
    if (!allowed())
        return;
    const QString title = count == 1 ? u"1 dev server is still running"_s
                                     : u"%1 dev servers are still running"_s.arg(count);
    Platform::Notification notification =
        content(title, u"Your computer is going to sleep. Stop them now?"_s);
    notification.actions = {{killAll, u"Kill all dev servers"_s}};
    send(notification, Notice{Kind::sleep, std::nullopt, std::nullopt});
}

// Only the actions that the notice itself carries are taken.
void Notifier::respond(quint32 id, const QString &action)
{
    const auto notice = m_notices.constFind(id);
    if (notice == m_notices.cend() || !m_store)
        return;
    switch (notice->kind) {
    case Kind::conflict:
        if (action == killFree || action == open || action == bodyClick)
            m_store->handleNotificationAction(action == bodyClick ? open : action, notice->port,
                                              notice->holder);
        break;
    case Kind::sleep:
        if (action == killAll)
            m_store->handleNotificationAction(action, std::nullopt, std::nullopt);
        break;
    }
}

} // namespace TideWarden
