#include "PortStore.h"

#include "ConflictDetector.h"
#include "Handover.h"
#include "IncrementalScanner.h"
#include "Presentation.h"
#include "StatsSampler.h"

#include <QPromise>

#include <malloc.h>

namespace TideWarden {

namespace {

constexpr double conflictWindowSeconds = 20;
constexpr double toastSeconds = 2.6;
constexpr double undoToastSeconds = 6.0;
constexpr double statsPeriodSeconds = 1.0;

// Stores `value` and says whether it differed.
template <typename T> bool assign(T &field, T value)
{
    if (field == value)
        return false;
    field = std::move(value);
    return true;
}

} // namespace

PortStore::Engine PortStore::Engine::standard()
{
    return {&Clock::system(),
            [scanner = std::make_shared<TideWardenKit::IncrementalScanner>()](
                const TideWardenKit::ScanOptions &options) { return scanner->scan(options); },
            &TideWardenKit::ConflictDetector::attempts};
}

namespace {

PortStore::Engine completed(PortStore::Engine engine)
{
    if (!engine.scan || !engine.conflicts) {
        PortStore::Engine standard = PortStore::Engine::standard();
        if (!engine.scan)
            engine.scan = std::move(standard.scan);
        if (!engine.conflicts)
            engine.conflicts = std::move(standard.conflicts);
    }
    return engine;
}

} // namespace

PortStore::PortStore(AppSettings &settings, QObject *parent) : PortStore(settings, Engine(), parent)
{
}

PortStore::PortStore(AppSettings &settings, Engine engine, QObject *parent)
    : QObject(parent), m_settings(settings), m_engine(completed(std::move(engine))),
      m_sampler(std::make_shared<TideWardenKit::StatsSampler>())
{
}

// Out of line: the members' timers and the sampler are destroyed here.
PortStore::~PortStore() = default;

void PortStore::setPorts(QList<ListeningPort> ports)
{
    if (assign(m_ports, std::move(ports)))
        emit portsChanged();
}

void PortStore::setHasLoaded(bool loaded)
{
    if (assign(m_hasLoaded, loaded))
        emit hasLoadedChanged();
}

void PortStore::setRoute(Route route)
{
    if (assign(m_route, std::move(route)))
        emit routeChanged();
}

void PortStore::setConfirm(std::optional<KillRequest> request)
{
    if (assign(m_confirm, std::move(request)))
        emit confirmChanged();
}

void PortStore::setQuery(QString query)
{
    if (assign(m_query, std::move(query)))
        emit queryChanged();
}

void PortStore::setSegment(Segment segment)
{
    if (assign(m_segment, segment))
        emit segmentChanged();
}

void PortStore::setToast(std::optional<Toast> toast)
{
    m_toast = std::move(toast);
    emit toastChanged();
}

void PortStore::setKilling(QSet<QString> ids)
{
    if (assign(m_killing, std::move(ids)))
        emit killingChanged();
}

void PortStore::setStats(std::optional<ProcessStats> stats)
{
    if (assign(m_stats, stats))
        emit statsChanged();
}

void PortStore::setSearchFocusToken(qint64 token)
{
    if (assign(m_searchFocusToken, token))
        emit searchFocusTokenChanged();
}

void PortStore::setActiveConflict(std::optional<PortConflict> conflict)
{
    if (assign(m_activeConflict, std::move(conflict)))
        emit activeConflictChanged();
}

void PortStore::setPanelVisible(bool visible)
{
    if (!assign(m_panelVisible, visible))
        return;
    emit panelVisibleChanged();
    panelVisibilityChanged();
}

// --- Poll loop and refresh ---

void PortStore::startPolling()
{
    if (m_isDemo)
        return;
    m_pollTimer.cancel();
    pollTurn(++m_pollLoop);
}

// The mode and the panel's state are read afresh on every turn; a sleep is measured from
// its own start, so the time a scan takes adds to the period.
void PortStore::pollTurn(quint64 loop)
{
    if (loop != m_pollLoop)
        return;
    const Presentation::Cadence cadence =
        Presentation::pollCadence(m_settings.data().refresh, m_panelVisible);
    const auto sleep = [this, loop, seconds = cadence.sleepSeconds] {
        // A loop replaced while its refresh ran ends here.
        if (loop == m_pollLoop)
            m_pollTimer = clock().start(seconds, this, [this, loop] { pollTurn(loop); });
    };
    if (cadence.refreshes)
        startRefresh(sleep);
    else
        sleep();
}

QFuture<void> PortStore::refresh()
{
    if (m_isDemo)
        return QtFuture::makeReadyFuture();
    // Finishes when the result has been handled; cancelled when the store goes first.
    auto handled = std::make_shared<QPromise<void>>();
    handled->start();
    QFuture<void> future = handled->future();
    startRefresh([handled] { handled->finish(); });
    return future;
}

void PortStore::startRefresh(std::function<void()> handled)
{
    const SettingsData &data = m_settings.data();
    const QSet<Port> watched(data.watchedPorts.cbegin(), data.watchedPorts.cend());
    const bool searchConflicts = data.notifyTaken;
    const quint64 sequence = ++m_refreshesStarted;
    inBackground(
        this,
        [scan = m_engine.scan, conflicts = m_engine.conflicts, options = m_settings.scanOptions(),
         watched, searchConflicts] {
            ScanResult result{scan(options), {}, {}};
            result.certifiedRoots = certifiedRoots(result.listeners);
            if (searchConflicts)
                result.conflicts = conflicts(watched, result.listeners, conflictWindowSeconds);
            // What a scan frees on the pool's threads stays in their malloc arenas, and a
            // full walk of a busy machine frees megabytes: hand the whole pages back.
            ::malloc_trim(0);
            return result;
        },
        [this, sequence, handled = std::move(handled)](ScanResult result) {
            applyScan(sequence, std::move(result));
            handled();
        });
}

// Refreshes overlap and their scans may finish in any order: a result older than the one
// applied last is dropped, so a server that just stopped cannot come back from a slow
// scan, nor be compared twice.
void PortStore::applyScan(quint64 sequence, ScanResult result)
{
    if (sequence <= m_lastAppliedRefresh)
        return;
    m_lastAppliedRefresh = sequence;
    const bool certificatesChanged = assign(m_certifiedRoots, std::move(result.certifiedRoots));
    if (assign(m_ports, result.listeners) || certificatesChanged)
        emit portsChanged();
    handleAlerts(result.listeners, result.conflicts);
    setHasLoaded(true);
}

// --- Toasts and detail statistics ---

void PortStore::showToast(const QString &text, std::function<void()> undo)
{
    const double seconds = undo ? undoToastSeconds : toastSeconds;
    setToast(Toast{.text = text, .undo = std::move(undo)});
    m_toastTimer.cancel();
    m_toastTimer = clock().start(seconds, this, [this] { setToast(std::nullopt); });
}

PortStore::StatsToken PortStore::beginStats(Pid pid)
{
    stopStatsLoop();
    if (m_isDemo)
        return m_statsLoop;
    m_sampler->reset();
    setStats(std::nullopt);
    sampleStats(m_statsLoop, pid);
    return m_statsLoop;
}

void PortStore::endStats(StatsToken token)
{
    if (token == m_statsLoop)
        stopStatsLoop();
}

// Every loop number is used once: a token of an ended loop stays stale.
void PortStore::stopStatsLoop()
{
    ++m_statsLoop;
    m_statsTimer.cancel();
}

// One sample at a time per loop: the next is taken a second after the last one arrived.
void PortStore::sampleStats(quint64 loop, Pid pid)
{
    inBackground(
        this, [sampler = m_sampler, pid] { return sampler->sample(pid); },
        [this, loop, pid](std::optional<ProcessStats> sample) {
            if (loop != m_statsLoop)
                return;
            // A process that can no longer be read keeps its last figures on screen.
            if (sample)
                setStats(*sample);
            m_statsTimer = clock().start(statsPeriodSeconds, this,
                                         [this, loop, pid] { sampleStats(loop, pid); });
        });
}

} // namespace TideWarden
