#include "Accessibility.h"

#include <QAbstractButton>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QFocusFrame>
#include <QGuiApplication>
#include <QTextDocumentFragment>
#include <QWidget>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace TideWarden::Views {

namespace {

constexpr char hiddenProperty[] = "tideWardenAccessibleHidden";
constexpr char labelProperty[] = "tideWardenAccessibleLabel";
constexpr char labelForProperty[] = "tideWardenAccessibleLabelFor";

QWidget *linked(const QWidget *widget, const char *property)
{
    return qobject_cast<QWidget *>(widget->property(property).value<QObject *>());
}

// The children Qt shows of a widget (no windows, focus frames or Qt's own helpers), without the
// hidden ones.
QWidgetList shownChildren(const QWidget *widget)
{
    QWidgetList shown;
    for (QObject *child : widget->children()) {
        auto *view = qobject_cast<QWidget *>(child);
        if (!view || view->isWindow() || qobject_cast<QFocusFrame *>(view) ||
            view->objectName() == "qt_rubberband"_L1 ||
            view->objectName() == "qt_spinbox_lineedit"_L1 || Accessibility::isHidden(view))
            continue;
        shown.append(view);
    }
    return shown;
}

class ViewInterface : public QAccessibleWidget
{
public:
    explicit ViewInterface(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Client) {}

    QAccessible::Role role() const override
    {
        if (const AccessibleControl *control = this->control())
            return control->accessibleRole();
        return widget()->isWindow() ? QAccessible::Window : QAccessible::Client;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (const QAbstractButton *button = this->button()) {
            state.checkable = button->isCheckable();
            state.checked = button->isChecked();
            state.pressed = button->isDown();
        }
        if (const AccessibleControl *control = this->control())
            control->addAccessibleStates(state);
        // A text without words shows nothing.
        if (role() == QAccessible::StaticText && text(QAccessible::Name).isEmpty())
            state.invisible = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            const AccessibleControl *control = this->control();
            if (control && !control->accessibleText().isEmpty())
                text = control->accessibleText();
            else if (const QAbstractButton *button = this->button(); button && text.isEmpty())
                text = button->text();
        }
        // A tooltip may be rich text, for its layout's sake; what it says is its plain text.
        if (kind == QAccessible::Description && widget()->accessibleDescription().isEmpty() &&
            Qt::mightBeRichText(text))
            text = QTextDocumentFragment::fromHtml(text).toPlainText();
        return text;
    }

    int childCount() const override { return int(children().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QWidgetList children = this->children();
        if (index < 0 || index >= children.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(children.at(index));
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        return int(children().indexOf(qobject_cast<QWidget *>(child->object())));
    }

    QList<std::pair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        auto relations = QAccessibleWidget::relations(match);
        const auto add = [&](const char *property, QAccessible::Relation relation) {
            if (!(match & relation))
                return;
            if (QWidget *other = linked(widget(), property))
                relations.append({QAccessible::queryAccessibleInterface(other), relation});
        };
        // Qt's words: Label names the other element as this one's label.
        add(labelProperty, QAccessible::Label);
        add(labelForProperty, QAccessible::Labelled);
        return relations;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (button() && widget()->isEnabled())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &action) override
    {
        if (action == pressAction() && button())
            button()->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    // A text is read as a whole: what it is built of is no element of its own.
    QWidgetList children() const
    {
        return role() == QAccessible::StaticText ? QWidgetList() : shownChildren(widget());
    }
    QAbstractButton *button() const { return qobject_cast<QAbstractButton *>(widget()); }
    // Looked up on every question: while the widget is built or destroyed, its own part is
    // not there yet or any more, and the usual answers stand in.
    const AccessibleControl *control() const
    {
        return dynamic_cast<const AccessibleControl *>(object());
    }
};

// Qt leaves popup windows out of the application's children, for its menus' sake. A popup
// that describes itself as a window is one of the application's windows while it shows.
class ApplicationInterface : public QAccessibleApplication
{
public:
    int childCount() const override { return int(windows().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QObjectList windows = this->windows();
        if (index < 0 || index >= windows.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(windows.at(index));
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(windows().indexOf(child->object())) : -1;
    }

private:
    static QObjectList windows()
    {
        QObjectList windows;
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            if (window->type() == Qt::Desktop)
                continue;
            QAccessibleInterface *root = window->accessibleRoot();
            if (!root || !root->object())
                continue;
            if (window->type() == Qt::Popup &&
                (!window->isVisible() || root->role() != QAccessible::Window))
                continue;
            windows.append(root->object());
        }
        return windows;
    }
};

QAccessibleInterface *interfaceFor(const QString &className, QObject *object)
{
    if (!object)
        return nullptr;
    if (object == QCoreApplication::instance())
        return new ApplicationInterface;
    if (!object->isWidgetType())
        return nullptr;
    // Every widget that Qt would describe as a plain one, and every AccessibleControl
    // (null while the widget is still being built or already being destroyed).
    if (className == "QWidget"_L1 || dynamic_cast<const AccessibleControl *>(object))
        return new ViewInterface(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

AccessibleControl::AccessibleControl()
{
    Accessibility::install();
}

namespace Accessibility {

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(&interfaceFor);
        return true;
    }();
    Q_UNUSED(installed);
}

void hide(QWidget *widget, bool hidden)
{
    widget->setProperty(hiddenProperty, hidden);
}

bool isHidden(const QWidget *widget)
{
    return widget->property(hiddenProperty).toBool();
}

void setLabel(QWidget *value, QWidget *label)
{
    value->setProperty(labelProperty, QVariant::fromValue<QObject *>(label));
    label->setProperty(labelForProperty, QVariant::fromValue<QObject *>(value));
    // Either may go first; the other then names nothing.
    QObject::connect(label, &QObject::destroyed, value,
                     [value] { value->setProperty(labelProperty, QVariant()); });
    QObject::connect(value, &QObject::destroyed, label,
                     [label] { label->setProperty(labelForProperty, QVariant()); });
}

void textChanged(QWidget *widget)
{
    if (!widget->accessibleName().isEmpty())
        return;
    QAccessibleEvent event(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace Accessibility

} // namespace TideWarden::Views
