#pragma once

// The one view of the tray panel: the list screen, or the detail screen of one listener,
// with the kill confirmation card laid over either while a kill waits. It owns the panel's
// width (392), background and corners, the transitions between its states and the panel's
// keyboard: Ctrl+F, Ctrl+R, Ctrl+, and Ctrl+Q, and Escape, which steps back one layer through
// the store rather than closing the panel at once.
//
// The keyboard follows the screens: the list puts it into its search field whenever it is
// shown, the detail screen on its back button; the confirmation card takes it while it shows
// and hands it back to the control that had it.
//
// The panel host sizes itself to sizeHint() / heightForWidth(): the visible screen's height,
// at least 420 while a confirmation shows, and more if its card needs it. Screens are built once
// per state and updated in place while it lasts.

#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QVBoxLayout;

namespace TideWarden {
class PortStore;
}

namespace TideWarden::Popover {

class DetailScreen;
class DetailSlot;
class KillConfirmOverlay;
class ListScreen;

class PopoverRoot : public QWidget
{
    Q_OBJECT

public:
    static constexpr int panelWidth = 392;
    static constexpr int minimumHeightWithCard = 420;
    static constexpr qreal chromeRadius = 14;

    // `chrome`: round the outer corners (the snapshot mode draws them into its pictures).
    PopoverRoot(PortStore &store, bool chrome, QWidget *parent = nullptr);

    // What Quit (Ctrl+Q, the footer's button) does; quits the application unless replaced.
    void setQuitAction(std::function<void()> quit) { m_quit = std::move(quit); }

    ListScreen *listScreen() const { return m_list; }
    // The detail screen while the route shows one, else none.
    DetailScreen *detailScreen() const;
    KillConfirmOverlay *confirmationLayer() const { return m_confirmation; }
    bool hasChrome() const { return m_chrome; }
    // The panel's shortcuts: Find, Rescan, Settings, Quit and the Escape step.
    QList<QAction *> shortcuts() const { return actions(); }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QAction *addShortcut(const QString &title, const QKeySequence &keys,
                         std::function<void()> action);
    void showRoute();
    void showConfirmation();
    // While a confirmation shows: at least 420, and what its card needs below its top.
    int confirmationHeight() const;
    // The keyboard back where it was before the card came, or as near as is still shown.
    void restoreFocus();

    PortStore &m_store;
    const bool m_chrome;
    std::function<void()> m_quit;
    QVBoxLayout *m_layout;
    ListScreen *m_list;
    DetailSlot *m_detail;
    KillConfirmOverlay *m_confirmation = nullptr;
    QPointer<QWidget> m_focusBeforeCard;
};

} // namespace TideWarden::Popover
