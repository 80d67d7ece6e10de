#pragma once

// A small rounded button of the project card: a symbol and a title on a faint fill that
// darkens while the pointer is over it.

#include <QAbstractButton>

#include <functional>

namespace TideWarden::Popover {

class ChipButton : public QAbstractButton
{
    Q_OBJECT

public:
    ChipButton(const QString &title, const QString &symbol, std::function<void()> action,
               QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    bool isHovering() const { return m_hovering; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_symbol;
    std::function<void()> m_action;
    bool m_hovering = false;
};

} // namespace TideWarden::Popover
