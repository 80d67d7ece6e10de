#pragma once

// The panel's screen for one listener: a row back to the list with the pin toggle, the port
// and name with how long it has listened, up to three big buttons (open, copy, kill) and the
// project, process and sockets cards, in a scroll area of the panel's fixed detail height.
//
// The screen samples its process's CPU and memory while it is shown (not for demonstration
// data). Its host keeps it while the route stays on the same listener and hands it each newer
// scan's copy of that listener, so a rescan updates the figures without restarting sampling.

#include "PortStore.h"

#include <QScrollArea>

#include <functional>
#include <optional>

class QAbstractButton;

namespace TideWarden::Views {
class Badge;
class ColorLabel;
class HoverIconButton;
} // namespace TideWarden::Views

namespace TideWarden::Popover {

class ProcessSection;
class ProjectSection;
class SocketsSection;

class DetailScreen : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr int screenHeight = 640;

    DetailScreen(PortStore &store, const PortStore::ListeningPort &listener,
                 QWidget *parent = nullptr);
    ~DetailScreen() override;

    const PortStore::ListeningPort &listener() const { return m_listener; }
    // The same listener (same id) as a newer scan reports it.
    void setListener(const PortStore::ListeningPort &listener);
    // Where the keyboard goes when the screen is shown: the back button.
    QWidget *firstControl() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildNavigation();
    QWidget *buildTitle();
    QWidget *buildActions();
    // A button's action: `operation` on a copy of the listener shown.
    std::function<void()>
    withShown(std::function<void(const PortStore::ListeningPort &)> operation);
    void updateSettingsDependent();
    void updateStatus();
    void startStats();
    void stopStats();

    PortStore &m_store;
    PortStore::ListeningPort m_listener;
    // The statistics loop this screen began, while it may still run.
    std::optional<PortStore::StatsToken> m_statsToken;

    Views::HoverIconButton *m_back = nullptr;
    Views::HoverIconButton *m_pin = nullptr;
    QWidget *m_portTile = nullptr;
    Views::ColorLabel *m_name = nullptr;
    Views::Badge *m_badge = nullptr;
    Views::ColorLabel *m_status = nullptr;
    QAbstractButton *m_open = nullptr;
    QAbstractButton *m_copy = nullptr;
    QAbstractButton *m_kill = nullptr;
    ProjectSection *m_project = nullptr;
    ProcessSection *m_process = nullptr;
    SocketsSection *m_sockets = nullptr;
};

} // namespace TideWarden::Popover
