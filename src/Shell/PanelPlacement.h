#pragma once

// Where the panel goes: centred under the tray icon, 6 pixels below it, kept 8 pixels inside
// the screen's available area on every side. Trays that report no icon geometry (most
// StatusNotifierItem hosts) place it at the pointer instead, which is where the click was.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace TideWarden::Shell::PanelPlacement {

constexpr int screenMargin = 8;
constexpr int gapBelowIcon = 6;

// The panel's top-left corner. `icon` is the tray icon's geometry, empty when the tray
// gives none; `available` is the screen's available geometry; `shownTop` is the panel's top
// edge while it is shown, absent when it opens. Horizontally the right-hand bound is applied
// last, so it wins on a screen narrower than the panel. Under an icon the panel hangs below
// it, unless the icon lies in the lower half of the screen (a tray at the bottom) and there
// is no room below; then it stands above it, its bottom edge 6 pixels over the icon. At the
// pointer it hangs below the pointer and then keeps its top edge, which moves up only as
// far as the screen requires. Vertically the panel stays within the margin, its top edge
// winning over its bottom edge.
QPoint topLeft(const QRect &icon, const QPoint &pointer, const QRect &available, const QSize &panel,
               std::optional<int> shownTop = std::nullopt);

} // namespace TideWarden::Shell::PanelPlacement
