/*
 * Draws the restyled controls itself and hands the rest to Fusion. Sizes and places come from
 * pixelMetric(), sizeFromContents() and subControlRect(), and the drawing methods build on the
 * same numbers, so a change on one side needs the other checked. polish() prepares the widgets: it
 * attaches a ScrollIndicator to a scroll bar and turns on hover repaints. From then on the
 * indicator works out the opacity with its hold timer and fade and asks the bar to repaint, and
 * drawScrollBar() reads the value back through indicatorOpacity().
 */
#include "Style.h"

#include "Motion.h"
#include "Painting.h"
#include "Theme.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace TideWarden::Views {

namespace {

constexpr qreal controlRadius = 6;
// Used in two places that must agree: subControlRect() keeps the text out of this strip, and
// drawComboBox() puts the chevron in it.
constexpr int comboArrowWidth = 24;
constexpr int indicatorHold = 800; // ms the indicator stays after the last scroll
constexpr int indicatorFade = 300;

// The fade of one scroll bar's indicator: shown at once on every scroll and while the
// pointer is over the scroll area, faded out a moment after both end.
class ScrollIndicator : public QObject
{
public:
    // The bar is the parent and deletes the indicator along with itself, so nothing else has to
    // own it.
    explicit ScrollIndicator(QScrollBar *bar) : QObject(bar), m_bar(bar)
    {
        setObjectName(u"scrollIndicator"_s);
        m_hold.setSingleShot(true);
        m_hold.setInterval(indicatorHold);
        connect(&m_hold, &QTimer::timeout, this, &ScrollIndicator::fadeOut);
        m_fade.setDuration(indicatorFade);
        m_fade.setStartValue(1.0);
        m_fade.setEndValue(0.0);
        connect(&m_fade, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) { setOpacity(value.toReal()); });
        connect(bar, &QAbstractSlider::valueChanged, this, &ScrollIndicator::reveal);
        connect(bar, &QAbstractSlider::sliderReleased, this, &ScrollIndicator::reveal);
        bar->installEventFilter(this);
        // The bar lies in a container of the scroll area.
        QWidget *container = bar->parentWidget();
        QWidget *area = container ? container->parentWidget() : nullptr;
        // For a bar used outside a scroll area m_area stays null, and only the bar itself is
        // watched.
        if (qobject_cast<QAbstractScrollArea *>(area)) {
            m_area = area;
            area->installEventFilter(this);
        }
    }

    qreal opacity() const { return m_opacity; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_area || watched == m_bar) {
            if (event->type() == QEvent::Enter) {
                m_hovered = true;
                reveal();
            } else if (event->type() == QEvent::Leave && watched == m_area) {
                // Only the area's Leave ends the hover. Moving from the bar back to the content
                // sends the bar a Leave while the pointer is still inside the area, and the
                // indicator stays.
                m_hovered = false;
                m_hold.start();
            }
        }
        // Events are only observed here: the base returns false, so they still reach the widget.
        return QObject::eventFilter(watched, event);
    }

private:
    // The fade is stopped first, because a running one would overwrite the full opacity at its
    // next step. Starting the hold again restarts its 800 ms, so steady scrolling keeps putting
    // the fade off.
    void reveal()
    {
        m_fade.stop();
        setOpacity(1);
        m_hold.start();
    }

    void fadeOut()
    {
        // The hold can run out while the pointer rests over the area or a drag pauses; the
        // indicator then stays at full opacity.
        if (m_hovered || m_bar->isSliderDown())
            return; // the next leave or release starts the hold again
        if (!Motion::enabled()) {
            setOpacity(0);
            return;
        }
        // Begins at 1, the opacity reveal() left, so nothing jumps. Hold and fade together take
        // about 1.1 s after the last scroll.
        m_fade.start();
    }

    void setOpacity(qreal opacity)
    {
        // reveal() runs for each scroll step, mostly with the opacity already at 1; returning here
        // saves those extra repaints.
        if (m_opacity == opacity)
            return;
        m_opacity = opacity;
        m_bar->update();
    }

    QScrollBar *m_bar;
    const QObject *m_area = nullptr; // only compared with, never used: it may be going

    QTimer m_hold;
    QVariantAnimation m_fade;
    qreal m_opacity = 0;
    bool m_hovered = false;
};

// A disabled control never counts as hovered, even with the pointer over it.
bool isHovered(const QStyleOption &option)
{
    return (option.state & QStyle::State_MouseOver) && (option.state & QStyle::State_Enabled);
}

// A rounded control face: the raised fill of a button, a combo box or a field.
void drawFace(QPainter *painter, const QStyleOption &option, const Color &fill, bool withBorder)
{
    const QRectF face = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->save();
    if (!(option.state & QStyle::State_Enabled))
        painter->setOpacity(0.5);
    fillContinuousRect(*painter, face, controlRadius, fill.resolved());
    // Pressed is tested before hovered, since a pressed control usually has the pointer over it as
    // well. Both are thin tints laid over the fill, so they work on the accent face and the plain
    // one alike.
    if (option.state & QStyle::State_Sunken)
        fillContinuousRect(*painter, face, controlRadius, Color::primary(0.1).resolved());
    else if (isHovered(option))
        fillContinuousRect(*painter, face, controlRadius, Color::primary(0.04).resolved());
    if (withBorder)
        strokeContinuousRect(*painter, face, controlRadius, Color::primary(0.16).resolved(), 1);
    painter->restore();
}

bool isDefaultButton(const QStyleOption *option)
{
    // The cast gives null for a null option or one of another type, so callers may pass whatever
    // option they were given.
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    return button && (button->features & QStyleOptionButton::DefaultButton);
}

// A chevron pointing up over one pointing down, as pop-up buttons show.
void drawUpDownChevron(QPainter *painter, const QRectF &box, const QColor &color)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c = box.center();
    // Each chevron reaches gap + h = 4 from the centre, so the pair is 8 tall and 2 * w = 6 wide.
    const qreal w = 3, h = 2.5, gap = 1.5;
    painter->drawPolyline(
        QPolygonF{{c.x() - w, c.y() - gap}, {c.x(), c.y() - gap - h}, {c.x() + w, c.y() - gap}});
    painter->drawPolyline(
        QPolygonF{{c.x() - w, c.y() + gap}, {c.x(), c.y() + gap + h}, {c.x() + w, c.y() + gap}});
    painter->restore();
}

} // namespace

Style::Style() : QProxyStyle(QStyleFactory::create(u"Fusion"_s))
{
    setObjectName(u"TideWarden"_s);
}

qreal Style::indicatorOpacity(const QScrollBar *bar)
{
    const auto *indicator =
        bar->findChild<ScrollIndicator *>(QString(), Qt::FindDirectChildrenOnly);
    // Without an indicator the bar counts as fully shown, so it is still painted.
    return indicator ? indicator->opacity() : 1.0;
}

void Style::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (auto *bar = qobject_cast<QScrollBar *>(widget)) {
        // A widget can be polished more than once; the check avoids attaching a second indicator,
        // which would run its own timers on the same bar.
        if (!bar->findChild<ScrollIndicator *>(QString(), Qt::FindDirectChildrenOnly))
            new ScrollIndicator(bar);
    }
    // Without this attribute Qt does not repaint a widget when the pointer enters or leaves, and
    // the hover looks would appear late or stick.
    if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QComboBox *>(widget) ||
        qobject_cast<QScrollBar *>(widget))
        widget->setAttribute(Qt::WA_Hover);
}

int Style::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                     QStyleHintReturn *returnData) const
{
    switch (hint) {
    case SH_ScrollBar_Transient:
        return 1;
    case SH_ScrollBar_ContextMenu:
        return 0;
    // A click beside the thumb moves it to the pointer instead of scrolling by a page.
    case SH_ScrollBar_LeftClickAbsolutePosition:
        return 1;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

int Style::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
    // The overlap equals the extent, so a scroll area gives up 10 - 10 = 0 pixels of its viewport
    // to the bar. Changing one without the other would narrow the content.
    case PM_ScrollView_ScrollBarOverlap:
        return scrollBarExtent;
    case PM_ScrollBarSliderMin:
        return 24;
    case PM_ScrollView_ScrollBarSpacing:
        return 0;
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
        return 14;
    case PM_MenuPanelWidth:
        return 1;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect Style::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                            SubControl subControl, const QWidget *widget) const
{
    if (control == CC_ComboBox && subControl == SC_ComboBoxEditField) {
        // The text clear of the chevron.
        const QRect field = option->rect.adjusted(8, 0, -comboArrowWidth, 0);
        return visualRect(option->direction, option->rect, field);
    }
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    // Plain sliders use the same option type, so the control is checked as well as the cast.
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    // No arrow buttons: the groove is the whole bar, less a small margin at both ends.
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const QRect groove =
        horizontal ? bar->rect.adjusted(2, 0, -2, 0) : bar->rect.adjusted(0, 2, 0, -2);
    const int grooveLength = horizontal ? groove.width() : groove.height();
    // Widened to 64 bits because the distance between two int limits can overflow an int.
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    // The thumb takes the share of the groove that one page has of the whole content. With a
    // groove of 196, a range of 800 and a page of 200 it is 196 * 200 / 1000 = 39 long. The lower
    // bound is capped at the groove's length, as std::clamp needs its low limit not above the high
    // one in a very short bar. An empty range fills the groove.
    const int length =
        range <= 0
            ? grooveLength
            : std::clamp(int(qint64(grooveLength) * bar->pageStep / (range + bar->pageStep)),
                         std::min(grooveLength, pixelMetric(PM_ScrollBarSliderMin, bar, widget)),
                         grooveLength);
    // Uses sliderPosition, not the value, so the thumb follows a drag even when tracking is off.
    // In the example above the thumb can travel 196 - 39 = 157, and at the maximum it ends exactly
    // at the groove's end.
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                              grooveLength - length, bar->upsideDown);
    const QRect slider = horizontal ? QRect(groove.x() + start, groove.y(), length, groove.height())
                                    : QRect(groove.x(), groove.y() + start, groove.width(), length);
    QRect rect;
    switch (subControl) {
    case SC_ScrollBarGroove:
        rect = groove;
        break;
    case SC_ScrollBarSlider:
        rect = slider;
        break;
    // The page areas fill the groove before and after the thumb. QRect's right and bottom are
    // inclusive, hence the steps of 1; with the thumb at an end, the area on that side is empty.
    case SC_ScrollBarSubPage:
        rect = horizontal ? QRect(groove.topLeft(), QPoint(slider.left() - 1, groove.bottom()))
                          : QRect(groove.topLeft(), QPoint(groove.right(), slider.top() - 1));
        break;
    case SC_ScrollBarAddPage:
        rect = horizontal ? QRect(QPoint(slider.right() + 1, groove.top()), groove.bottomRight())
                          : QRect(QPoint(groove.left(), slider.bottom() + 1), groove.bottomRight());
        break;
    default:
        break; // no arrows, no first and last buttons
    }
    return visualRect(bar->direction, bar->rect, rect);
}

QSize Style::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                              const QWidget *widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_ComboBox)
        result.rwidth() += 8; // the wider margins around the text
    return result;
}

void Style::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                               QPainter *painter, const QWidget *widget) const
{
    if (const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        bar && control == CC_ScrollBar) {
        drawScrollBar(*bar, painter, widget);
        return;
    }
    // Editable combo boxes fail this test and are drawn by Fusion, since they hold a line edit.
    if (const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option);
        combo && control == CC_ComboBox && !combo->editable) {
        drawComboBox(*combo, painter);
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

// Only the thumb, as a capsule along the far edge: thin, a little wider under the pointer.
void Style::drawScrollBar(const QStyleOptionSlider &option, QPainter *painter,
                          const QWidget *widget) const
{
    const auto *bar = qobject_cast<const QScrollBar *>(widget);
    const qreal opacity = bar ? indicatorOpacity(bar) : 1.0;
    // A faded indicator, or a view with nothing to scroll, paints nothing at all.
    if (opacity <= 0 || option.maximum <= option.minimum)
        return;
    // Sunken keeps the thumb wide during a drag, even when the pointer slips off the bar.
    const bool active = isHovered(option) || (option.state & State_Sunken);
    const qreal thickness = active ? 8 : 6;
    const QRectF slider = subControlRect(CC_ScrollBar, &option, SC_ScrollBarSlider, widget);
    QRectF thumb = slider;
    if (option.orientation == Qt::Horizontal) {
        // Moving the top keeps the bottom in place and so changes the height; the thickness
        // therefore has to be set afterwards. The same holds for left and width below.
        thumb.setTop(slider.bottom() + 1 - 2 - thickness);
        thumb.setHeight(thickness);
    } else if (option.direction == Qt::RightToLeft) {
        // Right to left, the vertical bar stands on the left of the view, so the far edge is the
        // left one.
        thumb.setLeft(slider.left() + 2);
        thumb.setWidth(thickness);
    } else {
        thumb.setLeft(slider.right() + 1 - 2 - thickness);
        thumb.setWidth(thickness);
    }
    painter->save();
    painter->setOpacity(opacity);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Color::primary(active ? 0.5 : 0.35).resolved());
    painter->drawRoundedRect(thumb, thickness / 2, thickness / 2);
    painter->restore();
}

void Style::drawComboBox(const QStyleOptionComboBox &option, QPainter *painter) const
{
    // Only the face and the chevron are drawn here; the current text comes as a separate label
    // element, placed by the edit field of subControlRect().
    drawFace(painter, option, Theme::selectedSeg, true);
    // In a box 120 wide the chevron is centred between 96 and 116, leaving 4 free at the edge.
    const QRectF arrow(option.rect.right() + 1 - comboArrowWidth, option.rect.top(),
                       comboArrowWidth - 4, option.rect.height());
    drawUpDownChevron(painter, arrow, Theme::secondary.resolved());
}

void Style::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                          const QWidget *widget) const
{
    switch (element) {
    case PE_PanelButtonCommand:
        // The default button is told apart by its accent fill alone, so it gets no border here and
        // no extra frame below.
        drawFace(painter, *option, isDefaultButton(option) ? Theme::accent : Theme::selectedSeg,
                 !isDefaultButton(option));
        return;
    case PE_PanelButtonBevel:
    case PE_FrameDefaultButton:
        return;
    case PE_FrameFocusRect:
        return; // the fields' border and the buttons' faces show the focus
    case PE_IndicatorCheckBox: {
        const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        // NoChange is the partly checked state of a three-state box: it gets the accent fill too,
        // but a dash in place of the tick.
        const bool on = option->state & (State_On | State_NoChange);
        painter->save();
        if (!(option->state & State_Enabled))
            painter->setOpacity(0.5);
        if (on) {
            fillContinuousRect(*painter, box, 4, Theme::accent.resolved());
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF o = box.topLeft();
            // The marks are fractions of the box, so they scale with it. The 14 pixel indicator
            // leaves a box of 13, and the tick's lowest point lies near 5.6, 9.
            const qreal s = box.width();
            if (option->state & State_NoChange)
                painter->drawLine(o + QPointF(s * 0.28, s * 0.5), o + QPointF(s * 0.72, s * 0.5));
            else
                painter->drawPolyline(QPolygonF{o + QPointF(s * 0.26, s * 0.52),
                                                o + QPointF(s * 0.43, s * 0.69),
                                                o + QPointF(s * 0.75, s * 0.32)});
        } else {
            fillContinuousRect(*painter, box, 4, Theme::card.resolved());
            strokeContinuousRect(*painter, box, 4, Color::primary(0.3).resolved(), 1);
        }
        painter->restore();
        return;
    }
    case PE_PanelLineEdit:
        // A line edit with its frame turned off reports a line width of 0; it gets neither fill
        // nor border and shows what lies behind it.
        if (const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
            frame && frame->lineWidth > 0) {
            const QRectF face = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
            fillContinuousRect(*painter, face, controlRadius,
                               option->palette.color(QPalette::Base));
            const bool focused = option->state & State_HasFocus;
            strokeContinuousRect(*painter, face, controlRadius,
                                 focused ? Theme::accent.resolved()
                                         : Color::primary(0.16).resolved(),
                                 focused ? 1.5 : 1);
        }
        return;
    case PE_FrameLineEdit:
        return; // drawn with the panel
    case PE_PanelMenu:
    case PE_FrameMenu:
        painter->fillRect(option->rect, option->palette.color(QPalette::Window));
        painter->setPen(QPen(Color::primary(0.16).resolved(), 1));
        painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void Style::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                        const QWidget *widget) const
{
    if (element == CE_PushButtonLabel && isDefaultButton(option)) {
        // White on the accent face.
        QStyleOptionButton label = *qstyleoption_cast<const QStyleOptionButton *>(option);
        // The option is const, so a copy carries the new colour. The cast above cannot give null,
        // because isDefaultButton() has already made it succeed.
        label.palette.setColor(QPalette::ButtonText, Qt::white);
        QProxyStyle::drawControl(element, &label, painter, widget);
        return;
    }
    if (element == CE_MenuItem) {
        // The highlighted entry on a rounded accent face, inset from the menu's edge.
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
            item && (item->state & State_Selected) &&
            item->menuItemType != QStyleOptionMenuItem::Separator &&
            (item->state & State_Enabled)) {
            QStyleOptionMenuItem plain = *item;
            // With the selected state removed, Fusion does not paint its own highlight over the
            // accent face, which has to be drawn before the entry's text and icon.
            plain.state &= ~State_Selected;
            fillContinuousRect(*painter, QRectF(item->rect).adjusted(3, 1, -3, -1), 5,
                               Theme::accent.resolved());
            // All three text roles turn white, so the entry stays readable whichever of them the
            // base style picks.
            plain.palette.setColor(QPalette::Text, Qt::white);
            plain.palette.setColor(QPalette::WindowText, Qt::white);
            plain.palette.setColor(QPalette::ButtonText, Qt::white);
            QProxyStyle::drawControl(element, &plain, painter, widget);
            return;
        }
    }
    // Separators, disabled entries and entries not highlighted also end up here, unchanged.
    QProxyStyle::drawControl(element, option, painter, widget);
}

} // namespace TideWarden::Views
