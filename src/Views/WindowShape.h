#pragma once

// The outline of a frameless translucent window (the tray panel, a popover), painted over
// everything its children drew. Where a compositor runs, the corners are rounded: whatever
// the children painted outside the rounded outline is cut away, so it shows what lies behind
// the window. Without one a transparent pixel shows black, so the corners stay square and
// the window's ground is made opaque. The shape follows a compositor that starts or stops.

#include "Theme.h"

#include <QWidget>

#include <optional>

namespace TideWarden::Platform {
class CompositingWatcher;
}

namespace TideWarden::Views {

// The application's one watcher of the compositing manager.
Platform::CompositingWatcher &compositing();

class WindowShape : public QWidget
{
    Q_OBJECT

public:
    // Covers `parent` and keeps its size. `ground`: the colour the window's content is
    // drawn on, whose opaque form fills in where nothing composites; `border`: a 0.5-point
    // line along the outline.
    WindowShape(qreal radius, Color ground, std::optional<Color> border, QWidget *parent);

    bool isRounded() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
    Color m_ground;
    std::optional<Color> m_border;
};

} // namespace TideWarden::Views
