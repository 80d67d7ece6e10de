#pragma once

// A small indeterminate progress spinner: an arc of the secondary colour turning while shown.
// With motion off (Motion.h) it stands still, so pictures are repeatable.

#include <QTimer>
#include <QWidget>

namespace TideWarden::Views {

class Spinner : public QWidget
{
    Q_OBJECT

public:
    explicit Spinner(int diameter = 16, QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(m_diameter, m_diameter); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    int m_angle = 0;
    QTimer m_timer;
};

} // namespace TideWarden::Views
