/*
 * Builds the headings, cards and rows of a settings tab and paints the card around them. Rows go
 * into the card's own layout, and painting walks that layout to place the separators, so adding or
 * hiding a row needs no separate record. A row takes over the control it is given and may lend it
 * the row's title as an accessible name. The toggle, picker and segment rows hand a newly made
 * control to the shared row constructor, which is why their accessors can cast it back to its
 * type.
 */
#include "SettingsRows.h"

#include "Fonts.h"
#include "Painting.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace TideWarden::SettingsWindow {

using Views::Color;
namespace Theme = Views::Theme;
namespace Fonts = Views::Fonts;

void paintRoundedPanel(QPainter &painter, const QRectF &rect, qreal radius, const Color &fill,
                       const Color &border)
{
    Views::fillContinuousRect(painter, rect, radius, fill.resolved());
    Views::strokeContinuousRect(painter, rect, radius, border.resolved(), 0.5);
}

SettingsCard::SettingsCard(bool hairlines, QWidget *parent)
    : QWidget(parent), m_rows(new QVBoxLayout(this)), m_hairlines(hairlines)
{
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
}

// Card fill and border; a hairline at the top edge of each visible row after the first.
void SettingsCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF bounds(rect());
    paintRoundedPanel(painter, bounds, radius, Theme::card, Color::primary(0.09));
    if (!m_hairlines)
        return;
    // The hairlines run the card's full width, so the clip keeps their ends inside the rounded
    // outline.
    painter.setClipPath(Views::continuousRect(bounds, radius));
    bool first = true;
    for (int i = 0; i < m_rows->count(); ++i) {
        const QWidget *row = m_rows->itemAt(i)->widget();
        // A nested layout has no widget and is passed over. isHidden() is about the row's own
        // hidden state, so the result does not depend on whether the card's parents are on screen.
        if (!row || row->isHidden())
            continue;
        // The line straddles the boundary between two rows: a row at y = 38 gets it from 37.75 to
        // 38.25.
        if (!first)
            Views::fillHairline(painter, QRectF(0, row->y() - 0.25, width(), 0.5),
                                Color::primary(0.08).resolved());
        first = false;
    }
}

Views::ColorLabel *wrappingLabel(const QString &text, const QFont &font, Color color, int width,
                                 QWidget *parent)
{
    auto *label = new Views::ColorLabel(text, font, color, parent);
    label->setWrapping(true);
    label->setMaximumWidth(width);
    // With height-for-width set, the layout asks the label how tall it is at the width it gets;
    // the Minimum policy lets it grow but not be squeezed below its hint.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

Views::ColorLabel *groupHeading(const QString &title, QWidget *parent)
{
    auto *label = new Views::ColorLabel(title, Fonts::ui(12, Fonts::semibold), Theme::body, parent);
    label->setContentsMargins(4, 0, 4, 0);
    return label;
}

QWidget *groupFootnote(const QString &text, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 2, 4, 0);
    // The 8 is the box's left and right margins of 4 each: 572 - 8 leaves 564 for the text.
    auto *label = wrappingLabel(text, Fonts::ui(11.5), Theme::secondary, tabContentWidth - 8, box);
    label->setObjectName(u"footnote"_s);
    layout->addWidget(label);
    return box;
}

SGroup::SGroup(const std::optional<QString> &title, const std::optional<QString> &footnote,
               QWidget *parent)
    : QWidget(parent), m_card(new SettingsCard(true, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (title)
        layout->addWidget(groupHeading(*title, this));
    layout->addWidget(m_card);
    if (footnote)
        layout->addWidget(groupFootnote(*footnote, this));
}

SRow::SRow(const QString &title, const std::optional<QString> &subtitle, QWidget *control,
           QWidget *parent)
    : QWidget(parent), m_control(control)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *titleLabel = new Views::ColorLabel(title, Fonts::ui(13), Theme::text, this);
    titleLabel->setObjectName(u"rowTitle"_s);
    texts->addWidget(titleLabel);
    if (subtitle) {
        auto *subtitleLabel =
            new Views::ColorLabel(*subtitle, Fonts::ui(11.5), Theme::secondary, this);
        subtitleLabel->setObjectName(u"rowSubtitle"_s);
        texts->addWidget(subtitleLabel);
    }
    layout->addLayout(texts);
    layout->addStretch(1);
    // A derived row makes its control without a parent, as the row does not exist yet at that
    // point; from here on the row owns it. The control must not be null.
    control->setParent(this);
    // The row's title names a control that shows none of its own; a button such as
    // "Check Now" keeps its title.
    const auto *button = qobject_cast<QAbstractButton *>(control);
    if (!button || button->text().isEmpty()) {
        control->setAccessibleName(title);
        // The control's own label, hidden from view: where a control's name is its value (a
        // pop-up menu on Linux), assistive technologies find the title through this label.
        auto *label = new QLabel(title, this);
        label->setTextFormat(Qt::PlainText);
        label->setBuddy(control);
        label->hide();
    }
    layout->addWidget(control, 0, Qt::AlignVCenter);
    // A floor, not a fixed height: with margins of 6 above and below, contents taller than 26 make
    // the row grow.
    setMinimumHeight(38);
}

SToggleRow::SToggleRow(const QString &title, const std::optional<QString> &subtitle,
                       QWidget *parent)
    : SRow(title, subtitle, new SwitchButton, parent)
{
}

SPickerRow::SPickerRow(const QString &title, const std::optional<QString> &subtitle,
                       QWidget *parent)
    : SRow(title, subtitle, new QComboBox, parent)
{
    // The base constructor has already stored the combo box, so picker() can be used here.
    picker()->setFont(Fonts::ui(12.5));
    picker()->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    picker()->setFocusPolicy(Qt::TabFocus);
}

SSegmentRow::SSegmentRow(const QString &title, const QStringList &segments, QWidget *parent)
    : SRow(title, std::nullopt, new SegmentedControl(segments, Views::SegmentStyle::joined), parent)
{
}

} // namespace TideWarden::SettingsWindow
