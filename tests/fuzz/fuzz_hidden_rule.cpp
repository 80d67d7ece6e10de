// A hidden rule's JSON object: a rule that decodes encodes and decodes to itself, and a
// rule that does not says why.

#include "FilterRules.h"
#include "FuzzInput.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace TideWardenKit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument document = QJsonDocument::fromJson(Fuzz::bytes(data, size).toByteArray());
    // An array's first element stands for a value of another type.
    const QJsonValue value = document.isObject() ? QJsonValue(document.object())
                             : document.isArray() && !document.array().isEmpty()
                                 ? document.array().first()
                                 : QJsonValue();
    QString error;
    const auto rule = HiddenRule::fromJson(value, &error);
    if (!rule) {
        FUZZ_REQUIRE(!error.isEmpty());
        return 0;
    }
    FUZZ_REQUIRE(error.isEmpty());
    FUZZ_REQUIRE(HiddenRule::fromJson(rule->toJson()) == rule);
    return 0;
}
