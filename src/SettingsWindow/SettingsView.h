#pragma once

// The settings window's content: a bar of tab buttons over a scroll area that shows the
// selected tab, and between them, while settings cannot be saved, a line that says so. The scroll
// area is as tall as the tab, up to 720 pixels and up to what the window's screen leaves; taller
// tabs scroll. A tab is built afresh each time it is selected, so its selection, typed text and
// open forms start over; while it is shown, settings changes update it in place.

#include "AboutTab.h"
#include "SettingsNav.h"

#include <QScrollArea>
#include <QWidget>

namespace TideWarden {
class AppSettings;
class PortStore;
} // namespace TideWarden

namespace TideWarden::SettingsWindow {

class SettingsView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int viewWidth = 620;
    static constexpr int maximumScrollHeight = 720;
    // However small the screen, this much of a tab shows.
    static constexpr int minimumScrollHeight = 120;

    SettingsView(SettingsNav &nav, AppSettings &settings, PortStore &store,
                 std::optional<UpdateControls> updates, QWidget *parent = nullptr);

    // The content of the selected tab.
    QWidget *tabContent() const { return m_content; }
    QWidget *tabBar() const { return m_tabBar; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The most the whole view may be tall: the screen's room for the window's content.
    void setHeightLimit(int height);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void showTab(SettingsTab tab);
    void fitHeight();

    SettingsNav &m_nav;
    AppSettings &m_settings;
    PortStore &m_store;
    std::optional<UpdateControls> m_updates;
    QWidget *m_tabBar;
    QWidget *m_refusal;
    QScrollArea *m_scroll;
    QWidget *m_content = nullptr;
    int m_heightLimit = QWIDGETSIZE_MAX;
};

} // namespace TideWarden::SettingsWindow
