// A small process for the tests to start and inspect. It performs the steps given on
// its command line in order, reports what it did on stdout, prints "READY" and then
// waits until its stdin closes (or it is signalled). Steps:
//   listen ADDRESS PORT   a listening TCP socket (PORT 0: ephemeral); prints "PORT n"
//   listen-pair A1 A2     listening TCP sockets on A1 and A2 sharing one ephemeral port
//                         (for example 0.0.0.0 and ::); prints "PORT n" for each
//   listen-many N ADDRESS N listening TCP sockets on ephemeral ports of ADDRESS (the
//                         descriptor limit raised as far as allowed); prints "PORT n" for each
//   udp ADDRESS           a bound UDP socket; prints "UDP n"
//   connect ADDRESS PORT  a TCP connection to a listener; prints "CONNECTED"
//   descriptors N         opens N more descriptors (of /dev/null)
//   zombie                a child that exits at once and is never reaped; prints "ZOMBIE pid"
//   name NAME             sets the process name (comm)
//   ignore-term           ignores SIGTERM
//   term-exit MS          exits MS milliseconds after SIGTERM
//   term-mark PATH        on SIGTERM appends its pid as a line to PATH and exits (children
//                         forked later by "tree" do the same)
//   term-note PATH        on SIGTERM appends its pid as a line to PATH and carries on
//   tree                  a child with a grandchild, both waiting for stdin to close like
//                         this process, or for a signal after "hold" (dispositions and
//                         sockets so far are inherited); prints "CHILD pid" and
//                         "GRANDCHILD pid"
//   busy                  a thread that keeps one core busy
//   hold                  after READY, waits for a signal rather than for stdin to close
//                         (for a stdin that is /dev/null); so do the processes of a later
//                         "tree"
//   leader-exit           after READY, the main thread ends with pthread_exit and another
//                         thread waits on (the thread-group leader is a zombie in /proc
//                         while the process and its sockets live on)
//   ready-file PATH       also creates the file PATH at READY (for a stdout nobody reads)
//   churn PATH            after READY, until stdin closes, keeps forking short-lived children
//                         (a few at a time): each listens on 127.0.0.1, names itself
//                         "churn-N", appends "pid port starttime name" to PATH (start time
//                         in clock ticks, from its own /proc stat), stays 1 to 8 ms (every
//                         fourth 40 to 70 ms) and exits; all are reaped before this process
//                         exits
//   --                    ends the steps; the remaining arguments are only there to be read
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::perror(what);
    std::exit(2);
}

// Fills `storage` from a textual IPv4 or IPv6 address; returns the address length.
socklen_t makeAddress(const char *text, unsigned port, sockaddr_storage &storage)
{
    std::memset(&storage, 0, sizeof storage);
    auto *v4 = reinterpret_cast<sockaddr_in *>(&storage);
    if (inet_pton(AF_INET, text, &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(port));
        return sizeof(sockaddr_in);
    }
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&storage);
    if (inet_pton(AF_INET6, text, &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        return sizeof(sockaddr_in6);
    }
    std::fprintf(stderr, "bad address %s\n", text);
    std::exit(2);
}

unsigned boundPort(int fd)
{
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&storage), &length) != 0)
        fail("getsockname");
    if (storage.ss_family == AF_INET)
        return ntohs(reinterpret_cast<sockaddr_in *>(&storage)->sin_port);
    return ntohs(reinterpret_cast<sockaddr_in6 *>(&storage)->sin6_port);
}

// A socket bound to the address, or -1 when the port is taken there.
int tryBoundSocket(const char *address, unsigned port, int type)
{
    sockaddr_storage storage;
    const socklen_t length = makeAddress(address, port, storage);
    const int fd = socket(storage.ss_family, type, 0);
    if (fd < 0)
        fail("socket");
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (storage.ss_family == AF_INET6)
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    if (bind(fd, reinterpret_cast<sockaddr *>(&storage), length) == 0)
        return fd;
    if (errno != EADDRINUSE)
        fail("bind");
    close(fd);
    return -1;
}

int boundSocket(const char *address, unsigned port, int type)
{
    const int fd = tryBoundSocket(address, port, type);
    if (fd < 0)
        fail("bind");
    return fd;
}

void listenOn(int fd)
{
    if (listen(fd, 16) != 0)
        fail("listen");
    std::printf("PORT %u\n", boundPort(fd));
}

// The ephemeral port of the first address may be taken on the second by another
// process, so a pair is retried with fresh ports.
void listenPair(const char *first, const char *second)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int a = boundSocket(first, 0, SOCK_STREAM);
        const int b = tryBoundSocket(second, boundPort(a), SOCK_STREAM);
        if (b >= 0) {
            listenOn(a);
            listenOn(b);
            return;
        }
        close(a);
    }
    std::fprintf(stderr, "no port free on both %s and %s\n", first, second);
    std::exit(2);
}

// Room for `count` more descriptors, as far as the hard limit allows.
void raiseDescriptorLimit(long count)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        fail("getrlimit");
    const rlim_t wanted = rlim_t(count) + 64;
    if (limit.rlim_cur < wanted) {
        limit.rlim_cur = std::min(wanted, limit.rlim_max);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

int termExitMilliseconds = 0;

void exitAfterDelay(int)
{
    const timespec delay{termExitMilliseconds / 1000, (termExitMilliseconds % 1000) * 1000000L};
    nanosleep(&delay, nullptr);
    _exit(0);
}

int termMarkFile = -1;
bool termMarkExits = true;

void markTerm(int)
{
    // Only async-signal-safe calls: the pid's digits are written by hand.
    char line[24];
    char *end = line + sizeof line;
    char *cursor = end;
    *--cursor = '\n';
    unsigned long pid = static_cast<unsigned long>(getpid());
    do {
        *--cursor = static_cast<char>('0' + pid % 10);
        pid /= 10;
    } while (pid != 0);
    if (write(termMarkFile, cursor, static_cast<size_t>(end - cursor)) < 0)
        _exit(3);
    if (termMarkExits)
        _exit(0);
}

void waitForStdinToClose()
{
    char byte;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
}

// Forks a process that waits for stdin to close (with `hold`, for a signal) and then
// exits; returns its pid.
pid_t forkWaiting(bool hold, const std::function<void()> &before = {})
{
    const pid_t child = fork();
    if (child < 0)
        fail("fork");
    if (child == 0) {
        if (before)
            before();
        while (hold)
            pause();
        waitForStdinToClose();
        _exit(0);
    }
    return child;
}

// The start time (field 22) of /proc/self/stat, in clock ticks since boot.
unsigned long long ownStartTicks()
{
    char stat[1024];
    const int fd = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    const ssize_t length = fd < 0 ? -1 : read(fd, stat, sizeof stat - 1);
    if (length <= 0)
        fail("/proc/self/stat");
    close(fd);
    stat[length] = '\0';
    // Fields are counted after the name, which ends at the last ")".
    const char *field = std::strrchr(stat, ')');
    for (int number = 2; field && number < 22; ++number)
        field = std::strchr(field + 1, ' ');
    if (!field)
        fail("stat fields");
    return std::strtoull(field + 1, nullptr, 10);
}

[[noreturn]] void churnChild(int record, unsigned serial)
{
    char name[16];
    std::snprintf(name, sizeof name, "churn-%u", serial);
    prctl(PR_SET_NAME, name, 0, 0, 0);
    const int fd = boundSocket("127.0.0.1", 0, SOCK_STREAM);
    if (listen(fd, 4) != 0)
        fail("listen");
    char line[128];
    const int length = std::snprintf(line, sizeof line, "%d %u %llu %s\n", getpid(), boundPort(fd),
                                     ownStartTicks(), name);
    // One short write to a file opened for appending lands whole, whoever else writes.
    if (write(record, line, size_t(length)) != length)
        fail("write");
    // Mostly a few milliseconds; every fourth child stays long enough for a scan that
    // listed its socket to also reach its descriptors.
    const long milliseconds = serial % 4 == 0 ? 40 + long(serial % 7) * 5 : 1 + long(serial % 8);
    const timespec stay{0, milliseconds * 1000000L};
    nanosleep(&stay, nullptr);
    _exit(0);
}

void churn(const char *path)
{
    constexpr int alive = 24; // children at a time
    const int record = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (record < 0)
        fail("open");
    int running = 0;
    for (unsigned serial = 0;; ++serial) {
        while (running > 0 && waitpid(-1, nullptr, running < alive ? WNOHANG : 0) > 0)
            --running;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        char byte;
        if (poll(&input, 1, 0) > 0 && read(STDIN_FILENO, &byte, 1) <= 0)
            break;
        const pid_t child = fork();
        if (child < 0)
            fail("fork");
        if (child == 0)
            churnChild(record, serial);
        ++running;
    }
    while (running > 0 && wait(nullptr) > 0)
        --running;
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bool hold = false;
    bool leaderExit = false;
    const char *readyFile = nullptr;
    const char *churnRecord = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string step = argv[i];
        const auto next = [&]() -> const char * {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs an argument\n", step.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (step == "listen") {
            const char *address = next();
            listenOn(boundSocket(address, std::strtoul(next(), nullptr, 10), SOCK_STREAM));
        } else if (step == "listen-many") {
            const long count = std::strtol(next(), nullptr, 10);
            const char *address = next();
            raiseDescriptorLimit(count);
            for (long n = 0; n < count; ++n)
                listenOn(boundSocket(address, 0, SOCK_STREAM));
        } else if (step == "listen-pair") {
            const char *first = next();
            listenPair(first, next());
        } else if (step == "udp") {
            std::printf("UDP %u\n", boundPort(boundSocket(next(), 0, SOCK_DGRAM)));
        } else if (step == "connect") {
            sockaddr_storage storage;
            const char *address = next();
            const socklen_t length =
                makeAddress(address, std::strtoul(next(), nullptr, 10), storage);
            const int fd = socket(storage.ss_family, SOCK_STREAM, 0);
            if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&storage), length) != 0)
                fail("connect");
            std::printf("CONNECTED\n");
        } else if (step == "descriptors") {
            for (long count = std::strtol(next(), nullptr, 10); count > 0; --count) {
                if (open("/dev/null", O_RDONLY) < 0)
                    fail("open");
            }
        } else if (step == "zombie") {
            const pid_t child = fork();
            if (child < 0)
                fail("fork");
            if (child == 0)
                _exit(0);
            // Wait for the exit without collecting it, so the child is a zombie from here on.
            siginfo_t info;
            waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
            std::printf("ZOMBIE %d\n", child);
        } else if (step == "name") {
            if (prctl(PR_SET_NAME, next(), 0, 0, 0) != 0)
                fail("prctl");
        } else if (step == "ignore-term") {
            std::signal(SIGTERM, SIG_IGN);
        } else if (step == "term-exit") {
            termExitMilliseconds = std::atoi(next());
            std::signal(SIGTERM, exitAfterDelay);
        } else if (step == "term-mark" || step == "term-note") {
            termMarkExits = step == "term-mark";
            termMarkFile = open(next(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            if (termMarkFile < 0)
                fail("open");
            std::signal(SIGTERM, markTerm);
        } else if (step == "tree") {
            int channel[2];
            if (pipe(channel) != 0)
                fail("pipe");
            const pid_t child = forkWaiting(hold, [&] {
                const pid_t grandchild = forkWaiting(hold);
                if (write(channel[1], &grandchild, sizeof grandchild) != sizeof grandchild)
                    _exit(2);
            });
            pid_t grandchild = 0;
            if (read(channel[0], &grandchild, sizeof grandchild) != sizeof grandchild)
                fail("read");
            close(channel[0]);
            close(channel[1]);
            std::printf("CHILD %d\nGRANDCHILD %d\n", child, grandchild);
        } else if (step == "busy") {
            std::thread([] {
                std::atomic<unsigned long> spins = 0;
                for (;;)
                    spins.fetch_add(1, std::memory_order_relaxed);
            }).detach();
        } else if (step == "ready-file") {
            readyFile = next();
        } else if (step == "churn") {
            churnRecord = next();
        } else if (step == "hold") {
            hold = true;
        } else if (step == "leader-exit") {
            leaderExit = true;
        } else if (step == "--") {
            break;
        } else {
            std::fprintf(stderr, "unknown step %s\n", step.c_str());
            return 2;
        }
    }
    std::printf("READY\n");
    if (readyFile) {
        // Renamed into place once closed, so a watcher that sees the file never
        // finds it still open in this process.
        const std::string pending = std::string(readyFile) + ".pending";
        const int fd = creat(pending.c_str(), 0600);
        if (fd < 0)
            fail("creat");
        close(fd);
        if (rename(pending.c_str(), readyFile) != 0)
            fail("rename");
    }
    const auto waitOn = [hold, churnRecord] {
        if (hold) {
            for (;;)
                pause();
        }
        if (churnRecord)
            churn(churnRecord);
        else
            waitForStdinToClose();
    };
    if (leaderExit) {
        std::thread([waitOn] {
            waitOn();
            _exit(0);
        }).detach();
        pthread_exit(nullptr);
    }
    waitOn();
    return 0;
}
