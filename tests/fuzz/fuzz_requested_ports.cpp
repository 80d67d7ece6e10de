// The ports a command line and an environment ask for. Input: the NUL-separated
// arguments, 0xFF, the environment as /proc/PID/environ holds it.

#include "ConflictDetector.h"
#include "FuzzInput.h"
#include "ProcFs.h"

using namespace TideWardenKit;
using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArrayView> parts = Fuzz::split(Fuzz::bytes(data, size), 2);
    const QStringList arguments = ProcFs::parseCmdline(parts[0]);
    const QHash<QString, QString> environment = ProcFs::parseEnviron(parts[1]);
    const QSet<Port> ports = ConflictDetector::requestedPorts(arguments, environment);
    // Each port is written in an argument or in PORT, maybe after a sign or zeros.
    const QString written = (arguments + QStringList{environment.value(u"PORT"_s)}).join(u' ');
    for (const Port port : ports)
        FUZZ_REQUIRE(written.contains(QString::number(port)));
    FUZZ_REQUIRE(ports.size() <= arguments.size() + 1);
    return 0;
}
