#pragma once

// What a screen reader sees of a program: the accessibility bus of a desktop session as
// at-spi2-core runs it, and an AT-SPI client (Debian's python3 with gi.repository.Atspi) that
// walks the tree below the desktop or follows events on it. Its answers come as JSON
// objects, one per element: "role", "name", "description", "states" (state names),
// "relations" (relation name to the names of its targets), "actions", "text" (for elements
// with a text interface) and "children".
//
// Every call spins this thread's event loop while it waits for the client, so that the
// client can read widgets of this very process too.

#include "DesktopSession.h"

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// at-spi-bus-launcher on the current session bus (start a PrivateBus first) with its bus
// daemon, and the registry on that bus; gone with the object. While it lives, Qt
// programs started from this environment, this one included when its QGuiApplication comes
// after it, publish their widgets on it.
class AccessibilityBus
{
public:
    AccessibilityBus();
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus &) = delete;
    AccessibilityBus &operator=(const AccessibilityBus &) = delete;

    // Empty when the bus runs and answers.
    QString error() const { return m_error; }

    // The desktop with the applications on the bus below it, only the one of `pid` when it
    // is not 0 (none when that one has not registered yet). Empty with `*error` set when the
    // client failed or did not finish within `timeoutMs`.
    QJsonObject tree(qint64 pid = 0, QString *error = nullptr, int timeoutMs = 60'000) const;

    // Performs `action` ("Press", "SetFocus") of the first showing element of `role` ("push
    // button") named `name` in the program `pid`, as a screen reader's command does. Empty
    // when done, else why not.
    QString act(qint64 pid, const QString &role, const QString &name, const QString &action,
                int timeoutMs = 60'000) const;

    // The environment of the client, connected to this bus.
    QProcessEnvironment clientEnvironment() const;

private:
    // Runs the client's command `arguments` for `pid`; empty when it succeeded, with its
    // standard output in `*output`.
    QString runClient(const QStringList &arguments, qint64 pid, int timeoutMs,
                      QByteArray *output) const;

    QTemporaryDir m_runtime;
    std::unique_ptr<BackgroundProgram> m_launcher;
    // Started here rather than by the bus daemon, so that this process reaps it.
    std::unique_ptr<BackgroundProgram> m_registry;
    std::unique_ptr<ScopedEnvironment> m_alwaysOn;
    QString m_address;
    QString m_error;
};

namespace AtspiClient {

using Match = std::function<bool(const QJsonObject &)>;

// Every element of `node`'s subtree (itself included) that `match` takes, in reading order.
QList<QJsonObject> find(const QJsonObject &node, const Match &match);
// Matches an element of `role` (AT-SPI's role name, "push button") unless that is null, and
// of `name` unless that is null.
Match is(const QString &role, const QString &name = QString());
bool hasState(const QJsonObject &node, const QString &state);
// `node` on one line, without its children: for failure messages.
QString brief(const QJsonObject &node);

} // namespace AtspiClient

// The client following events on the bus for `seconds` from its construction.
class AtspiEvents
{
public:
    // Events of `types` ("object:state-changed:focused", "window:activate"; a default set of
    // focus, announcement, text and window events when empty), from the program `pid` alone
    // unless it is 0. Returns once the client listens.
    AtspiEvents(const AccessibilityBus &bus, double seconds, qint64 pid = 0,
                const QStringList &types = {});
    ~AtspiEvents();
    AtspiEvents(const AtspiEvents &) = delete;
    AtspiEvents &operator=(const AtspiEvents &) = delete;

    QString error() const { return m_error; }
    // The events received so far, each with "type", "detail1", "detail2", "source" (the
    // element, without relations and children) and, when the event carries one, "data".
    QList<QJsonObject> events();
    // Waits at most `timeoutMs` for an event that `match` takes; the first such event, or
    // an empty object.
    QJsonObject waitFor(const AtspiClient::Match &match, int timeoutMs = 20'000);

private:
    void readLines();

    std::unique_ptr<QProcess> m_process;
    QByteArray m_pending;
    QList<QJsonObject> m_events;
    QString m_error;
};
