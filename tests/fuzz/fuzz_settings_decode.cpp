// The settings document's JSON object: a document that decodes encodes and decodes again
// to an equal document.

#include "FuzzInput.h"
#include "SettingsData.h"

#include <QJsonDocument>

using namespace TideWarden;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument document = QJsonDocument::fromJson(Fuzz::bytes(data, size).toByteArray());
    if (!document.isObject())
        return 0;
    const auto decoded = SettingsData::fromJson(document.object());
    if (!decoded)
        return 0;
    const auto encoded = decoded->toJson();
    FUZZ_REQUIRE(encoded);
    // Through the stored bytes, as a save and the next load see it.
    const QJsonDocument stored = QJsonDocument::fromJson(QJsonDocument(*encoded).toJson());
    const auto again = SettingsData::fromJson(stored.object());
    FUZZ_REQUIRE(again && again->toJson() == encoded);
    return 0;
}
