#include "PopoverPanel.h"

#include "ContentFit.h"
#include "InputFocus.h"
#include "Theme.h"
#include "WindowHints.h"
#include "WindowShape.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace TideWarden::Shell {

namespace {
constexpr int initialHeight = 300;
}

// A plain top-level window: Qt makes a tool window transient for its hidden group
// leader, which weston's XWayland window manager cannot show.
PopoverPanel::PopoverPanel(QWidget *content)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_content(content)
{
    setObjectName(u"popoverPanel"_s);
    setWindowTitle(u"Tide Warden"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    m_content->setParent(this);
    // The content paints the panel's ground; the shape rounds it and draws its edge.
    new Views::WindowShape(cornerRadius, Views::Theme::popoverFill, Views::Color::primary(0.15),
                           this);
    resize(panelWidth, initialHeight);
    m_fit = new ContentFit(m_content, this, panelWidth, [this](int height) { fitHeight(height); });
    m_fit->check();
    // Not the widget's activation: Qt counts a window that was hidden and shown again at
    // once as inactive, although the window system gave it the focus back.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &PopoverPanel::followFocus);
}

void PopoverPanel::showAt(Placement place)
{
    m_place = std::move(place);
    m_fit->check();
    move(m_place(size()));
    winId();
    Platform::WindowHints::skipTaskbar(*windowHandle());
    show();
    raise();
    activateWindow();
}

// A panel that kept its top edge would run off a screen whose tray is at the bottom, or
// below the pointer it opened at, when its content grows.
void PopoverPanel::fitHeight(int height)
{
    const QSize size(panelWidth, height);
    if (isVisible() && m_place)
        setGeometry(QRect(m_place(size), size));
    else
        resize(size);
}

void PopoverPanel::resizeEvent(QResizeEvent *event)
{
    m_content->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void PopoverPanel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    emit hidden();
}

// Qt's view of the focus lags behind the X server's: hiding the panel costs the program
// its focus, which Qt hears of only after the panel was shown again, and a menu of the
// program's own that opens over the panel (the tray icon's) takes the keyboard only for
// as long as it is open, and gives it back a moment after it closed. Either time the
// focus seems to leave the panel and comes back. So where the X server can be asked, it
// decides whether the panel has lost the focus; elsewhere the focus that Qt has once the
// window system's pending events are handled.
void PopoverPanel::followFocus(QWindow *focus)
{
    if (!isVisible() || focus == windowHandle() || m_hideDeferred)
        return;
    m_hideDeferred = true;
    QMetaObject::invokeMethod(this, &PopoverPanel::hideUnlessFocused, Qt::QueuedConnection);
}

void PopoverPanel::hideUnlessFocused()
{
    m_hideDeferred = false;
    if (!isVisible())
        return;
    const bool focused = Platform::InputFocus::isFocused(*windowHandle())
                             .value_or(QGuiApplication::focusWindow() == windowHandle());
    if (!focused)
        hide();
}

void PopoverPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        emit escapePressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace TideWarden::Shell
