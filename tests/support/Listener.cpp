/*
 * Fills in one ListeningPort step by step: each setter changes the held listener and returns the
 * same object, so calls chain, and the conversion to ListeningPort copies out what has been set so
 * far.
 */
#include "Listener.h"

#include "ProjectResolver.h"

using namespace Qt::StringLiterals;
using namespace TideWardenKit;

Listener::Listener(Port port, Pid pid, const QString &processName)
{
    m_listener.port = port;
    m_listener.address = u"127.0.0.1"_s;
    m_listener.exposure = Exposure::loopback();
    m_listener.pid = pid;
    m_listener.processName = processName;
}

Listener &Listener::executable(const QString &path)
{
    m_listener.executablePath = path;
    return *this;
}

Listener &Listener::arguments(const QStringList &arguments)
{
    m_listener.arguments = arguments;
    return *this;
}

Listener &Listener::workingDirectory(const QString &folder)
{
    m_listener.workingDirectory = folder;
    return *this;
}

Listener &Listener::project(const QString &name, const QString &root,
                            const std::optional<QString> &marker,
                            const std::optional<QString> &gitBranch)
{
    m_listener.project = Project{name, root, marker, gitBranch};
    return *this;
}

Listener &Listener::framework(const std::optional<QString> &label,
                              const std::optional<QString> &version)
{
    // Both fields are written each time, so a call without a version clears one set earlier.
    m_listener.framework = label;
    m_listener.frameworkVersion = version;
    return *this;
}

Listener &Listener::sockets(const QList<Port> &ports)
{
    // Appends, so a second call adds to the first: {3000, 3001} gives two entries, both with the
    // address the listener has at this moment.
    for (const Port port : ports)
        m_listener.sockets.append(
            SocketInfo{port, m_listener.address, false, Exposure::loopback()});
    return *this;
}

Listener &Listener::systemProtected()
{
    // The protection is worked out for the name systemd, whatever the listener is called; its own
    // processName stays as it was.
    m_listener.protection = ProjectResolver::protection(u"systemd"_s, {}, m_listener.port);
    return *this;
}
