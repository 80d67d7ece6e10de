// /proc/PID/environ: NUL-separated NAME=VALUE entries.

#include "FuzzInput.h"
#include "ProcFs.h"

#include <QSet>

using namespace TideWardenKit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input = Fuzz::bytes(data, size);
    const QHash<QString, QString> environment = ProcFs::parseEnviron(input);
    // These checks come before the UTF-8 test, so they also hold for input that does not decode.
    for (auto entry = environment.begin(); entry != environment.end(); ++entry)
        FUZZ_REQUIRE(!entry.key().contains(u'=') && !entry.key().contains(QChar(0)) &&
                     !entry.value().contains(QChar(0)));
    const auto text = Fuzz::utf8(input);
    if (!text)
        return 0;
    // Every entry with a "=" is there, and the last one of a name wins.
    QHash<QString, QString> expected;
    // The first "=" ends the name: "A=b=c" maps A to "b=c", "=x" has an empty name, and "A" alone
    // is left out.
    for (const QString &entry : text->split(QChar(0))) {
        const qsizetype equals = entry.indexOf(u'=');
        if (equals >= 0)
            expected.insert(entry.left(equals), entry.mid(equals + 1));
    }
    FUZZ_REQUIRE(environment == expected);
    return 0;
}
