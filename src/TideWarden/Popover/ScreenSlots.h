#pragma once

// What the popover root needs of the two screens that it lays over or beside the list: the
// detail screen of one listener and the kill confirmation card. Each is built once when its
// state begins and then told about every change while the state lasts, so a rescan updates
// it in place instead of building it again.

#include "Models.h"
#include "PortStoreTypes.h"

#include <QWidget>

namespace TideWarden::Popover {

// Shown while the route names a listener of the last scan; 640 high.
class ListenerScreen : public QWidget
{
public:
    using QWidget::QWidget;
    // The listener as found in the latest publication (called again on each).
    virtual void showListener(const TideWardenKit::ListeningPort &listener) = 0;
};

// Laid over the whole panel while a kill waits for confirmation.
class ConfirmationLayer : public QWidget
{
public:
    using QWidget::QWidget;
    virtual void showRequest(const KillRequest &request) = 0;
};

} // namespace TideWarden::Popover
