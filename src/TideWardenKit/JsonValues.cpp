/*
 * Reads whole numbers and UUIDs out of JSON values, answering nullopt rather than a default for a
 * wrong type or form, and writes UUIDs back as text that the reader accepts.
 */
#include "JsonValues.h"

#include <QVariant>

#include <cmath>

namespace TideWardenKit::JsonValues {

std::optional<qint64> integer(const QJsonValue &value, qint64 min, qint64 max)
{
    if (!value.isDouble())
        return std::nullopt;
    // The parser keeps integers that fit 64 bits exactly; anything else arrives as a double.
    const QVariant exact = value.toVariant();
    qint64 number = 0;
    if (exact.typeId() == QMetaType::LongLong) {
        number = exact.toLongLong();
    } else {
        const double real = value.toDouble();
        // The bounds come before the cast, which is undefined outside 64 bits; 2^63 itself is
        // already too large. Written as a negation, the test also refuses NaN.
        if (!(real >= -0x1p63 && real < 0x1p63) || real != std::trunc(real))
            return std::nullopt;
        number = qint64(real);
    }
    if (number < min || number > max)
        return std::nullopt;
    return number;
}

std::optional<QUuid> uuid(const QJsonValue &value)
{
    const QString text = value.toString();
    // A braced UUID has 38 characters and stops here.
    if (!value.isString() || text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool dashPlace = i == 8 || i == 13 || i == 18 || i == 23;
        const char16_t c = text[i].toLower().unicode();
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
        if (dashPlace ? c != u'-' : !hex)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace TideWardenKit::JsonValues
