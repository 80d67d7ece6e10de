#pragma once

// The interface's transitions (fades, the toast's slide) and one switch that turns them all
// off, so that every change shows at once: tests and the snapshot mode use it.

#include <QWidget>

#include <functional>

namespace TideWarden::Views::Motion {

void setEnabled(bool enabled);
bool enabled();

// Fades `widget` in from transparent over `msecs`, or shows it at once with motion off.
void fadeIn(QWidget *widget, int msecs);
// Fades `widget` out and then hides it; at once with motion off.
void fadeOut(QWidget *widget, int msecs);
// Slides `widget` up by `distance` into its place while it fades in.
void slideUpIn(QWidget *widget, int distance, int msecs);
// The way back: slides `widget` down by `distance` while it fades out, then hides it and
// calls `done`; at once with motion off.
void slideDownOut(QWidget *widget, int distance, int msecs, std::function<void()> done);

// A new transition on a widget stops the one that runs there and starts from where it stood.

} // namespace TideWarden::Views::Motion
