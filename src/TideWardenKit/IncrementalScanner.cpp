#include "IncrementalScanner.h"

#include "PortScannerInternal.h"
#include "ProcessInspector.h"

#include <QDir>
#include <QHash>
#include <QSet>

#include <charconv>
#include <ctime>
#include <string_view>
#include <unistd.h>

namespace TideWardenKit {

using PortScanner::detail::HeldSocket;
using PortScanner::detail::Holder;
using PortScanner::detail::ParentNames;
using PortScanner::detail::ProcessFacts;
using PortScanner::detail::UserFilter;
using ProcFs::ProcessDir;
using SocketDiag::ListeningSockets;

namespace {

// Runs on while the machine sleeps, so the first scan after a long sleep is a full one.
qint64 bootClockMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// True when descriptor `fd` of the process still names socket `inode`.
bool stillNames(const ProcessDir &dir, const HeldSocket &socket)
{
    char path[24] = "fd/";
    const auto [pathEnd, pathError] = std::to_chars(path + 3, path + sizeof path - 1, socket.fd);
    *pathEnd = '\0';
    char expected[32] = "socket:[";
    auto [expectedEnd, expectedError] =
        std::to_chars(expected + 8, expected + sizeof expected - 1, socket.inode);
    *expectedEnd++ = ']';
    char link[32];
    const ssize_t length = ::readlinkat(dir.fd(), path, link, sizeof link);
    return length >= 0 && std::string_view(link, size_t(length)) ==
                              std::string_view(expected, size_t(expectedEnd - expected));
}

} // namespace

struct IncrementalScanner::State
{
    struct KnownHolder
    {
        quint64 folderInode = 0;
        quint64 startTicks = 0;
        ProcessFacts facts; // what `prototype` was built from
        QList<HeldSocket> held;
        ListeningPort prototype;
        // The sockets its listeners carried at the last scan, sorted. A scan that finds the
        // same sockets hands this very list on, so that the listeners of two scans compare
        // in one step each however many sockets the process holds.
        QList<SocketInfo> sockets;
    };

    bool valid = false;
    ScanOptions options;
    qint64 lastFullMs = 0;
    QHash<Pid, quint64> folderInodes; // every process that the last scan listed
    QSet<quint64> listeningInodes;    // every listening socket of the last scan
    QSet<quint64> claimedInodes;      // the sockets that its holders held
    QHash<Pid, KnownHolder> holders;
    Work lastWork;

    static QSet<quint64> claimedBy(const QHash<Pid, KnownHolder> &holders)
    {
        QSet<quint64> claimed;
        for (const KnownHolder &holder : holders) {
            for (const HeldSocket &socket : holder.held)
                claimed.insert(socket.inode);
        }
        return claimed;
    }

    // Inputs of one scan.
    struct Round
    {
        const ScanOptions &options;
        const ListeningSockets &listening;
        const QHash<Pid, quint64> &folderInodes;
        bool full; // every description is built afresh
        UserFilter users;
        QString home;
        ParentNames parents;
        qsizetype processesNew = 0;
        qsizetype fdFoldersWalked = 0;
    };

    // A holder found by a walk; outside a full scan, the description of `previous` is kept
    // when it is the same process and nothing it was built from changed. Nothing when it
    // exited meanwhile.
    static std::optional<KnownHolder> fromWalk(Holder &&holder, const KnownHolder *previous,
                                               Round &round)
    {
        ProcessFacts facts = PortScanner::detail::readFacts(holder.dir, holder.info, round.parents);
        const bool same = !round.full && previous &&
                          previous->startTicks == holder.info.startTicks &&
                          previous->facts == facts;
        auto prototype =
            same ? std::optional(previous->prototype)
                 : PortScanner::detail::describe(holder, facts, round.options, round.home);
        if (!prototype)
            return std::nullopt;
        return KnownHolder{round.folderInodes.value(holder.pid),
                           holder.info.startTicks,
                           std::move(facts),
                           std::move(holder.held),
                           std::move(*prototype),
                           previous ? previous->sockets : QList<SocketInfo>()};
    }

    // Checks a known holder without walking its fd folder: the same process, still holding
    // each of its sockets that still listens at the descriptor where it was found. Answers
    // the holder brought up to date, or nothing when it has to be walked (`walk` set) or
    // is no holder any more.
    std::optional<KnownHolder> verify(Pid pid, const KnownHolder &known, Round &round,
                                      bool &mustWalk) const
    {
        mustWalk = false;
        if (round.folderInodes.value(pid) != known.folderInode)
            return std::nullopt; // gone, or the pid was reused: a new process, walked as such
        ProcessDir dir(pid);
        const auto fields = dir.stat();
        if (!fields)
            return std::nullopt;
        if (fields->startTicks != known.startTicks) {
            mustWalk = true; // reused since the listing
            return std::nullopt;
        }
        KnownHolder next = known;
        next.held.removeIf(
            [&](const HeldSocket &socket) { return !round.listening.contains(socket.inode); });
        for (const HeldSocket &socket : std::as_const(next.held)) {
            if (!stillNames(dir, socket)) {
                mustWalk = true;
                return std::nullopt;
            }
        }
        if (next.held.isEmpty())
            return std::nullopt; // all its listeners closed; a new one would be a new socket
        const auto uid = dir.effectiveUid();
        if (!uid || !round.users.admits(*uid))
            return std::nullopt;
        const BsdInfo info = ProcFs::bsdInfo(*fields, *uid);
        ProcessFacts facts = PortScanner::detail::readFacts(dir, info, round.parents);
        if (facts != known.facts) {
            const Holder holder{pid, std::move(dir), info, next.held};
            auto prototype =
                PortScanner::detail::describe(holder, facts, round.options, round.home);
            if (!prototype)
                return std::nullopt; // exited meanwhile
            next.prototype = std::move(*prototype);
            next.facts = std::move(facts);
        }
        return next;
    }

    // Walks `pids` and puts what it finds into `into`: a holder replaces the entry of its
    // pid, a walked pid that holds nothing loses its entry.
    void walk(const QList<Pid> &pids, QHash<Pid, KnownHolder> &into, Round &round) const
    {
        if (pids.isEmpty())
            return;
        std::vector<Holder> found = PortScanner::detail::findHolders(
            pids, round.listening, round.users, &round.fdFoldersWalked);
        QHash<Pid, KnownHolder> holdersFound;
        for (Holder &holder : found) {
            const Pid pid = holder.pid;
            const auto previous = into.constFind(pid);
            const auto older = holders.constFind(pid);
            const KnownHolder *base = previous != into.constEnd()   ? &*previous
                                      : older != holders.constEnd() ? &*older
                                                                    : nullptr;
            if (auto known = fromWalk(std::move(holder), base, round))
                holdersFound.insert(pid, std::move(*known));
        }
        for (const Pid pid : pids)
            into.remove(pid);
        into.insert(holdersFound);
    }
};

IncrementalScanner::IncrementalScanner() : m_state(std::make_unique<State>()) {}

IncrementalScanner::~IncrementalScanner() = default;

void IncrementalScanner::invalidate()
{
    QMutexLocker lock(&m_mutex);
    m_state->valid = false;
}

IncrementalScanner::Work IncrementalScanner::lastWork() const
{
    QMutexLocker lock(&m_mutex);
    return m_state->lastWork;
}

QList<ListeningPort> IncrementalScanner::scan(const ScanOptions &options)
{
    QMutexLocker lock(&m_mutex);
    State &state = *m_state;
    const qint64 now = bootClockMs();
    const bool full = !state.valid || options != state.options ||
                      now - state.lastFullMs >= qint64(fullScanInterval.count()) * 1000;

    const ListeningSockets listening = SocketDiag::listeningSockets();
    const QList<ProcFs::ProcessEntry> entries = ProcFs::processEntries();
    QHash<Pid, quint64> folderInodes;
    folderInodes.reserve(entries.size());
    QList<Pid> pids;
    pids.reserve(entries.size());
    for (const ProcFs::ProcessEntry &entry : entries) {
        folderInodes.insert(entry.pid, entry.inode);
        pids.append(entry.pid);
    }
    State::Round round{
        options,         listening, folderInodes, full, {options.currentUserOnly, ::getuid()},
        QDir::homePath()};

    QHash<Pid, State::KnownHolder> next;
    if (listening.isEmpty()) {
        // Nothing listens: no walk at all, as in a full scan.
    } else if (full) {
        state.walk(pids, next, round);
    } else {
        QList<Pid> toWalk;
        for (auto known = state.holders.cbegin(); known != state.holders.cend(); ++known) {
            bool mustWalk = false;
            if (auto verified = state.verify(known.key(), known.value(), round, mustWalk))
                next.insert(known.key(), std::move(*verified));
            else if (mustWalk)
                toWalk.append(known.key());
        }
        for (const ProcFs::ProcessEntry &entry : entries) {
            if (state.folderInodes.value(entry.pid) != entry.inode) {
                toWalk.append(entry.pid); // new since the last scan
                ++round.processesNew;
            }
        }
        state.walk(toWalk, next, round);

        // A socket that is new, or that no holder is known to hold any more, may be held by
        // any process: only a walk of all of them finds every holder. A socket that the last
        // scan already found no holder for (another user's, or one whose holder refuses its
        // fd folder) is no news.
        const QSet<quint64> claimed = State::claimedBy(next);
        const bool anyUnexplained =
            std::any_of(listening.keyBegin(), listening.keyEnd(), [&](quint64 inode) {
                return !state.listeningInodes.contains(inode) ||
                       (state.claimedInodes.contains(inode) && !claimed.contains(inode));
            });
        if (anyUnexplained) {
            const QSet<Pid> walked(toWalk.cbegin(), toWalk.cend());
            QList<Pid> rest;
            for (const Pid pid : std::as_const(pids)) {
                if (!walked.contains(pid))
                    rest.append(pid);
            }
            state.walk(rest, next, round);
        }
    }

    state.valid = true;
    if (full) {
        state.options = options;
        state.lastFullMs = now;
    }
    state.folderInodes = std::move(folderInodes);
    state.listeningInodes = QSet<quint64>(listening.keyBegin(), listening.keyEnd());
    state.holders = std::move(next);
    state.claimedInodes = State::claimedBy(state.holders);
    state.lastWork = {full, round.processesNew, round.fdFoldersWalked};

    // In listing order, as the full scan finds them.
    QList<PortScanner::detail::DescribedHolder> described;
    for (const Pid pid : std::as_const(pids)) {
        const auto holder = state.holders.find(pid);
        if (holder == state.holders.end())
            continue;
        QList<SocketInfo> sockets = PortScanner::detail::socketsOf(holder->held, listening);
        PortScanner::detail::normalizeSockets(sockets);
        if (sockets == holder->sockets)
            sockets = holder->sockets;
        else
            holder->sockets = sockets;
        described.append({holder->prototype, std::move(sockets)});
    }
    return PortScanner::detail::assemble(described, options);
}

} // namespace TideWardenKit
