#pragma once

// A small rounded button of the project card: a symbol and a title on a faint fill that
// darkens while the pointer is over it.

#include "PaintedButton.h"

#include <functional>

namespace TideWarden::Popover {

class ChipButton : public Views::PaintedButton
{
    Q_OBJECT

public:
    ChipButton(const QString &title, const QString &symbol, std::function<void()> action,
               QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
};

} // namespace TideWarden::Popover
