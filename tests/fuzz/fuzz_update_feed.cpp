// A release feed as the update server sends it: a feed that reads names a dotted version
// and an https page with a host, and written out again reads as the same release.

#include "FuzzInput.h"
#include "UpdateFeed.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;
namespace UpdateFeed = TideWarden::Platform::UpdateFeed;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto release = UpdateFeed::parseFeed(Fuzz::bytes(data, size).toByteArray());
    if (!release)
        return 0;
    FUZZ_REQUIRE(!release->version.isNull());
    FUZZ_REQUIRE(release->version.segmentCount() <= 4);
    FUZZ_REQUIRE(release->page.scheme() == u"https"_s && !release->page.host().isEmpty());
    const QJsonObject again{{u"version"_s, release->version.toString()},
                            {u"releasePage"_s, release->page.toString()}};
    FUZZ_REQUIRE(UpdateFeed::parseFeed(QJsonDocument(again).toJson()) == release);
    return 0;
}
