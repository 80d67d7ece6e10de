#pragma once

// The program's presence in the system tray: the tray icon (the app's mark, the listener
// count where the settings ask for it, an amber dot when something needs a look) with its
// menu, and the panel that a left click opens under it. Without a tray host the icon is
// not shown; the panel still opens through the hot key and a second start.

#include "SettingsNav.h"

#include <QElapsedTimer>
#include <QImage>
#include <QKeySequence>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace TideWarden::Platform {
class PressWatch;
}

namespace TideWarden {
class AppSettings;
class PortStore;
} // namespace TideWarden

namespace TideWarden::Shell {

class PopoverPanel;

class StatusItemController : public QObject
{
    Q_OBJECT

public:
    using ShowSettings = std::function<void(std::optional<SettingsTab>)>;

    // Builds the icon, its menu and the panel with `content` (which it takes); the icon
    // appears in the tray at once.
    StatusItemController(PortStore &store, AppSettings &settings, ShowSettings showSettings,
                         QWidget *content, QObject *parent = nullptr);
    ~StatusItemController() override;

    bool isPanelVisible() const;
    void show();
    void hide();
    void toggle();

    PopoverPanel *panel() const { return m_panel; }
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    QMenu *menu() const { return m_menu.get(); }

    // "Check for Updates…" in the menu; set by the start-up.
    std::function<void()> checkForUpdates;

    // The tray icon at `size` device-independent pixels: the mark on its tile, with
    // `count` (when not empty) under a smaller mark, and the amber dot at the top right
    // when `badge` is set.
    static QImage iconImage(int size, qreal devicePixelRatio, const QString &count, bool badge);
    // Where the amber dot stands on an icon of `size`.
    static QRectF badgeRect(int size);
    // The count drawn on the icon for a title: the title when it is a number, "99+" for
    // a larger one, nothing for a title that is no number (the watched ports).
    static QString iconCount(const QString &title);
    static QString toolTip(const QString &title);
    // The global shortcut as a key sequence; empty for none, or a key a PC keyboard lacks.
    static QKeySequence keySequence(const std::optional<HotKeyCombo> &combo);

private:
    void showIconWhereTrayRuns();
    void activated(int reason);
    void hideOnPressElsewhere();
    void buildMenu();
    void updateAppearance();
    void updatePanelHotKey();

    PortStore &m_store;
    AppSettings &m_settings;
    ShowSettings m_showSettings;
    QSystemTrayIcon *m_tray;
    std::unique_ptr<QMenu> m_menu;
    PopoverPanel *m_panel;
    // While the panel is shown: a press into another program's window hides it.
    Platform::PressWatch *m_pressWatch;
    // Since that press hid the panel.
    QElapsedTimer m_sincePressHid;
    // While the panel holds the keyboard, the global shortcut reaches it as a key press.
    QAction *m_panelHotKey;
    QString m_shownCount;
    std::optional<bool> m_shownBadge;
};

} // namespace TideWarden::Shell
