// The process name from comm, completed from the executable's or argv[0]'s name when the
// kernel cut it. Input: comm, 0xFF, executable path, 0xFF, argv[0].

#include "FuzzInput.h"
#include "ProcFs.h"

using namespace TideWardenKit;

namespace {

QString basename(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArrayView> parts = Fuzz::split(Fuzz::bytes(data, size), 3);
    const QByteArrayView comm = parts[0];
    const QString executable = QString::fromUtf8(parts[1]);
    const QString argv0 = QString::fromUtf8(parts[2]);
    const QString name = ProcFs::completeName(comm, executable, argv0);
    if (name == QString::fromUtf8(comm))
        return 0;
    // Only a cut name is completed, and only by a name that begins with its bytes.
    FUZZ_REQUIRE(comm.size() == 15);
    FUZZ_REQUIRE(name == basename(executable) || name == basename(argv0));
    FUZZ_REQUIRE(name.toUtf8().startsWith(comm));
    return 0;
}
