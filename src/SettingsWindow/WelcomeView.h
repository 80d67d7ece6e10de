#pragma once

// The welcome window's content on first start: the mark and a one-line pitch, three
// feature rows, and a bottom bar with the launch-at-login checkbox and "Get Started", which
// Return triggers too; above the bar, while settings cannot be saved, a line that says so. The
// checkbox writes the setting; the button runs the given action.

#include <QAbstractButton>
#include <QWidget>

#include <functional>

namespace TideWarden {
class AppSettings;
}

namespace TideWarden::SettingsWindow {

class WelcomeView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int viewWidth = 560;

    WelcomeView(AppSettings &settings, std::function<void()> onStart, QWidget *parent = nullptr);

    QAbstractButton *loginCheckBox() const { return m_login; }
    QAbstractButton *startButton() const { return m_start; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *header();
    QWidget *features();
    QWidget *bottomBar(AppSettings &settings);

    std::function<void()> m_onStart;
    QAbstractButton *m_login = nullptr;
    QAbstractButton *m_start = nullptr;
};

} // namespace TideWarden::SettingsWindow
