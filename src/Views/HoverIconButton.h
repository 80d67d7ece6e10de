#pragma once

// A 30 × 30 symbol button without chrome: the symbol in Theme::body at rest; on hover a faint
// square behind it, tinted red for a dangerous action. The whole square takes the pointer.

#include "Accessibility.h"
#include "PaintedButton.h"

#include <functional>

namespace TideWarden::Views {

class HoverIconButton : public PaintedButton, public AccessibleControl
{
    Q_OBJECT

public:
    HoverIconButton(const QString &symbol, const QString &help, bool danger, qreal size,
                    std::function<void()> action, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    QString help() const { return m_help; }
    bool isDanger() const { return m_danger; }
    void setSymbol(const QString &symbol);
    // The tooltip and the accessible name.
    void setHelp(const QString &help);

    QSize sizeHint() const override { return QSize(30, 30); }
    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    QString m_help;
    bool m_danger;
    qreal m_size;
};

} // namespace TideWarden::Views
