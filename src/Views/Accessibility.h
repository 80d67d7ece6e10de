#pragma once

// What assistive technologies are told about the views, which paint themselves. Qt describes a
// widget by its class: a painted button passes for a plain push button, a painted text or a
// row for an anonymous pane, a window for one more pane, and a popup window not at all. Here
// one interface serves every widget that Qt would describe as a plain widget:
//
// - A widget that also derives from AccessibleControl describes itself: its role, the states
//   its painting shows (a selected segment or tab, a modal card) and, unless it has an
//   accessible name, the words it paints (AccessibleText) or a button's text as its name.
// - A window is a window, named by its accessible name or its title; the application lists
//   its popup windows that describe themselves as windows beside its other windows.
// - A description taken from a tooltip is the tooltip's plain text.
// - A decoration that tells nothing (a symbol, a hairline, a tile) is left out with all it
//   holds; a value tied to the text that labels it (its key) names that text its label.
//
// Its children stay elements of their own.

#include <QAccessible>
#include <QString>

class QWidget;

namespace TideWarden::Views {

class AccessibleControl
{
public:
    // Installs, once, the interface factory (Accessibility::install()).
    AccessibleControl();
    virtual ~AccessibleControl() = default;

    virtual QAccessible::Role accessibleRole() const = 0;
    // Adds what the painting shows to the widget's usual states.
    virtual void addAccessibleStates(QAccessible::State &) const {}
    // The words the widget shows, its name while it has no accessible name; none by default.
    virtual QString accessibleText() const { return {}; }
};

// A widget that paints one text: static text named by its words. It calls
// Accessibility::textChanged() when they change.
class AccessibleText : public AccessibleControl
{
public:
    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
};

namespace Accessibility {

// Serves every widget from here on, once. The start-up calls it before it builds a window, so
// that the application element is served too.
void install();
// Leaves `widget` and everything in it out of what assistive technologies are shown, or
// puts it back.
void hide(QWidget *widget, bool hidden = true);
bool isHidden(const QWidget *widget);
// `label` is the text that names `value` (a key beside its value): labelled-by and label-for.
void setLabel(QWidget *value, QWidget *label);
// Tells assistive technologies that the name `widget` gets from its painted words changed.
void textChanged(QWidget *widget);

} // namespace Accessibility

} // namespace TideWarden::Views
