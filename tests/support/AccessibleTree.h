#pragma once

// What assistive technologies are told, read through Qt's accessibility interfaces of real
// widgets: the element a widget of a window presents under a name, the elements below one,
// and the states of one spelt as words.

#include <QAccessible>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace AccessibleTree {

// The element of a visible widget inside `root` whose name is `name` (and whose role is
// `role`, when one is given); the last one found when several are; null when none is.
QAccessibleInterface *named(QWidget *root, const QString &name,
                            std::optional<QAccessible::Role> role = std::nullopt);

// `element` and every element below it.
QList<QAccessibleInterface *> below(QAccessibleInterface *element);

// The names of the elements that label `element` (its labelled-by relations).
QStringList labels(QAccessibleInterface *element);

// The visible elements below `element` (itself included) that hold nothing and have no name,
// each as its widget's class: something drawn that assistive technologies cannot read.
QStringList unnamedLeaves(QAccessibleInterface *element);

// Which of `expected` ("selected", "selectable", "checkable", "checked", "disabled", "modal";
// "!selected" for one that must not be set) do not hold for `element`, as words; empty when
// all hold.
QStringList unmetStates(QAccessibleInterface *element, const QStringList &expected);

} // namespace AccessibleTree
