#include "SettingsData.h"

#include "BoundedFile.h"
#include "JsonValues.h"
#include "ProjectResolver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <type_traits>

using namespace Qt::StringLiterals;
using TideWardenKit::HiddenRule;
namespace JsonValues = TideWardenKit::JsonValues;

namespace TideWarden {

namespace {

// Far above any real document; a larger file is not read and counts as unreadable.
constexpr qint64 storedSizeLimit = 16 * 1024 * 1024;

// How an optional field without a value is written.
enum class Absent { leftOut, asNull };

// Every field under its key, in declared order; `Data` is SettingsData or a const one.
template <typename Data, typename Visit> void forEachField(Data &d, Visit &&visit)
{
    visit("launchAtLogin"_L1, d.launchAtLogin);
    visit("hotKey"_L1, d.hotKey, Absent::asNull);
    visit("menuBarMode"_L1, d.menuBarMode);
    visit("badgeOnConflict"_L1, d.badgeOnConflict);
    visit("browserBundleID"_L1, d.browserBundleID);
    visit("host"_L1, d.host);
    visit("useHTTPS"_L1, d.useHTTPS);
    visit("askBeforeKill"_L1, d.askBeforeKill);
    visit("skipConfirmForDevServers"_L1, d.skipConfirmForDevServers);
    visit("signal"_L1, d.signal);
    visit("forceKillAfter"_L1, d.forceKillAfter);
    visit("killChildren"_L1, d.killChildren);
    visit("refresh"_L1, d.refresh);
    visit("onlyMine"_L1, d.onlyMine);
    visit("showServices"_L1, d.showServices);
    visit("showSystem"_L1, d.showSystem);
    visit("mergeSockets"_L1, d.mergeSockets);
    visit("portMin"_L1, d.portMin);
    visit("portMax"_L1, d.portMax);
    visit("hidden"_L1, d.hidden);
    visit("customNames"_L1, d.customNames);
    visit("pinned"_L1, d.pinned);
    visit("projectFolders"_L1, d.projectFolders);
    visit("detectFromWorkingDirectory"_L1, d.detectFromWorkingDirectory);
    visit("markers"_L1, d.markers);
    visit("showFrameworkBadges"_L1, d.showFrameworkBadges);
    visit("dockerCompose"_L1, d.dockerCompose);
    visit("showGitBranch"_L1, d.showGitBranch);
    visit("editorBundleID"_L1, d.editorBundleID);
    visit("terminalBundleID"_L1, d.terminalBundleID);
    visit("watchedPorts"_L1, d.watchedPorts);
    visit("notifyTaken"_L1, d.notifyTaken);
    visit("notifyStart"_L1, d.notifyStart);
    visit("notifyStop"_L1, d.notifyStop);
    visit("notifyNewDev"_L1, d.notifyNewDev);
    visit("staleAfterHours"_L1, d.staleAfterHours);
    visit("offerKillOnSleep"_L1, d.offerKillOnSleep);
    visit("notificationStyle"_L1, d.notificationStyle);
    visit("playSound"_L1, d.playSound);
    visit("hasOnboarded"_L1, d.hasOnboarded);
    visit("checkUpdates"_L1, d.checkUpdates);
    visit("betaUpdates"_L1, d.betaUpdates);
    visit("lastUpdateCheck"_L1, d.lastUpdateCheck);
}

template <typename T> struct IsOptional : std::false_type
{
};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type
{
};

// Encoding: one JSON value per field type; an undefined value means the field cannot be
// written.

QJsonValue encode(bool value)
{
    return value;
}
QJsonValue encode(qint64 value)
{
    return value;
}
QJsonValue encode(quint16 value)
{
    return int(value);
}
QJsonValue encode(const QString &value)
{
    return value;
}
template <typename E>
requires std::is_enum_v<E> QJsonValue encode(E value)
{
    return rawValue(value);
}
QJsonValue encode(const HotKeyCombo &combo)
{
    return QJsonObject{{u"keyCode"_s, qint64(combo.keyCode)},
                       {u"modifiers"_s, qint64(combo.modifiers)}};
}
QJsonValue encode(const CustomName &entry)
{
    return QJsonObject{{u"id"_s, JsonValues::uuidText(entry.id)},
                       {u"port"_s, int(entry.port)},
                       {u"name"_s, entry.name}};
}
QJsonValue encode(const MarkerFile &marker)
{
    return QJsonObject{{u"name"_s, marker.name}, {u"enabled"_s, marker.enabled}};
}
QJsonValue encode(const HiddenRule &rule)
{
    return rule.toJson();
}
QJsonValue encode(double value)
{
    if (!std::isfinite(value))
        return QJsonValue::Undefined;
    return value;
}
template <typename T> QJsonValue encode(const QList<T> &list)
{
    QJsonArray array;
    for (const T &element : list)
        array.append(encode(element));
    return array;
}

// Decoding: true when `value` has the field's JSON form, which is then stored in `out`.

bool decode(const QJsonValue &value, bool &out)
{
    out = value.toBool();
    return value.isBool();
}
template <typename Int> bool decodeInteger(const QJsonValue &value, Int &out)
{
    const auto number = JsonValues::integer(value, std::numeric_limits<Int>::min(),
                                            std::numeric_limits<Int>::max());
    out = Int(number.value_or(0));
    return number.has_value();
}
bool decode(const QJsonValue &value, qint64 &out)
{
    return decodeInteger(value, out);
}
bool decode(const QJsonValue &value, quint16 &out)
{
    return decodeInteger(value, out);
}
bool decode(const QJsonValue &value, quint32 &out)
{
    return decodeInteger(value, out);
}
bool decode(const QJsonValue &value, QString &out)
{
    out = value.toString();
    return value.isString();
}
template <typename E>
requires std::is_enum_v<E>
bool decode(const QJsonValue &value, E &out)
{
    const auto found = value.isString() ? fromRawValue<E>(value.toString()) : std::nullopt;
    out = found.value_or(E{});
    return found.has_value();
}
bool decode(const QJsonValue &value, HotKeyCombo &out)
{
    const QJsonObject object = value.toObject();
    return value.isObject() && decode(object.value("keyCode"_L1), out.keyCode) &&
           decode(object.value("modifiers"_L1), out.modifiers);
}
bool decode(const QJsonValue &value, CustomName &out)
{
    const QJsonObject object = value.toObject();
    const auto id = JsonValues::uuid(object.value("id"_L1));
    out.id = id.value_or(QUuid());
    return value.isObject() && id && decode(object.value("port"_L1), out.port) &&
           decode(object.value("name"_L1), out.name);
}
bool decode(const QJsonValue &value, MarkerFile &out)
{
    const QJsonObject object = value.toObject();
    return value.isObject() && decode(object.value("name"_L1), out.name) &&
           decode(object.value("enabled"_L1), out.enabled);
}
bool decode(const QJsonValue &value, HiddenRule &out)
{
    const auto rule = HiddenRule::fromJson(value);
    if (rule)
        out = *rule;
    return rule.has_value();
}
// A number too large for a double reads as infinite, which JSON cannot write back.
bool decode(const QJsonValue &value, double &out)
{
    out = value.toDouble();
    return value.isDouble() && std::isfinite(out);
}
template <typename T> bool decode(const QJsonValue &value, QList<T> &out)
{
    out.clear();
    for (const QJsonValue element : value.toArray()) {
        T decoded;
        if (!decode(element, decoded))
            return false;
        out.append(std::move(decoded));
    }
    return value.isArray();
}

// A missing member or null gives no value.
template <typename T> bool decode(const QJsonValue &value, std::optional<T> &out)
{
    out.reset();
    if (value.isUndefined() || value.isNull())
        return true;
    T decoded;
    if (!decode(value, decoded))
        return false;
    out = std::move(decoded);
    return true;
}

std::optional<QByteArray> readStored()
{
    return TideWardenKit::BoundedFile::read(SettingsData::storagePath(), storedSizeLimit);
}

// The document that stored bytes give when merged over the defaults at the top level:
// a stored member replaces the default one whole. Absent when the bytes are no JSON
// object or the merged document does not decode.
std::optional<SettingsData> documentFrom(const QByteArray &stored)
{
    const QJsonDocument parsed = QJsonDocument::fromJson(stored);
    auto merged = SettingsData().toJson();
    if (!parsed.isObject() || !merged)
        return std::nullopt;
    const QJsonObject storedObject = parsed.object();
    for (auto member = storedObject.begin(); member != storedObject.end(); ++member)
        merged->insert(member.key(), member.value());
    return SettingsData::fromJson(*merged);
}

// Many more than an unlucky user collects; past them the entry stays where it is.
constexpr int asideNames = 100;

// A file that is not committed is discarded, leaving the previous document as it was.
bool writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Renames `from` to `to` unless something stands at `to`; EEXIST then.
bool renameWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: the check and the rename are two steps there.
    struct stat entry
    {
    };
    if (::lstat(to.constData(), &entry) == 0) {
        errno = EEXIST;
        return false;
    }
    return errno == ENOENT && ::rename(from.constData(), to.constData()) == 0;
}

// Moves the entry at `path` to the first free name of path.bad, path.bad.1, path.bad.2 and
// so on. Whatever an earlier failure left there, a file or a folder, stays as it is.
bool moveAside(const QString &path)
{
    const QByteArray from = QFile::encodeName(path);
    for (int n = 0; n < asideNames; ++n) {
        const QString name = n == 0 ? path + u".bad"_s : path + u".bad."_s + QString::number(n);
        if (renameWithoutReplacing(from, QFile::encodeName(name)))
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// A stored document that does not load would be lost to the next save, so it is moved
// aside first; so is anything else in its place (a folder, a link to one, a FIFO), which
// the save could never replace. A rename keeps every byte whatever the entry holds and
// however large it is, and works on folders too. False when the entry could not be moved:
// the save must then leave it in place.
bool keepUnloadableDocument(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat entry
    {
    };
    if (::lstat(encoded.constData(), &entry) != 0)
        return errno == ENOENT;
    const auto stored = readStored();
    if (stored && documentFrom(*stored))
        return true;
    return moveAside(path);
}

} // namespace

QList<MarkerFile> SettingsData::defaultMarkers()
{
    QList<MarkerFile> markers;
    for (const QString &name : TideWardenKit::ProjectResolver::defaultMarkers())
        markers.append(
            {name, !TideWardenKit::ProjectResolver::defaultDisabledMarkers().contains(name)});
    return markers;
}

QString SettingsData::storagePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           u"/settings.v1.json"_s;
}

SettingsData SettingsData::load()
{
    const auto stored = readStored();
    return (stored ? documentFrom(*stored) : std::nullopt).value_or(SettingsData());
}

SettingsData::Saved SettingsData::save() const
{
    const auto object = toJson();
    if (!object)
        return Saved::unencodable;
    const QString path = storagePath();
    const bool written =
        QDir().mkpath(QFileInfo(path).path()) && keepUnloadableDocument(path) &&
        writeAtomically(path, QJsonDocument(*object).toJson(QJsonDocument::Compact));
    return written ? Saved::written : Saved::refused;
}

std::optional<QJsonObject> SettingsData::toJson() const
{
    QJsonObject object;
    bool encodable = true;
    forEachField(*this,
                 [&](QLatin1StringView key, const auto &field, Absent absent = Absent::leftOut) {
                     QJsonValue value;
                     if constexpr (IsOptional<std::decay_t<decltype(field)>>::value) {
                         if (!field && absent == Absent::leftOut)
                             return;
                         value = field ? encode(*field) : QJsonValue(QJsonValue::Null);
                     } else {
                         value = encode(field);
                     }
                     encodable = encodable && !value.isUndefined();
                     object.insert(key, value);
                 });
    return encodable ? std::optional(object) : std::nullopt;
}

std::optional<SettingsData> SettingsData::fromJson(const QJsonObject &object)
{
    SettingsData data;
    bool decoded = true;
    forEachField(data, [&](QLatin1StringView key, auto &field, Absent = Absent::leftOut) {
        decoded = decoded && decode(object.value(key), field);
    });
    return decoded ? std::optional(data) : std::nullopt;
}

} // namespace TideWarden
