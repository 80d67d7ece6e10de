#pragma once

// The cards and rows every settings tab is made of. SGroup is a card with an optional
// heading above and footnote below, its visible rows separated by hairlines. SRow is one
// row: a title with an optional subtitle on the left and a control on the right; the
// toggle, picker and segment rows are SRows with that control built in. The rows only
// show; the tab that builds them binds their controls to the settings.

#include "SettingsControls.h"

#include "ColorLabel.h"
#include "Theme.h"

#include <QComboBox>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>

namespace TideWarden::SettingsWindow {

// A rounded card filled with the card colour and bordered by a hairline. With `hairlines`
// it draws a line above every visible row but the first.
class SettingsCard : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal radius = 10;

    explicit SettingsCard(bool hairlines, QWidget *parent = nullptr);
    QVBoxLayout *rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_rows;
    bool m_hairlines;
};

// A label that wraps onto as many lines as `width` needs, the width it is laid out at, so
// that its size hint already holds all of its lines and no layout cuts them.
Views::ColorLabel *wrappingLabel(const QString &text, const QFont &font, Views::Color color,
                                 int width, QWidget *parent);
// The width of a settings tab's content: the window's width less the tab's padding.
inline constexpr int tabContentWidth = 620 - 2 * 24;

// The semibold caption above a card, as SGroup and the table sections show it.
Views::ColorLabel *groupHeading(const QString &title, QWidget *parent = nullptr);
// The grey note under a card, wrapping within the card's width.
QWidget *groupFootnote(const QString &text, QWidget *parent = nullptr);

class SGroup : public QWidget
{
    Q_OBJECT

public:
    SGroup(const std::optional<QString> &title, const std::optional<QString> &footnote,
           QWidget *parent = nullptr);
    // Appends a row to the card; returns it.
    template <typename Row> Row *add(Row *row)
    {
        m_card->rows()->addWidget(row);
        return row;
    }
    SettingsCard *card() const { return m_card; }

private:
    SettingsCard *m_card;
};

class SRow : public QWidget
{
    Q_OBJECT

public:
    SRow(const QString &title, const std::optional<QString> &subtitle, QWidget *control,
         QWidget *parent = nullptr);
    QWidget *control() const { return m_control; }

private:
    QWidget *m_control;
};

class SToggleRow : public SRow
{
    Q_OBJECT

public:
    explicit SToggleRow(const QString &title, const std::optional<QString> &subtitle = std::nullopt,
                        QWidget *parent = nullptr);
    SwitchButton *toggle() const { return static_cast<SwitchButton *>(control()); }
};

class SPickerRow : public SRow
{
    Q_OBJECT

public:
    explicit SPickerRow(const QString &title, const std::optional<QString> &subtitle = std::nullopt,
                        QWidget *parent = nullptr);
    QComboBox *picker() const { return static_cast<QComboBox *>(control()); }
};

class SSegmentRow : public SRow
{
    Q_OBJECT

public:
    SSegmentRow(const QString &title, const QStringList &segments, QWidget *parent = nullptr);
    SegmentedControl *segments() const { return static_cast<SegmentedControl *>(control()); }
};

// Fills `rect` with `fill` in a continuous rounded rectangle of `radius` and strokes a 0.5
// line of `border` inside the same shape.
void paintRoundedPanel(QPainter &painter, const QRectF &rect, qreal radius,
                       const Views::Color &fill, const Views::Color &border);

} // namespace TideWarden::SettingsWindow
