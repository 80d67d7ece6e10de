/*
 * Places each axis on its own: a wanted position comes first, from the icon or the pointer, and is
 * then clamped to the available area less its margin.
 */
#include "PanelPlacement.h"

#include <algorithm>

namespace TideWarden::Shell::PanelPlacement {

QPoint topLeft(const QRect &icon, const QPoint &pointer, const QRect &available, const QSize &panel,
               std::optional<int> shownTop)
{
    const bool hasIcon = icon.isValid() && !icon.isEmpty();
    // Edges as coordinates between pixels: a rectangle's bottom edge lies at y + height.
    const int centre = hasIcon ? icon.x() + icon.width() / 2 : pointer.x();
    const int availableRight = available.x() + available.width();
    const int lowestBottom = available.y() + available.height() - screenMargin;

    int x = centre - panel.width() / 2;
    if (x <= available.x() + screenMargin)
        x = available.x() + screenMargin;
    if (availableRight - panel.width() - screenMargin < x)
        x = availableRight - panel.width() - screenMargin;

    int y = 0;
    if (hasIcon) {
        y = icon.y() + icon.height() + gapBelowIcon;
        const bool roomBelow = y + panel.height() <= lowestBottom;
        const bool iconInLowerHalf = icon.y() > available.y() + available.height() / 2;
        // In an area 1080 high from 0, an icon at y 1050, 24 high, puts a 300-high panel at 1080,
        // past the limit of 1072; above the icon it gets 744.
        if (!roomBelow && iconInLowerHalf)
            y = icon.y() - gapBelowIcon - panel.height();
    } else {
        // A shown top of 700 with a panel grown to 500 high is clamped to 572 when lowestBottom is
        // 1072.
        y = shownTop.value_or(pointer.y() + gapBelowIcon);
    }
    y = std::max(std::min(y, lowestBottom - panel.height()), available.y() + screenMargin);
    return {x, y};
}

} // namespace TideWarden::Shell::PanelPlacement
