#pragma once

// The snapshot mode renders the application's screens into PNG files and ends, without
// starting the tray application. It is chosen on the command line: "--snapshot FOLDER",
// with "--dark" anywhere for the dark appearance. It needs no display: without one it draws
// on the offscreen platform.

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace TideWarden::Snapshot {

// The argument that follows the first one exactly equal to "--snapshot", taken as it
// stands (also when it begins with "--"); absent when no argument is "--snapshot" or it
// is the last one. `arguments` starts with the program's path, as argv does.
std::optional<QString> outputDirectory(const QStringList &arguments);

// True when any argument, the program's path and the folder included, is exactly "--dark".
bool wantsDark(const QStringList &arguments);

// Picks the offscreen platform when neither QT_QPA_PLATFORM nor a display (X11 or Wayland)
// is set. Call it before the QApplication is created.
void choosePlatform();

// Renders every screen with the demonstration data into `folder` (created when missing),
// each shot tried whatever happened to the ones before. Prints "Snapshots written to
// FOLDER" when all were written; otherwise one line on standard error naming the files
// that were not and why. Returns the exit status: 0 when all were written, else 1. Needs
// a QApplication.
int run(const QString &folder, bool dark);

// The size `view` asks for: its size hint's width and, where its layout trades height for
// width, the height it needs at that width; within its minimum and maximum sizes.
QSize fittingSize(const QWidget &view);

// Lays `view` out at its fitting size, off screen and with no event loop turned, draws it
// into an image at the screen's device-pixel ratio and writes that as a PNG file to
// `path`, replacing an existing file. Empty when it was written, else the reason.
QString render(QWidget &view, const QString &path);

} // namespace TideWarden::Snapshot
