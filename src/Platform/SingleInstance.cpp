#include "SingleInstance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Platform {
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

// org.freedesktop.DBus.RequestName: fail rather than wait in the queue for the name.
constexpr uint doNotQueue = 4;
constexpr uint primaryOwner = 1;
constexpr uint alreadyOwner = 4;

} // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {}

SingleInstance::~SingleInstance()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

SingleInstance::Role SingleInstance::claim(int timeoutMs)
{
    if (QDBusConnection::sessionBus().isConnected())
        return claimOnBus(timeoutMs);
    return claimLockFile();
}

SingleInstance::Role SingleInstance::claimOnBus(int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString name = QString::fromLatin1(busName);
    const QString path = QString::fromLatin1(objectPath);
    // The object is in place before the name is, so a caller that sees the name finds it.
    bus.registerObject(path, new Endpoint(this), QDBusConnection::ExportScriptableSlots);

    QDBusMessage request =
        QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                       u"org.freedesktop.DBus"_s, u"RequestName"_s);
    request << name << doNotQueue;
    const QDBusMessage reply = bus.call(request, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        bus.unregisterObject(path);
        return claimLockFile();
    }
    const uint answer = reply.arguments().constFirst().toUInt();
    if (answer == primaryOwner || answer == alreadyOwner)
        return Role::first;

    bus.unregisterObject(path);
    const QDBusMessage toggle = QDBusMessage::createMethodCall(
        name, path, QString::fromLatin1(interfaceName), u"TogglePanel"_s);
    const QDBusMessage answered = bus.call(toggle, QDBus::Block, timeoutMs);
    return answered.type() == QDBusMessage::ReplyMessage ? Role::handedOver : Role::unanswered;
}

SingleInstance::Role SingleInstance::claimLockFile()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a runtime folder nothing can mark the instance; running is better than not.
    if (folder.isEmpty())
        return Role::first;
    const QByteArray path = QFile::encodeName(folder + u"/tidewarden.lock"_s);
    m_lockFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0)
        return Role::first;
    // The kernel drops the lock when the process ends, however it ends. A file system
    // without locks cannot mark the instance either.
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
        return Role::first;
    ::close(m_lockFd);
    m_lockFd = -1;
    return Role::lockedElsewhere;
}

} // namespace Platform

#include "SingleInstance.moc"
