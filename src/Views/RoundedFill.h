#pragma once

// A view that paints one rounded fill, in a colour of the theme, behind its children; views
// that draw more on the same ground derive from it and paint after it.

#include "Theme.h"

#include <QWidget>

namespace TideWarden::Views {

class RoundedFill : public QWidget
{
    Q_OBJECT

public:
    RoundedFill(Color fill, qreal radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Color m_fill;
    qreal m_radius;
};

} // namespace TideWarden::Views
