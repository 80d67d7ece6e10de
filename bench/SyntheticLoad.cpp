/*
 * Builds the scene for a scan: FixtureTree makes a temporary folder of small projects, and
 * SyntheticLoad forks processes that hold listening sockets and other descriptors and then sleep.
 * The parent opens the listeners itself, so that it learns their ports, passes them on through
 * fork and records which pid holds which port. The children report over a shared pipe, and the
 * constructor returns once all have done so. The tree must exist before the load, whose processes
 * work in its folders and open its data file.
 */
#include "SyntheticLoad.h"

#include "Interrupt.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ftw.h>
#include <span>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using namespace std::chrono_literals;

// Reads errno, so call it before anything else can change that.
std::runtime_error systemError(const std::string &what)
{
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// Returning 0 keeps the walk going, so that one entry that cannot be removed does not stop the
// rest.
int removeEntry(const char *path, const struct stat *, int, FTW *)
{
    ::remove(path);
    return 0;
}

// FTW_DEPTH visits a folder after its contents, since only an empty folder can be removed.
// FTW_PHYS and FTW_MOUNT keep the walk from following symbolic links and from entering another
// file system.
void removeTree(const std::string &root)
{
    ::nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

// Closes every descriptor from 3 up except those in `keep` (sorted ascending).
void closeAllBut(std::span<const int> keep)
{
    // With keep = {5, 8} this closes 3 to 4, then 6 to 7, then everything from 9 up.
    unsigned first = 3;
    for (const int fd : keep) {
        if (unsigned(fd) > first)
            ::close_range(first, unsigned(fd) - 1, 0);
        first = std::max(first, unsigned(fd) + 1);
    }
    ::close_range(first, ~0U, 0);
}

void stdioToDevNull()
{
    // If a standard descriptor was closed before, open() may return a number from 0 to 2, which
    // must then stay open; hence the test at the end.
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd)
        ::dup2(null, fd);
    if (null > 2)
        ::close(null);
}

struct Fixture
{
    const char *name;
    const char *file;
    const char *content;
};

// Small projects of the kinds that project and framework detection look at; every one is
// a git checkout too.
constexpr Fixture fixtures[] = {
    {"shop-web", "package.json",
     R"({"name":"shop-web","dependencies":{"next":"14.2.3","react":"18.3.1"}})"},
    {"billing", "composer.json", R"({"require":{"php":"^8.2","laravel/framework":"^11.0"}})"},
    {"reports", "pyproject.toml",
     "[project]\nname = \"reports\"\ndependencies = [\"django>=5.0\"]\n"},
    {"dashboard", "package.json",
     R"({"name":"dashboard","devDependencies":{"vite":"^5.2.0","typescript":"^5.4.0"}})"},
    {"api", "package.json", R"({"name":"api","dependencies":{"express":"^4.19.2"}})"},
    {"notes", "", ""}, // git alone
};

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// Opens descriptors in equal shares of files, pipes and sockets; the sockets alternate
// between Unix socket pairs and UDP sockets.
class Fillers
{
public:
    explicit Fillers(const char *dataFile) : m_dataFile(dataFile) {}

    int opened() const { return m_files + m_pipes + m_sockets; }

    // Opens one descriptor or a pair, at most `room`; false on failure.
    bool openNext(int room)
    {
        // The kind with the fewest descriptors so far comes next. From zero that makes a pipe (2),
        // a UDP socket (1), a file (1), a socket pair (3 sockets), a file (2) and a pipe (4). With
        // room for only one, a single descriptor takes the place of a pair. The numbers are not
        // stored, as the descriptors stay open until the process ends.
        int pair[2];
        if (m_pipes <= m_files && m_pipes <= m_sockets && room >= 2)
            return ::pipe(pair) == 0 && (m_pipes += 2);
        if (m_sockets <= m_files) {
            // Flipped before the test, so from here on it speaks of the socket after this one: the
            // first is UDP, the second a pair.
            m_socketPairNext = !m_socketPairNext;
            if (!m_socketPairNext && room >= 2)
                return ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0 && (m_sockets += 2);
            return ::socket(AF_INET, SOCK_DGRAM, 0) >= 0 && ++m_sockets;
        }
        return ::open(m_dataFile, O_RDONLY) >= 0 && ++m_files;
    }

private:
    const char *m_dataFile;
    int m_files = 0;
    int m_pipes = 0;
    int m_sockets = 0;
    bool m_socketPairNext = false;
};

// The body of one load process, after fork: only async-signal-safe calls and no
// allocation, since the benchmark may have had other threads when it forked.
[[noreturn]] void runLoadProcess(pid_t parent, const std::vector<int> &keep, int readyFd,
                                 int listenerCount, const char *folder, const char *dataFile,
                                 int descriptors)
{
    // The child inherits the benchmark's handler and its table of pids; without this reset, a
    // Ctrl-C sent to the whole process group would run that handler here too.
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
        ::sigaction(signal, &standard, nullptr);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(1); // the benchmark died before the line above
    ::prctl(PR_SET_NAME, "tw-bench-load");
    // This also closes the inherited write end of the janitor's pipe, which would otherwise keep
    // the janitor waiting for as long as this process lives.
    closeAllBut(keep);
    stdioToDevNull();

    bool ok = ::chdir(folder) == 0;
    Fillers fillers(dataFile);
    // readyFd is left out because it is closed before the process goes to sleep. The final count
    // is then exactly `descriptors`, unless stdio and the listeners alone exceed it; during the
    // filling one more is open.
    const int held = 3 + listenerCount; // stdio and the listeners
    while (ok && held + fillers.opened() < descriptors)
        ok = fillers.openNext(descriptors - held - fillers.opened());
    // One byte for each process, so that the parent can count them.
    const char verdict = ok ? '+' : '-';
    while (::write(readyFd, &verdict, 1) < 0 && errno == EINTR) {
    }
    ::close(readyFd);
    if (!ok)
        ::_exit(1);
    for (;;)
        ::pause();
}

struct Endpoint
{
    int family;
    const char *address;
};

// The IPv4 entries must come first: without IPv6, startProcess() uses only the first two.
constexpr Endpoint endpoints[] = {
    {AF_INET, "127.0.0.1"}, {AF_INET, "0.0.0.0"}, {AF_INET6, "::1"}, {AF_INET6, "::"}};

// A listening socket on an ephemeral port of `endpoint`; the descriptor and its port.
std::pair<int, uint16_t> listenOn(const Endpoint &endpoint)
{
    const int fd = ::socket(endpoint.family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw systemError("socket");
    sockaddr_storage storage = {};
    socklen_t length = 0;
    if (endpoint.family == AF_INET) {
        auto *address = reinterpret_cast<sockaddr_in *>(&storage);
        address->sin_family = AF_INET;
        ::inet_pton(AF_INET, endpoint.address, &address->sin_addr);
        length = sizeof *address;
    } else {
        // Without this a socket on "::" could claim its port for IPv4 as well.
        const int only = 1;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
        auto *address = reinterpret_cast<sockaddr_in6 *>(&storage);
        address->sin6_family = AF_INET6;
        ::inet_pton(AF_INET6, endpoint.address, &address->sin6_addr);
        length = sizeof *address;
    }
    // The port in `storage` is still 0, so the kernel picks a free one, and getsockname() writes
    // the chosen port back.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&storage), length) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&storage), &length) != 0) {
        // Built before close(), which may change errno.
        const auto error = systemError(std::string("listen on ") + endpoint.address);
        ::close(fd);
        throw error;
    }
    const uint16_t port = endpoint.family == AF_INET
                              ? ntohs(reinterpret_cast<sockaddr_in *>(&storage)->sin_port)
                              : ntohs(reinterpret_cast<sockaddr_in6 *>(&storage)->sin6_port);
    return {fd, port};
}

} // namespace

FixtureTree::FixtureTree()
{
    std::string pattern = QDir::tempPath().toStdString() + "/tw-scan-bench-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw systemError("mkdtemp");
    m_root = pattern;
    // An object whose constructor throws gets no destructor call, so the cleanup is repeated here.
    // The janitor starts first to cover a benchmark that is killed while the fixtures are being
    // written.
    try {
        startJanitor();
        writeFixtures();
    } catch (...) {
        removeAll();
        throw;
    }
}

FixtureTree::~FixtureTree()
{
    removeAll();
}

void FixtureTree::removeAll()
{
    removeTree(m_root);
    if (m_janitorPipe >= 0)
        ::close(m_janitorPipe); // the janitor wakes, finds nothing left and exits
    if (m_janitor > 0) {
        while (::waitpid(m_janitor, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    // Reset so that a second call neither closes nor waits again.
    m_janitorPipe = -1;
    m_janitor = -1;
}

// Forks a process that removes the tree if the benchmark cannot, even after SIGKILL: the kernel
// then closes the pipe's write end, and the read() in the janitor returns.
void FixtureTree::startJanitor()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw systemError("pipe");
    m_janitor = ::fork();
    if (m_janitor < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw systemError("fork");
    }
    if (m_janitor == 0) {
        // Ctrl-C reaches the whole process group, and the janitor has to survive it to do its
        // work.
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            ::sigaction(signal, &ignore, nullptr);
        ::prctl(PR_SET_NAME, "tw-bench-janitor");
        // This closes the janitor's own copy of the write end too; with that open, the read below
        // would wait forever.
        closeAllBut(std::span<const int>(&fds[0], 1));
        stdioToDevNull();
        // Nobody writes: the read returns when the last write end closes.
        char byte;
        while (::read(fds[0], &byte, 1) < 0 && errno == EINTR) {
        }
        removeTree(m_root);
        ::_exit(0);
    }
    ::close(fds[0]);
    m_janitorPipe = fds[1];
}

int FixtureTree::projectCount() const
{
    return int(std::size(fixtures));
}

// An index past the last project starts over: with six projects, 7 gives "billing". The folder
// returned lies one level below the one with the project's files.
std::string FixtureTree::projectFolder(int index) const
{
    return m_root + "/projects/" + fixtures[index % projectCount()].name + "/src";
}

void FixtureTree::writeFixtures() const
{
    const QString root = QString::fromStdString(m_root);
    QDir dir(root);
    if (!dir.mkpath(u"plain"_s))
        throw std::runtime_error("cannot create " + plainFolder());
    writeFile(QString::fromStdString(dataFile()), QByteArray(4096, 'x'));
    for (const Fixture &fixture : fixtures) {
        const QString project = root + u"/projects/"_s + QLatin1String(fixture.name);
        if (!dir.mkpath(project + u"/src"_s) || !dir.mkpath(project + u"/.git"_s))
            throw std::runtime_error("cannot create " + project.toStdString());
        writeFile(project + u"/.git/HEAD"_s, QByteArray("ref: refs/heads/main\n"));
        if (*fixture.file)
            writeFile(project + u'/' + QLatin1String(fixture.file), QByteArray(fixture.content));
    }
}

std::optional<LoadConfig> LoadConfig::named(const std::string &shape)
{
    if (shape == "default")
        return LoadConfig();
    if (shape == "wide")
        return LoadConfig{.shape = shape,
                          .processes = 2000,
                          .descriptors = 200,
                          .listeners = 200,
                          .crowded = 3000};
    return std::nullopt;
}

int LoadConfig::mostDescriptors() const
{
    // Rounded up, as the first process gets the largest share. For the wide shape it is (200 +
    // 1999) / 2000 = 1, so that process needs 3 + 1 + 3000 = 3004, more than the 200 of the
    // others.
    const int share = (listeners + processes - 1) / processes;
    return std::max(descriptors, 3 + share + crowded);
}

std::string LoadConfig::description() const
{
    std::string text = "shape " + shape + ": " + std::to_string(processes) + " processes x " +
                       std::to_string(descriptors) + " descriptors, " + std::to_string(listeners) +
                       " listening sockets";
    if (crowded > 0)
        text += ", " + std::to_string(crowded) + " more in the first process";
    return text;
}

SyntheticLoad::SyntheticLoad(const LoadConfig &config, const FixtureTree &tree, bool ipv6)
    : m_ipv6(ipv6)
{
    // listener j belongs to process j * processes / listeners: spread evenly. The crowded
    // ones come after them, all in the first process.
    std::vector<std::vector<int>> listenersOf(size_t(config.processes));
    // In the wide shape listener 1 goes to process 1 * 2000 / 200 = 10 and listener 2 to process
    // 20. The 64-bit product cannot overflow, and with no listeners the division is not reached.
    for (int j = 0; j < config.listeners; ++j)
        listenersOf[size_t(qint64(j) * config.processes / config.listeners)].push_back(j);
    for (int j = config.listeners; j < config.listeners + config.crowded; ++j)
        listenersOf[0].push_back(j);

    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        throw systemError("pipe");
    m_pids.reserve(size_t(config.processes));
    try {
        // Listening and idle processes are ranked apart. In the wide shape the listeners sit in
        // processes 0, 10, 20 and so on, all even, so a rank taken from i would put every one of
        // them into a project.
        int holders = 0;
        int others = 0;
        for (int i = 0; i < config.processes; ++i) {
            Interrupt::check();
            const auto &mine = listenersOf[size_t(i)];
            // About half of the listening and of the idle processes work inside a project.
            const int rank = mine.empty() ? others++ : holders++;
            // Even ranks work in a project and odd ones in the plain folder; ranks 0, 2 and 4 get
            // projects 0, 1 and 2.
            const std::string folder =
                rank % 2 == 0 ? tree.projectFolder(rank / 2) : tree.plainFolder();
            startProcess(i, mine, folder, config, tree, ready[1]);
        }
        ::close(ready[1]);
        // Tells the catch block that the write end is closed already. With it open,
        // waitUntilReady() would not see the end of the pipe when load processes die early.
        ready[1] = -1;
        waitUntilReady(ready[0]);
    } catch (...) {
        ::close(ready[0]);
        if (ready[1] >= 0)
            ::close(ready[1]);
        stopAll();
        throw;
    }
    ::close(ready[0]);
}

SyntheticLoad::~SyntheticLoad()
{
    stopAll();
}

void SyntheticLoad::stopAll()
{
    // All are killed before the first wait, so that they end side by side instead of one after the
    // other.
    for (const pid_t pid : m_pids)
        ::kill(pid, SIGKILL);
    for (const pid_t pid : m_pids) {
        Interrupt::unregisterChild(pid);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    m_pids.clear();
}

void SyntheticLoad::startProcess(int index, const std::vector<int> &listenerIndexes,
                                 const std::string &folder, const LoadConfig &config,
                                 const FixtureTree &tree, int readyFd)
{
    const int endpointCount = m_ipv6 ? 4 : 2;
    // closeListeners() starts at index 1 to spare readyFd. After the sort below this still relies
    // on readyFd being lower than the listeners' descriptors: its pipe is opened before them, and
    // the kernel gives out the lowest free number.
    std::vector<int> keep{readyFd};
    std::vector<uint16_t> ports;
    const auto closeListeners = [&] {
        for (size_t k = 1; k < keep.size(); ++k)
            ::close(keep[k]);
    };
    try {
        for (const int j : listenerIndexes) {
            const auto [fd, port] = listenOn(endpoints[j % endpointCount]);
            keep.push_back(fd);
            ports.push_back(port);
        }
    } catch (...) {
        closeListeners();
        throw;
    }
    // closeAllBut() needs ascending order.
    std::sort(keep.begin(), keep.end());
    // Taken before the fork, so that the child can tell whether this process is still its parent.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
        runLoadProcess(parent, keep, readyFd, int(listenerIndexes.size()), folder.c_str(),
                       tree.dataFile().c_str(), config.descriptors);
    // The child has its own copies. If these stayed open, the benchmark itself would hold the
    // listeners as well.
    closeListeners();
    if (pid < 0)
        throw systemError("fork of load process " + std::to_string(index));
    // Noted before the registration: if registerChild() throws, stopAll() still finds the child
    // and reaps it.
    m_pids.push_back(pid);
    Interrupt::registerChild(pid);
    for (const uint16_t port : ports)
        m_listeners.insert({pid, port});
    m_socketCount += ports.size();
}

void SyntheticLoad::waitUntilReady(int readyFd) const
{
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    size_t ready = 0;
    while (ready < m_pids.size()) {
        Interrupt::check();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= 0ms)
            throw std::runtime_error("load processes did not get ready within 60 s");
        pollfd watch{readyFd, POLLIN, 0};
        if (::poll(&watch, 1, int(left.count())) < 0) {
            if (errno == EINTR)
                continue;
            throw systemError("poll");
        }
        // One read may bring the verdicts of many processes; 2000 of them take at least eight
        // reads.
        char verdicts[256];
        const ssize_t got = ::read(readyFd, verdicts, sizeof verdicts);
        if (got < 0 && errno == EINTR)
            continue;
        // A result of 0 means that all write ends are closed, so the missing verdicts can no
        // longer come.
        if (got <= 0)
            throw std::runtime_error("load processes ended before they were ready");
        if (std::find(verdicts, verdicts + got, '-') != verdicts + got)
            throw std::runtime_error(
                "a load process could not open its descriptors (see ulimit -n and the "
                "--descriptors option)");
        ready += size_t(got);
    }
}
