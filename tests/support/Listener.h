#pragma once

// The listeners that tests make up, built in one expression: a process on a loopback port,
// then only what the test is about, by name.
//
//     const ListeningPort shop =
//         Listener(3000, 7).executable(u"/usr/bin/node"_s).project(u"shop"_s, u"/srv/shop"_s);

#include "Models.h"

class Listener
{
public:
    // Process `pid` named `processName`, listening on 127.0.0.1:`port`.
    explicit Listener(TideWardenKit::Port port, TideWardenKit::Pid pid = 4242,
                      const QString &processName = QStringLiteral("node"));
    // Goes on from a listener the test already has.
    explicit Listener(TideWardenKit::ListeningPort listener) : m_listener(std::move(listener)) {}

    Listener &executable(const QString &path);
    Listener &arguments(const QStringList &arguments);
    Listener &workingDirectory(const QString &folder);
    Listener &project(const QString &name, const QString &root,
                      const std::optional<QString> &marker = std::nullopt,
                      const std::optional<QString> &gitBranch = std::nullopt);
    Listener &framework(const std::optional<QString> &label,
                        const std::optional<QString> &version = std::nullopt);
    // The process's own sockets: one on the listener's address for each port.
    Listener &sockets(const QList<TideWardenKit::Port> &ports);
    // Protected as the engine protects a system process.
    Listener &systemProtected();

    operator TideWardenKit::ListeningPort() const { return m_listener; }

private:
    TideWardenKit::ListeningPort m_listener;
};
