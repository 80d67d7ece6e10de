#pragma once

// A flat text button ("Quit  Ctrl+Q"): the title in its colour, an optional shortcut hint in
// Theme::secondary 4 apart, a faint rounded fill on hover. Drawn at 40 % while disabled.

#include "Theme.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

namespace TideWarden::Views {

class TextToolButton : public QAbstractButton
{
    Q_OBJECT

public:
    TextToolButton(const QString &title, std::optional<QString> shortcut, Color color,
                   std::function<void()> action, QWidget *parent = nullptr);

    std::optional<QString> shortcut() const { return m_shortcut; }
    bool isHovering() const { return m_hovering; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    std::optional<QString> m_shortcut;
    Color m_color;
    std::function<void()> m_action;
    bool m_hovering = false;
};

} // namespace TideWarden::Views
