// /proc/PID/status: the effective user id from the "Uid:" line.

#include "FuzzInput.h"
#include "ProcFs.h"

#include <string>

using namespace TideWardenKit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string status(reinterpret_cast<const char *>(data), size);
    const auto uid = ProcFs::parseEffectiveUid(status);
    if (!uid)
        return 0;
    // The number stands on the first "Uid:" line after the start of a line.
    const size_t label = status.find("\nUid:");
    FUZZ_REQUIRE(label != std::string::npos);
    const std::string line = status.substr(label + 1, status.find('\n', label + 1) - label - 1);
    FUZZ_REQUIRE(line.find(std::to_string(*uid)) != std::string::npos);
    return 0;
}
