// The display texts: uptime between two instants, a byte count, a service's name and
// badge. Input: since and now (milliseconds since 1970), the byte count, then the process
// name, 0xFF, the executable path.

#include "Formatting.h"
#include "FuzzInput.h"

#include <QRegularExpression>

#include <cmath>

using namespace TideWardenKit;
using namespace Qt::StringLiterals;

namespace {

// Wide enough for the difference of any two 64-bit instants.
__extension__ using Wide = __int128;

// The whole seconds an uptime text stands for, as the range [low, high).
std::pair<quint64, quint64> secondsOf(const QString &text)
{
    // Which group captured tells the form: 1 for days, 3 for hours, 5 for minutes. "<1m" captures
    // nothing and falls through to the last return.
    static const QRegularExpression form(u"^(?:(\\d+)d (\\d+)h|(\\d+)h (\\d\\d)m|(\\d+)m|<1m)$"_s);
    const QRegularExpressionMatch match = form.match(text);
    FUZZ_REQUIRE(match.hasMatch());
    const auto number = [&](int group) { return match.captured(group).toULongLong(); };
    if (match.hasCaptured(1)) {
        FUZZ_REQUIRE(number(1) >= 1 && number(2) < 24);
        // "2d 3h" gives 172800 + 10800, so the range [183600, 187200): the text drops the minutes,
        // which leaves an hour of play.
        const quint64 low = number(1) * 86400 + number(2) * 3600;
        return {low, low + 3600};
    }
    if (match.hasCaptured(3)) {
        FUZZ_REQUIRE(number(3) >= 1 && number(3) < 24 && number(4) < 60);
        const quint64 low = number(3) * 3600 + number(4) * 60;
        return {low, low + 60};
    }
    if (match.hasCaptured(5)) {
        FUZZ_REQUIRE(number(5) >= 1 && number(5) < 60);
        return {number(5) * 60, number(5) * 60 + 60};
    }
    return {0, 60};
}

void checkUptime(qint64 since, qint64 now)
{
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(since, Qt::UTC);
    const QDateTime end = QDateTime::fromMSecsSinceEpoch(now, Qt::UTC);
    if (!start.isValid() || !end.isValid())
        return;
    const auto [low, high] = secondsOf(Format::uptime(start, end));
    // The difference of two 64-bit instants can exceed 64 bits. An end before the start counts as
    // zero seconds, which only "<1m" satisfies.
    const Wide milliseconds = Wide(now) - Wide(since);
    const quint64 seconds = milliseconds <= 0 ? 0 : quint64(milliseconds / 1000);
    FUZZ_REQUIRE(seconds >= low && seconds < high);
}

void checkBytes(quint64 count)
{
    static const QRegularExpression form(u"^(\\d+) MB$|^(\\d+\\.\\d) GB$"_s);
    const QRegularExpressionMatch match = form.match(Format::bytes(count));
    FUZZ_REQUIRE(match.hasMatch());
    const double megabytes = double(count) / 1048576.0;
    if (match.hasCaptured(1)) {
        const double shown = match.captured(1).toDouble();
        // Whole megabytes may be off by half a unit through rounding. A text of "1024 MB" is
        // refused, as that amount belongs in the GB form.
        FUZZ_REQUIRE(shown < 1024 && std::abs(shown - megabytes) <= 0.5);
    } else {
        const double shown = match.captured(2).toDouble();
        // 1023.5 MB is where rounding to whole megabytes reaches 1024, so "1.0 GB" is accepted
        // from there. One decimal allows an error of 0.05; the relative term covers floating-point
        // error, which grows with the count.
        FUZZ_REQUIRE(megabytes >= 1023.5 &&
                     std::abs(shown - megabytes / 1024) <= 0.05 + shown * 1e-12);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArrayView input = Fuzz::bytes(data, size);
    // Each take removes its 8 bytes from the front, so the order of these calls fixes the input
    // layout. Input shorter than 24 bytes still runs, with zeros for what is missing.
    const auto since = Fuzz::take<qint64>(input);
    const auto now = Fuzz::take<qint64>(input);
    const auto count = Fuzz::take<quint64>(input);
    checkUptime(since, now);
    // The swapped order makes nearly every input test an end before its start as well.
    checkUptime(now, since);
    checkBytes(count);

    const QList<QByteArrayView> parts = Fuzz::split(input, 2);
    const QString name = QString::fromUtf8(parts[0]);
    const QString path = QString::fromUtf8(parts[1]);
    const QString badge = Format::serviceBadge(path);
    FUZZ_REQUIRE(badge == u"brew"_s || badge == u"App"_s || badge == u"daemon"_s);
    const QString service = Format::serviceName(name, path);
    // An empty service name passes only if the process name was empty too.
    FUZZ_REQUIRE(service == name || !service.isEmpty());
    return 0;
}
