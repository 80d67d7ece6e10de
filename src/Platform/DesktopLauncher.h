#pragma once

// Starts installed applications from their desktop entries: the Exec line becomes an
// argument vector by the Desktop Entry quoting rules and its field codes, and the program
// is started detached, without a shell, so that a path or an address handed over stays
// one argument whatever characters it holds. Where no application is named or found, the
// desktop's default handler opens the target.

#include "DesktopEntries.h"

#include <QStringList>
#include <QUrl>

#include <optional>

namespace TideWarden::Platform::DesktopLauncher {

// The argument vector, program first, that the entry's Exec line gives for `target`:
// %f and %F take a file URL's local path (another URL as its text), %u and %U the URL,
// each as one argument; %i gives "--icon" and the Icon key, %c the Name, %k the entry's
// own path, %% a percent sign; the deprecated codes give nothing. A target the line does
// not place is appended as %f would place it. Absent when the line is empty or malformed:
// an unclosed quote, a quote inside an argument, an unknown field code, or a field code
// inside a quoted argument, where it could end up in a command string.
std::optional<QStringList> commandLine(const DesktopEntries::Entry &entry,
                                       const std::optional<QUrl> &target);

// Starts the application of `desktopId` with `target` (a web address or a file URL), in
// the entry's Path folder when it names one. False when the application is not installed,
// its Exec line is unusable or its program cannot be started.
bool open(const QString &desktopId, const QUrl &target);

// Starts the application of `desktopId` without a target, as its menu entry would. False
// as for open().
bool launch(const QString &desktopId);

// Starts the terminal of `desktopId` with `folder` as its working directory. False as
// for open().
bool openTerminal(const QString &desktopId, const QString &folder);

// The terminal Debian's alternatives system names, x-terminal-emulator, started in
// `folder`; false when it is not installed or cannot be started.
bool openDefaultTerminal(const QString &folder);

// The desktop's default handler for `target`: the browser for a web address, the file
// manager for a folder.
void openWithDefault(const QUrl &target);

} // namespace TideWarden::Platform::DesktopLauncher
