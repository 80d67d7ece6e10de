/*
 * Sends notices to whichever connection owns the notification name and reports its answers back as
 * signals. A notice passes through notify() to send() at once when the capabilities are known;
 * otherwise it waits in m_waiting while askCapabilities() puts one question to the server. The
 * reply releases the waiting notices, drops some of them or leads to another question. A change of
 * owner clears the known capabilities, and every reply or signal is checked with fromServer()
 * before it is used.
 */
#include "DesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

using namespace Qt::StringLiterals;

namespace TideWarden::Platform {

namespace {

const QString objectPath = u"/org/freedesktop/Notifications"_s;
const QString applicationName = u"Tide Warden"_s;
const QString desktopEntry = u"tidewarden"_s;
constexpr int serverDefaultExpiry = -1;

// Replaces character by character in a single pass, so the ampersands that the replacements bring
// in are not escaped again.
QString escapedMarkup(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            escaped += u"&amp;";
        else if (c == u'<')
            escaped += u"&lt;";
        else if (c == u'>')
            escaped += u"&gt;";
        else
            escaped += c;
    }
    return escaped;
}

QVariantMap hints(const Notification &notification)
{
    QVariantMap hints{{u"desktop-entry"_s, desktopEntry}};
    // The protocol defines urgency as a byte, hence uchar; a plain int would go out as a different
    // D-Bus type. Other notices carry no urgency hint.
    if (notification.critical)
        hints.insert(u"urgency"_s, QVariant::fromValue(uchar(2)));
    if (notification.playSound)
        hints.insert(u"sound-name"_s, u"message-new-instant"_s);
    else
        hints.insert(u"suppress-sound"_s, true);
    return hints;
}

} // namespace

DesktopNotifications::DesktopNotifications(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus), m_server(new BusNameOwner(bus, serviceName, this))
{
    connect(m_server, &BusNameOwner::ownerChanged, this, [this](const QString &owner) {
        // The old answer is cleared before the signal, so a slot that calls notify() from
        // serverChanged() queues its notice instead of sending it with the previous server's
        // capabilities.
        m_capabilities.clear();
        m_capabilitiesKnown = false;
        emit serverChanged();
        if (!owner.isEmpty())
            askCapabilities();
    });
    // From any sender: fromServer() decides, against the owner followed above.
    m_bus.connect(QString(), objectPath, serviceName, u"ActionInvoked"_s, this,
                  SLOT(onActionInvoked(uint, QString, QDBusMessage)));
    m_bus.connect(QString(), objectPath, serviceName, u"NotificationClosed"_s, this,
                  SLOT(onClosed(uint, uint, QDBusMessage)));
}

void DesktopNotifications::notify(const Notification &notification,
                                  std::function<void(quint32)> posted)
{
    if (m_capabilitiesKnown) {
        send(notification, std::move(posted));
        return;
    }
    // The count is taken before askCapabilities() raises it. A first notice stores 0 and causes
    // question 1; one posted while that is out stores 1. If question 1 fails, 0 < 1 drops the
    // first notice, and the second waits for question 2.
    m_waiting.append({notification, std::move(posted), m_questionsAsked});
    askCapabilities();
}

bool DesktopNotifications::fromServer(const QDBusMessage &message) const
{
    // Without the first test, an empty owner would match a message that names no sender.
    return !m_server->owner().isEmpty() && message.service() == m_server->owner();
}

void DesktopNotifications::onActionInvoked(uint id, const QString &action,
                                           const QDBusMessage &message)
{
    if (fromServer(message))
        emit actionInvoked(id, action);
}

void DesktopNotifications::onClosed(uint id, uint, const QDBusMessage &message)
{
    if (fromServer(message))
        emit closed(id);
}

// Asked of the well-known name, which starts a server that the bus knows how to start.
void DesktopNotifications::askCapabilities()
{
    // At most one question is out at a time. If the owner changes meanwhile, the pending reply
    // fails the sender check below, and the new owner is asked then.
    if (m_asking)
        return;
    m_asking = true;
    const quint64 asked = ++m_questionsAsked;
    const auto question =
        QDBusMessage::createMethodCall(serviceName, objectPath, serviceName, u"GetCapabilities"_s);
    auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(question), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, asked](QDBusPendingCallWatcher *call) {
                call->deleteLater();
                // Must be cleared before the branches below, where askCapabilities() would
                // otherwise return without asking.
                m_asking = false;
                const QDBusPendingReply<QStringList> reply = *call;
                if (reply.isError()) {
                    // No server answered: nothing can show the notices that waited for it. A
                    // notice posted while the question was out may have a server that came
                    // meanwhile, which need not be known here yet: it gets a question of its own.
                    m_waiting.removeIf([&](const Waiting &w) { return w.questionsAsked < asked; });
                    if (!m_waiting.isEmpty() || !m_server->owner().isEmpty())
                        askCapabilities();
                    return;
                }
                if (!fromServer(reply.reply())) {
                    // The server changed while it was asked; ask its successor.
                    if (!m_server->owner().isEmpty())
                        askCapabilities();
                    return;
                }
                m_capabilities = reply.value();
                m_capabilitiesKnown = true;
                // The list is emptied as it is taken over, so each notice is sent once.
                for (Waiting &waiting : std::exchange(m_waiting, {}))
                    send(waiting.notification, std::move(waiting.posted));
            });
}

void DesktopNotifications::send(const Notification &notification,
                                std::function<void(quint32)> posted)
{
    QStringList actions;
    if (m_capabilities.contains(u"actions"_s)) {
        // The protocol wants one flat list in which keys and labels alternate: two actions give
        // four strings.
        for (const NotificationAction &action : notification.actions)
            actions << action.key << action.label;
    }
    const QString body = m_capabilities.contains(u"body-markup"_s)
                             ? escapedMarkup(notification.body)
                             : notification.body;

    auto message =
        QDBusMessage::createMethodCall(serviceName, objectPath, serviceName, u"Notify"_s);
    // The protocol fixes the order and types of these arguments. The 0 asks for a new notice
    // instead of replacing an earlier one, and the empty string names no icon.
    message << applicationName << 0u << QString() << notification.title << body << actions
            << hints(notification) << serverDefaultExpiry;
    auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, posted = std::move(posted)](QDBusPendingCallWatcher *call) {
                call->deleteLater();
                const QDBusPendingReply<uint> reply = *call;
                // The sender is compared with the owner at the time of the reply, so an id from a
                // replaced server is not passed on. `posted` may be empty.
                if (reply.isValid() && fromServer(reply.reply()) && posted)
                    posted(reply.value());
            });
}

} // namespace TideWarden::Platform
