#pragma once

// The one light-or-dark setting of the whole interface. It comes from, in this order: a
// forced dark appearance (the snapshot mode's "--dark"), the desktop's "color-scheme"
// preference read over D-Bus and followed while the program runs, or the lightness of the
// desktop palette's window colour. The first gives the application its style and font;
// every change a matching palette (menus, fields, scroll bars and tooltips follow it) and a
// repaint of every widget.

#include <QObject>

class QPalette;

namespace TideWarden::Views {

enum class Scheme { light, dark };

namespace Appearance {

Scheme current();

// Switches the interface to `scheme`: sets the application palette and repaints every
// widget. Setting the current scheme again does nothing. Tests use it directly.
void apply(Scheme scheme);

// The snapshot mode's "--dark": dark from now on, whatever the desktop says.
void forceDark();

// Follows the desktop from now on (unless forceDark() was called): applies the palette
// lightness guess at once, then the desktop's colour-scheme preference as soon as the
// asynchronous D-Bus reply arrives, and each later change of it.
void followDesktop();

// The palette that matches `scheme`.
QPalette palette(Scheme scheme);

} // namespace Appearance

} // namespace TideWarden::Views
