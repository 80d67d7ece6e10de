#pragma once

// One line of the panel's list: the port as a chip, the listener's name with its pin mark and
// badges, a line naming the process or the project folder and its uptime, and at the trailing
// edge an open-or-copy button and a kill button (or a lock, or a spinner while a kill runs).
// A click opens the listener's detail screen; the context menu holds every action. Tab
// reaches the row and then its buttons; a row with the keyboard opens its detail on Return
// and its menu on the Menu key or Shift+F10.
//
// A row is built once per listener id and updated in place on every change (hover survives a
// rescan); everything it shows is read from the listener and the store at update time.

#include "Accessibility.h"
#include "Models.h"

#include <QPointer>
#include <QWidget>

namespace TideWarden {
class PortStore;
}

namespace TideWarden::Views {
class Badge;
class ColorLabel;
class Hover;
class HoverIconButton;
class Spinner;
class SymbolView;
} // namespace TideWarden::Views

namespace TideWarden::Popover {

class RowContextMenu;

// To assistive technologies a list item named by its port and listener, holding its
// texts and buttons as elements of their own.
class PortRowView : public QWidget, public Views::AccessibleControl
{
    Q_OBJECT

public:
    PortRowView(PortStore &store, const TideWardenKit::ListeningPort &listener,
                QWidget *parent = nullptr);

    const TideWardenKit::ListeningPort &listener() const { return m_listener; }
    // Shows `listener` (the same id, perhaps changed) and what the store says about it now.
    void setListener(const TideWardenKit::ListeningPort &listener);
    bool isHovering() const;
    // The menu a secondary click opened, while it is open.
    RowContextMenu *contextMenu() const;
    // The row and the buttons of it that Tab reaches, in reading order.
    QList<QWidget *> tabStops();

    QAccessible::Role accessibleRole() const override { return QAccessible::ListItem; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void updateSubtitle();
    void updateActions();

    PortStore &m_store;
    TideWardenKit::ListeningPort m_listener;
    Views::Hover *m_hover;
    QPointer<RowContextMenu> m_menu;

    Views::ColorLabel *m_chip;
    Views::ColorLabel *m_name;
    Views::SymbolView *m_pin;
    Views::Badge *m_badge;
    Views::Badge *m_exposure;
    Views::ColorLabel *m_folder;
    Views::ColorLabel *m_folderDot;
    Views::ColorLabel *m_process;
    Views::ColorLabel *m_pid;
    Views::ColorLabel *m_uptime;
    Views::HoverIconButton *m_openOrCopy;
    QWidget *m_spinnerSlot;
    Views::Spinner *m_spinner;
    Views::SymbolView *m_lock;
    Views::HoverIconButton *m_kill;
};

} // namespace TideWarden::Popover
