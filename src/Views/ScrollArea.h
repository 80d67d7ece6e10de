#pragma once

// The scroll areas of the panel and the windows: no frame, no fill of their own (the view
// behind them shows through), and a vertical indicator that the application style lays over
// the content instead of beside it.

class QScrollArea;
class QWidget;

namespace TideWarden::Views::ScrollArea {

// Frameless and see-through, scrolling vertically only, and no stop of the Tab chain.
void prepare(QScrollArea *area);

// Puts `content` into `area`. QScrollArea::setWidget turns the content's background filling
// on (in the window colour); it is turned off again here, so the content stays see-through.
void setContent(QScrollArea *area, QWidget *content);

} // namespace TideWarden::Views::ScrollArea
