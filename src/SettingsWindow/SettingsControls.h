#pragma once

// The controls of the settings that the project paints itself: the switch, the link and the
// segmented control (the shared one, in its joined style). They report the user's own action
// (clicked, segmentClicked) and stay silent when code sets them.

#include "Accessibility.h"
#include "PaintedButton.h"
#include "SegmentedControl.h"

#include <QAbstractButton>
#include <QWidget>

namespace TideWarden::SettingsWindow {

// A small on/off switch: a rounded track, accent-tinted when on, with a round knob.
class SwitchButton : public Views::PaintedButton, public Views::AccessibleControl
{
    Q_OBJECT

public:
    explicit SwitchButton(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    // A check box to assistive technologies, named by its row.
    QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A text button in the link style: accent text and a pointing hand, grey while disabled.
class LinkButton : public Views::PaintedButton, public Views::AccessibleControl
{
    Q_OBJECT

public:
    LinkButton(const QString &title, const QFont &font, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QAccessible::Role accessibleRole() const override { return QAccessible::Link; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The settings' segmented control, one segment per option.
using Views::SegmentedControl;

} // namespace TideWarden::SettingsWindow
