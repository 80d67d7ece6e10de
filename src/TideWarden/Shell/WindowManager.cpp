#include "WindowManager.h"

#include "ContentFit.h"
#include "PortStore.h"
#include "SettingsView.h"
#include "UpdateChecker.h"
#include "WelcomeView.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace TideWarden {

using SettingsWindow::SettingsView;
using SettingsWindow::UpdateControls;
using SettingsWindow::WelcomeView;

namespace {

// The About tab's update switch and button, over the application's update checker.
UpdateControls updateControls()
{
    Freshet::UpdateChecker &checker = Freshet::UpdateChecker::shared();
    return {checker.isEnabled(), [&checker] { return checker.automaticallyChecks(); },
            [&checker](bool on) { checker.setAutomaticallyChecks(on); },
            [&checker] { checker.checkForUpdates(); }};
}

// A top-level window around one content view, at a fixed width, its height following
// the content's. Closing only hides it.
class HostWindow : public QWidget
{
public:
    HostWindow(QWidget *content, QSize initial, std::function<void()> onClose = {})
        : m_content(content), m_onClose(std::move(onClose))
    {
        setAttribute(Qt::WA_DeleteOnClose, false);
        m_content->setParent(this);
        setFixedWidth(initial.width());
        resize(initial);
        auto *fit = new ContentFit(m_content, this, initial.width(),
                                   [this](int height) { resize(width(), height); });
        fit->check();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        m_content->setGeometry(rect());
        QWidget::resizeEvent(event);
    }
    void closeEvent(QCloseEvent *event) override
    {
        QWidget::closeEvent(event);
        if (m_onClose)
            m_onClose();
    }

private:
    QWidget *m_content;
    std::function<void()> m_onClose;
};

void centre(QWidget *window)
{
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

void bringToFront(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

WindowManager::WindowManager(PortStore &store, AppSettings &settings, QObject *parent)
    : QObject(parent), m_store(store), m_settings(settings)
{
    connect(&m_nav, &SettingsNav::tabChanged, this, &WindowManager::updateTitle);
}

WindowManager::~WindowManager()
{
    delete m_settingsWindow;
    delete m_welcomeWindow;
}

void WindowManager::setWindowActions(QList<QAction *> actions)
{
    m_actions = std::move(actions);
}

void WindowManager::showSettings(std::optional<SettingsTab> tab)
{
    if (tab)
        m_nav.setTab(*tab);
    if (!m_settingsWindow) {
        auto *content = new SettingsView(m_nav, m_settings, m_store, updateControls());
        m_settingsWindow = new HostWindow(content, QSize(settingsWidth, settingsInitialHeight));
        m_settingsWindow->setObjectName(QStringLiteral("settingsWindow"));
        m_settingsWindow->addActions(m_actions);
        centre(m_settingsWindow);
    }
    updateTitle();
    bringToFront(m_settingsWindow);
}

void WindowManager::showWelcome()
{
    if (!m_welcomeWindow) {
        auto *content = new WelcomeView(m_settings, [self = QPointer(this)] {
            if (self)
                self->finishWelcome();
        });
        m_welcomeWindow =
            new HostWindow(content, QSize(welcomeSize, welcomeSize), [this] { markOnboarded(); });
        m_welcomeWindow->setObjectName(QStringLiteral("welcomeWindow"));
        // A space: an empty title would show the program's name instead.
        m_welcomeWindow->setWindowTitle(QStringLiteral(" "));
        m_welcomeWindow->addActions(m_actions);
        centre(m_welcomeWindow);
    }
    bringToFront(m_welcomeWindow);
}

void WindowManager::finishWelcome()
{
    markOnboarded();
    if (m_welcomeWindow)
        m_welcomeWindow->close();
    if (onWelcomeFinished)
        onWelcomeFinished();
}

void WindowManager::updateTitle()
{
    if (m_settingsWindow)
        m_settingsWindow->setWindowTitle(title(m_nav.tab()));
}

void WindowManager::markOnboarded()
{
    m_settings.update([](SettingsData &data) { data.hasOnboarded = true; });
}

} // namespace TideWarden
