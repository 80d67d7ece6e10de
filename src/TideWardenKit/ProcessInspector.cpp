/*
 * Answers each query by opening a ProcessDir for the pid, reading through it and letting it close
 * again. Nothing is kept between calls, so two queries for one pid may meet different processes if
 * it was reused. User names come from the system's user database instead of /proc.
 */
#include "ProcessInspector.h"

#include "ProcFs.h"

#include <QQueue>
#include <QSet>

#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace TideWardenKit::ProcessInspector {

using ProcFs::ProcessDir;

QList<Pid> allPIDs()
{
    QList<Pid> pids;
    for (const ProcFs::ProcessEntry &entry : ProcFs::processEntries())
        pids.append(entry.pid);
    return pids;
}

std::optional<BsdInfo> bsdInfo(Pid pid)
{
    return ProcessDir(pid).bsdInfo();
}

QString name(Pid pid)
{
    const ProcessDir dir(pid);
    const QByteArray comm = dir.comm();
    // An empty comm means the process could not be read, so the other two reads are spared.
    if (comm.isEmpty())
        return {};
    const QStringList argv = dir.commandLine().value_or(QStringList());
    return ProcFs::completeName(comm, dir.executablePath(), argv.value(0));
}

QString executablePath(Pid pid)
{
    return ProcessDir(pid).executablePath();
}

std::optional<QString> workingDirectory(Pid pid)
{
    return ProcessDir(pid).workingDirectory();
}

std::optional<ProcArgs> procArgs(Pid pid)
{
    return ProcessDir(pid).procArgs();
}

QStringList arguments(Pid pid)
{
    return ProcessDir(pid).commandLine().value_or(QStringList());
}

QString userName(Uid uid)
{
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    QByteArray buffer(suggested > 0 ? qsizetype(suggested) : 4096, Qt::Uninitialized);
    passwd entry{};
    passwd *found = nullptr;
    // Entries with very long member lists need more room; stop growing at 1 MiB.
    while (::getpwuid_r(uid, &entry, buffer.data(), size_t(buffer.size()), &found) == ERANGE &&
           buffer.size() < 1024 * 1024)
        buffer.resize(buffer.size() * 2);
    // An id without an entry is no error: `found` stays null and the number itself becomes the
    // name, such as "1000".
    if (found && found->pw_name)
        return QString::fromUtf8(found->pw_name);
    return QString::number(uid);
}

QList<Pid> descendants(Pid pid)
{
    QHash<Pid, QList<Pid>> children;
    for (const Pid candidate : allPIDs()) {
        // A process that exits during this pass has no stat to read and is left out of the map.
        if (const auto fields = ProcessDir(candidate).stat())
            children[fields->parentPID].append(candidate);
    }
    QList<Pid> result;
    QSet<Pid> seen;
    QQueue<Pid> queue;
    queue.append(children.value(pid));
    while (!queue.isEmpty()) {
        const Pid next = queue.dequeue();
        // The parents are read one by one while pids may be reused, so the map can contain a
        // cycle; without this check the walk might not end.
        if (next == pid || seen.contains(next))
            continue;
        seen.insert(next);
        result.append(next);
        queue.append(children.value(next));
    }
    return result;
}

bool isAlive(Pid pid)
{
    if (pid <= 0)
        return false;
    // Other errors, such as EPERM for another user's process, still mean that the pid exists.
    // Signal 0 also succeeds for a zombie, so the state is read next.
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return false;
    const auto info = bsdInfo(pid);
    return info && !info->isZombie;
}

} // namespace TideWardenKit::ProcessInspector
