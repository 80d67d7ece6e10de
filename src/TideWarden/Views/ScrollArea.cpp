/*
 * Clears the fill of the area and of its viewport, a widget of its own; in setContent the fill is
 * cleared after setWidget, which sets it.
 */
#include "ScrollArea.h"

#include <QScrollArea>

namespace TideWarden::Views::ScrollArea {

void prepare(QScrollArea *area)
{
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
}

void setContent(QScrollArea *area, QWidget *content)
{
    area->setWidget(content);
    content->setAutoFillBackground(false);
}

} // namespace TideWarden::Views::ScrollArea
