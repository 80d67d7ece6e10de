#pragma once

// The one central store of the running program. It holds the listeners of the last
// published scan and all of the panel's state, keeps them fresh with its poll loop, and
// offers the operations the panel, the status item, the notifier and the windows call.
// Everything lives on the GUI thread; only scans, conflict searches and statistics samples
// run on the thread pool, and their results come back to the GUI thread.
//
// Each stored property of the panel's state has a getter, a setter and a change signal; a
// setter given the current value emits nothing (the toast, which has no equality, always emits).
// Derived values are const functions computed afresh on every call from the stored properties and
// the current settings: a view reads them again when one of their inputs signals a change
// (the store's properties or AppSettings::dataChanged).

#include "AppSettings.h"
#include "Clock.h"
#include "PortStoreTypes.h"

#include "Models.h"

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace TideWardenKit {
struct KillOutcome;
struct ProcessSnapshot;
struct ScanOptions;
class StatsSampler;
} // namespace TideWardenKit

namespace TideWarden {

class PortStore : public QObject
{
    Q_OBJECT

public:
    using ListeningPort = TideWardenKit::ListeningPort;
    using PortConflict = TideWardenKit::PortConflict;
    using ProcessStats = TideWardenKit::ProcessStats;
    using Port = TideWardenKit::Port;
    using Pid = TideWardenKit::Pid;

    // What a refresh runs on the thread pool; the defaults are the engine's. Both are
    // called off the GUI thread and must be safe to call concurrently.
    using ScanFunction = std::function<QList<ListeningPort>(const TideWardenKit::ScanOptions &)>;
    using ConflictSearch = std::function<QList<PortConflict>(
        const QSet<Port> &watched, const QList<ListeningPort> &listeners, double withinSeconds)>;

    // An empty function stands for the engine's own.
    struct Engine
    {
        Clock *clock = &Clock::system();
        ScanFunction scan;
        ConflictSearch conflicts;

        // The engine's own: each call makes a scanner of its own, which rereads only what
        // may have changed since its previous scan.
        static Engine standard();
    };

    struct Counts
    {
        int all = 0;
        int projects = 0;
        int services = 0;
        friend bool operator==(const Counts &, const Counts &) = default;
    };

    // Starts no scan, loop or timer.
    explicit PortStore(AppSettings &settings, QObject *parent = nullptr);
    PortStore(AppSettings &settings, Engine engine, QObject *parent = nullptr);
    ~PortStore() override;

    AppSettings &settings() const { return m_settings; }
    Clock &clock() const { return *m_engine.clock; }

    // --- Stored properties ---

    // All listeners of the last published scan, before any filter, in scan order. A scan
    // that finds the same listeners but another local certificate signals a change too.
    const QList<ListeningPort> &ports() const { return m_ports; }
    void setPorts(QList<ListeningPort> ports);
    // A refresh has completed; never goes back to false.
    bool hasLoaded() const { return m_hasLoaded; }
    void setHasLoaded(bool loaded);
    const Route &route() const { return m_route; }
    void setRoute(Route route);
    const std::optional<KillRequest> &confirm() const { return m_confirm; }
    void setConfirm(std::optional<KillRequest> request);
    // The search text as typed.
    const QString &query() const { return m_query; }
    void setQuery(QString query);
    Segment segment() const { return m_segment; }
    void setSegment(Segment segment);
    const std::optional<Toast> &toast() const { return m_toast; }
    // Always notifies. Sets no dismissal timer: that is showToast()'s.
    void setToast(std::optional<Toast> toast);
    // Ids of the listeners whose kill is in flight.
    const QSet<QString> &killing() const { return m_killing; }
    void setKilling(QSet<QString> ids);
    const std::optional<ProcessStats> &stats() const { return m_stats; }
    void setStats(std::optional<ProcessStats> stats);
    // Each change asks the panel to focus its search field.
    qint64 searchFocusToken() const { return m_searchFocusToken; }
    void setSearchFocusToken(qint64 token);
    // The last announced port conflict, for a while; lights the status item's badge.
    const std::optional<PortConflict> &activeConflict() const { return m_activeConflict; }
    void setActiveConflict(std::optional<PortConflict> conflict);
    bool panelVisible() const { return m_panelVisible; }
    // A change to shown resets the panel to the unfiltered list and rescans; a change to
    // hidden stops the statistics loop.
    void setPanelVisible(bool visible);
    // Demonstration data: no polling, no scanning, no statistics. Set once, before use.
    bool isDemo() const { return m_isDemo; }
    void setIsDemo(bool demo) { m_isDemo = demo; }

    // Hooks: hides the panel (set by the status item); opens the settings window on its
    // current tab (set at start-up, absent in the snapshot mode).
    std::function<void()> closePanel;
    std::function<void()> showSettings;
    // Posts a desktop notification when notifications are allowed (set by the notifier);
    // a kill that frees a wanted port announces it through this.
    std::function<void(const QString &title, const QString &body)> postNotification;
    // Posts the notice of a newly announced port conflict when notifications are allowed
    // (set by the notifier).
    std::function<void(const PortConflict &conflict)> postConflict;

    // --- Poll loop and refresh ---

    // Starts the poll loop, ending a previous one; the first turn runs at once. Does
    // nothing for a demonstration store.
    void startPolling();
    // Scans on the thread pool and, back on the GUI thread, publishes the result when it
    // differs from ports(), evaluates the alerts and sets hasLoaded. The future finishes
    // after that, also when a newer refresh was applied first and this result was dropped.
    QFuture<void> refresh();

    // --- Lists and row presentation ---

    // The listeners that the settings' filter shows, in published order.
    QList<ListeningPort> visible() const;
    // The visible listeners that match the search text, of each category, pinned ports
    // first, then by port, then by process id.
    QList<ListeningPort> projectPorts() const;
    QList<ListeningPort> servicePorts() const;
    // Over the visible listeners; the search plays no part.
    Counts counts() const;
    QString summary() const;
    // The rules of Presentation.h with the current settings and time.
    QString displayName(const ListeningPort &listener) const;
    std::optional<QString> badge(const ListeningPort &listener) const;
    QString uptimeText(const ListeningPort &listener) const;
    bool isStale(const ListeningPort &listener) const;
    // Among all published listeners, hidden ones included.
    std::optional<ListeningPort> port(const QString &id) const;
    QString menuBarTitle() const;
    bool showBadge() const;

    // --- Kill requests and execution (PortStoreKill.cpp) ---

    // The visible, stoppable project listeners, the first one of each process.
    QList<ListeningPort> devServers() const;
    void requestKill(const ListeningPort &listener, bool force);
    void requestKillAll();
    void confirmKill(bool force);
    // Stops the listener's process off the GUI thread, reports the outcome in a toast
    // (with an Undo that restarts a captured project server) and rescans; the future
    // finishes after the rescan. Does nothing for a protected listener or one whose kill is
    // in flight. `announceFree` posts the notice that the port is free, once the kernel
    // shows nobody on it after the stop; a process that had gone before the kill is then
    // not reported stopped: a toast tells of another process on the port, if one holds it.
    QFuture<void> perform(const ListeningPort &kill, bool force, bool announceFree);
    // Stops every development server at once, the same way, in one toast.
    QFuture<void> performKillAll();

    // --- Toasts and detail statistics ---

    // Replaces any toast; it goes after 2.6 seconds, or 6 with an Undo.
    void showToast(const QString &text, std::function<void()> undo = {});
    // Names one statistics loop. Screens come and go in any order (the next may begin
    // before the last one ends), so each ends only the loop it began.
    using StatsToken = quint64;
    // Samples the process at once and then every second, until the token returned here is
    // ended, another loop begins or the panel hides.
    StatsToken beginStats(Pid pid);
    // Stops sampling when `token` names the running loop; a stale token does nothing.
    // stats() keeps its last value.
    void endStats(StatsToken token);

    // --- Listener actions (PortStoreActions.cpp) ---

    std::optional<QUrl> url(const ListeningPort &listener) const;
    bool canOpenProject(const ListeningPort &listener) const;
    void open(const ListeningPort &listener);
    void copyURL(const ListeningPort &listener);
    void copyAddress(const ListeningPort &listener);
    void copyPID(const ListeningPort &listener);
    void hide(const ListeningPort &listener);
    void togglePin(const ListeningPort &listener);
    void reveal(const ListeningPort &listener);
    void openInEditor(const ListeningPort &listener);
    void openTerminal(const ListeningPort &listener);

    // --- Navigation ---

    // Dismisses one layer: the confirmation, the detail screen, the search text, the panel.
    void escape();
    // Return in the search field: a port number typed there asks to stop the first visible
    // stoppable listener on that port.
    void submitQuery();

    // --- Answers to notifications (PortStoreNotifications.cpp) ---

    // The process that held a port when a notice about the port went out; the exact start
    // time tells it from a later process that got the same id.
    struct PortHolder
    {
        Pid pid = 0;
        std::optional<quint64> startTicks;
        friend bool operator==(const PortHolder &, const PortHolder &) = default;
    };
    // The user's answer to a notice, by the notice's action name: "kill-free" stops the
    // port's `holder` while it still holds the port (a toast says so when another process
    // holds it now) and announces the port free once nobody holds it after the stop,
    // "open" opens the port's address, "kill-all" stops every development server.
    // Anything else does nothing.
    void handleNotificationAction(const QString &action, std::optional<Port> port,
                                  const std::optional<PortHolder> &holder);

signals:
    void portsChanged();
    void hasLoadedChanged();
    void routeChanged();
    void confirmChanged();
    void queryChanged();
    void segmentChanged();
    void toastChanged();
    void killingChanged();
    void statsChanged();
    void searchFocusTokenChanged();
    void activeConflictChanged();
    void panelVisibleChanged();

private:
    struct ScanResult
    {
        QList<ListeningPort> listeners;
        QList<PortConflict> conflicts;
        // The listeners' project roots that hold a local development certificate.
        QSet<QString> certifiedRoots;
    };

    void pollTurn(quint64 loop);
    // Calls `handled` once the result has been applied or dropped.
    void startRefresh(std::function<void()> handled);
    void applyScan(quint64 sequence, ScanResult result);
    // The comparison with the previous scan and its bookkeeping (PortStoreAlerts.cpp).
    void handleAlerts(const QList<ListeningPort> &newPorts, const QList<PortConflict> &conflicts);
    void announceConflict(const PortConflict &conflict);
    void panelVisibilityChanged();
    void stopStatsLoop();
    void sampleStats(quint64 loop, Pid pid);
    QList<ListeningPort> searched() const;
    QList<ListeningPort> sortedSection(TideWardenKit::PortCategory category) const;
    // Answers to notifications (PortStoreNotifications.cpp).
    void freePort(Port port, PortHolder holder);
    static QString anotherHolderText(Port port);
    // Kills and their Undo (PortStoreKill.cpp).
    void reportKill(const ListeningPort &listener, const TideWardenKit::KillOutcome &outcome,
                    bool announceFree,
                    const std::optional<TideWardenKit::ProcessSnapshot> &snapshot);
    // What a restart of the listener's process needs, when it may be restarted at all.
    std::optional<TideWardenKit::ProcessSnapshot>
    restartSnapshot(const ListeningPort &listener) const;
    void expectStops(const ListeningPort &listener);
    void relaunch(const QList<TideWardenKit::ProcessSnapshot> &snapshots);
    // Listener actions (PortStoreActions.cpp): the existing folder of its project, if any.
    std::optional<QString> projectFolder(const ListeningPort &listener) const;
    // Lists the folder: called with the scan, off the GUI thread.
    static bool hasLocalCert(const QString &folder);
    static QSet<QString> certifiedRoots(const QList<ListeningPort> &listeners);

    AppSettings &m_settings;
    Engine m_engine;

    QList<ListeningPort> m_ports;
    // Worked out with the scan that published m_ports, so that no address waits on the disk.
    QSet<QString> m_certifiedRoots;
    bool m_hasLoaded = false;
    Route m_route = Route::list();
    std::optional<KillRequest> m_confirm;
    QString m_query;
    Segment m_segment = Segment::all;
    std::optional<Toast> m_toast;
    QSet<QString> m_killing;
    std::optional<ProcessStats> m_stats;
    qint64 m_searchFocusToken = 0;
    std::optional<PortConflict> m_activeConflict;
    bool m_panelVisible = false;
    bool m_isDemo = false;
    // Alert bookkeeping, read by the next comparison only: the previous evaluated scan's
    // port numbers and project process ids, the ports whose disappearance a kill expects,
    // the conflicts already announced.
    QSet<Port> m_previousPorts;
    QSet<Pid> m_previousPIDs;
    QSet<Port> m_expectedStops;
    QSet<QString> m_notifiedConflicts;

    // Shared with the samples in flight, which may outlive the store.
    std::shared_ptr<TideWardenKit::StatsSampler> m_sampler;

    // Each loop, refresh and statistics loop gets a number; a callback whose number is no
    // longer current does nothing.
    quint64 m_pollLoop = 0;
    Clock::Timer m_pollTimer;
    quint64 m_refreshesStarted = 0;
    quint64 m_lastAppliedRefresh = 0;
    Clock::Timer m_toastTimer;
    quint64 m_statsLoop = 0;
    Clock::Timer m_statsTimer;
};

} // namespace TideWarden
