#pragma once

// The application's mark: the radio-wave symbol in mint on a navy tile with continuous
// corners. Tiles larger than 60 cast a soft navy shadow.

#include <QWidget>

namespace TideWarden::Views {

class IconTile : public QWidget
{
    Q_OBJECT

public:
    explicit IconTile(qreal size, QWidget *parent = nullptr);

    qreal tileSize() const { return m_size; }
    qreal cornerRadius() const { return 0.27 * m_size; }
    qreal symbolSize() const { return 0.52 * m_size; }
    bool hasShadow() const { return m_size > 60; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_size;
};

} // namespace TideWarden::Views
