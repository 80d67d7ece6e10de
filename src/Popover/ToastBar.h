#pragma once

// The store's current toast as a dark capsule: a mint checkmark, the text on one line and,
// when the toast can be undone, an Undo button that clears the toast and then runs the undo.
// To assistive technologies a notification named by its text, which a screen reader reads
// out as it shows.

#include "Accessibility.h"

#include <QWidget>

class QAbstractButton;

namespace TideWarden {
class PortStore;
}

namespace TideWarden::Views {
class ColorLabel;
}

namespace TideWarden::Popover {

class ToastBar : public QWidget, public Views::AccessibleControl
{
    Q_OBJECT

public:
    explicit ToastBar(PortStore &store, QWidget *parent = nullptr);

    // Takes the store's toast (hidden when there is none).
    void refresh();
    // Tells assistive technologies of a newer toast on a bar that already shows: Qt tells
    // of a bar that comes into sight, not of one that stays.
    void announce();

    QAccessible::Role accessibleRole() const override { return QAccessible::Notification; }
    QString text() const;
    QAbstractButton *undoButton() const { return m_undo; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PortStore &m_store;
    Views::ColorLabel *m_text;
    QAbstractButton *m_undo;
};

} // namespace TideWarden::Popover
