#pragma once

// Where the panel goes when it opens: centred under the tray icon, 6 pixels below it,
// kept 8 pixels inside the screen's available area. Trays that report no icon geometry
// (most StatusNotifierItem hosts) place it at the pointer instead, which is where the
// click was.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace TideWarden::PanelPlacement {

constexpr int screenMargin = 8;
constexpr int gapBelowIcon = 6;

// The panel's top-left corner. `icon` is the tray icon's geometry, empty when the tray
// gives none; `available` is the screen's available geometry. Horizontally the right-hand
// bound is applied last, so it wins on a screen narrower than the panel. The panel hangs
// below the anchor unless the anchor lies in the lower half of the screen (a tray at the
// bottom) and there is no room below; then it stands above it. Vertically the panel stays
// within `available`, its top edge winning over its bottom edge.
QPoint topLeft(const QRect &icon, const QPoint &pointer, const QRect &available,
               const QSize &panel);

} // namespace TideWarden::PanelPlacement
