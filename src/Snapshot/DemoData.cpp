/*
 * Assembles the listeners as plain values and offers them in two ways: as one shared list, and
 * loaded into a new store. Each entry passes through one helper that fills in address and
 * exposure, so the entries leave those two fields out. Paths start at the user's home folder or
 * are fixed, and start times are offsets from the clock or from boot, so the ages look current
 * whenever the list is built.
 */
#include "DemoData.h"

#include "Formatting.h"
#include "PortStore.h"

#include <QDateTime>
#include <QDir>

using namespace Qt::StringLiterals;

namespace TideWarden::Snapshot::DemoData {

using TideWardenKit::Exposure;
using TideWardenKit::ListeningPort;
using TideWardenKit::Project;
using TideWardenKit::SocketInfo;

namespace {

// Every demonstration server listens on the IPv4 loopback address only.
ListeningPort onLoopback(ListeningPort listener)
{
    // The parameter is a copy, so the entry is changed and returned without touching anything
    // else. Both fields are overwritten, whatever the entry gave for them.
    listener.address = u"127.0.0.1"_s;
    listener.exposure = Exposure::loopback();
    return listener;
}

QList<ListeningPort> build()
{
    const QString home = QDir::homePath();
    // Takes a path without a leading slash, since the separator is added here.
    const auto at = [&](const QString &path) { return home + u'/' + path; };
    // The offset is subtracted: ago(8040) is 2 hours 14 minutes before the call, ago(97200) is 27
    // hours. Each call reads the clock anew.
    const auto ago = [](qint64 seconds) {
        return QDateTime::currentDateTimeUtc().addSecs(-seconds);
    };
    // Counts forward from boot instead of back from now, so the age of these services follows the
    // machine's uptime.
    const auto afterBoot = [](qint64 seconds) {
        return TideWardenKit::Format::bootTime().addSecs(seconds);
    };
    const QString node = u"/opt/homebrew/bin/node"_s;
    // The two entries with pid 48211, ports 3000 and 9229, share this list, so either one carries
    // the whole process: port 3000 on both loopback families and port 9229 on IPv4. A change to
    // one of those ports has to be made here too.
    const QList<SocketInfo> nextSockets{
        {3000, u"127.0.0.1"_s, false, Exposure::loopback()},
        {3000, u"::1"_s, true, Exposure::loopback()},
        {9229, u"127.0.0.1"_s, false, Exposure::loopback()},
    };
    const QString acme = at(u"Code/acme-web"_s);
    const Project acmeProject{u"acme-web"_s, acme, u"package.json"_s, u"feat/checkout-v2"_s};
    const QString docs = at(u"Sites/docs-site"_s);
    const QString storefront = at(u"Code/storefront"_s);
    const QString billing = at(u"Code/billing-api"_s);
    // Designated initializers must keep the order in which ListeningPort declares its fields, and
    // fields left out, such as the project of Postgres, take their defaults. The order of entries
    // matters as well: the detail and stop-confirmation pictures use the first one, which is
    // therefore the entry with the most fields filled in.
    return {
        onLoopback({
            .port = 3000,
            .pid = 48211,
            .parentPID = 48190,
            .parentName = u"zsh"_s,
            .userName = u"demo"_s,
            .processName = u"node"_s,
            .executablePath = node,
            .arguments = {u"node"_s, u"node_modules/.bin/next"_s, u"dev"_s, u"--turbo"_s, u"-p"_s,
                          u"3000"_s},
            .workingDirectory = acme,
            .project = acmeProject,
            .framework = u"Next.js"_s,
            .frameworkVersion = u"15"_s,
            .detectedBy = u"package.json · next"_s,
            .startedAt = ago(8040),
            .sockets = nextSockets,
        }),
        onLoopback({
            .port = 4321,
            .pid = 52890,
            .processName = u"node"_s,
            .executablePath = node,
            .arguments = {u"node"_s, u"astro"_s, u"dev"_s},
            .workingDirectory = docs,
            .project = Project{u"docs-site"_s, docs, u"package.json"_s},
            .framework = u"Astro"_s,
            .startedAt = ago(720),
        }),
        onLoopback({
            .port = 5173,
            .pid = 51022,
            .processName = u"node"_s,
            .executablePath = node,
            .arguments = {u"node"_s, u"vite"_s},
            .workingDirectory = storefront,
            .project = Project{u"storefront"_s, storefront, u"package.json"_s},
            .framework = u"Vite"_s,
            .startedAt = ago(2280),
        }),
        onLoopback({
            .port = 8000,
            .pid = 30115,
            .processName = u"php"_s,
            .executablePath = u"/opt/homebrew/bin/php"_s,
            .arguments = {u"php"_s, u"artisan"_s, u"serve"_s},
            .workingDirectory = billing,
            .project = Project{u"billing-api"_s, billing, u"composer.json"_s},
            .framework = u"Laravel"_s,
            .startedAt = ago(97200),
        }),
        onLoopback({
            .port = 8080,
            .pid = 1204,
            .processName = u"com.docker.backend"_s,
            .executablePath = u"/Applications/Docker.app/Contents/MacOS/com.docker.backend"_s,
            .project = Project{u"gateway"_s, at(u"Code/gateway"_s), u"compose"_s},
            .framework = u"Docker"_s,
            .startedAt = ago(18120),
        }),
        onLoopback({
            .port = 9229,
            .pid = 48211,
            .processName = u"node"_s,
            .executablePath = node,
            .arguments = {u"node"_s, u"--inspect"_s},
            .workingDirectory = acme,
            .project = acmeProject,
            .framework = u"Node"_s,
            .startedAt = ago(8040),
            .sockets = nextSockets,
        }),
        onLoopback({
            .port = 5432,
            .pid = 812,
            .processName = u"postgres"_s,
            .executablePath = u"/opt/homebrew/opt/postgresql@16/bin/postgres"_s,
            .framework = u"Postgres"_s,
            .startedAt = afterBoot(20),
        }),
        onLoopback({
            .port = 6379,
            .pid = 815,
            .processName = u"redis-server"_s,
            .executablePath = u"/opt/homebrew/bin/redis-server"_s,
            .framework = u"Redis"_s,
            .startedAt = afterBoot(22),
        }),
        onLoopback({
            .port = 11434,
            .pid = 1377,
            .processName = u"ollama"_s,
            .executablePath = u"/Applications/Ollama.app/Contents/Resources/ollama"_s,
            .framework = u"Ollama"_s,
            .startedAt = ago(24000),
        }),
    };
}

} // namespace

const QList<ListeningPort> &ports()
{
    // A function-local static is initialized once, even with concurrent first callers, and lives
    // until the program exits, so the returned reference stays valid throughout the run.
    static const QList<ListeningPort> list = build();
    return list;
}

// Each call makes a separate store owned by the caller. The snapshot run holds two and empties one
// of them, which leaves the shared list and the other store as they were.
std::unique_ptr<PortStore> store(AppSettings &settings)
{
    auto demo = std::make_unique<PortStore>(settings);
    demo->setIsDemo(true);
    demo->setPorts(ports());
    // Set by hand, because no scan runs here that could report a finished load.
    demo->setHasLoaded(true);
    return demo;
}

} // namespace TideWarden::Snapshot::DemoData
