#pragma once

// The place of the detail screen in the panel. It follows the store's route: while the route
// names a listener of the last published scan it holds that listener's screen, hands it each
// newer scan's copy of the listener and keeps it, so sampling is not restarted by a rescan;
// when the route moves to another listener the screen is replaced, and when it goes back to
// the list or the listener has gone, the slot is empty.

#include "PortStore.h"

#include <QWidget>

namespace TideWarden::Popover {

class DetailScreen;

class DetailSlot : public QWidget
{
    Q_OBJECT

public:
    explicit DetailSlot(PortStore &store, QWidget *parent = nullptr);

    // The screen shown, or none when the route shows the list.
    DetailScreen *screen() const { return m_screen; }

signals:
    // A screen came, went or was replaced.
    void screenChanged();

private:
    void follow();

    PortStore &m_store;
    DetailScreen *m_screen = nullptr;
};

} // namespace TideWarden::Popover
