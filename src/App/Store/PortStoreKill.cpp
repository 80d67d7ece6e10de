// Kill requests, their confirmation, the kills themselves and their Undo.
//
// A kill first captures what a restart would need, tells the alerts which ports are about
// to go, then waits for the engine on its own threads; the outcome comes back to the GUI
// thread as a toast, and a rescan follows. Every termination is handed the exact start time
// the scan saw, so a process that took over a stopped server's pid is never signalled.

#include "PortStore.h"

#include "Handover.h"

#include "Formatting.h"
#include "PortScanner.h"
#include "ProcessInspector.h"
#include "ProcessKiller.h"
#include "ProcessSnapshot.h"

#include <QPointer>
#include <QPromise>

#include <algorithm>
#include <unistd.h>

using namespace Qt::StringLiterals;
using TideWardenKit::KillOptions;
using TideWardenKit::KillOutcome;
using TideWardenKit::PortCategory;
using TideWardenKit::ProcessSnapshot;
namespace Format = TideWardenKit::Format;

namespace TideWarden {

namespace {

bool asksBeforeKill(const SettingsData &data)
{
    return data.askBeforeKill && !data.skipConfirmForDevServers;
}

QString devServerCount(qsizetype count)
{
    return count == 1 ? u"1 dev server"_s : u"%1 dev servers"_s.arg(count);
}

// Only stops that ended with the process gone count; "Stopped 2 of 3 dev servers" when
// some failed or are still running.
QString killAllText(qsizetype stopped, qsizetype targets)
{
    if (stopped == targets)
        return u"Stopped "_s + devServerCount(targets);
    return u"Stopped %1 of %2"_s.arg(stopped).arg(devServerCount(targets));
}

// Finishes `done` once the rescan has been applied; a rescan dropped because the store
// went takes `done` with it, which cancels it.
void finishAfter(QFuture<void> rescan, std::shared_ptr<QPromise<void>> done)
{
    rescan.then([done] { done->finish(); });
}

QString restartText(int restarted)
{
    if (restarted == 0)
        return u"Couldn't restart"_s;
    return restarted == 1 ? u"Restarted 1 server"_s : u"Restarted %1 servers"_s.arg(restarted);
}

} // namespace

QList<PortStore::ListeningPort> PortStore::devServers() const
{
    QList<ListeningPort> servers;
    QSet<Pid> chosen;
    for (const ListeningPort &listener : visible()) {
        if (listener.category() == PortCategory::project && listener.canKill() &&
            !chosen.contains(listener.pid)) {
            chosen.insert(listener.pid);
            servers.append(listener);
        }
    }
    return servers;
}

void PortStore::requestKill(const ListeningPort &listener, bool force)
{
    if (!listener.canKill()) {
        showToast(listener.protection->advice());
        return;
    }
    if (listener.category() == PortCategory::service || asksBeforeKill(m_settings.data())) {
        setConfirm(KillRequest::single(listener.id(), force));
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, listener, force] { perform(listener, force, false); }, Qt::QueuedConnection);
}

void PortStore::requestKillAll()
{
    if (devServers().isEmpty())
        return;
    if (asksBeforeKill(m_settings.data())) {
        setConfirm(KillRequest::all());
        return;
    }
    QMetaObject::invokeMethod(
        this, [this] { performKillAll(); }, Qt::QueuedConnection);
}

void PortStore::confirmKill(bool force)
{
    if (!m_confirm)
        return;
    const KillRequest request = *m_confirm;
    setConfirm(std::nullopt);
    if (request.kind() == KillRequest::Kind::all) {
        QMetaObject::invokeMethod(
            this, [this] { performKillAll(); }, Qt::QueuedConnection);
        return;
    }
    // The listener as the last scan has it; the card's button decides the force.
    if (const auto listener = port(request.id())) {
        QMetaObject::invokeMethod(
            this, [this, listener = *listener, force] { perform(listener, force, false); },
            Qt::QueuedConnection);
    }
}

QFuture<void> PortStore::perform(const ListeningPort &listener, bool force, bool announceFree)
{
    if (!listener.canKill() || m_killing.contains(listener.id()))
        return QtFuture::makeReadyFuture();
    setKilling(m_killing + QSet<QString>{listener.id()});
    const auto snapshot = restartSnapshot(listener);
    expectStops(listener);
    const KillOptions options = force ? KillOptions::force : m_settings.killOptions();
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    handOver(
        this, TideWardenKit::ProcessKiller::terminate(listener.pid, options, listener.startTicks),
        [this, listener, announceFree, snapshot, done](const QFuture<KillOutcome> &kill) {
            QSet<QString> killing = m_killing;
            killing.remove(listener.id());
            setKilling(std::move(killing));
            const KillOutcome outcome = kill.result();
            const auto finish = [this, id = listener.id(), done] {
                if (m_route.detailID() == id)
                    setRoute(Route::list());
                finishAfter(refresh(), done);
            };
            if (!announceFree || !outcome.isSuccess()) {
                reportKill(listener, outcome, false, snapshot);
                finish();
                return;
            }
            // The process's end frees the port only when nobody else listens there by
            // now, such as a child that kept the socket or a server that took the port.
            inBackground(
                this,
                [port = listener.port] { return TideWardenKit::PortScanner::holding(port).held; },
                [this, listener, outcome, snapshot, finish](bool held) {
                    if (!outcome.wasAlreadyGone())
                        reportKill(listener, outcome, !held, snapshot);
                    else if (held)
                        showToast(anotherHolderText(listener.port));
                    finish();
                });
        });
    return done->future();
}

void PortStore::reportKill(const ListeningPort &listener, const KillOutcome &outcome,
                           bool announceFree, const std::optional<ProcessSnapshot> &snapshot)
{
    const QString port = QString::number(listener.port);
    switch (outcome.kind) {
    case KillOutcome::Kind::terminated:
    case KillOutcome::Kind::forceKilled: {
        if (announceFree && postNotification) {
            postNotification(u"Port "_s + port + u" is free"_s,
                             u"Stopped "_s + Format::isolated(listener.processName) + u" ("_s +
                                 Format::isolated(displayName(listener)) + u") in "_s +
                                 QString::number(outcome.seconds, 'f', 1) + u" s"_s);
        }
        std::function<void()> undo;
        if (snapshot) {
            undo = [store = QPointer(this), snapshot = *snapshot] {
                if (store)
                    store->relaunch({snapshot});
            };
        }
        showToast(u"Stopped "_s + Format::isolated(listener.processName) + u" on :"_s + port,
                  std::move(undo));
        break;
    }
    case KillOutcome::Kind::refused:
    case KillOutcome::Kind::failed:
        showToast(outcome.message);
        break;
    case KillOutcome::Kind::stillRunning:
        showToast(Format::isolated(listener.processName) + u" is still running"_s);
        break;
    }
}

QFuture<void> PortStore::performKillAll()
{
    const QList<ListeningPort> targets = devServers();
    if (targets.isEmpty())
        return QtFuture::makeReadyFuture();
    // One entry per target, so that Undo starts again only what its kill stopped.
    QList<std::optional<ProcessSnapshot>> snapshots;
    for (const ListeningPort &target : targets) {
        snapshots.append(restartSnapshot(target));
        expectStops(target);
    }
    const KillOptions options = m_settings.killOptions();
    QList<QFuture<KillOutcome>> kills;
    for (const ListeningPort &target : targets)
        kills.append(
            TideWardenKit::ProcessKiller::terminate(target.pid, options, target.startTicks));

    auto done = std::make_shared<QPromise<void>>();
    done->start();
    handOver(this, QtFuture::whenAll(kills.begin(), kills.end()),
             [this, snapshots, count = targets.size(),
              done](const QFuture<QList<QFuture<KillOutcome>>> &all) {
                 const QList<QFuture<KillOutcome>> kills = all.result();
                 qsizetype stopped = 0;
                 QList<ProcessSnapshot> restartable;
                 for (qsizetype i = 0; i < kills.size(); ++i) {
                     if (!kills[i].result().isSuccess())
                         continue;
                     ++stopped;
                     if (snapshots[i])
                         restartable.append(*snapshots[i]);
                 }
                 std::function<void()> undo;
                 if (!restartable.isEmpty()) {
                     undo = [store = QPointer(this), restartable] {
                         if (store)
                             store->relaunch(restartable);
                     };
                 }
                 showToast(killAllText(stopped, count), std::move(undo));
                 if (m_route.isDetail())
                     setRoute(Route::list());
                 finishAfter(refresh(), done);
             });
    return done->future();
}

std::optional<ProcessSnapshot> PortStore::restartSnapshot(const ListeningPort &listener) const
{
    if (listener.category() != PortCategory::project || listener.isDocker())
        return std::nullopt;
    // A restart runs the command again with this user's rights and the captured
    // environment, so it is offered only for this user's own process, still the one the
    // scan saw, whose environment could be read. /proc shows another user's command line
    // but not its environment.
    const auto before = TideWardenKit::ProcessInspector::bsdInfo(listener.pid);
    if (!before || before->uid != ::geteuid() ||
        (listener.startTicks && before->startTicks != *listener.startTicks))
        return std::nullopt;
    auto snapshot =
        ProcessSnapshot::capture(listener.pid, displayName(listener), listener.workingDirectory);
    const auto after = TideWardenKit::ProcessInspector::bsdInfo(listener.pid);
    if (!snapshot || snapshot->environment.isEmpty() || !after ||
        after->startTicks != before->startTicks)
        return std::nullopt;
    return snapshot;
}

void PortStore::expectStops(const ListeningPort &listener)
{
    for (const Port port : listener.allPorts())
        m_expectedStops.insert(port);
}

void PortStore::relaunch(const QList<ProcessSnapshot> &snapshots)
{
    const int restarted =
        int(std::count_if(snapshots.begin(), snapshots.end(), [](const ProcessSnapshot &snapshot) {
            return snapshot.relaunch().pid.has_value();
        }));
    showToast(restartText(restarted));
    // Long enough for the restarted servers to be listening again.
    clock().start(1.2, this, [this] { refresh(); });
}

} // namespace TideWarden
