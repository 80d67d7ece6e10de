// A process's BSD information from its two files, given as one input cut at the first 0xFF
// byte: the /proc/PID/stat line (fields after the last ")" only, and only the first twenty)
// and /proc/PID/status (the effective user id from the "Uid:" line).

#include "FuzzInput.h"
#include "ProcFs.h"

#include <string>

using namespace TideWardenKit;

namespace {

std::optional<ProcFs::StatFields> checkedStat(const std::string &line)
{
    const auto fields = ProcFs::parseStat(line);
    if (!fields)
        return fields;
    // The state is the first field after the name.
    const size_t afterName = line.find_first_not_of(" \t\n", line.rfind(')') + 1);
    FUZZ_REQUIRE(afterName != std::string::npos && line[afterName] == fields->state);
    // Fields beyond the ones read change nothing.
    const auto longer = ProcFs::parseStat(line + " 7 8");
    FUZZ_REQUIRE(longer && longer->state == fields->state &&
                 longer->parentPID == fields->parentPID && longer->userTicks == fields->userTicks &&
                 longer->systemTicks == fields->systemTicks &&
                 longer->startTicks == fields->startTicks);
    return fields;
}

std::optional<Uid> checkedUid(const std::string &status)
{
    const auto uid = ProcFs::parseEffectiveUid(status);
    if (!uid)
        return uid;
    // The number stands on the first "Uid:" line after the start of a line.
    const size_t label = status.find("\nUid:");
    FUZZ_REQUIRE(label != std::string::npos);
    const std::string line = status.substr(label + 1, status.find('\n', label + 1) - label - 1);
    FUZZ_REQUIRE(line.find(std::to_string(*uid)) != std::string::npos);
    return uid;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArrayView> files = Fuzz::split(Fuzz::bytes(data, size), 2);
    const auto fields = checkedStat(files[0].toByteArray().toStdString());
    const auto uid = checkedUid(files[1].toByteArray().toStdString());
    if (!fields)
        return 0;
    const BsdInfo info = ProcFs::bsdInfo(*fields, uid.value_or(0));
    FUZZ_REQUIRE(info.startTicks == fields->startTicks && info.startSeconds >= 0 &&
                 info.uid == uid.value_or(0) && info.isZombie == fields->isZombie());
    return 0;
}
