#include "WindowManager.h"

#include "ContentFit.h"
#include "PortStore.h"
#include "SettingsTabs.h"
#include "SettingsView.h"
#include "UpdateChecker.h"
#include "WelcomeView.h"

#include <QAction>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <optional>

using namespace Qt::StringLiterals;

namespace TideWarden::Shell {

using SettingsWindow::SettingsView;
using SettingsWindow::UpdateControls;
using SettingsWindow::WelcomeView;

namespace {

// The About tab's update switch and button, over the application's update checker.
std::optional<UpdateControls> updateControls(Freshet::UpdateChecker *checker)
{
    if (!checker)
        return std::nullopt;
    return UpdateControls{checker->isEnabled(),
                          [checker] { return checker->automaticallyChecks(); },
                          [checker](bool on) { checker->setAutomaticallyChecks(on); },
                          [checker] { checker->checkForUpdates(); }};
}

// Before the window manager has framed a window its frame is unknown; this much is kept
// free for a title bar and the frame's borders meanwhile.
constexpr int assumedFrameHeight = 40;

// A top-level window around one content view, at a fixed width, its height following
// the content's with its top edge in place, and kept inside the available area of its
// screen, where it is centred when built; neither resizable nor maximizable. Closing only
// hides it.
class HostWindow : public QWidget
{
public:
    struct Style
    {
        bool minimizable;
        // Dragging the window's background moves the window (one without a title text).
        bool movedByBackground;
    };

    // `limitHeight`, where given, is told the most the content may be tall on the window's
    // screen, whenever that changes.
    HostWindow(QWidget *content, QSize initial, Style style, std::function<void()> onClose = {},
               std::function<void(int)> limitHeight = {})
        : QWidget(nullptr, flagsFor(style)), m_content(content), m_style(style),
          m_onClose(std::move(onClose)), m_limitHeight(std::move(limitHeight))
    {
        setAttribute(Qt::WA_DeleteOnClose, false);
        m_content->setParent(this);
        // Equal least and greatest sizes tell the window manager that it is not resizable.
        setFixedSize(initial);
        m_fit = new ContentFit(m_content, this, initial.width(), [this](int height) {
            setFixedSize(width(), height);
            keepOnScreen();
        });
        fitScreen();
        centre();
    }

    // Fits the content to the room the screen leaves and moves the window inside it.
    void fitScreen()
    {
        const QScreen *screen = this->screen();
        if (!screen)
            return;
        if (m_limitHeight)
            m_limitHeight(screen->availableGeometry().height() - frameHeight());
        m_fit->check();
        keepOnScreen();
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        followScreen();
        fitScreen();
        QWidget::showEvent(event);
    }
    // The window manager's frame becomes known once it has framed the window.
    void moveEvent(QMoveEvent *event) override
    {
        QWidget::moveEvent(event);
        if (frameHeight() != m_fittedFrameHeight)
            fitScreen();
    }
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

    // The frame's height above and below the content, as far as it is known.
    int frameHeight() const
    {
        const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        return frame.isNull() ? assumedFrameHeight : frame.top() + frame.bottom();
    }

    // Moved to another screen, or the screen's panels changed: fitted again.
    void followScreen()
    {
        QWindow *window = windowHandle();
        if (!window || m_followsScreen)
            return;
        m_followsScreen = true;
        const auto watch = [this](QScreen *screen) {
            disconnect(m_screenConnection);
            if (screen)
                m_screenConnection = connect(screen, &QScreen::availableGeometryChanged, this,
                                             &HostWindow::fitScreen);
        };
        watch(window->screen());
        connect(window, &QWindow::screenChanged, this, [this, watch](QScreen *screen) {
            watch(screen);
            fitScreen();
        });
    }

    // The window with its frame, as far as that is known.
    QRect frameRect() const
    {
        return {pos(), QSize(frameGeometry().width(), height() + frameHeight())};
    }

    // Only at creation: later openings keep the place the user left the window at.
    void centre()
    {
        if (const QScreen *screen = this->screen()) {
            QRect frame = frameRect();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }

    // Only a window that would leave the available area moves, as little as that needs;
    // one taller than the area keeps its top edge at the area's top.
    void keepOnScreen()
    {
        const QScreen *screen = this->screen();
        if (!screen)
            return;
        m_fittedFrameHeight = frameHeight();
        const QRect area = screen->availableGeometry();
        const QRect frame = frameRect();
        const int x =
            std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
        const int y =
            std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
        if (QPoint(x, y) != frame.topLeft())
            move(x, y);
    }

    QWidget *m_content;
    Style m_style;
    std::function<void()> m_onClose;
    std::function<void(int)> m_limitHeight;
    ContentFit *m_fit = nullptr;
    bool m_followsScreen = false;
    QMetaObject::Connection m_screenConnection;
    int m_fittedFrameHeight = 0;
    std::optional<QPoint> m_dragOffset;
};

void bringToFront(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

WindowManager::WindowManager(PortStore &store, AppSettings &settings,
                             Freshet::UpdateChecker *updates, QObject *parent)
    : QObject(parent), m_store(store), m_settings(settings), m_updates(updates)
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
        auto *content = new SettingsView(m_nav, m_settings, m_store, updateControls(m_updates));
        m_settingsWindow =
            new HostWindow(content, QSize(settingsWidth, settingsInitialHeight),
                           {.minimizable = true, .movedByBackground = false}, {},
                           [content](int height) { content->setHeightLimit(height); });
        m_settingsWindow->setObjectName(u"settingsWindow"_s);
        m_settingsWindow->addActions(m_actions);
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
        // A space: an empty title would show the program's name instead. A screen reader
        // says what the window is.
        m_welcomeWindow->setWindowTitle(u" "_s);
        m_welcomeWindow->setAccessibleName(u"Welcome to Tide Warden"_s);
        m_welcomeWindow->addActions(m_actions);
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

bool WindowManager::showsWindow() const
{
    const auto shown = [](const QWidget *window) {
        return window && window->isVisible() && !window->isMinimized();
    };
    return shown(m_settingsWindow) || shown(m_welcomeWindow);
}

void WindowManager::updateTitle()
{
    if (m_settingsWindow)
        m_settingsWindow->setWindowTitle(SettingsWindow::tabPage(m_nav.tab()).title.toString());
}

void WindowManager::markOnboarded()
{
    m_settings.update([](SettingsData &data) { data.hasOnboarded = true; });
}

} // namespace TideWarden::Shell
