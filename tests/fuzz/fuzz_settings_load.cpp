// The settings file as it lies on disk: whatever it holds, a load and a save lose nothing.
// Either it loads, and the saved document loads to the same value, or the save keeps it
// byte for byte beside the new document.

#include "FuzzInput.h"
#include "SettingsData.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

using namespace TideWarden;
using namespace Qt::StringLiterals;

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The settings path below a temporary config folder, made once per run.
const QString &settingsPath()
{
    static const QString path = [] {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Fuzz::scratchFolder()));
        QCoreApplication::setApplicationName(u"tidewarden"_s);
        QDir().mkpath(QFileInfo(SettingsData::storagePath()).path());
        return SettingsData::storagePath();
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString &path = settingsPath();
    const QString copy = path + u".bad"_s;
    QFile::remove(copy);
    const QByteArray stored = Fuzz::bytes(data, size).toByteArray();
    QSaveFile file(path);
    FUZZ_REQUIRE(file.open(QIODevice::WriteOnly) && file.write(stored) == stored.size() &&
                 file.commit());

    const SettingsData loaded = SettingsData::load();
    const auto first = loaded.toJson();
    FUZZ_REQUIRE(first);
    loaded.save();
    FUZZ_REQUIRE(SettingsData::load().toJson() == first);
    // Only a document that loaded is replaced without a copy.
    if (QFile::exists(copy))
        FUZZ_REQUIRE(contentOf(copy) == stored);
    else
        FUZZ_REQUIRE(QJsonDocument::fromJson(stored).isObject());
    return 0;
}
