/*
 * Swaps the panel between the list and a listener's detail, and lays the confirmation card over
 * either. DetailSlot::screenChanged leads to showRoute() and PortStore::confirmChanged to
 * showConfirmation(); the constructor runs both once, so a state set earlier shows too. They share
 * m_confirmation: while a card exists, a route change leaves the keyboard alone and the panel's
 * height has a floor.
 */
#include "PopoverRoot.h"

#include "DetailScreen.h"
#include "DetailSlot.h"
#include "KillConfirmOverlay.h"
#include "ListScreen.h"
#include "Motion.h"
#include "Painting.h"
#include "PortStore.h"
#include "Theme.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace TideWarden::Popover {

using namespace Views;

PopoverRoot::PopoverRoot(PortStore &store, bool chrome, QWidget *parent)
    : QWidget(parent), m_store(store), m_chrome(chrome), m_quit([] { QCoreApplication::quit(); }),
      m_layout(new QVBoxLayout(this))
{
    setFixedWidth(panelWidth);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->setSizeConstraint(QLayout::SetNoConstraint);
    // Reads m_quit when called, so an action set later through setQuitAction() serves the footer's
    // button as well as Ctrl+Q.
    m_list = new ListScreen(
        store, store.settings(), [this] { m_quit(); }, this);
    m_layout->addWidget(m_list);
    // The slot follows the route itself and keeps its screen over rescans.
    m_detail = new DetailSlot(store, this);
    m_detail->hide();
    m_layout->addWidget(m_detail);
    // Takes the surplus when a card makes the panel taller than its screen, which stays at the
    // top.
    m_layout->addStretch(1);

    // Shortcuts of the panel's window while it has the keyboard; Escape among them, so that
    // it steps back one layer through the store whichever control has the keyboard.
    addShortcut(u"Find"_s, QKeySequence(Qt::CTRL | Qt::Key_F),
                [this] { m_store.setSearchFocusToken(m_store.searchFocusToken() + 1); });
    addShortcut(u"Rescan"_s, QKeySequence(Qt::CTRL | Qt::Key_R), [this] { m_store.refresh(); });
    addShortcut(u"Settings"_s, QKeySequence(Qt::CTRL | Qt::Key_Comma), [this] {
        if (m_store.showSettings)
            m_store.showSettings();
    });
    addShortcut(u"Quit"_s, QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { m_quit(); });
    addShortcut(u"Back"_s, QKeySequence(Qt::Key_Escape), [this] { m_store.escape(); });

    connect(m_detail, &DetailSlot::screenChanged, this, &PopoverRoot::showRoute);
    connect(&store, &PortStore::confirmChanged, this, &PopoverRoot::showConfirmation);
    showRoute();
    showConfirmation();
}

QAction *PopoverRoot::addShortcut(const QString &title, const QKeySequence &keys,
                                  std::function<void()> action)
{
    auto *shortcut = new QAction(title, this);
    shortcut->setShortcut(keys);
    shortcut->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QAction::triggered, this, std::move(action));
    // The shortcut context is judged against the widget holding the action, so without this the
    // keys would do nothing; shortcuts() also reads this list.
    addAction(shortcut);
    return shortcut;
}

DetailScreen *PopoverRoot::detailScreen() const
{
    return m_detail->screen();
}

void PopoverRoot::showRoute()
{
    // The detail of a listener that has gone shows the list; the route stays as it is.
    const bool detail = m_detail->screen() != nullptr;
    // Nothing to swap: with no detail, the slot is not visible and the list not hidden, so both
    // comparisons are false == false. A change from one detail to another also ends here while the
    // panel shows.
    if (detail == m_detail->isVisible() && detail == m_list->isHidden())
        return;
    if (detail) {
        m_list->hide();
        Motion::fadeIn(m_detail, 200);
        if (!m_confirmation)
            m_detail->screen()->firstControl()->setFocus(Qt::OtherFocusReason);
    } else {
        m_detail->hide();
        Motion::fadeIn(m_list, 200);
    }
    updateGeometry();
}

void PopoverRoot::showConfirmation()
{
    const std::optional<KillRequest> &request = m_store.confirm();
    if (request) {
        if (!m_confirmation) {
            m_confirmation = new KillConfirmOverlay(m_store, *request, this);
            m_confirmation->setGeometry(rect());
            m_confirmation->setCornerRadius(m_chrome ? chromeRadius : 0);
            m_confirmation->raise();
            Motion::fadeIn(m_confirmation, 180);
            QWidget *focused = QApplication::focusWidget();
            // Noted before the card takes the focus. When the application's focus is outside the
            // panel, the window's own last focus widget stands in.
            m_focusBeforeCard = isAncestorOf(focused) ? focused : window()->focusWidget();
            m_confirmation->firstControl()->setFocus(Qt::OtherFocusReason);
        } else {
            m_confirmation->setRequest(*request);
        }
    } else if (m_confirmation) {
        KillConfirmOverlay *leaving = m_confirmation;
        // Cleared before the fade: the height floor goes at once, and a request arriving meanwhile
        // gets a new card instead of the leaving one.
        m_confirmation = nullptr;
        restoreFocus();
        // While it fades, Tab passes the card by.
        for (QWidget *control : leaving->controls())
            control->setFocusPolicy(Qt::NoFocus);
        Motion::fadeOut(leaving, 180);
        // The wait outlasts the 180 ms fade, and the card as the timer's context cancels the call
        // if the card is destroyed first.
        if (Motion::enabled())
            QTimer::singleShot(400, leaving, &QObject::deleteLater);
        else
            leaving->deleteLater();
    }
    // Runs for an updated request too, whose card may need another height; without a card it sets
    // 0.
    setMinimumHeight(confirmationHeight());
    updateGeometry();
}

void PopoverRoot::restoreFocus()
{
    // Null if the control has been deleted meanwhile, which leads straight to the fallback below.
    QWidget *target = m_focusBeforeCard;
    // A control that has gone out of sight hands over to the nearest one around it that
    // Tab reaches (a row whose kill button turned into a spinner), else to its screen.
    while (target && target != this &&
           !(target->isVisible() && target->isEnabled() && (target->focusPolicy() & Qt::TabFocus)))
        target = target->parentWidget();
    if (!target || target == this) {
        if (DetailScreen *detail = detailScreen(); detail && detail->isVisible())
            target = detail->firstControl();
        else
            target = m_list->searchField();
    }
    target->setFocus(Qt::OtherFocusReason);
}

int PopoverRoot::confirmationHeight() const
{
    if (!m_confirmation)
        return 0;
    return std::max(minimumHeightWithCard, m_confirmation->requiredHeight());
}

QSize PopoverRoot::sizeHint() const
{
    return QSize(panelWidth, heightForWidth(panelWidth));
}

int PopoverRoot::heightForWidth(int width) const
{
    // A layout without height-for-width items answers -1 here, hence the size hint. Hidden screens
    // don't count. A screen of 300 gives 300, or 420 under a card that needs 380.
    const int screen = m_layout->hasHeightForWidth() ? m_layout->heightForWidth(width)
                                                     : m_layout->sizeHint().height();
    return std::max(screen, confirmationHeight());
}

void PopoverRoot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    fillContinuousRect(painter, rect(), m_chrome ? chromeRadius : 0, Theme::popoverFill.resolved());
}

void PopoverRoot::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The card is not in the layout, so it must be resized by hand to keep covering the panel.
    if (m_confirmation)
        m_confirmation->setGeometry(rect());
}

} // namespace TideWarden::Popover
