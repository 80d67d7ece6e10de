/*
 * runChild() starts a tool with its standard output on a pipe, collects the output until the tool
 * has both closed the pipe and exited, then reaps it and takes the times. Meanwhile a ChildGuard
 * keeps the child registered with Interrupt and kills it if the run is left early. The parsers
 * work on text alone: they split it into lines and blank-separated fields and pass over lines
 * without the expected form, headers included.
 */
#include "ChildRun.h"

#include "Interrupt.h"

#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <sstream>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// glibc 2.36 declares pidfd_open without C linkage; the system call itself is plain.
int openPidFd(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

double milliseconds(const timeval &time)
{
    return double(time.tv_sec) * 1e3 + double(time.tv_usec) / 1e3;
}

// Kills and reaps the child unless it was reaped already.
class ChildGuard
{
public:
    explicit ChildGuard(pid_t pid) : m_pid(pid) { Interrupt::registerChild(pid); }
    ~ChildGuard()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        reap(nullptr, nullptr);
    }
    ChildGuard(const ChildGuard &) = delete;
    ChildGuard &operator=(const ChildGuard &) = delete;

    // Blocks until the child has ended, and gives up the guard; both pointers may be null. A
    // signal can interrupt the wait, so it is repeated.
    void reap(int *status, rusage *usage)
    {
        Interrupt::unregisterChild(m_pid);
        while (::wait4(m_pid, status, 0, usage) < 0 && errno == EINTR) {
        }
        // Keeps the destructor from signalling a pid that may belong to another process by now.
        m_pid = -1;
    }

private:
    pid_t m_pid;
};

// Returns the pid, or -1 when the program could not be started. Error output goes to /dev/null, so
// only what is written to standard output reaches the caller.
pid_t spawn(const std::vector<std::string> &argv, int stdoutFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copy made by dup2 has no close-on-exec flag, so the child keeps descriptor 1 while both
    // original pipe ends close at exec.
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // Ignored signals stay ignored across exec, and Interrupt::install() ignores SIGPIPE; without
    // this the tool would start with that setting.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
        sigaddset(&defaults, signal);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? pid : -1;
}

// The views point into the text of `line` and are valid only as long as it is.
std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> out;
    size_t at = 0;
    while ((at = line.find_first_not_of(" \t", at)) != std::string_view::npos) {
        // After the last field find_first_of() returns npos, the largest size_t, and min() turns
        // it into the line's length.
        const size_t end = std::min(line.find_first_of(" \t", at), line.size());
        out.push_back(line.substr(at, end - at));
        at = end;
    }
    return out;
}

// The whole text must be the number and fit its type: for a uint16_t "80" passes, while "80x",
// "70000" and an empty text fail.
template <typename Number> bool parse(std::string_view text, Number &out)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

// The port after the last ':' of "addr:port", "[addr]:port" or "*:port".
bool portOf(std::string_view endpoint, uint16_t &port)
{
    // An IPv6 address has colons of its own: "[::1]:631" must give 631.
    const size_t colon = endpoint.rfind(':');
    return colon != std::string_view::npos && parse(endpoint.substr(colon + 1), port);
}

template <typename Each> void forEachLine(const std::string &text, Each each)
{
    std::istringstream stream(text);
    // One buffer serves all lines, so `each` must not keep the view or fields cut from it.
    std::string line;
    while (std::getline(stream, line))
        each(std::string_view(line));
}

} // namespace

ChildRun runChild(const std::vector<std::string> &argv, int timeoutSeconds)
{
    ChildRun run;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return run;
    const auto start = Clock::now();
    const pid_t pid = spawn(argv, out[1]);
    ::close(out[1]);
    // The parent's write end is closed by now; with it open, the reads below would not reach the
    // end of the output.
    if (pid < 0) {
        ::close(out[0]);
        return run;
    }
    ChildGuard guard(pid);
    const int pidFd = openPidFd(pid);
    const auto deadline = start + std::chrono::seconds(timeoutSeconds);
    bool outputOpen = true;
    bool exited = pidFd < 0; // without a pidfd, EOF on stdout stands for the exit
    // Both conditions count: a tool may exit with output still in the pipe, or close its output
    // and go on running.
    while (outputOpen || !exited) {
        Interrupt::check();
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        // poll() passes over negative descriptors, so a source that is finished cannot wake the
        // loop again and again.
        pollfd watch[2] = {{outputOpen ? out[0] : -1, POLLIN, 0}, {exited ? -1 : pidFd, POLLIN, 0}};
        if (::poll(watch, 2, int(left.count())) < 0)
            continue; // EINTR: look at the interrupt flag again
        // Tests for more than POLLIN: at the end of the output poll() may report POLLHUP alone,
        // and read() then returns 0.
        if (watch[0].revents) {
            char buffer[16 * 1024];
            const ssize_t got = ::read(out[0], buffer, sizeof buffer);
            if (got > 0)
                run.output.append(buffer, size_t(got));
            else if (got == 0 || errno != EINTR)
                outputOpen = false;
        }
        if (watch[1].revents)
            exited = true;
    }
    ::close(out[0]);
    if (pidFd >= 0)
        ::close(pidFd);
    if (outputOpen || !exited)
        return run; // timed out: the guard kills and reaps
    int status = 0;
    rusage usage = {};
    // The usage covers the child and those of its descendants that it waited for itself.
    guard.reap(&status, &usage);
    run.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    run.cpuMs = milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
    run.exitedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

std::string findTool(const std::string &name)
{
    const QString tool = QString::fromStdString(name);
    QString path = QStandardPaths::findExecutable(tool);
    // The PATH of an ordinary user often lacks the sbin folders.
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(tool, {u"/usr/sbin"_s, u"/sbin"_s});
    return path.toStdString();
}

ToolListing parseSs(const std::string &output)
{
    ToolListing listing;
    forEachLine(output, [&](std::string_view line) {
        const auto columns = fields(line);
        uint16_t port = 0;
        // State Recv-Q Send-Q Local:Port Peer:Port Process
        if (columns.size() < 5 || columns[0] != "LISTEN" || !portOf(columns[3], port))
            return;
        // Counted even if the line names no holder, so a row need not add a pair.
        ++listing.rows;
        // Searches the line rather than one column, since a process name may contain blanks and
        // several processes may hold one socket: "pid=12,fd=6" and "pid=13,fd=6" give two pairs
        // with the same port. The 4 is the length of "pid=".
        for (size_t at = line.find("pid="); at != std::string_view::npos;
             at = line.find("pid=", at + 4)) {
            const std::string_view rest = line.substr(at + 4);
            pid_t pid = 0;
            if (parse(rest.substr(0, rest.find_first_not_of("0123456789")), pid))
                listing.pairs.insert({pid, port});
        }
    });
    return listing;
}

ToolListing parseLsof(const std::string &output)
{
    ToolListing listing;
    forEachLine(output, [&](std::string_view line) {
        // COMMAND PID USER FD TYPE DEVICE SIZE/OFF NODE NAME (LISTEN)
        const auto columns = fields(line);
        pid_t pid = 0;
        uint16_t port = 0;
        // The header ends in NAME and is dropped here. In "sshd 812 root 3u IPv4 20013 0t0 TCP
        // *:22 (LISTEN)" the second field gives pid 812 and the last but one port 22.
        if (columns.size() < 10 || columns.back() != "(LISTEN)" || !parse(columns[1], pid) ||
            !portOf(columns[columns.size() - 2], port))
            return;
        // Counts holders: a socket shared by two processes makes two rows here, but one in
        // parseSs().
        ++listing.rows;
        listing.pairs.insert({pid, port});
    });
    return listing;
}

SyscallCounts parseStraceSummary(const std::string &summary)
{
    // "% time  seconds  usecs/call  calls  [errors]  syscall", then a "total" row.
    SyscallCounts counts;
    forEachLine(summary, [&](std::string_view line) {
        const auto columns = fields(line);
        double percent = 0;
        long calls = 0;
        // The errors column is blank where no call failed, so a row has five or six fields and the
        // name is taken from the end. Header and dashes do not start with a number; the "total"
        // row is left out because total() would count each call twice.
        if (columns.size() < 5 || columns.back() == "total" ||
            std::from_chars(columns[0].data(), columns[0].data() + columns[0].size(), percent).ec !=
                std::errc() ||
            !parse(columns[3], calls))
            return;
        counts[std::string(columns.back())] += calls;
    });
    return counts;
}

long total(const SyscallCounts &counts)
{
    long sum = 0;
    for (const auto &[name, calls] : counts)
        sum += calls;
    return sum;
}
