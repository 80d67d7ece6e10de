#pragma once

// The benchmark's synthetic load: idle processes of the current user that hold open
// files, pipes and sockets, some of them listening on loopback and wildcard addresses,
// about half of them working inside small fixture projects.
//
// Cleanup holds whatever happens: the load processes are forked children that die with
// the benchmark (PR_SET_PDEATHSIG) and are killed and reaped by SyntheticLoad's
// destructor and by the interrupt handler; the fixture folder is removed by FixtureTree's
// destructor and, should the benchmark die without unwinding (SIGKILL), by a janitor
// process that waits for the benchmark's end on a pipe.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

struct LoadConfig
{
    std::string shape = "default";
    int processes = 400;
    int descriptors = 150; // open descriptors per process, stdio and listeners included
    int listeners = 200;   // spread evenly over the processes
    int crowded = 0;       // listeners that the first process holds besides its share

    // The counts of a named shape: "default", many processes with a few sockets each, or
    // "wide", where one process holds thousands of listening sockets beside thousands of
    // processes with a couple of hundred descriptors each. Nothing for another name.
    static std::optional<LoadConfig> named(const std::string &shape);
    // The most descriptors that one load process holds.
    int mostDescriptors() const;
    // "shape wide: 2000 processes x 200 descriptors, 200 listening sockets, 3000 more in
    // the first process".
    std::string description() const;
};

struct PidPort
{
    pid_t pid = 0;
    uint16_t port = 0;
    friend auto operator<=>(const PidPort &, const PidPort &) = default;
};
using PidPorts = std::set<PidPort>;

// A temporary folder with fixture projects (package.json, composer.json, pyproject.toml,
// .git/HEAD), a plain folder and a data file.
class FixtureTree
{
public:
    FixtureTree();
    ~FixtureTree();
    FixtureTree(const FixtureTree &) = delete;
    FixtureTree &operator=(const FixtureTree &) = delete;

    const std::string &root() const { return m_root; }
    int projectCount() const;
    // A folder inside project `index`, so that project resolution climbs to find it.
    std::string projectFolder(int index) const;
    std::string plainFolder() const { return m_root + "/plain"; }
    std::string dataFile() const { return m_root + "/plain/data.bin"; }

private:
    void startJanitor();
    void writeFixtures() const;
    void removeAll();

    std::string m_root;
    pid_t m_janitor = -1;
    int m_janitorPipe = -1;
};

class SyntheticLoad
{
public:
    // Starts every process and returns once all of them hold their descriptors.
    SyntheticLoad(const LoadConfig &config, const FixtureTree &tree, bool ipv6);
    ~SyntheticLoad();
    SyntheticLoad(const SyntheticLoad &) = delete;
    SyntheticLoad &operator=(const SyntheticLoad &) = delete;

    // Every (pid, port) that the load listens on.
    const PidPorts &listeners() const { return m_listeners; }
    size_t socketCount() const { return m_socketCount; }
    size_t processCount() const { return m_pids.size(); }

private:
    void startProcess(int index, const std::vector<int> &listenerIndexes, const std::string &folder,
                      const LoadConfig &config, const FixtureTree &tree, int readyFd);
    void waitUntilReady(int readyFd) const;
    void stopAll();

    bool m_ipv6 = false;
    std::vector<pid_t> m_pids;
    PidPorts m_listeners;
    size_t m_socketCount = 0;
};
