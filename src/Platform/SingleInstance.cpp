#include "SingleInstance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace TideWarden::Platform {
namespace {

using namespace Qt::StringLiterals;

// What other starts reach on the bus: TogglePanel only.
class Endpoint : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tidewarden.TideWarden")

public:
    explicit Endpoint(SingleInstance *owner) : QObject(owner), m_owner(owner) {}

public slots:
    Q_SCRIPTABLE void TogglePanel() { emit m_owner->toggleRequested(); }

private:
    SingleInstance *m_owner;
};

// org.freedesktop.DBus.RequestName: fail rather than wait in the queue for the name; the
// answer that another connection owns it.
constexpr uint doNotQueue = 4;
constexpr uint ownedByAnother = 3;

// How often a start that found the lock held asks again for the name's owner, which takes
// the name a moment after the lock.
constexpr int ownerRetryMs = 50;

} // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {}

SingleInstance::~SingleInstance()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

SingleInstance::Role SingleInstance::claim(int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString path = QString::fromLatin1(objectPath);
    // The object is in place before the name is, so a caller that sees the name finds it.
    if (bus.isConnected())
        bus.registerObject(path, new Endpoint(this), QDBusConnection::ExportScriptableSlots);
    if (takeLock() && (!bus.isConnected() || takeBusName(timeoutMs)))
        return Role::first;
    bus.unregisterObject(path);
    return handOver(timeoutMs);
}

// False only when another process holds the lock. Without a runtime folder, or on a file
// system without locks, nothing can mark the instance; running is better than not.
bool SingleInstance::takeLock()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return true;
    const QByteArray path = QFile::encodeName(folder + u"/tidewarden.lock"_s);
    m_lockFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0)
        return true;
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
        return true;
    ::close(m_lockFd);
    m_lockFd = -1;
    return false;
}

// False only when another connection owns the name: an instance that does not share this
// lock (one started with another runtime folder). A bus that does not answer leaves the
// instance without the name, reachable by none.
bool SingleInstance::takeBusName(int timeoutMs)
{
    QDBusMessage request =
        QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                       u"org.freedesktop.DBus"_s, u"RequestName"_s);
    request << QString::fromLatin1(busName) << doNotQueue;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(request, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return true;
    return reply.arguments().constFirst().toUInt() != ownedByAnother;
}

// Asks the running instance to toggle its panel. Found through the lock alone, it may
// still be taking its name, so a name without an owner is asked for again until
// `timeoutMs` has passed; one on another bus, or on none, is never reached.
SingleInstance::Role SingleInstance::handOver(int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Role::unreachable;
    const QDBusMessage toggle = QDBusMessage::createMethodCall(
        QString::fromLatin1(busName), QString::fromLatin1(objectPath),
        QString::fromLatin1(interfaceName), u"TogglePanel"_s);
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const int remaining = int(std::max<qint64>(deadline.remainingTime(), 1));
        const QDBusMessage answer = bus.call(toggle, QDBus::Block, remaining);
        if (answer.type() == QDBusMessage::ReplyMessage)
            return Role::handedOver;
        if (answer.errorName() != u"org.freedesktop.DBus.Error.ServiceUnknown"_s ||
            deadline.hasExpired())
            return Role::unreachable;
        QThread::msleep(ownerRetryMs);
    }
}

} // namespace TideWarden::Platform

#include "SingleInstance.moc"
