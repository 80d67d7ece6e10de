#pragma once

// Short display texts for a listener's facts: how long its process has run, how much
// memory it holds, a friendly name and an installation badge for well-known services,
// and the machine's boot time against which start times are compared. Stateless and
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

} // namespace TideWardenKit::Format
