#include "WindowManager.h"

#include "ContentFit.h"
#include "PortStore.h"
#include "SettingsView.h"
#include "UpdateChecker.h"
#include "WelcomeView.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <optional>

using namespace Qt::StringLiterals;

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
// the content's with its top edge in place; neither resizable nor maximizable. Closing
// only hides it.
class HostWindow : public QWidget
{
public:
    struct Style
    {
        bool minimizable;
        // Dragging the window's background moves the window (one without a title text).
        bool movedByBackground;
    };

    HostWindow(QWidget *content, QSize initial, Style style, std::function<void()> onClose = {})
        : QWidget(nullptr, flagsFor(style)), m_content(content), m_style(style),
          m_onClose(std::move(onClose))
    {
        setAttribute(Qt::WA_DeleteOnClose, false);
        m_content->setParent(this);
        // Equal least and greatest sizes tell the window manager that it is not resizable.
        setFixedSize(initial);
        auto *fit = new ContentFit(m_content, this, initial.width(),
                                   [this](int height) { setFixedSize(width(), height); });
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
    // Presses that no control of the content took reach the window.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (!m_style.movedByBackground || event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        // The window manager moves the window where it can; without one, the window
        // follows the pointer itself.
        if (!windowHandle() || !windowHandle()->startSystemMove())
            m_dragOffset = event->globalPosition().toPoint() - pos();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (m_dragOffset)
            move(event->globalPosition().toPoint() - *m_dragOffset);
        QWidget::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        m_dragOffset.reset();
        QWidget::mouseReleaseEvent(event);
    }

private:
    static Qt::WindowFlags flagsFor(Style style)
    {
        Qt::WindowFlags flags =
            Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        if (style.minimizable)
            flags |= Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint;
        return flags;
    }

    QWidget *m_content;
    Style m_style;
    std::function<void()> m_onClose;
    std::optional<QPoint> m_dragOffset;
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
        m_settingsWindow = new HostWindow(content, QSize(settingsWidth, settingsInitialHeight),
                                          {.minimizable = true, .movedByBackground = false});
        m_settingsWindow->setObjectName(u"settingsWindow"_s);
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
        m_welcomeWindow = new HostWindow(content, QSize(welcomeSize, welcomeSize),
                                         {.minimizable = false, .movedByBackground = true},
                                         [this] { markOnboarded(); });
        m_welcomeWindow->setObjectName(u"welcomeWindow"_s);
        // A space: an empty title would show the program's name instead.
        m_welcomeWindow->setWindowTitle(u" "_s);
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
