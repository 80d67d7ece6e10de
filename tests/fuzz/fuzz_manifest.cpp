// The JSON manifests of a project: composer.json and package.json, the requirement table
// and the major version of a requirement.

#include "FrameworkDetector.h"
#include "FuzzInput.h"

#include <QJsonDocument>

using namespace TideWardenKit;
using namespace Qt::StringLiterals;

namespace {

// Whole code points are tested, because a digit outside the BMP is a surrogate pair whose halves
// are not numbers. Empty text is refused explicitly, as all_of() accepts an empty range.
bool isNumbers(const QString &text)
{
    const QList<uint> points = text.toUcs4();
    return !points.isEmpty() && std::all_of(points.begin(), points.end(), [](uint point) {
        return QChar::isNumber(char32_t(point));
    });
}

void requireSound(const std::optional<FrameworkDetector::Detection> &detection, const QString &file)
{
    if (!detection)
        return;
    FUZZ_REQUIRE(detection->file == file && detection->package && !detection->label.isEmpty());
    FUZZ_REQUIRE(!detection->version || isNumbers(*detection->version));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(Fuzz::bytes(data, size));
    requireSound(FrameworkDetector::detectComposer(text), u"composer.json"_s);
    requireSound(FrameworkDetector::detectNPM(text), u"package.json"_s);

    const auto table = FrameworkDetector::requirements(text, {u"dependencies"_s, u"require"_s});
    // A root object gives a table even when it has no entries: `{}` must yield one, `[]` must not.
    FUZZ_REQUIRE(table.has_value() == QJsonDocument::fromJson(text.toUtf8()).isObject());

    const auto major = FrameworkDetector::majorVersion(text);
    // The version has to occur in the text itself: for "^8.2", a result of "8" passes and "9"
    // fails.
    FUZZ_REQUIRE(!major || (isNumbers(*major) && text.contains(*major)));
    return 0;
}
