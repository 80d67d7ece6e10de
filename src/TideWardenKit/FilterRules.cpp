/*
 * Decides which listeners are shown, and converts hidden rules to and from JSON. isVisible()
 * applies the service and system switches first, then asks the hidden rules, and checks the
 * visible port range last. Decoding goes through a small reader that turns required keys into
 * typed values and keeps the first error message. The built-in rules and the system names are
 * function-local statics, built on first use and shared afterwards.
 */
#include "FilterRules.h"

#include "JsonValues.h"

#include <QJsonValue>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace TideWardenKit {

namespace {

// Both ends are included. With the bounds reversed, such as 2000 and 1000, no port passes.
bool inRange(Port lower, Port port, Port upper)
{
    return lower <= port && port <= upper;
}

bool nameContains(const QString &processName, const QString &part)
{
    return part.isEmpty() || processName.toLower().contains(part.toLower());
}

// Reads required members; the first failure is described in `error`.
class RuleReader
{
public:
    // Keeps a reference to the object, which therefore has to outlive the reader. A null `error`
    // is allowed and drops the message.
    RuleReader(const QJsonObject &object, QString *error) : m_object(object), m_error(error) {}

    // `convert` returns an empty optional for a value of the wrong type or range, which becomes
    // the "is not" message; `expected` completes that sentence.
    template <typename T, typename Convert>
    std::optional<T> read(QLatin1String key, const char *expected, Convert convert)
    {
        const auto member = m_object.constFind(key);
        if (member == m_object.constEnd())
            return fail<T>(u"hidden rule: missing key \"%1\""_s.arg(key));
        std::optional<T> converted = convert(*member);
        if (!converted)
            return fail<T>(u"hidden rule: \"%1\" is not %2"_s.arg(key, QLatin1String(expected)));
        return converted;
    }

    template <typename T> std::optional<T> fail(const QString &message)
    {
        // Later failures leave the message alone, so the caller sees the first problem in reading
        // order.
        if (m_error && !m_failed)
            *m_error = message;
        m_failed = true;
        return std::nullopt;
    }

private:
    const QJsonObject &m_object;
    QString *m_error;
    bool m_failed = false;
};

std::optional<QString> stringOf(const QJsonValue &value)
{
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<bool> boolOf(const QJsonValue &value)
{
    return value.isBool() ? std::optional(value.toBool()) : std::nullopt;
}

// The range is checked before the cast, because a number such as 65536 would wrap to 0 in a 16-bit
// port.
std::optional<Port> portOf(const QJsonValue &value)
{
    const auto number = JsonValues::integer(value, 0, 65535);
    return number ? std::optional(Port(*number)) : std::nullopt;
}

} // namespace

HiddenRule HiddenRule::create(Port lower, std::optional<Port> upper, QString process,
                              QString reason, bool isSystem)
{
    // The default member initializer gives the rule its fresh UUID here; the other fields are then
    // overwritten.
    HiddenRule rule;
    rule.lower = lower;
    rule.upper = upper.value_or(lower);
    rule.process = std::move(process);
    rule.reason = std::move(reason);
    rule.isSystem = isSystem;
    return rule;
}

const QList<HiddenRule> &HiddenRule::defaults()
{
    // The listeners of a Linux desktop session that nobody wants in the list: the printing
    // service and the phone link's range.
    static const QList<HiddenRule> rules{
        create(631, 631, u"cupsd"_s, u"Printing"_s, true),
        create(1714, 1764, u"kdeconnectd"_s, u"KDE Connect"_s, true),
    };
    return rules;
}

QString HiddenRule::portLabel() const
{
    if (lower == upper)
        return QString::number(lower);
    return QString::number(lower) + u'\u2013' + QString::number(upper);
}

bool HiddenRule::matches(const ListeningPort &listener) const
{
    return inRange(lower, listener.port, upper) && nameContains(listener.processName, process);
}

QJsonObject HiddenRule::toJson() const
{
    return {
        {u"id"_s, JsonValues::uuidText(id)},
        {u"lower"_s, int(lower)},
        {u"upper"_s, int(upper)},
        {u"process"_s, process},
        {u"reason"_s, reason},
        {u"isSystem"_s, isSystem},
    };
}

std::optional<HiddenRule> HiddenRule::fromJson(const QJsonValue &value, QString *error)
{
    const QJsonObject object = value.toObject();
    RuleReader reader(object, error);
    // For a value that is not an object toObject() gave an empty one, so without this test the
    // error would speak of a missing "id" instead.
    if (!value.isObject())
        return reader.fail<HiddenRule>(u"hidden rule: not a JSON object"_s);
    constexpr const char *port = "an integer in 0 to 65535";
    const auto id = reader.read<QUuid>("id"_L1, "a UUID", JsonValues::uuid);
    const auto lower = reader.read<Port>("lower"_L1, port, portOf);
    const auto upper = reader.read<Port>("upper"_L1, port, portOf);
    const auto process = reader.read<QString>("process"_L1, "a string", stringOf);
    const auto reason = reader.read<QString>("reason"_L1, "a string", stringOf);
    const auto isSystem = reader.read<bool>("isSystem"_L1, "a boolean", boolOf);
    // The six members are read before this test, so one bad member rejects the whole rule and no
    // half-filled rule gets out.
    if (!id || !lower || !upper || !process || !reason || !isSystem)
        return std::nullopt;
    // Positional: the values have to stay in the order in which the struct declares its fields.
    return HiddenRule{*id, *lower, *upper, *process, *reason, *isSystem};
}

// Hashes the same six fields that the defaulted operator== compares, so that equal rules get equal
// hashes.
size_t qHash(const HiddenRule &rule, size_t seed)
{
    return qHashMulti(seed, rule.id, rule.lower, rule.upper, rule.process, rule.reason,
                      rule.isSystem);
}

const QSet<QString> &FilterRules::systemNames()
{
    static const QSet<QString> names{
        u"ControlCenter"_s, u"rapportd"_s,          u"cupsd"_s,   u"launchd"_s,
        u"sharingd"_s,      u"identityservicesd"_s, u"systemd"_s, u"kdeconnectd"_s,
    };
    return names;
}

bool FilterRules::isSystem(const ListeningPort &listener)
{
    return listener.protection.has_value() || systemNames().contains(listener.processName);
}

bool FilterRules::isVisible(const ListeningPort &listener) const
{
    if (!showServices && !listener.project)
        return false;
    if (!showSystem && isSystem(listener))
        return false;
    const bool hiddenByRule =
        std::any_of(hidden.begin(), hidden.end(), [&](const HiddenRule &rule) {
            // showSystem suspends the system rules but not the user's own. With it on, kdeconnectd
            // on 1716 passes its built-in rule, while a user rule for 1716 would still hide it.
            return rule.matches(listener) && !(rule.isSystem && showSystem);
        });
    return !hiddenByRule && inRange(portMin, listener.port, portMax);
}

} // namespace TideWardenKit
