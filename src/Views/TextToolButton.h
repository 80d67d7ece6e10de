#pragma once

// A flat text button ("Quit  Ctrl+Q"): the title in its colour, an optional shortcut hint in
// Theme::secondary 4 apart, a faint rounded fill on hover. Drawn at 40 % while disabled.

#include "PaintedButton.h"
#include "Theme.h"

#include <functional>
#include <optional>

namespace TideWarden::Views {

class TextToolButton : public PaintedButton
{
    Q_OBJECT

public:
    TextToolButton(const QString &title, std::optional<QString> shortcut, Color color,
                   std::function<void()> action, QWidget *parent = nullptr);

    std::optional<QString> shortcut() const { return m_shortcut; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QString> m_shortcut;
    Color m_color;
};

} // namespace TideWarden::Views
