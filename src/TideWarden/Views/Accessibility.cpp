/*
 * Answers Qt's accessibility questions for widgets that also derive from AccessibleControl.
 * Constructing the first such control installs a factory, which Qt then calls when it needs an
 * interface for an object. The factory returns a ControlInterface for these widgets and null for
 * others, leaving those to Qt's usual handling. The interface starts from QAccessibleWidget's
 * answers and adds the control's role and states, and for buttons the state, name and press
 * action.
 */
#include "Accessibility.h"

#include <QAbstractButton>
#include <QAccessibleWidget>

using namespace Qt::StringLiterals;

namespace TideWarden::Views {

namespace {

class ControlInterface : public QAccessibleWidget
{
public:
    // The role handed to the base is what role() falls back on once the control can no longer be
    // found.
    ControlInterface(QWidget *widget, const AccessibleControl &control)
        : QAccessibleWidget(widget, control.accessibleRole())
    {
    }

    QAccessible::Role role() const override
    {
        const AccessibleControl *control = this->control();
        return control ? control->accessibleRole() : QAccessibleWidget::role();
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (const QAbstractButton *button = this->button()) {
            state.checkable = button->isCheckable();
            state.checked = button->isChecked();
            state.pressed = button->isDown();
        }
        // Comes last, so the control can override what the base and the button reported.
        if (const AccessibleControl *control = this->control())
            control->addAccessibleStates(state);
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
        // An accessible name set on the widget wins; the button's text only fills an empty one.
        if (kind == QAccessible::Name && text.isEmpty()) {
            if (const QAbstractButton *button = this->button())
                text = button->text();
        }
        return text;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // A disabled button does not offer the press action; otherwise it is put ahead of the
        // base's actions.
        if (button() && widget()->isEnabled())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &action) override
    {
        // click() itself ignores a disabled button, so the enabled state is not tested again.
        if (action == pressAction() && button())
            button()->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QAbstractButton *button() const { return qobject_cast<QAbstractButton *>(widget()); }
    // Looked up on every question: while the widget is destroyed, its own part is gone
    // before its QWidget part is, and the usual answers stand in.
    const AccessibleControl *control() const
    {
        // A cross-cast between two unrelated bases of the widget, which is why it has to be
        // dynamic; a null object gives null.
        return dynamic_cast<const AccessibleControl *>(object());
    }
};

QAccessibleInterface *interfaceFor(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    // Null while the widget is still being built or already being destroyed.
    const auto *control = dynamic_cast<const AccessibleControl *>(object);
    // Qt takes over ownership of the returned interface. The static cast relies on the
    // isWidgetType() test above.
    return control ? new ControlInterface(static_cast<QWidget *>(object), *control) : nullptr;
}

} // namespace

AccessibleControl::AccessibleControl()
{
    // A function-local static is initialised once, so later controls do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(&interfaceFor);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace TideWarden::Views
