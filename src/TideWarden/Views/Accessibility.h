#pragma once

// What assistive technologies are told about the controls the views paint themselves. Qt
// describes a widget by its class: a painted button passes for a plain push button, and a
// row or a card for an anonymous pane. A widget that also derives from AccessibleControl
// describes itself instead: its role, and the states its painting shows (a selected
// segment or tab, a modal card). Its name stays the widget's accessible name, or for a
// button its text; its children stay elements of their own.

#include <QAccessible>

namespace TideWarden::Views {

class AccessibleControl
{
public:
    // Installs, once, the interface factory that serves every such widget.
    AccessibleControl();
    virtual ~AccessibleControl() = default;

    virtual QAccessible::Role accessibleRole() const = 0;
    // Adds what the painting shows to the widget's usual states.
    virtual void addAccessibleStates(QAccessible::State &) const {}
};

} // namespace TideWarden::Views
