// Measures PortScanner::scan side by side with `ss -ltnpH` and `lsof -nP -iTCP
// -sTCP:LISTEN` on a synthetic load, prints a table and, as its last line, the same
// figures as one JSON object. See the README's "Benchmark" section.
//
// The scan runs in this process (CPU time from getrusage(RUSAGE_SELF), so that every
// thread of the scan counts); the tools run as children (CPU time from their rusage).
// Rounds alternate scan, ss, lsof so that drifts of the machine hit all three alike.
// System calls are counted under strace -f -c: for the scan, in a child run of this
// program that scans once and, in a second run, twice; the difference is one scan as
// the application repeats it, without process start-up.

#include "BenchOptions.h"
#include "BenchSupport.h"
#include "ChildRun.h"
#include "Interrupt.h"
#include "SyntheticLoad.h"

#include "PortScanner.h"
#include "ProcessInspector.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using namespace TideWardenKit;

namespace {

// Applies to each single ss or lsof run, not to a round. A run that does not exit cleanly ends the
// whole benchmark through the exception in runTool.
constexpr int toolTimeoutSeconds = 60;
// Far longer than the tools' limit because strace stops the traced process at every system call. A
// run that fails here only makes the system call figures unavailable.
constexpr int straceTimeoutSeconds = 300;

// The help texts in parseSettings repeat these defaults as words, so a changed default needs a
// changed text too.
struct Settings
{
    LoadConfig load;
    int rounds = 15;
    int warmup = 3;
};

struct Sample
{
    double wallMs = 0;
    double cpuMs = 0;
};

// The samples of one contender over all rounds, and what it found in each.
struct Contender
{
    // The first table column is 30 characters wide; a longer label pushes the figures of its row
    // to the right.
    std::string label;
    bool available = false;
    std::vector<Sample> samples;
    // One set per recorded round, so index i means the same round for every contender that ran.
    // checkListeners relies on that. It holds because a failing tool throws instead of leaving a
    // round out.
    std::vector<PidPorts> found;
    // Can exceed the size of the last set in `found`: two rows with the same pid and port, say for
    // two addresses, make one pair.
    size_t rows = 0; // listeners printed or returned in the last round

    Spread wall() const { return spreadOf(column(&Sample::wallMs)); }
    Spread cpu() const { return spreadOf(column(&Sample::cpuMs)); }

private:
    // The member pointer picks the figure, so wall and CPU time share one loop. A tool that is not
    // installed has no samples and yields an empty vector.
    std::vector<double> column(double Sample::*field) const
    {
        std::vector<double> values;
        for (const Sample &sample : samples)
            values.push_back(sample.*field);
        return values;
    }
};

// The total since the process started, so only the difference of two readings means anything.
// Children are not part of RUSAGE_SELF, which keeps the ss and lsof runs out of it. A time of 1 s
// and 250000 us comes out as 1250 ms.
double cpuMsOfProcess()
{
    rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) {
        return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

Sample timedScan(QList<ListeningPort> &listeners)
{
    // The CPU readings enclose the clock readings, so the cost of getrusage stays out of the wall
    // time.
    const double cpuBefore = cpuMsOfProcess();
    const auto start = std::chrono::steady_clock::now();
    // Assigning also releases what the list held before, inside the measured span. runScan passes
    // a fresh list each time, so no earlier result is freed here.
    listeners = PortScanner::scan(ScanOptions());
    const auto end = std::chrono::steady_clock::now();
    return {std::chrono::duration<double, std::milli>(end - start).count(),
            cpuMsOfProcess() - cpuBefore};
}

// A warm-up round does the same scan and drops the result. The pairs are built after timedScan has
// returned, so their cost is in neither figure.
void runScan(Contender &scan, bool record)
{
    QList<ListeningPort> listeners;
    const Sample sample = timedScan(listeners);
    if (!record)
        return;
    PidPorts pairs;
    for (const ListeningPort &listener : listeners)
        pairs.insert({listener.pid, listener.port});
    scan.samples.push_back(sample);
    scan.found.push_back(std::move(pairs));
    scan.rows = size_t(listeners.size());
}

// `parseOutput` turns the tool's own output format into pairs and a row count. A missing tool is
// skipped, which leaves its samples and sets empty.
void runTool(Contender &tool, const std::vector<std::string> &argv,
             ToolListing (*parseOutput)(const std::string &), bool record)
{
    if (!tool.available)
        return;
    const ChildRun run = runChild(argv, toolTimeoutSeconds);
    // Checked before `record`, so a broken tool stops the benchmark in the first warm-up round
    // already.
    if (!run.exitedCleanly)
        throw std::runtime_error(tool.label + " failed or timed out");
    if (!record)
        return;
    // Parsing happens in this process after the child has ended and does not count towards the
    // tool's times.
    ToolListing listing = parseOutput(run.output);
    tool.samples.push_back({run.wallMs, run.cpuMs});
    tool.found.push_back(std::move(listing.pairs));
    tool.rows = listing.rows;
}

// --- System call counts -----------------------------------------------------------------

struct SyscallFigures
{
    // Set last, once all three traced runs have succeeded. While it is false, the counts below are
    // empty or zero and stand for nothing measured.
    bool available = false;
    SyscallCounts scan;    // one scan, start-up excluded
    SyscallCounts ss;      // one whole `ss -ltnp` run
    long scanChildRun = 0; // a whole child run that scans once, start-up included
};

// Runs the command under strace and returns its calls by name, or nothing if the run failed. The
// summary goes to a file to keep it apart from the command's own output.
std::optional<SyscallCounts> straceCounts(const std::string &strace, const std::string &folder,
                                          std::vector<std::string> command)
{
    const std::string summary = folder + "/strace-summary.txt";
    // The "--" ends strace's options; what follows, such as "-ltnp", belongs to the traced
    // command.
    std::vector<std::string> argv{strace, "-f", "-c", "-o", summary, "--"};
    argv.insert(argv.end(), command.begin(), command.end());
    const ChildRun run = runChild(argv, straceTimeoutSeconds);
    // The file is read and deleted before the exit status is looked at, so a failed run leaves no
    // summary behind for the next one, which uses the same path.
    std::ifstream file(summary);
    std::stringstream text;
    text << file.rdbuf();
    ::unlink(summary.c_str());
    if (!run.exitedCleanly)
        return std::nullopt;
    return parseStraceSummary(text.str());
}

// Needs both strace and ss. Each early return hands back figures that are still marked
// unavailable.
SyscallFigures countSyscalls(const std::string &strace, const std::string &ss,
                             const std::string &folder)
{
    SyscallFigures figures;
    if (strace.empty() || ss.empty())
        return figures;
    char self[4096];
    // The link is resolved here because inside the strace child it would lead to strace itself.
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return figures;
    const std::string exe(self, size_t(length));
    const auto once = straceCounts(strace, folder, {exe, "--scan-child", "1"});
    const auto twice = straceCounts(strace, folder, {exe, "--scan-child", "2"});
    const auto tool = straceCounts(strace, folder, {ss, "-ltnp"});
    if (!once || !twice || !tool)
        return figures;
    // If one scan run makes 1500 openat calls and the two-scan run 2100, a scan costs 600. A call
    // missing from the first run counts in full; start-up calls, equal in both, cancel out.
    // Differences of zero or less are dropped, so the total adds up increases only.
    for (const auto &[name, calls] : *twice) {
        const long delta = calls - (once->contains(name) ? once->at(name) : 0);
        if (delta > 0)
            figures.scan[name] = delta;
    }
    figures.ss = *tool;
    figures.scanChildRun = total(*once);
    figures.available = true;
    return figures;
}

// The largest entries, "readlinkat 60000, openat 1200, ...".
std::string topCalls(const SyscallCounts &counts, size_t limit)
{
    // The count comes first in the pair so that sorting orders by it; equal counts fall back to
    // the name.
    std::vector<std::pair<long, std::string>> sorted;
    for (const auto &[name, calls] : counts)
        sorted.emplace_back(calls, name);
    // Sorting through reverse iterators puts the largest first. With limit 2, openat 1200, read 90
    // and readlinkat 60000 give "readlinkat 60000, openat 1200".
    std::sort(sorted.rbegin(), sorted.rend());
    std::string text;
    for (size_t i = 0; i < std::min(limit, sorted.size()); ++i)
        text += (i ? ", " : "") + sorted[i].second + " " + std::to_string(sorted[i].first);
    return text;
}

// --- Checks -----------------------------------------------------------------------------

struct Check
{
    size_t roundsMissingLoad = 0; // rounds in which the scan missed a load listener
    size_t ssPairsOfUser = 0;     // distinct (pid, port) that ss found for this user
    PidPorts missedFromSs;        // of those, the ones the scan did not find
    bool passed() const { return roundsMissingLoad == 0 && missedFromSs.empty(); }
};

// std::includes needs both ranges sorted alike, which the sets guarantee: by pid, then by port. An
// empty `part` is always included.
bool includes(const PidPorts &all, const PidPorts &part)
{
    return std::includes(all.begin(), all.end(), part.begin(), part.end());
}

// A listener that ss saw in round i counts as missed only when neither the scan just
// before it nor the one just after found it: other programs come and go meanwhile.
Check checkListeners(const Contender &scan, const Contender &ss, const PidPorts &load)
{
    Check check;
    // A round counts once, whether the scan missed one load listener or many.
    for (const PidPorts &found : scan.found)
        check.roundsMissingLoad += includes(found, load) ? 0 : 1;
    const Uid me = ::getuid();
    // Remembers the answer per pid, so a process seen in many rounds is looked up once. The lookup
    // comes after the rounds; a pid without info by then counts as another user's and is left out.
    std::map<pid_t, bool> mine;
    PidPorts ofUser;
    for (size_t round = 0; round < ss.found.size(); ++round) {
        for (const PidPort &pair : ss.found[round]) {
            if (!mine.contains(pair.pid)) {
                const auto info = ProcessInspector::bsdInfo(pair.pid);
                mine[pair.pid] = info && info->uid == me;
            }
            if (!mine[pair.pid])
                continue;
            ofUser.insert(pair);
            // Indexing by the ss round is valid because both contenders record in the same loop.
            // Within a round the scan runs before ss, so `round` is the scan before and `round +
            // 1` the one after; the last round has only the first.
            const bool before = scan.found[round].contains(pair);
            const bool after =
                round + 1 < scan.found.size() && scan.found[round + 1].contains(pair);
            if (!before && !after)
                check.missedFromSs.insert(pair);
        }
    }
    check.ssPairsOfUser = ofUser.size();
    return check;
}

// --- Output -----------------------------------------------------------------------------

QJsonObject toJson(const Contender &contender)
{
    // An absent tool gets this key alone, so a reader of the JSON must test it before asking for
    // the times.
    if (!contender.available)
        return {{u"available"_s, false}};
    return {{u"available"_s, true},
            {u"wall_ms"_s, toJson(contender.wall())},
            {u"cpu_ms"_s, toJson(contender.cpu())},
            {u"listeners"_s, qint64(contender.rows)},
            {u"pid_ports"_s, qint64(contender.found.empty() ? 0 : contender.found.back().size())}};
}

// The cast is needed because a plain long is ambiguous among QJsonValue's number constructors.
QJsonObject toJson(const SyscallCounts &counts)
{
    QJsonObject object;
    for (const auto &[name, calls] : counts)
        object.insert(QString::fromStdString(name), qint64(calls));
    return object;
}

// Adds the key to its own copy of the load's JSON. It is separate from the shared toJson because
// app_bench writes the same load object without this key.
QJsonObject withIPv6(QJsonObject load, bool ipv6)
{
    load.insert(u"ipv6"_s, ipv6);
    return load;
}

void printRow(const Contender &contender)
{
    if (!contender.available) {
        std::cout << "  " << contender.label << ": not installed\n";
        return;
    }
    const Spread wall = contender.wall();
    const Spread cpu = contender.cpu();
    char line[512];
    // The widths match the two heading lines that benchmark prints; change them together.
    std::snprintf(
        line, sizeof line, "  %-30s %8.2f  [%7.2f %7.2f]  %8.2f  [%7.2f %7.2f]  %6zu %8zu\n",
        contender.label.c_str(), wall.median, wall.q1, wall.q3, cpu.median, cpu.q1, cpu.q3,
        contender.rows, contender.found.empty() ? size_t(0) : contender.found.back().size());
    std::cout << line;
}

// The traced side of countSyscalls. It prints once however many scans it makes, so the output
// cancels out in the difference between the two runs.
int runScanChild(int scans)
{
    QList<ListeningPort> listeners;
    for (int i = 0; i < scans; ++i)
        listeners = PortScanner::scan(ScanOptions());
    std::cout << listeners.size() << '\n';
    return 0;
}

// Nothing when the benchmark is to run, else the exit code.
std::optional<int> parseSettings(const QStringList &arguments, Settings &settings)
{
    BenchOptions options(
        u"Benchmarks the listener scan against ss and lsof on a synthetic load."_s);
    options.addLoad(settings.load);
    options.addNumber(u"rounds"_s, u"Measured rounds (default 15)."_s, 1, settings.rounds);
    options.addNumber(u"warmup"_s, u"Warm-up rounds, not measured (default 3)."_s, 0,
                      settings.warmup);
    return options.parse(arguments);
}

int benchmark(const Settings &settings)
{
    // Must come before the load starts, since forked processes inherit the limit.
    raiseDescriptorLimit(settings.load.mostDescriptors());
    const bool ipv6 = hasIPv6();
    // Declared before the load so that it is destroyed after it: the processes are gone before
    // their folders are removed.
    FixtureTree tree;
    const std::string ssPath = findTool("ss");
    const std::string lsofPath = findTool("lsof");
    const std::string stracePath = findTool("strace");

    utsname system = {};
    ::uname(&system);
    std::cout << "Listener scan benchmark, " << settings.load.description() << " ("
              << (ipv6 ? "IPv4 and IPv6" : "IPv4 only") << ", loopback and wildcard); "
              << settings.rounds << " rounds after " << settings.warmup << " warm-up rounds\n"
              << "Machine: " << std::thread::hardware_concurrency() << " CPUs, Linux "
              << system.release << ", " << ProcessInspector::allPIDs().size()
              << " processes before the load\n\n";

    // The machine as it stands.
    Contender idle{"scan without the load", true};
    // Runs before the load exists, with the same warm-up, to show what the scan costs on this
    // machine anyway.
    for (int round = 0; round < settings.warmup + settings.rounds; ++round) {
        Interrupt::check();
        runScan(idle, round >= settings.warmup);
    }

    std::cout << "Starting the load..." << std::flush;
    const SyntheticLoad load(settings.load, tree, ipv6);
    std::cout << " " << load.processCount() << " processes, " << load.socketCount()
              << " listeners, " << ProcessInspector::allPIDs().size()
              << " processes on the machine\n\n";

    Contender scan{"PortScanner::scan", true};
    Contender ss{"ss -ltnpH", !ssPath.empty()};
    Contender lsof{"lsof -nP -iTCP -sTCP:LISTEN", !lsofPath.empty()};
    // With 3 warm-up and 15 measured rounds, rounds 0 to 2 are dropped and 3 to 17 recorded, so
    // round 3 becomes index 0 of `samples` and `found`.
    for (int round = 0; round < settings.warmup + settings.rounds; ++round) {
        const bool record = round >= settings.warmup;
        Interrupt::check();
        runScan(scan, record);
        runTool(ss, {ssPath, "-ltnpH"}, parseSs, record);
        runTool(lsof, {lsofPath, "-nP", "-iTCP", "-sTCP:LISTEN"}, parseLsof, record);
    }
    // The load must still be running here, as checkListeners looks up the owner of each pid.
    // Without ss the default Check stands, which counts as passed.
    const Check check = ss.available ? checkListeners(scan, ss, load.listeners()) : Check{};
    Interrupt::check();
    std::cout << "Counting system calls under strace..." << std::flush;
    // Comes after the timed rounds, so that tracing cannot slow them, but while the load is up, so
    // that the counts reflect it.
    const SyscallFigures syscalls = countSyscalls(stracePath, ssPath, tree.root());
    std::cout << (syscalls.available ? " done\n\n" : " not available\n\n");

    std::cout << "                                    wall ms                     CPU ms"
                 "                  found\n"
                 "                                 median  [   q1      q3 ]    median  [   q1"
                 "      q3 ]    rows pid:port\n";
    printRow(scan);
    printRow(ss);
    printRow(lsof);
    printRow(idle);

    // Medians keep a single slow round from shifting the ratio. Below 1 the scan is the cheaper
    // one: 12 ms against 30 ms gives 0.4, which meets the 0.5 target.
    const double wallVsSs = ratio(scan.wall().median, ss.wall().median);
    const double cpuVsSs = ratio(scan.cpu().median, ss.cpu().median);
    const double wallVsLsof = ratio(scan.wall().median, lsof.wall().median);
    const double cpuVsLsof = ratio(scan.cpu().median, lsof.cpu().median);
    const long scanCalls = total(syscalls.scan);
    const long ssCalls = total(syscalls.ss);
    const double callsVsSs = ratio(double(scanCalls), double(ssCalls));
    std::cout << "\nRatios (medians): scan/ss wall " << format(wallVsSs) << ", CPU "
              << format(cpuVsSs) << "; scan/lsof wall " << format(wallVsLsof) << ", CPU "
              << format(cpuVsLsof) << "\n";
    if (syscalls.available)
        std::cout << "System calls: one scan " << scanCalls << " (" << topCalls(syscalls.scan, 6)
                  << ")\n"
                  << "              one ss -ltnp " << ssCalls << " (" << topCalls(syscalls.ss, 6)
                  << ")\n"
                  << "              scan/ss " << format(callsVsSs)
                  << " (a whole child run that starts up and scans once: " << syscalls.scanChildRun
                  << ")\n";
    if (ss.available) {
        std::cout << "Check: the scan found all " << load.listeners().size()
                  << " load listeners in " << (scan.found.size() - check.roundsMissingLoad)
                  << " of " << scan.found.size() << " rounds; of the " << check.ssPairsOfUser
                  << " pid:port pairs that ss found for this user's processes it missed "
                  << check.missedFromSs.size() << "\n";
        for (const PidPort &pair : check.missedFromSs)
            std::cout << "  missed: pid " << pair.pid << " port " << pair.port << "\n";
    }

    const Target targets[] = {
        {"wall <= 0.5 x ss", wallVsSs, 0.5, ss.available},
        {"CPU <= ss", cpuVsSs, 1.0, ss.available},
        {"syscalls <= 0.6 x ss", callsVsSs, 0.6, syscalls.available},
    };
    std::cout << "Targets:";
    QJsonObject targetJson;
    for (const Target &target : targets) {
        std::cout << "  " << target.name << ": "
                  << (target.measured ? format(target.value) + (target.met() ? " met" : " missed")
                                      : std::string("not measured"))
                  << ";";
        targetJson.insert(QString::fromLatin1(target.name), QJsonObject{{u"ratio"_s, target.value},
                                                                        {u"limit"_s, target.limit},
                                                                        {u"met"_s, target.met()}});
    }
    std::cout << "\n\n";

    const QJsonObject json{
        {u"load"_s, withIPv6(toJson(settings.load, load.socketCount()), ipv6)},
        {u"rounds"_s, settings.rounds},
        {u"warmup"_s, settings.warmup},
        {u"scan"_s, toJson(scan)},
        {u"ss"_s, toJson(ss)},
        {u"lsof"_s, toJson(lsof)},
        {u"scan_without_load"_s, toJson(idle)},
        {u"ratios"_s, QJsonObject{{u"scan_ss_wall"_s, wallVsSs},
                                  {u"scan_ss_cpu"_s, cpuVsSs},
                                  {u"scan_lsof_wall"_s, wallVsLsof},
                                  {u"scan_lsof_cpu"_s, cpuVsLsof},
                                  {u"scan_ss_syscalls"_s, callsVsSs}}},
        {u"syscalls"_s, QJsonObject{{u"available"_s, syscalls.available},
                                    {u"scan"_s, qint64(scanCalls)},
                                    {u"ss"_s, qint64(ssCalls)},
                                    {u"scan_child_run"_s, qint64(syscalls.scanChildRun)},
                                    {u"scan_by_call"_s, toJson(syscalls.scan)},
                                    {u"ss_by_call"_s, toJson(syscalls.ss)}}},
        {u"check"_s, QJsonObject{{u"passed"_s, check.passed()},
                                 {u"rounds_missing_load"_s, qint64(check.roundsMissingLoad)},
                                 {u"ss_pid_ports_of_user"_s, qint64(check.ssPairsOfUser)},
                                 {u"missed_from_ss"_s, qint64(check.missedFromSs.size())}}},
        {u"targets"_s, targetJson},
    };
    // The compact form has no line breaks, which keeps the whole object on the last line.
    std::cout << QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString() << std::endl;
    // Only a failed listener check makes the exit code 1; missed targets are reported but do not
    // change it.
    return check.passed() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Built from argv without a QCoreApplication, so the traced child run starts up without one.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // Handled before the option parser, which is not told of this argument. A count that is no
    // number reads as 0 and is raised to one scan.
    if (arguments.size() == 3 && arguments[1] == QLatin1String("--scan-child"))
        return runScanChild(std::max(1, arguments[2].toInt()));

    Settings settings;
    if (const auto exitCode = parseSettings(arguments, settings))
        return *exitCode;
    // Has to follow the parsing, as its argument depends on the process count (400 gives 408), and
    // to precede benchmark, which starts the children.
    Interrupt::install(size_t(settings.load.processes) + 8);
    try {
        return benchmark(settings);
    } catch (const Interrupt::Interrupted &interrupted) {
        // By the time a handler runs, benchmark's locals have been destroyed, so the load and the
        // fixture folder are already gone.
        std::cerr << "\nInterrupted; the load is gone and its folder removed.\n";
        Interrupt::dieOf(interrupted.signal);
    } catch (const std::exception &error) {
        std::cerr << "\nscan_bench: " << error.what() << "\n";
        // The same code as a failed check; the difference is that no JSON line was completed
        // before the error.
        return 1;
    }
}
