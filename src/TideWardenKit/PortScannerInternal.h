#pragma once

// The steps of a scan, shared by the stateless full scan and the incremental scanner.
// Call order: listen to the kernel's socket dump, find the holders among a list of pids,
// describe each holder once, then assemble the listeners.

#include "PortScanner.h"
#include "ProcFs.h"
#include "SocketDiag.h"

#include <QHash>

#include <vector>

namespace TideWardenKit::PortScanner::detail {

// One descriptor of a process that names a listening socket.
struct HeldSocket
{
    int fd = -1;
    quint64 inode = 0;
};

// A process that holds at least one listening socket, with its /proc folder kept open for
// the facts that are read afterwards.
struct Holder
{
    Pid pid = 0;
    ProcFs::ProcessDir dir;
    BsdInfo info;
    QList<HeldSocket> held; // one entry per socket inode, at its lowest descriptor
};

// Who may be listed: everybody, or only the scanning user.
struct UserFilter
{
    bool currentUserOnly = true;
    Uid currentUser = 0;

    bool admits(Uid uid) const { return !currentUserOnly || uid == currentUser; }
};

// The holders among `pids`, in pid-list order. `fdFoldersWalked`, when given, grows by the
// number of fd folders read.
std::vector<Holder> findHolders(const QList<Pid> &pids,
                                const SocketDiag::ListeningSockets &listening, UserFilter users,
                                qsizetype *fdFoldersWalked = nullptr);

// The parents' names of one scan: holders often share a parent.
class ParentNames
{
public:
    QString of(Pid pid);

private:
    QHash<Pid, QString> m_names;
};

// What a holder's description is built from beside its identity (pid and start): the
// facts that may change while the process runs. Both scanners read them through
// readFacts() and describe() takes them from here alone, and the incremental scanner builds
// a description again whenever they differ from the ones it was built from; so a fact
// added here is read, shown and watched by both. Each has a row in tst_incrementalscanner
// that changes it under a running listener.
struct ProcessFacts
{
    QString executablePath;
    QStringList arguments;
    QString processName;
    std::optional<QString> workingDirectory;
    Pid parentPID = 0;
    QString parentName;
    Uid uid = 0;

    friend bool operator==(const ProcessFacts &, const ProcessFacts &) = default;
};

// The facts as they are now; the parent and the user come from `info`, read just before.
ProcessFacts readFacts(const ProcFs::ProcessDir &dir, const BsdInfo &info, ParentNames &parents);

// The process facts that every listener of `holder` shares, built from `facts`, the
// process's start and the project files; of the process itself it reads only whether it
// still lives. Absent when it exited while its facts were read, since some of them may then
// be empty. A process that exits during a scan has closed its sockets and has no listeners.
std::optional<ListeningPort> describe(const Holder &holder, const ProcessFacts &facts,
                                      const ScanOptions &options, const QString &home);

// The listening sockets behind `held`, looked up in `listening`.
QList<SocketInfo> socketsOf(const QList<HeldSocket> &held,
                            const SocketDiag::ListeningSockets &listening);

// Sorts a process's sockets by port, then address text, and drops duplicates. A list
// already in that order is left untouched (and shared).
void normalizeSockets(QList<SocketInfo> &sockets);

// One described process with the sockets it holds.
struct DescribedHolder
{
    ListeningPort prototype;
    QList<SocketInfo> sockets;
};

// The final list: each holder's listeners in holder order, the Docker pass, the sort.
QList<ListeningPort> assemble(const QList<DescribedHolder> &holders, const ScanOptions &options);

} // namespace TideWardenKit::PortScanner::detail
