/*
 * Reads what Qt's accessibility interfaces report for widgets of this process. `named` finds an
 * element to start from, and the other functions take such an element, which must not be null;
 * `unnamedLeaves` walks the subtree through `below`. The interfaces belong to Qt's cache: callers
 * do not delete them.
 */
#include "AccessibleTree.h"

#include <QHash>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace AccessibleTree {

QAccessibleInterface *named(QWidget *root, const QString &name,
                            std::optional<QAccessible::Role> role)
{
    QAccessibleInterface *found = nullptr;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(widget);
        // A widget inside a hidden parent is not visible either, so nothing is found before the
        // window is shown.
        if (widget->isVisible() && element && element->text(QAccessible::Name) == name &&
            (!role || element->role() == *role))
            found = element;
    }
    return found;
}

QList<QAccessibleInterface *> below(QAccessibleInterface *element)
{
    QList<QAccessibleInterface *> all{element};
    for (int i = 0; i < element->childCount(); ++i) {
        if (QAccessibleInterface *child = element->child(i))
            all += below(child);
    }
    return all;
}

QStringList labels(QAccessibleInterface *element)
{
    QStringList names;
    for (const auto &[label, relation] : element->relations(QAccessible::Label))
        names.append(label->text(QAccessible::Name));
    return names;
}

QStringList unnamedLeaves(QAccessibleInterface *element)
{
    QStringList unnamed;
    for (QAccessibleInterface *found : below(element)) {
        if (found->childCount() == 0 && !found->state().invisible &&
            found->text(QAccessible::Name).isEmpty())
            unnamed.append(QString::fromLatin1(found->object()->metaObject()->className()));
    }
    return unnamed;
}

QStringList unmetStates(QAccessibleInterface *element, const QStringList &expected)
{
    const QAccessible::State state = element->state();
    const QHash<QString, bool> flags{
        {u"selected"_s, bool(state.selected)},   {u"selectable"_s, bool(state.selectable)},
        {u"checkable"_s, bool(state.checkable)}, {u"checked"_s, bool(state.checked)},
        {u"disabled"_s, bool(state.disabled)},   {u"modal"_s, bool(state.modal)}};
    QStringList unmet;
    for (const QString &word : expected) {
        const bool set = !word.startsWith(u'!');
        const QString flag = set ? word : word.mid(1);
        // An unknown word counts as unmet with or without "!", so a misspelt state cannot pass.
        // For "!checked" the flag is "checked" and `set` is false: it is unmet when the element is
        // checked.
        if (!flags.contains(flag) || flags.value(flag) != set)
            unmet.append(word);
    }
    return unmet;
}

} // namespace AccessibleTree
