/*
 * Lays out the settings window and keeps it in step with SettingsNav, which alone holds the
 * selected tab. A click on the bar only calls setTab(); the tabChanged that follows moves the
 * highlight and makes SettingsView build the new page. A new page, a layout change inside it, a
 * change of the save state and a new height limit all end in fitHeight(), which sizes the scroll
 * area.
 */
#include "SettingsView.h"

#include "Accessibility.h"
#include "AppSettings.h"
#include "Fonts.h"
#include "Icons.h"
#include "PaintedButton.h"
#include "Painting.h"
#include "SaveRefusalLine.h"
#include "ScrollArea.h"
#include "SettingsTabs.h"
#include "Theme.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace TideWarden::SettingsWindow {

using Views::Color;
namespace Theme = Views::Theme;
namespace Fonts = Views::Fonts;

namespace {

// One tab of the bar: the symbol over the title, accent-coloured on a faint rounded fill
// while selected.
class TabButton : public Views::PaintedButton, public Views::AccessibleControl
{
public:
    TabButton(const TabPage &page, QWidget *parent) : PaintedButton(parent), m_page(page)
    {
        setTitle(page.title.toString());
        setFont(Fonts::ui(11, Fonts::medium));
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // The ring rounds as the selected tab's fill does.
        takeTabFocus(8);
    }

    QAccessible::Role accessibleRole() const override { return QAccessible::PageTab; }
    void addAccessibleStates(QAccessible::State &state) const override
    {
        // A screen reader is told of selection, as it expects of a tab, and not just of a checked
        // button.
        state.selectable = true;
        state.selected = isChecked();
    }

    // The label is at least 66 wide, padded 6 left and right, 6 above and 5 below.
    QSize sizeHint() const override
    {
        const int label = std::max(66, fontMetrics().horizontalAdvance(text()));
        // With a title 40 wide and a font 14 high this gives 78 by 48; a title 90 wide gives 102.
        // The 6, 20 and 3 recur in paintEvent() and must change with it.
        return {label + 12, 6 + 20 + 3 + fontMetrics().height() + 5};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isChecked())
            Views::fillContinuousRect(painter, QRectF(rect()), 8, Color::primary(0.07).resolved());
        const QColor ink = (isChecked() ? Theme::accent : Theme::body).resolved();
        // The symbol is centred in the 20-high band that starts at 6, so its middle is at y 16 and
        // the title starts at 29.
        Views::Icons::paint(painter, m_page.symbol.toString(), QPointF(width() / 2.0, 6 + 10), 19,
                            ink);
        painter.setPen(ink);
        painter.drawText(QRect(0, 6 + 20 + 3, width(), fontMetrics().height()), Qt::AlignCenter,
                         text());
    }

private:
    const TabPage &m_page;
};

class TabBar : public QWidget
{
public:
    TabBar(SettingsNav &nav, QWidget *parent) : QWidget(parent)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 8, 0, 8);
        layout->setSpacing(4);
        layout->addStretch(1);
        for (const TabPage &page : tabPages()) {
            auto *button = new TabButton(page, this);
            // The enum value serves as the button's id, so a click and select() convert between
            // the two with a cast.
            m_group.addButton(button, int(page.tab));
            layout->addWidget(button);
        }
        layout->addStretch(1);
        m_group.setExclusive(true);
        // idClicked comes from clicks and not from setChecked(), so select() can follow the nav
        // without calling setTab() again.
        connect(&m_group, &QButtonGroup::idClicked, this,
                [&nav](int id) { nav.setTab(SettingsTab(id)); });
        select(nav.tab());
        connect(&nav, &SettingsNav::tabChanged, this, [this, &nav] { select(nav.tab()); });
    }

    void select(SettingsTab tab) { m_group.button(int(tab))->setChecked(true); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::settingsToolbar.resolved());
        Views::fillHairline(painter, QRectF(0, height() - 0.5, width(), 0.5),
                            Theme::hairline.resolved());
    }

private:
    QButtonGroup m_group;
};

} // namespace

SettingsView::SettingsView(SettingsNav &nav, AppSettings &settings, PortStore &store,
                           std::optional<UpdateControls> updates, QWidget *parent)
    : QWidget(parent), m_nav(nav), m_settings(settings), m_store(store),
      m_updates(std::move(updates)), m_tabBar(new TabBar(nav, this)),
      m_refusal(new SaveRefusalLine(settings, viewWidth, 24, this)), m_scroll(new QScrollArea(this))
{
    setFixedWidth(viewWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tabBar);
    layout->addWidget(m_refusal);
    // The line takes its room from the scroll area.
    connect(&settings, &AppSettings::saveStateChanged, this, &SettingsView::fitHeight);
    Views::ScrollArea::prepare(m_scroll);
    // Provisional: showTab() below sets the fitting height before the constructor returns.
    m_scroll->setFixedHeight(400);
    layout->addWidget(m_scroll);
    showTab(nav.tab());
    // The bar connected to the same signal in its own constructor, so its highlight moves before
    // the page is replaced.
    connect(&nav, &SettingsNav::tabChanged, this, [this] { showTab(m_nav.tab()); });
}

// The selected tab, new, padded 24 left and right, 20 above and 24 below.
void SettingsView::showTab(SettingsTab tab)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(0);
    // The context is a temporary: a build function may pass on what it refers to but must not keep
    // the context itself.
    m_content = tabPage(tab).build({m_settings, m_store, m_updates});
    m_content->setParent(page);
    layout->addWidget(m_content);
    layout->addStretch(1);
    // Hidden at once, so that a recorder inside lets go of the keyboard now.
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        // takeWidget() hands the old page over, so it must be deleted here. Deletion waits for the
        // event loop, because the tab change may come from a control in that page whose handler is
        // still running.
        old->deleteLater();
    }
    Views::ScrollArea::setContent(m_scroll, page);
    page->installEventFilter(this);
    fitHeight();
}

bool SettingsView::eventFilter(QObject *watched, QEvent *event)
{
    // Content that grows or shrinks in place posts a LayoutRequest to its page. A replaced page
    // keeps this filter until it is deleted, so only the current one counts. The event is passed
    // on, since the layout needs it too.
    if (watched == m_scroll->widget() && event->type() == QEvent::LayoutRequest)
        fitHeight();
    return QWidget::eventFilter(watched, event);
}

void SettingsView::setHeightLimit(int height)
{
    if (height == m_heightLimit)
        return;
    m_heightLimit = height;
    fitHeight();
}

// The scroll area as tall as the padded tab at the window's width, but no taller than 720
// nor than the height limit leaves below the bar and the refusal line.
void SettingsView::fitHeight()
{
    QWidget *page = m_scroll->widget();
    if (!page)
        return;
    QLayout *layout = page->layout();
    // Brings pending layout changes up to date first, or the heights below could be those from
    // before the change.
    layout->activate();
    // Wrapped text makes the height depend on the width. The total includes the margins, so the
    // full 620 is passed, of which 572 are left for the tab.
    const int content = layout->hasHeightForWidth() ? layout->totalHeightForWidth(viewWidth)
                                                    : layout->totalSizeHint().height();
    // isHidden() asks about the line itself; isVisible() would also be false while the whole
    // window is not shown.
    const int room = m_heightLimit - m_tabBar->sizeHint().height() -
                     (m_refusal->isHidden() ? 0 : m_refusal->sizeHint().height());
    // With a limit of 600 and a bar of 64, room is 536: a tab of 900 gets 536 and scrolls, one of
    // 300 gets 300. A room of 50 is raised to 120, even though the view then exceeds its limit.
    const int tallest = std::clamp(room, minimumScrollHeight, maximumScrollHeight);
    m_scroll->setFixedHeight(std::min(content, tallest));
    m_scroll->setVerticalScrollBarPolicy(content > tallest ? Qt::ScrollBarAsNeeded
                                                           : Qt::ScrollBarAlwaysOff);
}

void SettingsView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::settingsBG.resolved());
}

} // namespace TideWarden::SettingsWindow
