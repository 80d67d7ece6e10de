#pragma once

// Runs the tools that the scan is compared with as child processes: wall time from spawn
// to reaping, CPU time from the child's own rusage, standard output kept for parsing. A
// child that outlives its time limit is killed and reaped.

#include "SyntheticLoad.h"

#include <map>
#include <string>
#include <vector>

struct ChildRun
{
    bool exitedCleanly = false; // exit status 0 within the time limit
    double wallMs = 0;
    double cpuMs = 0;
    std::string output;
};

// `argv[0]` is an absolute path.
ChildRun runChild(const std::vector<std::string> &argv, int timeoutSeconds);

// The absolute path of `name` in PATH or the sbin folders, or empty.
std::string findTool(const std::string &name);

struct ToolListing
{
    size_t rows = 0; // the listener lines the tool printed
    PidPorts pairs;  // every (pid, port) among them
};
// `ss -ltnpH` output: one socket a line, its holders as pid= entries.
ToolListing parseSs(const std::string &output);
// `lsof -nP -iTCP -sTCP:LISTEN` output: a header, then one holder and socket a line.
ToolListing parseLsof(const std::string &output);

// System call counts by name from the summary that `strace -c -o FILE` writes.
using SyscallCounts = std::map<std::string, long>;
SyscallCounts parseStraceSummary(const std::string &summary);
long total(const SyscallCounts &counts);
