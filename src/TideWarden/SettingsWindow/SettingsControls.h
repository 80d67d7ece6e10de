#pragma once

// The controls of the settings that the project paints itself: the switch, the link and the
// segmented control. They report the user's own action (clicked, segmentClicked) and stay
// silent when code sets them.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QWidget>

namespace TideWarden::SettingsWindow {

// A small on/off switch: a rounded track, accent-tinted when on, with a round knob.
class SwitchButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit SwitchButton(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A text button in the link style: accent text and a pointing hand, grey while disabled.
class LinkButton : public QAbstractButton
{
    Q_OBJECT

public:
    LinkButton(const QString &title, const QFont &font, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A row of joined segments, one of them selected.
class SegmentedControl : public QWidget
{
    Q_OBJECT

public:
    explicit SegmentedControl(const QStringList &titles, QWidget *parent = nullptr);

    // -1 selects none.
    void setCurrentIndex(int index);
    int currentIndex() const;
    QAbstractButton *segment(int index) const;
    int count() const;

signals:
    void segmentClicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QButtonGroup m_group;
};

} // namespace TideWarden::SettingsWindow
