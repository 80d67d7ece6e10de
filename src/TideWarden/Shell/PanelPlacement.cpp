/*
 * Computes a corner by integer arithmetic alone: each axis starts from its preferred position and
 * is then pushed back into bounds. No state is kept, so a caller can ask again for each new panel
 * size.
 */
#include "PanelPlacement.h"

#include <algorithm>

namespace TideWarden::PanelPlacement {

QPoint topLeft(const QRect &icon, const QPoint &pointer, const QRect &available, const QSize &panel)
{
    const bool hasIcon = icon.isValid() && !icon.isEmpty();
    // Edges as coordinates between pixels: a rectangle's bottom edge lies at y + height.
    const int centre = hasIcon ? icon.x() + icon.width() / 2 : pointer.x();
    const int anchorTop = hasIcon ? icon.y() : pointer.y();
    const int anchorBottom = hasIcon ? icon.y() + icon.height() : pointer.y();
    const int availableRight = available.x() + available.width();
    const int availableBottom = available.y() + available.height();

    int x = centre - panel.width() / 2;
    if (x <= available.x() + screenMargin)
        x = available.x() + screenMargin;
    if (availableRight - panel.width() - screenMargin < x)
        x = availableRight - panel.width() - screenMargin;

    int y = anchorBottom + gapBelowIcon;
    const bool roomBelow = y + panel.height() <= availableBottom;
    const bool anchorInLowerHalf = anchorTop > available.y() + available.height() / 2;
    // An icon at y 1050 on a 1080-high area with a 300-high panel gives 1050 - 6 - 300 = 744.
    if (!roomBelow && anchorInLowerHalf)
        y = anchorTop - gapBelowIcon - panel.height();
    // A panel too tall for the room under an upper-half anchor slides up here and may cover the
    // anchor.
    y = std::max(std::min(y, availableBottom - panel.height()), available.y());
    return {x, y};
}

} // namespace TideWarden::PanelPlacement
