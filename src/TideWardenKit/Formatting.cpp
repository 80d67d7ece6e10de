/*
 * Turns raw facts about processes and listeners into short display text. Durations, sizes, service
 * names and badges are each worked out by a separate function, and bootTime() supplies a start
 * time read once per run. Free text takes a chain: isolated() calls oneLine(), which calls
 * capped(), so text is shortened first, then cleaned, then wrapped. That order matters, since the
 * cleaning removes direction characters that would otherwise upset the wrapping.
 */
#include "Formatting.h"

#include "ProcFs.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

namespace TideWardenKit::Format {

namespace {

constexpr quint64 minute = 60;
constexpr quint64 hour = 60 * minute;
constexpr quint64 day = 24 * hour;

// printf's "%.Nf" rounding, but with a full stop whatever the C locale says.
QString fixed(double value, int decimals)
{
    // The largest value bytes() can pass prints as 17179869184.0, 13 characters, so it fits with
    // room to spare.
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return QString::fromLatin1(text, result.ptr - text);
}

QString postgresName(const QString &executablePath)
{
    // Homebrew's versioned formula folder, or Debian's /usr/lib/postgresql/15/bin.
    static const QRegularExpression version(u"postgresql@(\\d+)|/postgresql/(\\d+)/"_s);
    const QRegularExpressionMatch match = version.match(executablePath);
    if (!match.hasMatch())
        return u"PostgreSQL"_s;
    // Only one group takes part in a match: "postgresql@15" fills the first, "/postgresql/15/" the
    // second.
    const QString major = match.hasCaptured(1) ? match.captured(1) : match.captured(2);
    return u"PostgreSQL "_s + major;
}

// Plain text prefixes: an entry without a closing slash also matches longer folder names that
// begin with it.
bool startsWithAny(const QString &path, const QStringList &prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const QString &prefix) { return path.startsWith(prefix); });
}

} // namespace

QString uptime(const QDateTime &since, const QDateTime &now)
{
    const qint64 start = since.toMSecsSinceEpoch();
    const qint64 end = now.toMSecsSinceEpoch();
    // Also keeps the unsigned subtraction below from wrapping when `now` is not after `since`.
    if (!since.isValid() || !now.isValid() || start >= end)
        return u"<1m"_s;
    // Two instants may lie further apart than a signed count of milliseconds holds, never
    // further than an unsigned one.
    const quint64 seconds = (quint64(end) - quint64(start)) / 1000;
    // Units are cut, not rounded: 93784 seconds are 1 day and 7384 seconds, which reads "1d 2h".
    if (seconds >= day)
        return u"%1d %2h"_s.arg(seconds / day).arg(seconds % day / hour);
    // Minutes are padded to two digits: 3900 seconds read "1h 05m".
    if (seconds >= hour)
        return u"%1h %2m"_s.arg(seconds / hour)
            .arg(seconds % hour / minute, 2, 10, QLatin1Char('0'));
    if (seconds >= minute)
        return u"%1m"_s.arg(seconds / minute);
    return u"<1m"_s;
}

QString bytes(quint64 count)
{
    const double megabytes = double(count) / 1048576.0;
    // The unit follows the value as printed, so 1023.5 megabytes do not read "1024 MB".
    if (std::nearbyint(megabytes) < 1024)
        return fixed(megabytes, 0) + u" MB"_s;
    // 1023.5 megabytes round to 1024 above and so arrive here as "1.0 GB"; 1536 read "1.5 GB".
    return fixed(megabytes / 1024, 1) + u" GB"_s;
}

QString serviceName(const QString &processName, const QString &executablePath)
{
    static const QHash<QString, QString> names{
        {u"redis-server"_s, u"Redis"_s},  {u"mysqld"_s, u"MySQL"_s},
        {u"mongod"_s, u"MongoDB"_s},      {u"ollama"_s, u"Ollama"_s},
        {u"memcached"_s, u"Memcached"_s}, {u"controlcenter"_s, u"AirPlay Receiver"_s},
        {u"rapportd"_s, u"Continuity"_s}, {u"cupsd"_s, u"CUPS"_s},
        {u"mailpit"_s, u"Mailpit"_s},     {u"com.docker.backend"_s, u"Docker Desktop"_s},
    };
    // The table is searched in lower case, so its keys must be lower case. An unknown name is
    // returned with its own capitals.
    const QString key = processName.toLower();
    if (key == u"postgres")
        return postgresName(executablePath);
    return names.value(key, processName);
}

QString serviceBadge(const QString &executablePath)
{
    // /usr/local/bin holds locally built programs on Linux, not Homebrew's.
    static const QStringList brew{u"/opt/homebrew"_s, u"/usr/local/Cellar"_s, u"/usr/local/opt"_s,
                                  u"/home/linuxbrew/.linuxbrew/"_s,
                                  QDir::homePath() + u"/.linuxbrew/"_s};
    static const QStringList app{u"/snap/"_s,
                                 u"/var/lib/flatpak/"_s,
                                 QDir::homePath() + u"/.local/share/flatpak/"_s,
                                 u"/app/"_s,
                                 u"/opt/"_s,
                                 u"/tmp/.mount_"_s};
    // Must come before the App test, because "/opt/homebrew" also begins with "/opt/".
    if (startsWithAny(executablePath, brew))
        return u"brew"_s;
    if (executablePath.contains(u".app/") || startsWithAny(executablePath, app))
        return u"App"_s;
    return u"daemon"_s;
}

QDateTime bootTime()
{
    static const QDateTime boot = [] {
        const qint64 seconds = ProcFs::bootTimeSeconds();
        // Without a positive boot time the result is a valid date in year 1, not an invalid one.
        if (seconds <= 0)
            return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
        return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    }();
    return boot;
}

// Cuts out the middle and counts the ellipsis: "abcdefghijkl" at length 8 keeps 7 characters, 4 in
// front and 3 behind, giving "abcd…jkl". Lengths are UTF-16 units. A length of 0 or less turns any
// longer text into the ellipsis alone.
QString capped(const QString &text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    const qsizetype kept = std::max<qsizetype>(0, length - 1);
    qsizetype head = kept - kept / 2;
    qsizetype tail = kept / 2;
    // A cut inside a surrogate pair would leave half a character, so the half is dropped and the
    // result gets shorter.
    if (head > 0 && text.at(head - 1).isHighSurrogate())
        --head;
    if (tail > 0 && text.at(text.size() - tail).isLowSurrogate())
        --tail;
    return text.first(head) + u'\u2026' + text.last(tail);
}

namespace {

bool isExplicitDirection(char16_t c)
{
    // LRE, RLE, PDF, LRO, RLO; LRI, RLI, FSI, PDI.
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The line and paragraph separators have Unicode categories of their own, so the control test does
// not cover them.
bool isBreakOrControl(QChar c)
{
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

bool isRightToLeft(QChar c)
{
    const QChar::Direction direction = c.direction();
    return direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirAN;
}

} // namespace

QString oneLine(const QString &text, qsizetype length)
{
    // The steps below replace or drop characters and never add any, so the cap still holds.
    const QString shown = capped(text, length);
    QString line;
    line.reserve(shown.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown.at(i);
        if (isExplicitDirection(c.unicode()))
            continue;
        if (c == u'\r' && i + 1 < shown.size() && shown.at(i + 1) == u'\n')
            continue; // the "\n" that follows stands for both
        line += isBreakOrControl(c) ? QChar(u' ') : c;
    }
    return line;
}

QString isolated(const QString &text, qsizetype length)
{
    const QString line = oneLine(text, length);
    if (std::none_of(line.cbegin(), line.cend(), isRightToLeft))
        return line;
    // U+2068 takes the direction from the text itself and U+2069 ends it, so right-to-left text
    // does not reorder its surroundings. The two marks come on top of `length`.
    return u'\u2068' + line + u'\u2069';
}

} // namespace TideWardenKit::Format
