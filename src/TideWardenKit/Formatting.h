#pragma once

// Short display texts for a listener's facts: how long its process has run, how much
// memory it holds, a friendly name and an installation badge for well-known services,
// the machine's boot time against which start times are compared, and the taming of text that
// other programs chose (names, paths, arguments) before the views show it. Stateless and
// locale-independent; safe on any thread.

#include <QDateTime>
#include <QString>

namespace TideWardenKit::Format {

// "<1m", "2m", "1h 01m" or "1d 1h"; a `since` at or after `now` counts as no time.
QString uptime(const QDateTime &since, const QDateTime &now);
// "150 MB" when the megabytes round to less than 1024, else "1.0 GB"; always with a
// full stop.
QString bytes(quint64 count);
// "PostgreSQL 16", "Redis", ... for known service processes, else the name unchanged.
QString serviceName(const QString &processName, const QString &executablePath);
// "brew", "App" or "daemon": how the program at `executablePath` was installed.
QString serviceBadge(const QString &executablePath);
// When the machine last started, read once per run; long ago when unknown.
QDateTime bootTime();

// Text that another program chose can be any size and hold anything: line breaks, control
// characters, explicit direction overrides. Views show it through these, so that a layout's
// cost is bounded and the text cannot break or reorder what the app writes around it.

// The most characters of one piece of outside text that a view lays out.
inline constexpr qsizetype shownLength = 1024;

// `text` when it has at most `length` characters; else its beginning and its end with "…"
// between them, `length` characters in all, never splitting a surrogate pair.
QString capped(const QString &text, qsizetype length = shownLength);
// `text` capped, on one line: every line break or other control character becomes a space
// ("\r\n" one space), and the explicit embedding, override and isolate characters are dropped,
// so that the text reads in the order it was written.
QString oneLine(const QString &text, qsizetype length = shownLength);
// oneLine(text) to be put into a sentence of the app's own: when it holds right-to-left
// characters it is wrapped in a first-strong isolate (U+2068 ... U+2069), so that it cannot
// reorder the words and numbers around it.
QString isolated(const QString &text, qsizetype length = shownLength);

} // namespace TideWardenKit::Format
