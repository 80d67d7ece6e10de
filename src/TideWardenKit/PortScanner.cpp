#include "PortScanner.h"
#include "PortScannerInternal.h"

#include "ProcFs.h"
#include "ProcessInspector.h"
#include "ProjectResolver.h"
#include "SocketDiag.h"

#include <QDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace TideWardenKit::PortScanner {

namespace detail {

using ProcFs::ProcessDir;
using SocketDiag::ListeningSockets;

namespace {

std::optional<quint64> socketInode(const char *link, ssize_t length)
{
    constexpr std::string_view prefix = "socket:[";
    const std::string_view text(link, size_t(length));
    if (!text.starts_with(prefix) || !text.ends_with(']'))
        return std::nullopt;
    quint64 inode = 0;
    const char *end = link + length - 1;
    const auto [last, error] = std::from_chars(link + prefix.size(), end, inode);
    if (error != std::errc() || last != end)
        return std::nullopt;
    return inode;
}

// Walks the fd links of one process and keeps the listening sockets among them, one entry
// per socket. An fd folder that refuses one link (another user's process) refuses them
// all, so the walk stops at the first EACCES. `linksRead` grows by the number of links read.
QList<HeldSocket> heldListeningSockets(const ProcessDir &dir, const ListeningSockets &listening,
                                       qsizetype &linksRead)
{
    QList<HeldSocket> held;
    const ProcFs::UniqueFd fdDir(::openat(dir.fd(), "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fdDir.isValid())
        return held;
    ProcFs::forEachEntry(fdDir.get(), [&](const dirent64 *entry) {
        if (entry->d_name[0] == '.')
            return true;
        // Socket links are short; longer targets are cut, which is harmless here.
        char link[32];
        const ssize_t linkLength = ::readlinkat(fdDir.get(), entry->d_name, link, sizeof link);
        ++linksRead;
        if (linkLength < 0)
            return errno != EACCES; // else the descriptor was closed meanwhile
        const auto inode = socketInode(link, linkLength);
        if (inode && listening.contains(*inode))
            held.append({std::atoi(entry->d_name), *inode});
        return true;
    });
    // A socket behind several descriptors (dup, or inherited twice) is kept once, at its
    // lowest descriptor: sorted once, rather than each looked for among all before it.
    std::sort(held.begin(), held.end(), [](const HeldSocket &a, const HeldSocket &b) {
        return std::tie(a.inode, a.fd) < std::tie(b.inode, b.fd);
    });
    held.erase(
        std::unique(held.begin(), held.end(),
                    [](const HeldSocket &a, const HeldSocket &b) { return a.inode == b.inode; }),
        held.end());
    return held;
}

// The user filter needs status alone; stat, for the rest of the BSD information, is read
// only for a process that holds a listening socket. `linksRead` grows by the number of fd
// links read.
std::optional<Holder> holderOf(Pid pid, const ListeningSockets &listening, UserFilter users,
                               qsizetype &linksRead, qsizetype &foldersWalked)
{
    ProcessDir dir(pid);
    const auto uid = dir.effectiveUid();
    if (!uid || !users.admits(*uid))
        return std::nullopt;
    ++foldersWalked;
    QList<HeldSocket> held = heldListeningSockets(dir, listening, linksRead);
    if (held.isEmpty())
        return std::nullopt;
    const auto fields = dir.stat();
    if (!fields)
        return std::nullopt; // gone meanwhile
    return Holder{pid, std::move(dir), ProcFs::bsdInfo(*fields, *uid), std::move(held)};
}

// Reading every process's fd links, one readlink per descriptor, is most of a scan's work,
// and the processes are independent of each other, so a few threads can share the pid list
// out in small batches. Helpers pay off only on a long walk, though: their start-up and
// the contention on this process's own descriptor table (every open and close locks it)
// cost more CPU than they save on a machine with few descriptors. So the calling thread
// starts alone and calls in the helpers once it has read `parallelAfterLinks` links.
constexpr unsigned finderThreads = 4; // the calling thread included
constexpr qsizetype finderBatch = 8;  // processes taken from the list at a time
constexpr qsizetype parallelAfterLinks = 1024;

} // namespace

std::vector<Holder> findHolders(const QList<Pid> &pids, const ListeningSockets &listening,
                                UserFilter users, qsizetype *fdFoldersWalked)
{
    std::vector<std::optional<Holder>> found(size_t(pids.size()));
    std::atomic<qsizetype> next{0};
    std::atomic<qsizetype> walked{0};
    // Takes batches until the list is done (false) or `linkBudget` links were read (true).
    const auto work = [&](qsizetype linkBudget) {
        qsizetype links = 0;
        qsizetype folders = 0;
        bool more = true;
        while (links < linkBudget && more) {
            const qsizetype start = next.fetch_add(finderBatch, std::memory_order_relaxed);
            more = start < pids.size();
            const qsizetype end = std::min(start + finderBatch, pids.size());
            for (qsizetype i = start; i < end; ++i)
                found[size_t(i)] = holderOf(pids[i], listening, users, links, folders);
        }
        walked.fetch_add(folders, std::memory_order_relaxed);
        return more;
    };
    constexpr qsizetype unlimited = std::numeric_limits<qsizetype>::max();
    if (work(parallelAfterLinks)) {
        const unsigned threads =
            std::min(finderThreads, std::max(1u, std::thread::hardware_concurrency()));
        std::vector<std::jthread> helpers;
        for (unsigned i = 1; i < threads; ++i) {
            try {
                helpers.emplace_back(work, unlimited);
            } catch (const std::system_error &) {
                break; // the threads already running finish the list
            }
        }
        work(unlimited);
    } // the helpers are joined here
    if (fdFoldersWalked)
        *fdFoldersWalked += walked.load(std::memory_order_relaxed);
    std::vector<Holder> holders;
    for (std::optional<Holder> &holder : found) {
        if (holder)
            holders.push_back(std::move(*holder));
    }
    return holders;
}

namespace {

// The project behind the process and what it is built with.
void describeProject(ListeningPort &prototype, const ScanOptions &options, const QString &home)
{
    if (options.detectFromWorkingDirectory)
        prototype.project =
            ProjectResolver::project(prototype.workingDirectory, options.markers,
                                     options.projectFolders, home, options.gitBranch);
    const auto root = prototype.project ? std::optional(prototype.project->root) : std::nullopt;
    const auto facts = ProjectResolver::detectFramework(
        prototype.processName, prototype.executablePath, prototype.arguments, root);
    prototype.framework = facts.label;
    prototype.frameworkVersion = facts.version;
    prototype.detectedBy = ProjectResolver::detectedBy(facts, prototype.project);
}

} // namespace

QString ParentNames::of(Pid pid)
{
    if (pid == 0)
        return {};
    auto name = m_names.constFind(pid);
    if (name == m_names.constEnd())
        name = m_names.insert(pid, ProcessInspector::name(pid));
    return *name;
}

ProcessFacts readFacts(const ProcessDir &dir, const BsdInfo &info, ParentNames &parents)
{
    ProcessFacts facts;
    facts.executablePath = dir.executablePath();
    facts.arguments = dir.commandLine().value_or(QStringList());
    facts.processName =
        ProcFs::completeName(dir.comm(), facts.executablePath, facts.arguments.value(0));
    facts.workingDirectory = dir.workingDirectory();
    facts.parentPID = info.parentPID;
    facts.parentName = parents.of(info.parentPID);
    facts.uid = info.uid;
    return facts;
}

std::optional<ListeningPort> describe(const Holder &holder, const ProcessFacts &facts,
                                      const ScanOptions &options, const QString &home)
{
    ListeningPort prototype;
    prototype.pid = holder.pid;
    prototype.executablePath = facts.executablePath;
    prototype.arguments = facts.arguments;
    prototype.processName = facts.processName;
    prototype.workingDirectory = facts.workingDirectory;
    describeProject(prototype, options, home);
    if (holder.info.startSeconds != 0) {
        prototype.startedAt = QDateTime::fromSecsSinceEpoch(holder.info.startSeconds, Qt::UTC);
        prototype.startTicks = holder.info.startTicks;
    }
    prototype.parentPID = facts.parentPID;
    prototype.parentName = facts.parentName;
    prototype.userName = ProcessInspector::userName(facts.uid);
    prototype.protection =
        ProjectResolver::protection(prototype.processName, prototype.executablePath, 0);
    // Still there after the last read, it was there for every read: its folder stays its
    // own. Gone or a zombie, it may have answered some of them with nothing.
    const auto fields = holder.dir.stat();
    if (!fields || fields->isZombie())
        return std::nullopt;
    return prototype;
}

QList<SocketInfo> socketsOf(const QList<HeldSocket> &held, const ListeningSockets &listening)
{
    QList<SocketInfo> sockets;
    sockets.reserve(held.size());
    for (const HeldSocket &socket : held) {
        const auto info = listening.constFind(socket.inode);
        if (info != listening.constEnd())
            sockets.append(*info);
    }
    return sockets;
}

namespace {

// The container map is asked for only when a container runtime's forwarder listens,
// since every fresh map costs a docker run.
void attachDockerContainers(QList<ListeningPort> &listeners)
{
    const bool anyDocker = std::any_of(listeners.begin(), listeners.end(),
                                       [](const ListeningPort &l) { return l.isDocker(); });
    if (anyDocker)
        attachContainers(listeners, DockerMap::containers(8.0));
}

} // namespace

QList<ListeningPort> assemble(const QList<DescribedHolder> &holders, const ScanOptions &options)
{
    QList<ListeningPort> listeners;
    for (const DescribedHolder &holder : holders)
        listeners.append(listenersOf(holder.prototype, holder.sockets, options.mergeSockets));
    if (options.dockerCompose)
        attachDockerContainers(listeners);
    sortListeners(listeners);
    return listeners;
}

void normalizeSockets(QList<SocketInfo> &sockets)
{
    // By port, then address text; the remaining fields only bring equal sockets together,
    // so that duplicates are dropped in one pass.
    const auto order = [](const SocketInfo &s) {
        return std::tie(s.port, s.address, s.isIPv6, s.exposure.kind, s.exposure.address);
    };
    const auto before = [&](const SocketInfo &a, const SocketInfo &b) {
        return order(a) < order(b);
    };
    // A list in order already is left as it is, so that a list shared with an earlier
    // scan stays shared.
    const auto strictlyAscending = [&] {
        return std::adjacent_find(sockets.cbegin(), sockets.cend(),
                                  [&](const SocketInfo &a, const SocketInfo &b) {
                                      return !before(a, b);
                                  }) == sockets.cend();
    };
    if (strictlyAscending())
        return;
    std::sort(sockets.begin(), sockets.end(), before);
    sockets.erase(std::unique(sockets.begin(), sockets.end()), sockets.end());
}

} // namespace detail

namespace {

int exposureRank(const Exposure &exposure)
{
    switch (exposure.kind) {
    case Exposure::Kind::allInterfaces:
        return 0;
    case Exposure::Kind::specific:
        return 1;
    case Exposure::Kind::loopback:
        break;
    }
    return 2;
}

} // namespace

SocketInfo representative(const QList<SocketInfo> &group)
{
    Q_ASSERT(!group.isEmpty());
    const auto key = [](const SocketInfo &socket) {
        return std::make_tuple(exposureRank(socket.exposure), socket.isIPv6, socket.address);
    };
    return *std::min_element(group.begin(), group.end(),
                             [&](const auto &a, const auto &b) { return key(a) < key(b); });
}

QList<ListeningPort> listenersOf(const ListeningPort &prototype, QList<SocketInfo> sockets,
                                 bool mergeSockets)
{
    detail::normalizeSockets(sockets);
    // Every listener gets the same list, shared rather than copied: a process with
    // thousands of sockets has thousands of listeners. So the list is only read from here
    // on, through const access, which never detaches it.
    const QList<SocketInfo> &all = sockets;
    QList<ListeningPort> listeners;
    for (qsizetype start = 0; start < all.size();) {
        qsizetype end = start;
        while (end < all.size() && all.at(end).port == all.at(start).port)
            ++end;
        const QList<SocketInfo> group = all.mid(start, end - start);
        const QList<SocketInfo> chosen = mergeSockets ? QList{representative(group)} : group;
        for (const SocketInfo &socket : chosen) {
            ListeningPort listener = prototype;
            listener.port = socket.port;
            listener.address = socket.address;
            listener.exposure = socket.exposure;
            listener.sockets = all;
            listeners.append(std::move(listener));
        }
        start = end;
    }
    return listeners;
}

void attachContainers(QList<ListeningPort> &listeners, const ContainerMap &containers)
{
    for (ListeningPort &listener : listeners) {
        const auto container = containers.constFind(listener.port);
        if (container == containers.constEnd() || !listener.isDocker())
            continue;
        listener.framework = u"Docker"_s;
        listener.containerName = container->name;
        listener.project = Project{container->composeProject.value_or(container->name),
                                   container->workingDirectory.value_or(QString()), u"compose"_s};
        listener.detectedBy =
            (container->composeProject ? u"Docker Compose · "_s : u"Docker · "_s) +
            container->image;
    }
}

void sortListeners(QList<ListeningPort> &listeners)
{
    std::stable_sort(
        listeners.begin(), listeners.end(), [](const ListeningPort &a, const ListeningPort &b) {
            return std::tie(a.port, a.pid, a.address) < std::tie(b.port, b.pid, b.address);
        });
}

QList<ListeningPort> scan(const ScanOptions &options)
{
    using namespace detail;
    const SocketDiag::ListeningSockets listening = SocketDiag::listeningSockets();
    if (listening.isEmpty())
        return {};
    const UserFilter users{options.currentUserOnly, ::getuid()};
    const QString home = QDir::homePath();
    ParentNames parents;
    QList<DescribedHolder> described;
    for (const Holder &holder : findHolders(ProcessInspector::allPIDs(), listening, users)) {
        const ProcessFacts facts = readFacts(holder.dir, holder.info, parents);
        if (auto prototype = describe(holder, facts, options, home))
            described.append({std::move(*prototype), socketsOf(holder.held, listening)});
    }
    return assemble(described, options);
}

PortHolding holding(Port port, Pid pid, std::optional<quint64> startTicks)
{
    SocketDiag::ListeningSockets onPort = SocketDiag::listeningSockets();
    onPort.removeIf([port](const auto &entry) { return entry.value().port != port; });
    PortHolding holding{.held = !onPort.isEmpty()};
    if (!holding.held || pid <= 0)
        return holding;
    const std::vector<detail::Holder> holders =
        detail::findHolders({pid}, onPort, {.currentUserOnly = false});
    holding.byProcess =
        !holders.empty() && (!startTicks || holders.front().info.startTicks == *startTicks);
    return holding;
}

QList<ListeningPort> scan(bool currentUserOnly)
{
    ScanOptions options;
    options.currentUserOnly = currentUserOnly;
    return scan(options);
}

} // namespace TideWardenKit::PortScanner
