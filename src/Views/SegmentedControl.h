#pragma once

// A row of joined segments, one of them chosen. It reports the user's own choice
// (segmentClicked) and stays silent when code sets it. To assistive technologies a group of
// segments, the chosen one marked selected.

#include "Accessibility.h"
#include "PaintedButton.h"

#include <QButtonGroup>
#include <QList>
#include <QWidget>

namespace TideWarden::Views {

enum class SegmentStyle {
    // The panel's: the segments share the row equally and show a count beside the title; the
    // chosen one stands on a raised capsule.
    capsules,
    // The settings': each segment as wide as its title, on a sunken track with a thin
    // divider between two unchosen ones; the chosen one lies on a raised face.
    joined,
};

class SegmentButton : public PaintedButton, public AccessibleControl
{
    Q_OBJECT

public:
    SegmentButton(const QString &title, SegmentStyle style, QWidget *parent = nullptr);

    QString title() const { return text(); }
    // Shown beside the title in the capsule style, and then also part of its name.
    int count() const { return m_count; }
    void setCount(int count);
    bool isSelected() const { return isChecked(); }

    QSize sizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    void addAccessibleStates(QAccessible::State &state) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void nameWithCount();
    void paintCapsule(QPainter &painter) const;
    void paintJoined(QPainter &painter) const;

    SegmentStyle m_style;
    int m_count = 0;
};

class SegmentedControl : public QWidget, public AccessibleControl
{
    Q_OBJECT

public:
    SegmentedControl(const QStringList &titles, SegmentStyle style, QWidget *parent = nullptr);
    QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }

    // -1 selects none.
    void setCurrentIndex(int index);
    int currentIndex() const;
    SegmentButton *segment(int index) const { return m_segments.value(index); }
    const QList<SegmentButton *> &segments() const { return m_segments; }
    int count() const { return int(m_segments.size()); }

signals:
    void segmentClicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SegmentStyle m_style;
    QButtonGroup m_group;
    QList<SegmentButton *> m_segments;
};

} // namespace TideWarden::Views
