/*
 * Turns layout requests seen on the content or its host into one queued height check at a time,
 * which calls back only for a new height above the floor.
 */
#include "ContentFit.h"

#include <QEvent>
#include <QWidget>

namespace TideWarden::Shell {

namespace {
constexpr int smallestHeight = 10;
}

ContentFit::ContentFit(QWidget *content, QWidget *host, int width, std::function<void(int)> onFit)
    : QObject(host), m_content(content), m_width(width), m_onFit(std::move(onFit))
{
    content->installEventFilter(this);
    host->installEventFilter(this);
}

int ContentFit::fittingHeight(const QWidget *content, int width)
{
    return content->hasHeightForWidth() ? content->heightForWidth(width)
                                        : content->sizeHint().height();
}

void ContentFit::check()
{
    // Cleared before the callback, so a layout request raised while it resizes the window queues
    // another check.
    m_checkPending = false;
    const int height = fittingHeight(m_content, m_width);
    if (height <= smallestHeight || height == m_lastHeight)
        return;
    // Stored first: a callback that leads back into check() then stops at the same height.
    m_lastHeight = height;
    m_onFit(height);
}

bool ContentFit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest && !m_checkPending) {
        m_checkPending = true;
        QMetaObject::invokeMethod(this, &ContentFit::check, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace TideWarden::Shell
