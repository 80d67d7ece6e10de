#pragma once

// The scanner behind the application's poll. A full scan reads one fd link per open
// descriptor of every process, most of it to learn that nothing changed; this scanner
// keeps what the last scan learned and rereads only what may have changed, giving the list
// that a full scan would give at the same moment.
//
// Every scan asks the kernel for the listening sockets and lists /proc (both cheap). A
// process's fd folder is walked only when the process is new since the last scan, when a
// known holder no longer names one of its sockets at the descriptor where it was found, and
// for every process when a listening socket appears that no known holder holds (a socket
// whose holder is not listed, such as another user's, is news only once). A known
// holder's ProcessFacts, the list of facts that both scanners read, are reread on every
// scan; its description, with the project and framework that come from files, is built
// again when one of them changed.
//
// One change leaves no trace: an existing process that receives an already-held listening
// socket from another one, which keeps its own copy. Project files that change under a
// running server leave none either. A full scan at least every `fullScanInterval`, after
// `invalidate()` and whenever the options change catches both.
//
// Thread-safe: scans from several threads run one after the other.

#include "PortScanner.h"

#include <QMutex>

#include <chrono>
#include <memory>

namespace TideWardenKit {

class IncrementalScanner
{
public:
    static constexpr std::chrono::seconds fullScanInterval{30};

    IncrementalScanner();
    ~IncrementalScanner();
    IncrementalScanner(const IncrementalScanner &) = delete;
    IncrementalScanner &operator=(const IncrementalScanner &) = delete;

    QList<ListeningPort> scan(const ScanOptions &options);
    // The next scan is a full one.
    void invalidate();

    // What the last scan did, for the tests.
    struct Work
    {
        bool full = false;
        qsizetype processesNew = 0; // listed now, not by the scan before
        qsizetype fdFoldersWalked = 0;
    };
    Work lastWork() const;

private:
    struct State;

    mutable QMutex m_mutex;
    std::unique_ptr<State> m_state;
};

} // namespace TideWardenKit
