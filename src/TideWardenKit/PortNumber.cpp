/*
 * Reads a port digit by digit after taking off what the rules allow, and answers nullopt for
 * anything else. The trimmed view points into the caller's text, which must outlive it.
 */
#include "PortNumber.h"

namespace TideWardenKit {

QStringView trimmedBlanks(QStringView text)
{
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

namespace PortNumber {

std::optional<Port> parse(QStringView text, Rules rules)
{
    if (rules.trimBlanks)
        text = trimmedBlanks(text);
    const bool negative = rules.minusBeforeZero && text.startsWith(u'-');
    if (negative || text.startsWith(u'+'))
        text = text.mid(1);
    if (text.isEmpty())
        return std::nullopt;
    quint32 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + quint32(c.unicode() - u'0');
        // Checked after each digit, the value stays below 655360 and cannot overflow, however long
        // the text.
        if (value > 65535)
            return std::nullopt;
    }
    // So "-0" gives 0 and "-5" nothing.
    if (negative && value != 0)
        return std::nullopt;
    return Port(value);
}

} // namespace PortNumber
} // namespace TideWardenKit
