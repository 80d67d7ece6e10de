#pragma once

// The texts of the detail screen, derived from one listener, the latest statistics sample
// and, for dates, the current moment and a locale. Plain functions, so that each text can be
// checked on its own.

#include "Models.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

namespace TideWarden::Popover::DetailText {

using TideWardenKit::ListeningPort;
using TideWardenKit::ProcessStats;
using TideWardenKit::SocketInfo;

// "Listening", then " · up 1h 05m" when the start is known.
QString status(const ListeningPort &listener, const QDateTime &now);
// The framework badge of the title: "Vite 5.4.2", "Vite", or none.
std::optional<QString> frameworkBadge(const ListeningPort &listener, bool showFrameworkBadges);
// The copy button's title: "Copy URL" for what looks like a web server, else "Copy address".
QString copyTitle(const ListeningPort &listener);

// The arguments after the program, with the project root taken off paths inside it; the
// executable path when there are none.
QString commandLine(const ListeningPort &listener);
// "4242 · 4100 (zsh)", "4242 · 1", or "4242" alone without a parent.
QString parentText(const ListeningPort &listener);
// "3.2% · 182 MB"; "…" for an unknown part.
QString statsText(const std::optional<ProcessStats> &stats);
// "Today, 3:45 PM", "Yesterday, 15:45", "Mar 4, 3:45 PM" in `locale`, or "Unknown".
QString startedText(const std::optional<QDateTime> &startedAt, const QDateTime &now,
                    const QLocale &locale = QLocale());
// The locale's date format for a month and day without weekday or year, the month
// abbreviated: "MMM d" in American English, "d. MMM" in German.
QString monthDayFormat(const QLocale &locale);
// The locale's short time format without seconds or time zone: "h:mm AP" in American
// English, "HH:mm" in German and in the C locale.
QString hourMinuteFormat(const QLocale &locale);

// The listener's sockets, or one made from its own address and port when it lists none.
QList<SocketInfo> shownSockets(const ListeningPort &listener);
// "Inspector" on 9229, else "TCP · IPv6" or "TCP · IPv4".
QString protocolLabel(const SocketInfo &socket);

} // namespace TideWarden::Popover::DetailText
