// Measures what the running application costs on a busy desktop: the synthetic load of
// scan_bench, Tide Warden started as a user would run it (an X server, a session bus, a
// temporary home with default settings, the panel hidden), and beside it the loop a user
// might leave running in a terminal instead, `ss -ltnpH` every 2.5 seconds. Over the same
// window it reports the CPU time of each, then the application's memory, then the time
// from a panel toggle to the panel's first painted frame. The last line holds every figure
// as one JSON object. See the README's "Benchmark" section.
//
// The toggle goes through the application's own entry point on the session bus (what a
// second start or the desktop's launcher does); the first painted frame is the first
// damage to the panel's window that the X server reports (XDamage), so the figure covers
// the whole way from the request to pixels in the window.

#include "BenchOptions.h"
#include "BenchSupport.h"
#include "ChildRun.h"
#include "DesktopSession.h"
#include "Interrupt.h"
#include "PrivateNetwork.h"
#include "SyntheticLoad.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double ssIntervalSeconds = 2.5;
constexpr int settleSeconds = 6;

struct Settings
{
    LoadConfig load;
    int seconds = 60;
    int opens = 20;
    QString app = QStringLiteral(TIDEWARDEN_PATH);
};

// What the application is to stay within on each load shape: on the default one what a
// tray program should cost, on the wide one (thousands of listeners) a bound that still
// grows with the listeners but never with their square.
struct Limits
{
    const char *memoryName;
    double memoryMB;
    const char *toggleName;
    double toggleMs;
};

Limits limitsOf(const LoadConfig &load)
{
    if (load.shape == "wide")
        return {"VmRSS < 100 MB", 100, "toggle to paint < 100 ms", 100};
    return {"VmRSS < 40 MB", 40, "toggle to paint < 30 ms", 30};
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// User and system time of a process and of its reaped children, from its stat file.
std::optional<double> cpuMsOf(qint64 pid)
{
    QFile file(u"/proc/%1/stat"_s.arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = file.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 15)
        return std::nullopt;
    double ticks = 0;
    for (int field = 11; field <= 14; ++field) // utime, stime, cutime, cstime
        ticks += fields[field].toDouble();
    return ticks * 1000.0 / double(::sysconf(_SC_CLK_TCK));
}

// A "Vm…:" line of the status file, in MiB.
double statusMiB(qint64 pid, const char *key)
{
    QFile file(u"/proc/%1/status"_s.arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').value(0).toDouble() /
                   1024.0;
    }
    return 0;
}

// The application under measurement; stopped and reaped when the object goes.
class App
{
public:
    App(const Settings &settings, const QString &home, const PrivateBus &bus)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, home);
        environment.insert(u"XDG_CONFIG_HOME"_s, home + u"/.config"_s);
        environment.insert(u"XDG_DATA_HOME"_s, home + u"/.local/share"_s);
        environment.insert(u"XDG_RUNTIME_DIR"_s, home + u"/run"_s);
        environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus.address());
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        environment.remove(u"WAYLAND_DISPLAY"_s);
        m_process.setProcessEnvironment(environment);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(settings.app, {});
        if (!m_process.waitForStarted(10'000))
            throw std::runtime_error("cannot start " + settings.app.toStdString());
        Interrupt::registerChild(pid_t(m_process.processId()));
    }
    ~App()
    {
        const auto pid = pid_t(m_process.processId());
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid, SIGTERM);
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished(-1);
            }
        }
        Interrupt::unregisterChild(pid);
    }

    qint64 pid() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
};

// The settings of a user who has been through the welcome window: all defaults otherwise.
void writeSettings(const QString &home)
{
    const QString folder = home + u"/.config/tidewarden"_s;
    QDir().mkpath(folder);
    QDir().mkpath(home + u"/run"_s);
    QFile file(folder + u"/settings.v1.json"_s);
    if (!file.open(QIODevice::WriteOnly) || file.write(R"({"hasOnboarded": true})") < 0)
        throw std::runtime_error("cannot write the settings file");
}

bool waitForBusName(const QDBusConnection &bus, const QString &name, int timeoutMs)
{
    const auto start = Clock::now();
    while (msSince(start) < timeoutMs) {
        Interrupt::check();
        if (bus.interface()->isServiceRegistered(name))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// Watches the X server for the panel's window: maps, unmaps and first damage after a map.
class PanelWatch
{
public:
    explicit PanelWatch(const QString &display)
    {
        m_connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(m_connection))
            throw std::runtime_error("cannot connect to the X server");
        const xcb_query_extension_reply_t *damage =
            xcb_get_extension_data(m_connection, &xcb_damage_id);
        if (!damage || !damage->present)
            throw std::runtime_error("the X server has no DAMAGE extension");
        m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(m_connection,
                                            xcb_damage_query_version(m_connection, 1, 1), nullptr));
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    ~PanelWatch() { xcb_disconnect(m_connection); }

    enum class Seen { mapped, unmapped, painted, nothing };

    // Waits for the next event that concerns the panel. Before the panel is known, the
    // first window that maps is taken for it (the toggle is the only thing that maps one).
    Seen next(int timeoutMs)
    {
        const auto start = Clock::now();
        for (;;) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                const Seen seen = classify(event);
                free(event);
                if (seen != Seen::nothing)
                    return seen;
            }
            const double left = timeoutMs - msSince(start);
            if (left <= 0)
                return Seen::nothing;
            pollfd descriptor{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&descriptor, 1, int(left) + 1);
        }
    }

    // Forgets the damage so far, so that the next paint reports again.
    void rearm()
    {
        if (m_damage != 0)
            xcb_damage_subtract(m_connection, m_damage, XCB_NONE, XCB_NONE);
        xcb_flush(m_connection);
    }

private:
    Seen classify(const xcb_generic_event_t *event)
    {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY) {
            const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event);
            if (m_panel == 0)
                adopt(map->window);
            return map->window == m_panel ? Seen::mapped : Seen::nothing;
        }
        if (type == XCB_UNMAP_NOTIFY) {
            const auto *unmap = reinterpret_cast<const xcb_unmap_notify_event_t *>(event);
            return unmap->window == m_panel ? Seen::unmapped : Seen::nothing;
        }
        if (type == m_damageEvent) {
            const auto *damage = reinterpret_cast<const xcb_damage_notify_event_t *>(event);
            return damage->drawable == m_panel ? Seen::painted : Seen::nothing;
        }
        return Seen::nothing;
    }

    void adopt(xcb_window_t window)
    {
        m_panel = window;
        m_damage = xcb_generate_id(m_connection);
        xcb_damage_create(m_connection, m_damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        xcb_flush(m_connection);
    }

    xcb_connection_t *m_connection = nullptr;
    uint8_t m_damageEvent = 0;
    xcb_window_t m_panel = 0;
    xcb_damage_damage_t m_damage = 0;
};

void togglePanel(const QDBusConnection &bus)
{
    bus.send(QDBusMessage::createMethodCall(u"org.tidewarden.TideWarden"_s,
                                            u"/org/tidewarden/TideWarden"_s,
                                            u"org.tidewarden.TideWarden"_s, u"TogglePanel"_s));
}

// Opens and closes the panel `opens` times after one warm-up open; the times from each
// toggle to the first damage of the panel's window.
std::vector<double> measureOpens(const QDBusConnection &bus, const QString &display, int opens)
{
    PanelWatch watch(display);
    std::vector<double> times;
    bool shown = false;
    for (int open = -1; open < opens; ++open) {
        Interrupt::check();
        watch.rearm();
        const auto start = Clock::now();
        togglePanel(bus);
        bool painted = false;
        for (PanelWatch::Seen seen;
             !painted && (seen = watch.next(5000)) != PanelWatch::Seen::nothing;) {
            if (seen == PanelWatch::Seen::mapped)
                shown = true;
            if (seen == PanelWatch::Seen::painted && shown)
                painted = true;
        }
        if (!painted)
            throw std::runtime_error("the panel did not paint within 5 s of a toggle");
        if (open >= 0)
            times.push_back(msSince(start));
        QThread::msleep(300); // let the panel's own refresh settle, as a user would look
        if (shown) {
            togglePanel(bus);
            for (PanelWatch::Seen seen;
                 shown && (seen = watch.next(5000)) != PanelWatch::Seen::nothing;)
                shown = seen != PanelWatch::Seen::unmapped;
        }
        QThread::msleep(200);
    }
    return times;
}

// Nothing when the benchmark is to run, else the exit code.
std::optional<int> parseSettings(const QStringList &arguments, Settings &settings)
{
    BenchOptions options(
        u"Benchmarks the running application against an ss loop on a synthetic load."_s);
    options.addLoad(settings.load);
    options.addNumber(u"seconds"_s, u"Length of the CPU measurement (default 60)."_s, 5,
                      settings.seconds);
    options.addNumber(u"opens"_s, u"Measured panel opens (default 20)."_s, 1, settings.opens);
    options.addText(u"app"_s, u"The tidewarden executable (default: the built one)."_s, u"path"_s,
                    settings.app);
    return options.parse(arguments);
}

int benchmark(const Settings &settings)
{
    const std::string ssPath = findTool("ss");
    if (ssPath.empty())
        throw std::runtime_error("ss is not installed (Debian package iproute2)");
    raiseDescriptorLimit(settings.load.mostDescriptors());
    // Other programs' listening sockets come and go on a shared machine, and every new one
    // sends a scanner through every process. In a network namespace of the benchmark's
    // own, which the load, the application and ss all share, only the load's sockets are
    // seen, as on an idle machine.
    const QString sharedNetwork = enterPrivateNetwork();
    const bool ipv6 = hasIPv6();
    FixtureTree tree;

    std::cout << "Application benchmark, " << settings.load.description() << "; "
              << settings.seconds << " s of CPU time, then " << settings.opens
              << " panel opens\nNetwork: "
              << (sharedNetwork.isEmpty() ? std::string("a namespace of the benchmark's own")
                                          : "the machine's, " + sharedNetwork.toStdString())
              << "\nStarting the load..." << std::flush;
    const SyntheticLoad load(settings.load, tree, ipv6);
    std::cout << " " << load.processCount() << " processes, " << load.socketCount()
              << " listeners\n";

    XServer display;
    PrivateBus bus;
    if (!display.error().isEmpty() || !bus.error().isEmpty())
        throw std::runtime_error((display.error() + bus.error()).toStdString());
    const QString trayer = QString::fromStdString(findTool("trayer"));
    std::unique_ptr<BackgroundProgram> tray;
    if (!trayer.isEmpty())
        tray = std::make_unique<BackgroundProgram>(trayer, QStringList{});
    QTemporaryDir home;
    if (!home.isValid())
        throw std::runtime_error("no temporary folder");
    writeSettings(home.path());
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), u"app_bench"_s);

    App app(settings, home.path(), bus);
    if (!waitForBusName(connection, u"org.tidewarden.TideWarden"_s, 20'000))
        throw std::runtime_error("the application did not take its name on the bus");
    std::cout << "Tide Warden " << app.pid() << " runs; settling for " << settleSeconds << " s..."
              << std::flush;
    QThread::sleep(settleSeconds);

    std::cout << " measuring " << settings.seconds << " s..." << std::flush;
    const auto start = Clock::now();
    const double appBefore = cpuMsOf(app.pid()).value_or(0);
    double ssCpuMs = 0;
    int ssRuns = 0;
    for (auto next = start; msSince(start) < settings.seconds * 1000.0;) {
        Interrupt::check();
        const ChildRun run = runChild({ssPath, "-ltnpH"}, 60);
        ssCpuMs += run.cpuMs;
        ++ssRuns;
        next += std::chrono::milliseconds(int(ssIntervalSeconds * 1000));
        std::this_thread::sleep_until(
            std::min(next, start + std::chrono::seconds(settings.seconds)));
    }
    const double appCpuMs = cpuMsOf(app.pid()).value_or(0) - appBefore;
    const double windowMs = msSince(start);
    if (!app.isRunning())
        throw std::runtime_error("the application ended during the measurement");
    std::cout << " done\nOpening the panel..." << std::flush;
    const std::vector<double> opens = measureOpens(connection, display.display(), settings.opens);
    const double rss = statusMiB(app.pid(), "VmRSS:");
    const double hwm = statusMiB(app.pid(), "VmHWM:");
    std::cout << " done\n\n";

    const Spread toggle = spreadOf(opens);
    const double cpuRatio = ratio(appCpuMs, ssCpuMs);
    std::cout << "  CPU time over " << format(windowMs / 1000, 1) << " s:  Tide Warden "
              << format(appCpuMs, 0) << " ms, ss loop " << format(ssCpuMs, 0) << " ms (" << ssRuns
              << " runs); ratio " << format(cpuRatio, 3) << "\n"
              << "  Memory at the end:  VmRSS " << format(rss, 1) << " MiB, VmHWM "
              << format(hwm, 1) << " MiB\n"
              << "  Panel toggle to first paint:  median " << format(toggle.median) << " ms ["
              << format(toggle.q1) << " " << format(toggle.q3) << "], max " << format(toggle.max)
              << " ms over " << opens.size() << " opens\n";

    const Limits limits = limitsOf(settings.load);
    const Target targets[] = {
        {"CPU <= 0.2 x ss loop", cpuRatio, 0.2, ssCpuMs > 0},
        {limits.memoryName, rss * 1.048576, limits.memoryMB, rss > 0},
        {limits.toggleName, toggle.median, limits.toggleMs, !opens.empty()},
    };
    std::cout << "Targets:";
    QJsonObject targetJson;
    for (const Target &target : targets) {
        std::cout << "  " << target.name << ": " << format(target.value)
                  << (target.met() ? " met;" : " missed;");
        targetJson.insert(QString::fromLatin1(target.name), QJsonObject{{u"value"_s, target.value},
                                                                        {u"limit"_s, target.limit},
                                                                        {u"met"_s, target.met()}});
    }
    std::cout << "\n\n";
    const QJsonObject json{
        {u"load"_s, toJson(settings.load, load.socketCount())},
        {u"private_network"_s, sharedNetwork.isEmpty()},
        {u"window_ms"_s, windowMs},
        {u"app_cpu_ms"_s, appCpuMs},
        {u"ss_loop_cpu_ms"_s, ssCpuMs},
        {u"ss_runs"_s, ssRuns},
        {u"cpu_ratio"_s, cpuRatio},
        {u"vmrss_mib"_s, rss},
        {u"vmhwm_mib"_s, hwm},
        {u"toggle_to_paint_ms"_s, toJson(toggle)},
        {u"targets"_s, targetJson},
    };
    std::cout << QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString() << std::endl;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    Settings settings;
    if (const auto exitCode = parseSettings(application.arguments(), settings))
        return *exitCode;
    Interrupt::install(size_t(settings.load.processes) + 8);
    try {
        return benchmark(settings);
    } catch (const Interrupt::Interrupted &interrupted) {
        std::cerr << "\nInterrupted; the load and the application are gone.\n";
        Interrupt::dieOf(interrupted.signal);
    } catch (const std::exception &error) {
        std::cerr << "\napp_bench: " << error.what() << "\n";
        return 1;
    }
}
