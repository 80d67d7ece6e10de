#pragma once

// Strict readers for the JSON members of stored documents, shared by every type that
// decodes itself: a wrong type or an out-of-range value is absent, never coerced.

#include <QJsonValue>
#include <QUuid>

#include <optional>

namespace TideWardenKit::JsonValues {

// A JSON number without fraction within [min, max]; 3.0 counts, 1.5 does not.
std::optional<qint64> integer(const QJsonValue &value, qint64 min, qint64 max);

// A UUID in its standard 36-character hyphenated form, in either letter case. QUuid alone
// would also read braced forms and answers the nil UUID for text it cannot read, which is
// itself a valid identifier.
std::optional<QUuid> uuid(const QJsonValue &value);

// The form identifiers are written in: 36 characters, upper-case hexadecimal.
QString uuidText(const QUuid &id);

} // namespace TideWardenKit::JsonValues
