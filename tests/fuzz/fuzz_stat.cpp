// /proc/PID/stat lines: fields after the last ")" only, and only the first twenty.

#include "FuzzInput.h"
#include "ProcFs.h"

#include <string>

using namespace TideWardenKit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string line(reinterpret_cast<const char *>(data), size);
    const auto fields = ProcFs::parseStat(line);
    if (!fields)
        return 0;
    // The state is the first field after the name.
    const size_t afterName = line.find_first_not_of(" \t\n", line.rfind(')') + 1);
    FUZZ_REQUIRE(afterName != std::string::npos && line[afterName] == fields->state);
    // Fields beyond the ones read change nothing.
    const auto longer = ProcFs::parseStat(line + " 7 8");
    FUZZ_REQUIRE(longer && longer->state == fields->state &&
                 longer->parentPID == fields->parentPID && longer->userTicks == fields->userTicks &&
                 longer->systemTicks == fields->systemTicks &&
                 longer->startTicks == fields->startTicks);
    const BsdInfo info = ProcFs::bsdInfo(*fields, 0);
    FUZZ_REQUIRE(info.startTicks == fields->startTicks && info.startSeconds >= 0);
    return 0;
}
