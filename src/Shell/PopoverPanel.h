#pragma once

// The panel that drops down from the tray icon: a frameless, translucent top-level window
// that stays above the others, with painted rounded corners and no taskbar entry. It
// holds the popover's content at a fixed width and follows the content's height, placed
// again at every height (under a tray at the top its top edge stays, above one at the
// bottom its bottom edge). It takes the keyboard as any window does and grabs nothing, so
// other programs' windows keep their clicks; it hides when it loses the focus.

#include <QWidget>

#include <functional>

namespace TideWarden::Shell {

class ContentFit;

class PopoverPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int panelWidth = 392;
    static constexpr int cornerRadius = 14;

    // Takes `content` as its child.
    explicit PopoverPanel(QWidget *content);

    // Where the panel stands at a given size: its top-left corner.
    using Placement = std::function<QPoint(const QSize &)>;

    QWidget *content() const { return m_content; }
    // Shows the panel where `place` puts it at its content's height and gives it the focus.
    // While it is shown, every change of that height places it again.
    void showAt(Placement place);

signals:
    void hidden();
    // Escape reached the panel: no view inside it took the key.
    void escapePressed();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fitHeight(int height);
    void followFocus(QWindow *focus);
    void hideUnlessFocused();

    QWidget *m_content;
    ContentFit *m_fit;
    Placement m_place;
    bool m_hideDeferred = false;
};

} // namespace TideWarden::Shell
