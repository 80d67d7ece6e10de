/*
 * Reads /proc in two layers: raw readers that take a folder descriptor and a file name, and
 * parsers that work only on the bytes they are given. ProcessDir joins the two: its constructor
 * opens the pid's folder below root(), and its methods read through that one descriptor and hand
 * the bytes to a parser. A failed open, read or parse travels up as an absent or empty value. What
 * calls share is the /proc descriptor, the boot time, the tick rate and the page size, each
 * obtained on first use and then kept.
 */
#include "ProcFs.h"

#include <QFileInfo>

#include <cerrno>
#include <charconv>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace TideWardenKit::ProcFs {

namespace {

int openProcRoot()
{
    // An O_PATH descriptor serves as a base for openat() but cannot be read itself, which is why
    // processEntries() opens "." below it for a listing.
    return ::open("/proc", O_PATH | O_DIRECTORY | O_CLOEXEC);
}

qint64 readBootTime()
{
    // /proc/stat lists every CPU before btime; a large machine needs a larger buffer.
    const auto bytes = readAll(root(), "stat", 1024 * 1024);
    if (!bytes)
        return 0;
    // The leading newline ties the label to the start of a line, and the 7 below is the length of
    // "\nbtime ". Parsing stops at the first non-digit, so "\nbtime 1700000000\n" gives
    // 1700000000. A result of 0 means unknown, and bsdInfo() tests for it.
    const qsizetype at = bytes->indexOf("\nbtime ");
    if (at < 0)
        return 0;
    const char *begin = bytes->constData() + at + 7;
    qint64 seconds = 0;
    std::from_chars(begin, bytes->constData() + bytes->size(), seconds);
    return seconds;
}

template <typename Number> bool parseNumber(std::string_view token, Number &out)
{
    // The whole token must be the number: "12a", an empty token and a value too large for the type
    // all fail.
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), out);
    return error == std::errc() && end == token.data() + token.size();
}

// Splits the next whitespace-separated token off `rest`.
std::string_view nextToken(std::string_view &rest)
{
    constexpr std::string_view whitespace = " \t\n";
    const size_t start = rest.find_first_not_of(whitespace);
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    // find_first_of() gives npos when the token runs to the end of the text, and the minimum turns
    // that into the remaining length. " S 1" gives "S" and leaves " 1".
    const size_t end = std::min(rest.find_first_of(whitespace), rest.size());
    const std::string_view token = rest.substr(0, end);
    rest.remove_prefix(end);
    return token;
}

QString basename(const QString &path)
{
    // Without a slash lastIndexOf() gives -1, so the whole string is returned.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

UniqueFd &UniqueFd::operator=(UniqueFd &&other) noexcept
{
    // Moving an object onto itself would otherwise close the descriptor and keep its stale number.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

UniqueFd::~UniqueFd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int root()
{
    // Initialisation of a local static is thread-safe, so concurrent first calls still open /proc
    // once.
    static const int fd = openProcRoot();
    return fd;
}

qint64 bootTimeSeconds()
{
    static const qint64 seconds = readBootTime();
    return seconds;
}

long clockTicksPerSecond()
{
    // sysconf() reports failure as -1; the lower bound of 1 keeps the division in bsdInfo() valid.
    static const long ticks = std::max(1L, ::sysconf(_SC_CLK_TCK));
    return ticks;
}

long pageSize()
{
    static const long size = std::max(1L, ::sysconf(_SC_PAGESIZE));
    return size;
}

qsizetype readInto(int dirFd, const char *name, char *buffer, size_t capacity)
{
    UniqueFd fd(::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.isValid())
        return -1;
    // These files are produced whole on the first read: a second one would only report
    // the end.
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, capacity);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

std::optional<QByteArray> readAll(int dirFd, const char *name, qsizetype limit)
{
    UniqueFd fd(::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.isValid())
        return std::nullopt;
    QByteArray bytes;
    qsizetype chunk = 4096;
    // The loop ends at a read of 0 bytes or at the limit, because a short read does not prove the
    // end of the file. Reaching the limit is not an error: the caller gets the first `limit`
    // bytes. Chunks double from 4 KiB up to 1 MiB, which keeps the number of reads low for large
    // files.
    while (bytes.size() < limit) {
        const qsizetype used = bytes.size();
        const qsizetype want = std::min(chunk, limit - used);
        bytes.resize(used + want);
        const ssize_t got = ::read(fd.get(), bytes.data() + used, size_t(want));
        if (got < 0 && errno == EINTR) {
            // Takes back the growth made for this read; otherwise the unfilled bytes would count
            // as data and the retry would start after them.
            bytes.resize(used);
            continue;
        }
        // An error after some data drops that data too, so a caller never takes a partial read for
        // the file.
        if (got < 0)
            return std::nullopt;
        bytes.resize(used + got);
        if (got == 0)
            break;
        chunk = std::min<qsizetype>(chunk * 2, 1024 * 1024);
    }
    return bytes;
}

std::optional<QString> readLink(int dirFd, const char *name)
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlinkat(dirFd, name, buffer, sizeof buffer);
    // readlinkat() writes no terminating NUL, so the string is built from the returned length.
    if (length <= 0)
        return std::nullopt;
    return QString::fromUtf8(buffer, length);
}

std::optional<StatFields> parseStat(std::string_view line)
{
    const size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string_view::npos)
        return std::nullopt;
    // For "42 (a) b) S 1 ..." the rest is " S 1 ...", so the first token taken is field 3, the
    // state.
    std::string_view rest = line.substr(nameEnd + 1);
    StatFields fields;
    // Field numbers as in proc(5); the name was field 2.
    for (int field = 3; field <= 22; ++field) {
        const std::string_view token = nextToken(rest);
        if (token.empty())
            return std::nullopt; // truncated line
        bool ok = true;
        switch (field) {
        case 3: // state
            fields.state = token.front();
            break;
        case 4: // ppid
            ok = parseNumber(token, fields.parentPID);
            break;
        case 14: // utime
            ok = parseNumber(token, fields.userTicks);
            break;
        case 15: // stime
            ok = parseNumber(token, fields.systemTicks);
            break;
        case 22: // starttime
            ok = parseNumber(token, fields.startTicks);
            break;
        default:
            break;
        }
        // One malformed number rejects the whole line, so a returned StatFields has no field left
        // at its default by a failed parse.
        if (!ok)
            return std::nullopt;
    }
    return fields;
}

std::optional<Uid> parseEffectiveUid(std::string_view status)
{
    // With the newline in the label, a process called "Uid:" on the Name line is not mistaken for
    // this line.
    constexpr std::string_view label = "\nUid:";
    const size_t at = status.find(label);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = status.substr(at + label.size());
    // nextToken() also skips newlines, so without this cut a short Uid line would borrow a value
    // from the line after it. "1000 0 0 0" gives 0, the second value.
    rest = rest.substr(0, std::min(rest.find('\n'), rest.size()));
    nextToken(rest); // real uid
    Uid uid = 0;
    if (!parseNumber(nextToken(rest), uid))
        return std::nullopt;
    return uid;
}

QStringList parseCmdline(QByteArrayView bytes)
{
    QStringList arguments;
    if (bytes.isEmpty())
        return arguments;
    // A trailing NUL ends the last argument rather than starting an empty one.
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    qsizetype start = 0;
    // The "<=" keeps an empty last argument. "a\0\0" is chopped to "a\0"; the first pass takes "a"
    // and moves start to 2, which equals the size, and the second pass appends the empty argument.
    while (start <= bytes.size()) {
        qsizetype end = bytes.indexOf('\0', start);
        if (end < 0)
            end = bytes.size();
        arguments.append(QString::fromUtf8(bytes.sliced(start, end - start)));
        start = end + 1;
    }
    return arguments;
}

QHash<QString, QString> parseEnviron(QByteArrayView bytes)
{
    QHash<QString, QString> environment;
    qsizetype start = 0;
    // Here "<" is enough, as an empty entry after the last NUL has no "=" and would be skipped
    // anyway. "A=b=c" gives the name "A" with the value "b=c".
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\0', start);
        if (end < 0)
            end = bytes.size();
        const QByteArrayView entry = bytes.sliced(start, end - start);
        const qsizetype equals = entry.indexOf('=');
        if (equals >= 0)
            environment.insert(QString::fromUtf8(entry.first(equals)),
                               QString::fromUtf8(entry.sliced(equals + 1)));
        start = end + 1;
    }
    return environment;
}

QString completeName(QByteArrayView comm, const QString &executablePath, const QString &argv0)
{
    constexpr qsizetype commLimit = 15;
    // A shorter comm was not cut and is taken as it is. At exactly 15 bytes it may be complete or
    // cut: "systemd-journal" becomes "systemd-journald" if the executable has that basename. The
    // executable is tried before argv[0], and comm stands when neither begins with it.
    if (comm.size() == commLimit) {
        // Compared as bytes: the cut may fall inside a character.
        for (const QString &path : {executablePath, argv0}) {
            const QString base = basename(path);
            if (base.toUtf8().startsWith(comm))
                return base;
        }
    }
    return QString::fromUtf8(comm);
}

QString stripDeleted(QString path)
{
    const QLatin1String suffix(" (deleted)");
    if (path.endsWith(suffix))
        path.chop(suffix.size());
    return path;
}

BsdInfo bsdInfo(const StatFields &fields, Uid uid)
{
    BsdInfo info;
    info.isZombie = fields.isZombie();
    info.parentPID = fields.parentPID;
    info.uid = uid;
    info.startTicks = fields.startTicks;
    // Without the boot time the start is unknown, not a moment in 1970.
    if (const qint64 boot = bootTimeSeconds(); boot > 0)
        info.startSeconds = boot + qint64(fields.startTicks / quint64(clockTicksPerSecond()));
    return info;
}

QList<ProcessEntry> processEntries()
{
    QList<ProcessEntry> entries;
    // A fresh descriptor per listing: concurrent listings must not share a read offset.
    const UniqueFd dir(::openat(root(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.isValid())
        return entries;
    forEachEntry(dir.get(), [&](const dirent64 *entry) {
        const char *name = entry->d_name;
        const char *end = name + std::char_traits<char>::length(name);
        Pid pid = 0;
        const auto [last, error] = std::from_chars(name, end, pid);
        // The number must span the whole name, which leaves out entries such as "self", "stat" and
        // "..".
        if (error == std::errc() && last == end && pid > 0)
            entries.append({pid, quint64(entry->d_ino)});
        return true;
    });
    return entries;
}

ProcessDir::ProcessDir(Pid pid)
{
    // m_fd stays -1, as it does when the process does not exist. Reads relative to -1 fail, so the
    // methods give their empty values without a check of their own.
    if (pid <= 0)
        return;
    char name[16];
    // to_chars() writes no terminator, so one byte of the buffer is held back for the NUL that
    // openat() needs.
    const auto [end, error] = std::to_chars(name, name + sizeof name - 1, pid);
    *end = '\0';
    m_fd = UniqueFd(::openat(root(), name, O_PATH | O_DIRECTORY | O_CLOEXEC));
}

std::optional<StatFields> ProcessDir::stat() const
{
    char buffer[2048];
    const qsizetype length = readInto(fd(), "stat", buffer, sizeof buffer);
    if (length <= 0)
        return std::nullopt;
    return parseStat(std::string_view(buffer, size_t(length)));
}

std::optional<Uid> ProcessDir::effectiveUid() const
{
    // The Uid line comes early in status; the rest may be cut.
    char buffer[4096];
    const qsizetype length = readInto(fd(), "status", buffer, sizeof buffer);
    if (length <= 0)
        return std::nullopt;
    return parseEffectiveUid(std::string_view(buffer, size_t(length)));
}

std::optional<BsdInfo> ProcessDir::bsdInfo() const
{
    const auto fields = stat();
    if (!fields)
        return std::nullopt;
    // The two files are read one after the other; a process that goes in between gives no value
    // rather than one with a missing user id.
    const auto uid = effectiveUid();
    if (!uid)
        return std::nullopt;
    return ProcFs::bsdInfo(*fields, *uid);
}

QByteArray ProcessDir::comm() const
{
    char buffer[64];
    qsizetype length = readInto(fd(), "comm", buffer, sizeof buffer);
    if (length <= 0)
        return {};
    // The kernel ends comm with a newline. Left in place, it would upset the 15-byte test and the
    // prefix comparison in completeName().
    if (buffer[length - 1] == '\n')
        --length;
    return QByteArray(buffer, length);
}

QString ProcessDir::executablePath() const
{
    return stripDeleted(readLink(fd(), "exe").value_or(QString()));
}

std::optional<QString> ProcessDir::workingDirectory() const
{
    // Unlike executablePath(), this keeps the kernel's " (deleted)" mark when the folder has been
    // removed.
    return readLink(fd(), "cwd");
}

std::optional<QStringList> ProcessDir::commandLine() const
{
    const auto bytes = readAll(fd(), "cmdline", argumentAreaLimit);
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    return parseCmdline(*bytes);
}

std::optional<ProcArgs> ProcessDir::procArgs() const
{
    // The command line decides whether there is a result. An unreadable exe link or environment
    // only leaves its own field empty.
    auto arguments = commandLine();
    if (!arguments)
        return std::nullopt;
    ProcArgs args;
    args.executable = executablePath();
    args.arguments = std::move(*arguments);
    if (const auto environ = readAll(fd(), "environ", argumentAreaLimit))
        args.environment = parseEnviron(*environ);
    return args;
}

} // namespace TideWardenKit::ProcFs
