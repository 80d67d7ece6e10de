#pragma once

// Lets a window follow the height its content needs at a fixed width: whenever the
// content's layout changes, the content's height for that width (its heightForWidth, or
// its sizeHint's height) is reported once it differs from the one reported last. Heights
// of 10 pixels or less, which appear while content is first laid out, are not reported,
// so a window never collapses.

#include <QObject>

#include <functional>

class QWidget;

namespace TideWarden::Shell {

class ContentFit : public QObject
{
    Q_OBJECT

public:
    // Watches `content` and `host` (the widget that holds it; a size change of the
    // content is announced to its parent). The report comes from the event loop, after
    // the change that caused it.
    ContentFit(QWidget *content, QWidget *host, int width, std::function<void(int)> onFit);

    static int fittingHeight(const QWidget *content, int width);
    // Reports the current height now when it differs from the last one.
    void check();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_content;
    int m_width;
    std::function<void(int)> m_onFit;
    int m_lastHeight = 0;
    bool m_checkPending = false;
};

} // namespace TideWarden::Shell
