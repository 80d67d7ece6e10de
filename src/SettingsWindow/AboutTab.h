#pragma once

// The About tab: the mark, name and version, the product's links, the automatic-update
// switch with a Check Now button, and a credits line. It writes no setting.

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace TideWarden::SettingsWindow {

class SwitchButton;

// What the About tab needs of the update checker.
struct UpdateControls
{
    bool isEnabled = false; // false in a test build
    std::function<bool()> automaticallyChecks;
    std::function<void(bool)> setAutomaticallyChecks;
    std::function<void()> checkForUpdates;
};

// The product's addresses, fixed by the build.
namespace AppLinks {
std::optional<QUrl> website();
std::optional<QUrl> changelog();
std::optional<QUrl> feedback();
} // namespace AppLinks

class AboutTab : public QWidget
{
    Q_OBJECT

public:
    // Without `updates` the update controls are off, as in a test build.
    explicit AboutTab(std::optional<UpdateControls> updates, QWidget *parent = nullptr);

    // "Version 0.1.0 (1)": the build's version and build number.
    static QString version();

    SwitchButton *updateSwitch() const { return m_switch; }
    QAbstractButton *checkNowButton() const { return m_checkNow; }

private:
    QWidget *header();
    QWidget *updateCard();

    std::optional<UpdateControls> m_updates;
    SwitchButton *m_switch = nullptr;
    QAbstractButton *m_checkNow = nullptr;
};

} // namespace TideWarden::SettingsWindow
