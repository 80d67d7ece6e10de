/*
 * Turns what the user types in the settings forms into values, and stored settings into texts and
 * choices for display. The functions keep no state and leave their arguments unchanged: the ones
 * that add an entry return a new list, or no value when the entry is refused, so a caller can test
 * the result before storing it. Port texts all pass through one digit parser, and the functions
 * around it decide about signs, blanks and zero.
 */
#include "SettingsForms.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace TideWarden::SettingsForms {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Decimal digits only, at most 65535; leading zeros allowed.
std::optional<quint16> digits(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    quint32 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + quint32(c.unicode() - u'0');
        // Testing after every digit also prevents overflow: value is at most 65535 before a step,
        // so the next result is at most 655359, however long the text is.
        if (value > 65535)
            return std::nullopt;
    }
    return quint16(value);
}

} // namespace

// The result is a view into the caller's text, which must outlive it. Only spaces and tabs are
// removed, not line breaks.
QStringView trimmedBlanks(QStringView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

std::optional<quint16> portNumber(QStringView text)
{
    // Blanks are not trimmed here, so callers do that first. "+80" gives 80, while "+" alone and
    // "++80" give nothing.
    return digits(text.startsWith(u'+') ? text.mid(1) : text);
}

std::optional<qint64> rangeFieldValue(QStringView text)
{
    const bool negative = text.startsWith(u'-');
    if (negative || text.startsWith(u'+'))
        text = text.mid(1);
    const auto value = digits(text);
    // A minus sign is accepted only before zero: "-0" gives 0 and "-5" gives nothing.
    if (!value || (negative && *value != 0))
        return std::nullopt;
    return qint64(*value);
}

std::optional<TideWardenKit::HiddenRule> hiddenRuleEntry(const QStringList &values)
{
    if (values.size() != 3)
        return std::nullopt;
    QList<quint16> ports;
    // Splits at hyphens and en dashes alike and drops parts that are not ports. "3005-3000" yields
    // two ports, ordered below to 3000 and 3005; "80" yields one, which becomes both ends of the
    // range. No port or more than two refuses the entry.
    for (QStringView piece : QStringView(values[0]).split(QChar(u'-'))) {
        for (QStringView part : piece.split(QChar(u'–'))) {
            if (const auto port = portNumber(trimmedBlanks(part)))
                ports.append(*port);
        }
    }
    if (ports.isEmpty() || ports.size() > 2)
        return std::nullopt;
    const quint16 lower = std::min(ports.front(), ports.back());
    const quint16 upper = std::max(ports.front(), ports.back());
    const QString reason = values[2].isEmpty() ? u"Hidden by you"_s : values[2];
    return TideWardenKit::HiddenRule::create(lower, upper, trimmedBlanks(values[1]).toString(),
                                             reason);
}

std::optional<QList<CustomName>> withCustomName(const QList<CustomName> &names,
                                                const QStringList &values)
{
    if (values.size() != 2)
        return std::nullopt;
    const auto port = portNumber(trimmedBlanks(values[0]));
    if (!port || values[1].isEmpty())
        return std::nullopt;
    QList<CustomName> result;
    for (const CustomName &entry : names) {
        // Leaving out the port's old entries makes this a replacement as well as an addition. The
        // new entry goes last, even when the old one stood earlier.
        if (entry.port != *port)
            result.append(entry);
    }
    CustomName entry;
    entry.port = *port;
    entry.name = values[1];
    result.append(entry);
    return result;
}

std::optional<QList<MarkerFile>> withMarker(const QList<MarkerFile> &markers, const QString &value)
{
    const QString name = trimmedBlanks(value).toString();
    // A marker must be a plain name within a folder, so separators and the two special directory
    // names are refused.
    if (name.isEmpty() || name.contains(u'/') || name == "."_L1 || name == ".."_L1)
        return std::nullopt;
    const bool listed = std::any_of(markers.begin(), markers.end(),
                                    [&](const MarkerFile &marker) { return marker.name == name; });
    if (listed)
        return std::nullopt;
    QList<MarkerFile> result = markers;
    result.append({name, true});
    return result;
}

std::optional<QList<quint16>> withWatchedPort(const QList<quint16> &ports, QStringView text)
{
    const auto port = portNumber(trimmedBlanks(text));
    // Port 0 parses as a number but cannot be watched, and a port already listed is refused rather
    // than repeated. Adding 443 to 80 and 5432 gives 80, 443, 5432.
    if (!port || *port == 0 || ports.contains(*port))
        return std::nullopt;
    QList<quint16> result = ports;
    result.append(*port);
    std::sort(result.begin(), result.end());
    return result;
}

QString runningText(const QString &folder, const QList<TideWardenKit::ListeningPort> &ports)
{
    // The closing slash keeps the match on whole path components: "/src/app" covers "/src/app/web"
    // but not "/src/app2".
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    QSet<TideWardenKit::Pid> pids;
    for (const TideWardenKit::ListeningPort &listener : ports) {
        if (!listener.project)
            continue;
        const QString &root = listener.project->root;
        // The set counts processes, not listeners: one process listening on two ports counts once.
        if (root == folder || root.startsWith(prefix))
            pids.insert(listener.pid);
    }
    return pids.isEmpty() ? u"none running"_s : u"%1 running"_s.arg(pids.size());
}

QList<Option<QString>> appOptions(const QList<AppChoice> &installed,
                                  const std::optional<QString> &current)
{
    QList<Option<QString>> options;
    for (const AppChoice &choice : installed)
        options.append({choice.bundleID, choice.name});
    const bool currentListed =
        std::any_of(options.begin(), options.end(),
                    [&](const Option<QString> &option) { return option.value == current; });
    // A chosen app that is not installed stays in the list under its identifier, so the current
    // choice always has an entry. The "None found" entry therefore appears only when there is
    // neither an installed app nor a choice.
    if (current && !currentListed)
        options.append({*current, *current});
    if (options.isEmpty())
        options.append({QString(), u"None found"_s});
    return options;
}

// Picks a value that appOptions offers for the same arguments: the current choice, else the first
// installed app, else the empty value of "None found".
QString appSelection(const QList<AppChoice> &installed, const std::optional<QString> &current)
{
    if (current)
        return *current;
    return installed.isEmpty() ? QString() : installed.front().bundleID;
}

QList<Option<QString>> browserOptions(const std::optional<QString> &defaultName,
                                      const QList<AppChoice> &installed)
{
    // The empty value stands for the default browser and always comes first, so this list is never
    // empty. Without a known name the entry reads "Default Browser (Browser)".
    QList<Option<QString>> options{
        {QString(), u"Default Browser (%1)"_s.arg(defaultName.value_or(u"Browser"_s))}};
    for (const AppChoice &choice : installed)
        options.append({choice.bundleID, choice.name});
    return options;
}

} // namespace TideWarden::SettingsForms
