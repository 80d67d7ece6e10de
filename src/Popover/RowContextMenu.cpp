#include "RowContextMenu.h"

#include "Fonts.h"
#include "PortStore.h"

#include <QKeyEvent>

using namespace Qt::StringLiterals;

namespace TideWarden::Popover {

using TideWardenKit::ListeningPort;

RowContextMenu::RowContextMenu(PortStore &store, const ListeningPort &listener, QWidget *parent)
    : QMenu(parent)
{
    setFont(Views::Fonts::ui(13));
    // Each entry acts on the listener as it was when the menu opened.
    const auto on = [&store, listener](void (PortStore::*operation)(const ListeningPort &)) {
        return [&store, listener, operation] { (store.*operation)(listener); };
    };

    if (listener.isLikelyHTTP())
        m_open = addEntry(u"Open in Browser"_s, QKeySequence(Qt::Key_Return), on(&PortStore::open));
    addEntry(u"Copy URL"_s, QKeySequence(Qt::CTRL | Qt::Key_C), on(&PortStore::copyURL));
    addEntry(u"Copy PID"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
             on(&PortStore::copyPID));
    if (store.canOpenProject(listener)) {
        addSeparator();
        addEntry(u"Reveal Project in File Manager"_s, QKeySequence(Qt::CTRL | Qt::Key_R),
                 on(&PortStore::reveal));
        addEntry(u"Open Project in Editor"_s, QKeySequence(Qt::CTRL | Qt::Key_E),
                 on(&PortStore::openInEditor));
        addEntry(u"Open Terminal Here"_s, QKeySequence(Qt::CTRL | Qt::Key_T),
                 on(&PortStore::openTerminal));
    }
    addSeparator();
    const bool pinned = store.settings().data().pinned.contains(QString::number(listener.port));
    addEntry(pinned ? u"Unpin from Top"_s : u"Pin to Top"_s, {}, on(&PortStore::togglePin));
    addEntry(u"Hide This Port…"_s, {}, on(&PortStore::hide));
    addSeparator();
    if (listener.canKill()) {
        addEntry(u"Kill"_s, QKeySequence(Qt::CTRL | Qt::Key_Backspace),
                 [&store, listener] { store.requestKill(listener, false); });
        // Ctrl+Alt+Backspace belongs to the X server, so the forced kill takes Shift.
        addEntry(u"Force Kill"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backspace),
                 [&store, listener] { store.requestKill(listener, true); });
    }
}

QAction *RowContextMenu::addEntry(const QString &text, const QKeySequence &shortcut,
                                  std::function<void()> operation)
{
    QAction *action = addAction(text);
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, std::move(operation));
    return action;
}

void RowContextMenu::keyPressEvent(QKeyEvent *event)
{
    // Qt gives the shortcuts of a menu's entries no context of their own unless the menu
    // hangs in a menu bar, so the open menu matches its keys itself.
    const QKeySequence pressed(event->keyCombination());
    for (QAction *action : actions()) {
        if (!action->shortcut().isEmpty() && action->shortcut() == pressed &&
            !(pressed == QKeySequence(Qt::Key_Return) && activeAction())) {
            close();
            action->trigger();
            return;
        }
    }
    QMenu::keyPressEvent(event);
}

} // namespace TideWarden::Popover
