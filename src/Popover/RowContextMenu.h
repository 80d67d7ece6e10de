#pragma once

// The menu of a list row: every action on its listener, each with its shortcut, which works
// while the menu is open (the shortcuts belong to the menu, not to the panel, where Ctrl+R
// rescans). Return runs the highlighted entry, or with none highlighted opens the listener
// in the browser.

#include "Models.h"

#include <QMenu>

namespace TideWarden {
class PortStore;
}

namespace TideWarden::Popover {

class RowContextMenu : public QMenu
{
    Q_OBJECT

public:
    RowContextMenu(PortStore &store, const TideWardenKit::ListeningPort &listener,
                   QWidget *parent = nullptr);

    // "Open in Browser", or none for a listener that is not likely HTTP.
    QAction *openAction() const { return m_open; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QAction *addEntry(const QString &text, const QKeySequence &shortcut,
                      std::function<void()> operation);

    QAction *m_open = nullptr;
};

} // namespace TideWarden::Popover
