// /proc/PID/cmdline: NUL-separated arguments; the split joins back to its input.

#include "FuzzInput.h"
#include "ProcFs.h"

using namespace TideWardenKit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input = Fuzz::bytes(data, size);
    const QStringList arguments = ProcFs::parseCmdline(input);
    if (input.isEmpty()) {
        FUZZ_REQUIRE(arguments.isEmpty());
        return 0;
    }
    // One trailing NUL ends the last argument.
    const QByteArrayView body = input.endsWith('\0') ? input.chopped(1) : input;
    FUZZ_REQUIRE(arguments.size() == body.count('\0') + 1);
    if (Fuzz::utf8(input))
        FUZZ_REQUIRE(arguments.join(QChar(0)).toUtf8() == body);
    return 0;
}
