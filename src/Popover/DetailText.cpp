#include "DetailText.h"

#include "Formatting.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace TideWarden::Popover::DetailText {

namespace {

const QString ellipsis = u"\u2026"_s;
const QString dot = u" \u00B7 "_s;
constexpr TideWardenKit::Port inspectorPort = 9229;

// A piece of a date or time format: a run of one field letter, or the literal text between
// fields (quoted parts included, as written).
struct FormatPiece
{
    QString text;
    QChar field; // one of the letters asked for; null for literal text
};

QList<FormatPiece> splitFormat(const QString &format, QStringView fieldLetters)
{
    QList<FormatPiece> pieces;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        const bool isField = !quoted && fieldLetters.contains(c);
        const QChar field = isField ? c : QChar();
        if (pieces.isEmpty() || pieces.last().field != field)
            pieces.append({{}, field});
        pieces.last().text += c;
    }
    return pieces;
}

// Spaces and punctuation only, such as ", " or ". ".
bool isSeparator(const FormatPiece &piece)
{
    if (!piece.field.isNull())
        return false;
    for (const QChar c : piece.text)
        if (c != u'\'' && !c.isSpace() && !c.isPunct())
            return false;
    return true;
}

bool isLiteral(const QList<FormatPiece> &pieces, qsizetype index)
{
    return index >= 0 && index < pieces.size() && pieces[index].field.isNull();
}

// Takes out the field at `index` with the literal that joins it to its neighbours: the
// separator after it (or before it, at the end). A year also takes the word that follows
// it in some languages ("2026年", " г."). Seconds go with the separator before them
// ("HH:mm:ss", "h:mm:ss AP"), so that the minute keeps its place before a day period.
void removeField(QList<FormatPiece> &pieces, qsizetype index)
{
    const bool isYear = pieces[index].field == u'y';
    const bool before = pieces[index].field == u's' && isLiteral(pieces, index - 1) &&
                        isSeparator(pieces[index - 1]);
    if (!before && isLiteral(pieces, index + 1) && (isYear || isSeparator(pieces[index + 1])))
        pieces.removeAt(index + 1);
    else if (isLiteral(pieces, index - 1) && isSeparator(pieces[index - 1]))
        pieces.removeAt(--index);
    pieces.removeAt(index);
}

// The pieces that are not fields of `removed`, joined, without separators left at the ends.
QString without(QList<FormatPiece> pieces, const std::function<bool(const FormatPiece &)> &removed)
{
    for (qsizetype i = 0; i < pieces.size();) {
        if (removed(pieces[i])) {
            removeField(pieces, i);
            i = 0;
        } else {
            ++i;
        }
    }
    while (!pieces.isEmpty() && isSeparator(pieces.first()))
        pieces.removeFirst();
    while (!pieces.isEmpty() && isSeparator(pieces.last()))
        pieces.removeLast();
    QString format;
    for (const FormatPiece &piece : pieces)
        format += piece.text;
    return format;
}

} // namespace

QString status(const ListeningPort &listener, const QDateTime &now)
{
    QString text = u"Listening"_s;
    if (listener.startedAt)
        text += u" \u00B7 up "_s + TideWardenKit::Format::uptime(*listener.startedAt, now);
    return text;
}

std::optional<QString> frameworkBadge(const ListeningPort &listener, bool showFrameworkBadges)
{
    if (!listener.framework || !showFrameworkBadges)
        return std::nullopt;
    if (listener.frameworkVersion)
        return *listener.framework + u' ' +
               TideWardenKit::Format::isolated(*listener.frameworkVersion);
    return *listener.framework;
}

QString copyTitle(const ListeningPort &listener)
{
    return listener.isLikelyHTTP() ? u"Copy URL"_s : u"Copy address"_s;
}

QString commandLine(const ListeningPort &listener)
{
    if (listener.arguments.size() <= 1)
        return listener.executablePath;
    const QString root = listener.project ? listener.project->root : QString();
    const QString prefix = root + u'/';
    QStringList parts;
    for (qsizetype i = 1; i < listener.arguments.size(); ++i) {
        const QString &argument = listener.arguments[i];
        parts.append(!root.isEmpty() && argument.startsWith(prefix) ? argument.mid(prefix.size())
                                                                    : argument);
    }
    return parts.join(u' ');
}

QString parentText(const ListeningPort &listener)
{
    if (listener.parentPID <= 0)
        return QString::number(listener.pid);
    QString text = QString::number(listener.pid) + dot + QString::number(listener.parentPID);
    if (!listener.parentName.isEmpty())
        text += u" ("_s + TideWardenKit::Format::isolated(listener.parentName) + u')';
    return text;
}

QString statsText(const std::optional<ProcessStats> &stats)
{
    if (!stats)
        return ellipsis;
    // QString::number always writes a full stop, whatever the locale.
    const QString cpu =
        stats->cpuPercent ? QString::number(*stats->cpuPercent, 'f', 1) + u'%' : ellipsis;
    return cpu + dot + TideWardenKit::Format::bytes(stats->memoryBytes);
}

QString monthDayFormat(const QLocale &locale)
{
    QList<FormatPiece> pieces = splitFormat(locale.dateFormat(QLocale::LongFormat), u"dMy");
    // The month by its abbreviated name.
    for (FormatPiece &piece : pieces) {
        if (piece.field == u'M' && piece.text.size() == 4)
            piece.text = u"MMM"_s;
    }
    const QString format = without(pieces, [](const FormatPiece &piece) {
        const bool weekday = piece.field == u'd' && piece.text.size() >= 3;
        return weekday || piece.field == u'y';
    });
    // A word left at the end keeps no space that led to a removed weekday ("4일 ").
    return format.trimmed();
}

QString hourMinuteFormat(const QLocale &locale)
{
    // Seconds, milliseconds and the time zone go; hour, minute and day period stay.
    return without(splitFormat(locale.timeFormat(QLocale::ShortFormat), u"hHmsaAzt"),
                   [](const FormatPiece &piece) {
                       return piece.field == u's' || piece.field == u'z' || piece.field == u't';
                   });
}

QString startedText(const std::optional<QDateTime> &startedAt, const QDateTime &now,
                    const QLocale &locale)
{
    if (!startedAt)
        return u"Unknown"_s;
    const QDateTime start = startedAt->toLocalTime();
    const QDate today = now.toLocalTime().date();
    const QString time = locale.toString(start.time(), hourMinuteFormat(locale));
    if (start.date() == today)
        return u"Today, "_s + time;
    if (start.date() == today.addDays(-1))
        return u"Yesterday, "_s + time;
    return locale.toString(start.date(), monthDayFormat(locale)) + u", "_s + time;
}

QList<SocketInfo> shownSockets(const ListeningPort &listener)
{
    if (!listener.sockets.isEmpty())
        return listener.sockets;
    return {SocketInfo{listener.port, listener.address, false, listener.exposure}};
}

QString protocolLabel(const SocketInfo &socket)
{
    if (socket.port == inspectorPort)
        return u"Inspector"_s;
    return socket.family();
}

} // namespace TideWarden::Popover::DetailText
