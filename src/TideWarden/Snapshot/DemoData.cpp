#include "DemoData.h"

#include "Formatting.h"
#include "PortStore.h"

#include <QDateTime>
#include <QDir>

namespace TideWarden::DemoData {

using TideWardenKit::Exposure;
using TideWardenKit::ListeningPort;
using TideWardenKit::Pid;
using TideWardenKit::Port;
using TideWardenKit::Project;
using TideWardenKit::SocketInfo;

namespace {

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
    Pid parentPID = 0;
    QString parentName;
    QString userName;
};

ListeningPort listener(Facts facts)
{
    ListeningPort port;
    port.port = facts.port;
    port.address = QStringLiteral("127.0.0.1");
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
    const auto ago = [](qint64 seconds) {
        return QDateTime::currentDateTimeUtc().addSecs(-seconds);
    };
    const auto afterBoot = [](qint64 seconds) {
        return TideWardenKit::Format::bootTime().addSecs(seconds);
    };
    const QString node = QStringLiteral("/opt/homebrew/bin/node");
    const QList<SocketInfo> nextSockets{
        {3000, QStringLiteral("127.0.0.1"), false, Exposure::loopback()},
        {3000, QStringLiteral("::1"), true, Exposure::loopback()},
        {9229, QStringLiteral("127.0.0.1"), false, Exposure::loopback()},
    };
    const QString acme = at(QStringLiteral("Code/acme-web"));
    const Project acmeProject =
        project(QStringLiteral("acme-web"), acme, QStringLiteral("package.json"),
                QStringLiteral("feat/checkout-v2"));
    const QString docs = at(QStringLiteral("Sites/docs-site"));
    const QString storefront = at(QStringLiteral("Code/storefront"));
    const QString billing = at(QStringLiteral("Code/billing-api"));
    return {
        listener({3000,
                  48211,
                  QStringLiteral("node"),
                  node,
                  {QStringLiteral("node"), QStringLiteral("node_modules/.bin/next"),
                   QStringLiteral("dev"), QStringLiteral("--turbo"), QStringLiteral("-p"),
                   QStringLiteral("3000")},
                  acme,
                  acmeProject,
                  QStringLiteral("Next.js"),
                  QStringLiteral("15"),
                  QStringLiteral("package.json · next"),
                  ago(8040),
                  nextSockets,
                  48190,
                  QStringLiteral("zsh"),
                  QStringLiteral("demo")}),
        listener({4321,
                  52890,
                  QStringLiteral("node"),
                  node,
                  {QStringLiteral("node"), QStringLiteral("astro"), QStringLiteral("dev")},
                  docs,
                  project(QStringLiteral("docs-site"), docs, QStringLiteral("package.json")),
                  QStringLiteral("Astro"),
                  std::nullopt,
                  std::nullopt,
                  ago(720)}),
        listener({5173,
                  51022,
                  QStringLiteral("node"),
                  node,
                  {QStringLiteral("node"), QStringLiteral("vite")},
                  storefront,
                  project(QStringLiteral("storefront"), storefront, QStringLiteral("package.json")),
                  QStringLiteral("Vite"),
                  std::nullopt,
                  std::nullopt,
                  ago(2280)}),
        listener({8000,
                  30115,
                  QStringLiteral("php"),
                  QStringLiteral("/opt/homebrew/bin/php"),
                  {QStringLiteral("php"), QStringLiteral("artisan"), QStringLiteral("serve")},
                  billing,
                  project(QStringLiteral("billing-api"), billing, QStringLiteral("composer.json")),
                  QStringLiteral("Laravel"),
                  std::nullopt,
                  std::nullopt,
                  ago(97200)}),
        listener({8080,
                  1204,
                  QStringLiteral("com.docker.backend"),
                  QStringLiteral("/Applications/Docker.app/Contents/MacOS/com.docker.backend"),
                  {},
                  std::nullopt,
                  project(QStringLiteral("gateway"), at(QStringLiteral("Code/gateway")),
                          QStringLiteral("compose")),
                  QStringLiteral("Docker"),
                  std::nullopt,
                  std::nullopt,
                  ago(18120)}),
        listener({9229,
                  48211,
                  QStringLiteral("node"),
                  node,
                  {QStringLiteral("node"), QStringLiteral("--inspect")},
                  acme,
                  acmeProject,
                  QStringLiteral("Node"),
                  std::nullopt,
                  std::nullopt,
                  ago(8040),
                  nextSockets}),
        listener({5432,
                  812,
                  QStringLiteral("postgres"),
                  QStringLiteral("/opt/homebrew/opt/postgresql@16/bin/postgres"),
                  {},
                  std::nullopt,
                  std::nullopt,
                  QStringLiteral("Postgres"),
                  std::nullopt,
                  std::nullopt,
                  afterBoot(20)}),
        listener({6379,
                  815,
                  QStringLiteral("redis-server"),
                  QStringLiteral("/opt/homebrew/bin/redis-server"),
                  {},
                  std::nullopt,
                  std::nullopt,
                  QStringLiteral("Redis"),
                  std::nullopt,
                  std::nullopt,
                  afterBoot(22)}),
        listener({11434,
                  1377,
                  QStringLiteral("ollama"),
                  QStringLiteral("/Applications/Ollama.app/Contents/Resources/ollama"),
                  {},
                  std::nullopt,
                  std::nullopt,
                  QStringLiteral("Ollama"),
                  std::nullopt,
                  std::nullopt,
                  ago(24000)}),
    };
}

} // namespace

const QList<ListeningPort> &ports()
{
    static const QList<ListeningPort> list = build();
    return list;
}

std::unique_ptr<PortStore> store(AppSettings &settings)
{
    auto demo = std::make_unique<PortStore>(settings);
    demo->setIsDemo(true);
    demo->setPorts(ports());
    demo->setHasLoaded(true);
    return demo;
}

} // namespace TideWarden::DemoData
