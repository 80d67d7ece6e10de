#pragma once

// A 30 × 30 symbol button without chrome: the symbol in Theme::body at rest; on hover a faint
// square behind it, tinted red for a dangerous action. The whole square takes the pointer.

#include <QAbstractButton>

#include <functional>

namespace TideWarden::Views {

class HoverIconButton : public QAbstractButton
{
    Q_OBJECT

public:
    HoverIconButton(const QString &symbol, const QString &help, bool danger, qreal size,
                    std::function<void()> action, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    QString help() const { return m_help; }
    bool isDanger() const { return m_danger; }
    bool isHovering() const { return m_hovering; }
    void setSymbol(const QString &symbol);
    // The tooltip and the accessible name.
    void setHelp(const QString &help);
    void setAction(std::function<void()> action) { m_action = std::move(action); }

    QSize sizeHint() const override { return QSize(30, 30); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_symbol;
    QString m_help;
    bool m_danger;
    qreal m_size;
    std::function<void()> m_action;
    bool m_hovering = false;
};

} // namespace TideWarden::Views
