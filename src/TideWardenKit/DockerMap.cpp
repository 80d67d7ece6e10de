#include "DockerMapInternal.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>

#include <time.h>

using namespace Qt::StringLiterals;

namespace TideWardenKit::DockerMap {

namespace {

// How long a child gets to go after SIGTERM before it is killed.
constexpr int terminationGraceMilliseconds = 250;

// Seconds on a clock that no wall-clock step moves and that counts on while the
// machine sleeps, so a map from before a suspend is not taken as fresh after it.
double clockSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct Cache
{
    double at = 0; // clockSeconds() when the map was stored
    ContainerMap value;
};

// The one process-wide state: the last map and where docker is looked for.
struct State
{
    QMutex lock;
    std::optional<Cache> cache;
    QStringList locations = internal::defaultLocations();
};

State &state()
{
    static State instance;
    return instance;
}

QString findExecutable(const QStringList &locations)
{
    for (const QString &path : locations) {
        const QFileInfo file(path);
        if (file.isFile() && file.isExecutable())
            return path;
    }
    return {};
}

// SIGTERM, then SIGKILL; either way the child is reaped before this returns.
void stop(QProcess &child)
{
    child.terminate();
    if (child.waitForFinished(terminationGraceMilliseconds))
        return;
    child.kill();
    child.waitForFinished(-1);
}

// Everything the child writes on stdout until it exits, read as it arrives so that a
// long listing cannot fill the pipe and stall the child. Absent when the child cannot
// be started, outlives `deadline` or writes more than the limit.
std::optional<QByteArray> runToEnd(const QString &program, const QStringList &arguments,
                                   QDeadlineTimer deadline)
{
    QProcess child;
    child.setStandardErrorFile(QProcess::nullDevice());
    child.setInputChannelMode(QProcess::ForwardedInputChannel);
    child.start(program, arguments, QIODevice::ReadOnly);
    if (!child.waitForStarted(int(deadline.remainingTime())))
        return std::nullopt;
    QByteArray output;
    for (;;) {
        output += child.readAllStandardOutput();
        if (output.size() > internal::outputLimit)
            break;
        if (child.state() == QProcess::NotRunning)
            return output;
        if (deadline.hasExpired())
            break;
        // Without new output the child may still run with its stdout closed: wait for its end.
        if (!child.waitForReadyRead(int(deadline.remainingTime())) &&
            child.state() != QProcess::NotRunning)
            child.waitForFinished(int(deadline.remainingTime()));
    }
    stop(child);
    return std::nullopt;
}

} // namespace

ContainerMap containers(double maxAge)
{
    State &shared = state();
    QStringList locations;
    {
        const QMutexLocker locker(&shared.lock);
        if (shared.cache && clockSeconds() - shared.cache->at < maxAge)
            return shared.cache->value;
        locations = shared.locations;
    }
    // Docker runs without the lock, so a slow one holds up nobody who finds a fresh map.
    ContainerMap map = internal::query(locations);
    const QMutexLocker locker(&shared.lock);
    shared.cache = Cache{clockSeconds(), map};
    return map;
}

namespace internal {

QStringList defaultLocations()
{
    return {
        u"/usr/local/bin/docker"_s,
        u"/opt/homebrew/bin/docker"_s,
        u"/Applications/Docker.app/Contents/Resources/bin/docker"_s,
        QDir::homePath() + u"/.orbstack/bin/docker"_s,
        u"/usr/bin/docker"_s,
        u"/snap/bin/docker"_s,
    };
}

void setLocations(const QStringList &locations)
{
    State &shared = state();
    const QMutexLocker locker(&shared.lock);
    shared.locations = locations;
    shared.cache.reset();
}

ContainerMap query(const QStringList &locations)
{
    const QString docker = findExecutable(locations);
    if (docker.isEmpty())
        return {};
    const QString format = u"{{.Names}}\t{{.Image}}\t{{.Ports}}\t"
                           u"{{.Label \"com.docker.compose.project\"}}\t"
                           u"{{.Label \"com.docker.compose.project.working_dir\"}}"_s;
    const auto output =
        runToEnd(docker, {u"ps"_s, u"--format"_s, format}, QDeadlineTimer(timeoutMilliseconds));
    return output ? parse(*output) : ContainerMap();
}

ContainerMap parse(QByteArrayView output)
{
    static const QRegularExpression hostPort(u":(\\d+)->"_s);
    ContainerMap map;
    const QString text = QString::fromUtf8(output); // invalid sequences become U+FFFD
    for (const QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        const QList<QStringView> fields = line.split(u'\t');
        if (fields.size() < 5)
            continue;
        const auto optionalText = [](QStringView field) {
            return field.isEmpty() ? std::nullopt : std::optional(field.toString());
        };
        const DockerContainer container{fields[0].toString(), fields[1].toString(),
                                        optionalText(fields[3]), optionalText(fields[4])};
        for (const auto &match : hostPort.globalMatch(fields[2])) {
            bool ok = false;
            const uint port = match.capturedView(1).toUInt(&ok);
            if (ok && port <= 65535)
                map.insert(Port(port), container);
        }
    }
    return map;
}

} // namespace internal
} // namespace TideWardenKit::DockerMap
