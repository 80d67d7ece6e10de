#include "ProcessSnapshot.h"

#include "ProcessInspector.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace TideWardenKit {

namespace {

// NUL-terminated strings for exec, kept alive alongside the pointer array.
class CStringArray
{
public:
    void append(QByteArray text) { m_strings.push_back(std::move(text)); }
    char **data()
    {
        m_pointers.clear();
        for (QByteArray &text : m_strings)
            m_pointers.push_back(text.data());
        m_pointers.push_back(nullptr);
        return m_pointers.data();
    }

private:
    std::vector<QByteArray> m_strings;
    std::vector<char *> m_pointers;
};

// The spawn's file actions and attributes, released however the launch ends.
struct SpawnSetup
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup &) = delete;
    SpawnSetup &operator=(const SpawnSetup &) = delete;
};

// 0, or the first error of setting up the child's folder, stdio, descriptors and signals.
int prepare(SpawnSetup &setup, const std::optional<QString> &workingDirectory,
            const QByteArray &folder)
{
    int error = 0;
    const auto check = [&error](int result) {
        if (error == 0)
            error = result;
    };
    if (workingDirectory)
        check(posix_spawn_file_actions_addchdir_np(&setup.actions, folder.constData()));
    check(posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0));
    check(
        posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0));
    check(
        posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0));
    // None of this program's descriptors (sockets, pipes) may outlive it in the child.
    check(posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1));
    // A fresh session, no blocked signals and default dispositions: the child starts as it
    // would from a shell, not with what this program has set up for itself.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    check(posix_spawnattr_setsigmask(&setup.attributes, &none));
    check(posix_spawnattr_setsigdefault(&setup.attributes, &all));
    check(posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                          POSIX_SPAWN_SETSIGDEF));
    return error;
}

void reapWhenDone(pid_t pid)
{
    std::thread([pid] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

} // namespace

std::optional<ProcessSnapshot>
ProcessSnapshot::capture(Pid pid, const QString &name,
                         const std::optional<QString> &workingDirectory)
{
    auto args = ProcessInspector::procArgs(pid);
    if (!args || args->executable.isEmpty())
        return std::nullopt;
    return ProcessSnapshot{name, std::move(args->executable), std::move(args->arguments),
                           std::move(args->environment), workingDirectory};
}

LaunchResult ProcessSnapshot::relaunch() const
{
    // A relative path means the one this program sees, not one below the child's folder.
    const QByteArray path = QFile::encodeName(QDir::current().absoluteFilePath(executable));
    CStringArray argv;
    argv.append(path);
    for (qsizetype i = 1; i < arguments.size(); ++i)
        argv.append(arguments[i].toUtf8());
    CStringArray envp;
    for (auto it = environment.begin(); it != environment.end(); ++it)
        envp.append((it.key() + u'=' + it.value()).toUtf8());

    SpawnSetup setup;
    const QByteArray folder = QFile::encodeName(workingDirectory.value_or(QString()));
    pid_t pid = 0;
    int error = prepare(setup, workingDirectory, folder);
    if (error == 0)
        error = posix_spawn(&pid, path.constData(), &setup.actions, &setup.attributes, argv.data(),
                            envp.data());
    if (error != 0)
        return {std::nullopt, qt_error_string(error)};
    reapWhenDone(pid);
    return {pid, {}};
}

} // namespace TideWardenKit
