/*
 * Builds a fixed list of invented listeners and loads it into a new PortStore marked as a demo,
 * with no port scan on the way. Each entry starts as a Facts aggregate, which listener() turns
 * into a ListeningPort; build() lists the entries, and ports() runs it once and keeps the result.
 * Every demo store therefore starts from the same list, whose start times were worked out when
 * ports() was first called.
 */
#include "DemoData.h"

#include "Formatting.h"
#include "PortStore.h"

#include <QDateTime>
#include <QDir>

using namespace Qt::StringLiterals;

namespace TideWarden::DemoData {

using TideWardenKit::Exposure;
using TideWardenKit::ListeningPort;
using TideWardenKit::Pid;
using TideWardenKit::Port;
using TideWardenKit::Project;
using TideWardenKit::SocketInfo;

namespace {

// The entries in build() fill this by position, so the order of the fields is part of their
// meaning: swapping two of the same type, such as processName and executablePath, still compiles
// but mixes up the data. Fields that an entry leaves off at the end keep their defaults, so new
// optional ones belong last.
struct Facts
{
    Port port;
    Pid pid;
    QString processName;
    QString executablePath;
    QStringList arguments;
    std::optional<QString> workingDirectory;
    std::optional<Project> project;
    QString framework;
    std::optional<QString> frameworkVersion;
    std::optional<QString> detectedBy;
    QDateTime startedAt;
    QList<SocketInfo> sockets;
    // Only the entry for port 3000 gives a parent and a user; the others end earlier and get 0 and
    // empty strings.
    Pid parentPID = 0;
    QString parentName;
    QString userName;
};

// Address and exposure are the same for every entry, so they are set here and not in Facts. A
// field added to Facts has no effect until it is copied here too.
ListeningPort listener(Facts facts)
{
    ListeningPort port;
    port.port = facts.port;
    port.address = u"127.0.0.1"_s;
    port.exposure = Exposure::loopback();
    port.pid = facts.pid;
    port.parentPID = facts.parentPID;
    port.parentName = facts.parentName;
    port.userName = facts.userName;
    port.processName = facts.processName;
    port.executablePath = facts.executablePath;
    port.arguments = facts.arguments;
    port.workingDirectory = facts.workingDirectory;
    port.project = facts.project;
    port.framework = facts.framework;
    port.frameworkVersion = facts.frameworkVersion;
    port.detectedBy = facts.detectedBy;
    port.startedAt = facts.startedAt;
    port.sockets = facts.sockets;
    return port;
}

Project project(const QString &name, const QString &root, const QString &marker,
                std::optional<QString> branch = std::nullopt)
{
    return {name, root, marker, branch};
}

QList<ListeningPort> build()
{
    const QString home = QDir::homePath();
    const auto at = [&](const QString &path) { return home + u'/' + path; };
    // Counts back from the moment of the call, in UTC: ago(8040) is 2 hours 14 minutes earlier,
    // ago(97200) is 27 hours earlier.
    const auto ago = [](qint64 seconds) {
        return QDateTime::currentDateTimeUtc().addSecs(-seconds);
    };
    // Ties a start to the machine's boot, so the age of the two database servers follows the real
    // uptime instead of a fixed number of seconds.
    const auto afterBoot = [](qint64 seconds) {
        return TideWardenKit::Format::bootTime().addSecs(seconds);
    };
    const QString node = u"/opt/homebrew/bin/node"_s;
    // One process holds these three sockets: port 3000 on IPv4 and IPv6 loopback, and 9229 on
    // IPv4. The entries for 3000 and 9229 share this list, the pid 48211 and the age of 8040
    // seconds, and must be changed together to go on describing one process.
    const QList<SocketInfo> nextSockets{
        {3000, u"127.0.0.1"_s, false, Exposure::loopback()},
        {3000, u"::1"_s, true, Exposure::loopback()},
        {9229, u"127.0.0.1"_s, false, Exposure::loopback()},
    };
    const QString acme = at(u"Code/acme-web"_s);
    const Project acmeProject =
        project(u"acme-web"_s, acme, u"package.json"_s, u"feat/checkout-v2"_s);
    const QString docs = at(u"Sites/docs-site"_s);
    const QString storefront = at(u"Code/storefront"_s);
    const QString billing = at(u"Code/billing-api"_s);
    // The entries differ in what they leave out: 3000 has a branch, a version and a parent, 8080
    // has a project but no working directory, and 5432 has neither of those two. The list is not
    // sorted by port number, and nothing here sorts it later.
    return {
        listener(
            {3000,
             48211,
             u"node"_s,
             node,
             {u"node"_s, u"node_modules/.bin/next"_s, u"dev"_s, u"--turbo"_s, u"-p"_s, u"3000"_s},
             acme,
             acmeProject,
             u"Next.js"_s,
             u"15"_s,
             u"package.json · next"_s,
             ago(8040),
             nextSockets,
             48190,
             u"zsh"_s,
             u"demo"_s}),
        listener({4321,
                  52890,
                  u"node"_s,
                  node,
                  {u"node"_s, u"astro"_s, u"dev"_s},
                  docs,
                  project(u"docs-site"_s, docs, u"package.json"_s),
                  u"Astro"_s,
                  std::nullopt,
                  std::nullopt,
                  ago(720)}),
        listener({5173,
                  51022,
                  u"node"_s,
                  node,
                  {u"node"_s, u"vite"_s},
                  storefront,
                  project(u"storefront"_s, storefront, u"package.json"_s),
                  u"Vite"_s,
                  std::nullopt,
                  std::nullopt,
                  ago(2280)}),
        listener({8000,
                  30115,
                  u"php"_s,
                  u"/opt/homebrew/bin/php"_s,
                  {u"php"_s, u"artisan"_s, u"serve"_s},
                  billing,
                  project(u"billing-api"_s, billing, u"composer.json"_s),
                  u"Laravel"_s,
                  std::nullopt,
                  std::nullopt,
                  ago(97200)}),
        listener({8080,
                  1204,
                  u"com.docker.backend"_s,
                  u"/Applications/Docker.app/Contents/MacOS/com.docker.backend"_s,
                  {},
                  std::nullopt,
                  project(u"gateway"_s, at(u"Code/gateway"_s), u"compose"_s),
                  u"Docker"_s,
                  std::nullopt,
                  std::nullopt,
                  ago(18120)}),
        listener({9229,
                  48211,
                  u"node"_s,
                  node,
                  {u"node"_s, u"--inspect"_s},
                  acme,
                  acmeProject,
                  u"Node"_s,
                  std::nullopt,
                  std::nullopt,
                  ago(8040),
                  nextSockets}),
        listener({5432,
                  812,
                  u"postgres"_s,
                  u"/opt/homebrew/opt/postgresql@16/bin/postgres"_s,
                  {},
                  std::nullopt,
                  std::nullopt,
                  u"Postgres"_s,
                  std::nullopt,
                  std::nullopt,
                  afterBoot(20)}),
        listener({6379,
                  815,
                  u"redis-server"_s,
                  u"/opt/homebrew/bin/redis-server"_s,
                  {},
                  std::nullopt,
                  std::nullopt,
                  u"Redis"_s,
                  std::nullopt,
                  std::nullopt,
                  afterBoot(22)}),
        listener({11434,
                  1377,
                  u"ollama"_s,
                  u"/Applications/Ollama.app/Contents/Resources/ollama"_s,
                  {},
                  std::nullopt,
                  std::nullopt,
                  u"Ollama"_s,
                  std::nullopt,
                  std::nullopt,
                  ago(24000)}),
    };
}

} // namespace

// The list is built on the first call and lives until the program ends, so the reference stays
// valid. Ages keep growing from that call: the entry made with ago(720) is 12 minutes old then and
// 22 minutes old ten minutes later.
const QList<ListeningPort> &ports()
{
    static const QList<ListeningPort> list = build();
    return list;
}

// Each call makes a separate store, owned by the caller. Setting the loaded flag by hand stands in
// for a first scan, which this function does not start.
std::unique_ptr<PortStore> store(AppSettings &settings)
{
    auto demo = std::make_unique<PortStore>(settings);
    demo->setIsDemo(true);
    demo->setPorts(ports());
    demo->setHasLoaded(true);
    return demo;
}

} // namespace TideWarden::DemoData
