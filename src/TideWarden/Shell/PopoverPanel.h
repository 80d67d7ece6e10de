#pragma once

// The panel that drops down from the tray icon: a frameless, translucent popup window
// with painted rounded corners and no taskbar entry. It holds the popover's content at a
// fixed width and follows the content's height, its top edge staying where it is. Like
// any popup it closes on a click outside it and when another window takes the focus.

#include <QWidget>

namespace TideWarden {

class ContentFit;

class PopoverPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int panelWidth = 392;
    static constexpr int cornerRadius = 14;

    // Takes `content` as its child.
    explicit PopoverPanel(QWidget *content);

    QWidget *content() const { return m_content; }
    // Shows the panel with its top-left corner at `topLeft` and gives it the focus.
    void showAt(const QPoint &topLeft);

signals:
    void hidden();
    // Escape reached the panel: no view inside it took the key.
    void escapePressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *m_content;
    ContentFit *m_fit;
};

} // namespace TideWarden
