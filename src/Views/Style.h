#pragma once

// The application's one widget style: Fusion underneath, with the controls Qt draws itself
// (push buttons, check boxes, combo boxes and their lists, line edits, menus, scroll bars)
// painted in the palette's colours and shapes, so that they sit beside the painted views
// rather than look borrowed. Colours are resolved while painting, so a change of appearance
// needs only a repaint.
//
// Scroll bars become thin indicators over the content: no arrow buttons, no groove, no
// width taken from the view; shown while the view scrolls or the pointer is over it, and
// faded out a moment after.

#include <QProxyStyle>

class QScrollBar;
class QStyleOptionComboBox;
class QStyleOptionSlider;

namespace TideWarden::Views {

class Style : public QProxyStyle
{
    Q_OBJECT

public:
    static constexpr int scrollBarExtent = 10;

    Style();

    // How much of the scroll indicator of `bar` shows, 0 (faded out) to 1.
    static qreal indicatorOpacity(const QScrollBar *bar);

    void polish(QWidget *widget) override;
    using QProxyStyle::polish;

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                         SubControl subControl, const QWidget *widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;

private:
    void drawScrollBar(const QStyleOptionSlider &option, QPainter *painter,
                       const QWidget *widget) const;
    void drawComboBox(const QStyleOptionComboBox &option, QPainter *painter) const;
};

} // namespace TideWarden::Views
