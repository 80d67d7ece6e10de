#pragma once

// The three-way segment picker of the list: "All", "Projects" and "Services", each with its
// count; the selected one stands on a raised light capsule.

#include "Accessibility.h"
#include "PaintedButton.h"
#include "PortStoreTypes.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

namespace TideWarden {
class PortStore;
}

namespace TideWarden::Popover {

class SegmentButton : public Views::PaintedButton, public Views::AccessibleControl
{
    Q_OBJECT

public:
    SegmentButton(Segment segment, const QString &title, QWidget *parent = nullptr);

    Segment segment() const { return m_segment; }
    QString title() const { return text(); }
    int count() const { return m_count; }
    void setCount(int count);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    void addAccessibleStates(QAccessible::State &state) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Segment m_segment;
    int m_count = 0;
    bool m_selected = false;
};

class SegmentPicker : public QWidget
{
    Q_OBJECT

public:
    explicit SegmentPicker(PortStore &store, QWidget *parent = nullptr);

    const QList<SegmentButton *> &buttons() const { return m_buttons; }
    // Reads the counts and the selected segment again.
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PortStore &m_store;
    QList<SegmentButton *> m_buttons;
};

} // namespace TideWarden::Popover
