#pragma once

// Low-level /proc readers shared by the engine. Each process's files are read relative
// to a descriptor of its /proc folder (ProcessDir), so a pid that is reused mid-read
// gives read errors rather than another process's data. Small files go through stack
// buffers; larger ones (cmdline, environ) are read whole up to a fixed bound.
//
// Order of use: open a ProcessDir; every reader then answers for that process or, once
// the process has gone, with its empty value.

#include "ProcessInspector.h"

#include <QByteArray>
#include <QByteArrayView>

#include <string_view>

#include <dirent.h>

namespace TideWardenKit::ProcFs {

// Owns one file descriptor.
class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd &operator=(UniqueFd &&other) noexcept;
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    ~UniqueFd();

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// The O_PATH descriptor of /proc, opened once per run.
int root();
// btime of /proc/stat, read once per run so that start times do not wobble between scans.
qint64 bootTimeSeconds();
long clockTicksPerSecond();
long pageSize();

// One numeric entry of /proc: a process and the inode of its folder. The kernel numbers
// each process's folder anew, so a pid that was reused shows up with another inode (the
// same process may also get a new one when its folder was dropped from the cache).
struct ProcessEntry
{
    Pid pid = 0;
    quint64 inode = 0;

    friend bool operator==(const ProcessEntry &, const ProcessEntry &) = default;
};
// Every process of /proc, in the kernel's listing order.
QList<ProcessEntry> processEntries();

// Calls `visit` with each entry of the open folder `dirFd` (a const dirent64 *) until it
// returns false or the folder ends. The folder is read with getdents64 into a stack
// buffer: no allocation per entry, which matters for fd folders of thousands of entries.
template <typename Visit> void forEachEntry(int dirFd, Visit &&visit)
{
    alignas(dirent64) char buffer[16 * 1024];
    for (;;) {
        const ssize_t length = ::getdents64(dirFd, buffer, sizeof buffer);
        if (length <= 0)
            return;
        for (ssize_t offset = 0; offset < length;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(buffer + offset);
            offset += entry->d_reclen;
            if (!visit(entry))
                return;
        }
    }
}

// Command lines and environments larger than this are cut (the kernel's own limit is
// lower on every usual configuration).
inline constexpr qsizetype argumentAreaLimit = 8 * 1024 * 1024;

// Reads at most `capacity` bytes of a /proc file below `dirFd` that the kernel produces
// whole on the first read (stat, status, comm); the byte count, or -1.
qsizetype readInto(int dirFd, const char *name, char *buffer, size_t capacity);
// Reads a whole file below `dirFd`, at most `limit` bytes.
std::optional<QByteArray> readAll(int dirFd, const char *name, qsizetype limit);
// The target of a symbolic link below `dirFd`.
std::optional<QString> readLink(int dirFd, const char *name);

struct StatFields
{
    char state = '?';
    Pid parentPID = 0;
    quint64 userTicks = 0;
    quint64 systemTicks = 0;
    quint64 startTicks = 0;

    // Exited but not yet collected by its parent (Z), or dead (X).
    bool isZombie() const { return state == 'Z' || state == 'X'; }
};
// Parses /proc/PID/stat. The name may hold spaces and ")", so fields are read after the
// last ")".
std::optional<StatFields> parseStat(std::string_view line);
// The BSD information of a process from its stat fields and effective user id.
BsdInfo bsdInfo(const StatFields &fields, Uid uid);
// The effective user id: the second value of the "Uid:" line of /proc/PID/status.
std::optional<Uid> parseEffectiveUid(std::string_view status);
// NUL-separated argv: argv[0] and empty arguments after it are kept.
QStringList parseCmdline(QByteArrayView bytes);
// NUL-separated NAME=VALUE entries, split at the first "="; entries without one are
// skipped and a later duplicate wins.
QHash<QString, QString> parseEnviron(QByteArrayView bytes);
// The kernel cuts comm at 15 bytes; a cut name is completed from the executable's or
// argv[0]'s basename when that begins with it.
QString completeName(QByteArrayView comm, const QString &executablePath, const QString &argv0);
// readlink of /proc/PID/exe with the kernel's " (deleted)" suffix removed.
QString stripDeleted(QString path);

class ProcessDir
{
public:
    explicit ProcessDir(Pid pid);

    bool isOpen() const { return m_fd.isValid(); }
    int fd() const { return m_fd.get(); }

    std::optional<StatFields> stat() const;
    // From status alone, for the user filter that comes before everything else.
    std::optional<Uid> effectiveUid() const;
    std::optional<BsdInfo> bsdInfo() const;
    // As the kernel keeps it, undecoded: completeName() needs its byte length.
    QByteArray comm() const;
    QString executablePath() const;
    std::optional<QString> workingDirectory() const;
    // argv from cmdline; absent when unreadable or empty (kernel threads, zombies).
    std::optional<QStringList> commandLine() const;
    std::optional<ProcArgs> procArgs() const;

private:
    UniqueFd m_fd;
};

} // namespace TideWardenKit::ProcFs
