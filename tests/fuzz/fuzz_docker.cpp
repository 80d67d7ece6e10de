// The output of docker ps with the five-field template.

#include "DockerMapInternal.h"
#include "FuzzInput.h"

#include <QRegularExpression>

using namespace TideWardenKit;
using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView output = Fuzz::bytes(data, size);
    const ContainerMap map = DockerMap::internal::parse(output);
    const QString text = QString::fromUtf8(output);
    FUZZ_REQUIRE(map.size() <= text.count(u"->"_s));
    for (auto entry = map.begin(); entry != map.end(); ++entry) {
        // A published port stands between a colon and an arrow, maybe after zeros.
        FUZZ_REQUIRE(text.contains(QRegularExpression(u":0*%1->"_s.arg(entry.key()))));
        for (const QString &field :
             {entry->name, entry->image, entry->composeProject.value_or(QString()),
              entry->workingDirectory.value_or(QString())})
            FUZZ_REQUIRE(!field.contains(u'\t') && !field.contains(u'\n'));
        FUZZ_REQUIRE(!entry->composeProject || !entry->composeProject->isEmpty());
    }
    return 0;
}
