#include "PopoverPanel.h"

#include "ContentFit.h"
#include "Theme.h"
#include "WindowShape.h"

#include <QGuiApplication>
#include <QKeyEvent>

using namespace Qt::StringLiterals;

namespace TideWarden {

namespace {
constexpr int initialHeight = 300;
}

PopoverPanel::PopoverPanel(QWidget *content)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), m_content(content)
{
    setObjectName(u"popoverPanel"_s);
    setWindowTitle(u"Tide Warden"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    // The click outside that closes the panel must not reach the tray icon as well,
    // which would open it again at once.
    setAttribute(Qt::WA_NoMouseReplay);
    m_content->setParent(this);
    // The content paints the panel's ground; the shape rounds it and draws its edge.
    new Views::WindowShape(cornerRadius, Views::Theme::popoverFill, Views::Color::primary(0.15),
                           this);
    resize(panelWidth, initialHeight);
    m_fit = new ContentFit(m_content, this, panelWidth, [this](int height) { fitHeight(height); });
    m_fit->check();
}

void PopoverPanel::showAt(Placement place)
{
    m_place = std::move(place);
    m_fit->check();
    move(m_place(size()));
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

// Hiding the panel costs the application its focus, but X reports that only a moment
// later, and Qt holds the report back awaiting a focus-in. A panel shown again within
// that moment can meet the late report before its own focus: the application turns
// inactive, which closes every popup, and active again at once with the panel focused.
// So a close while the application is inactive waits until the window system's pending
// events are handled, and is taken when the application is still inactive then.
void PopoverPanel::closeEvent(QCloseEvent *event)
{
    if (QGuiApplication::applicationState() == Qt::ApplicationActive) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    if (!m_closeDeferred) {
        m_closeDeferred = true;
        QMetaObject::invokeMethod(this, &PopoverPanel::hideUnlessActive, Qt::QueuedConnection);
    }
}

void PopoverPanel::hideUnlessActive()
{
    m_closeDeferred = false;
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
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

} // namespace TideWarden
