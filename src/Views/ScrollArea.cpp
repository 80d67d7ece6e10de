#include "ScrollArea.h"

#include <QScrollArea>

namespace TideWarden::Views::ScrollArea {

void prepare(QScrollArea *area)
{
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The controls inside take the keyboard, and Tab scrolls them into view; the area itself
    // would be one more stop that shows nothing.
    area->setFocusPolicy(Qt::NoFocus);
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
}

void setContent(QScrollArea *area, QWidget *content)
{
    area->setWidget(content);
    content->setAutoFillBackground(false);
}

} // namespace TideWarden::Views::ScrollArea
