#pragma once

// A layout that places its items left to right at their preferred sizes and starts a new row
// when the next item would pass the available width, like words on a line. Items are never
// stretched or squeezed; a first item wider than the width stands alone and overflows. Its
// height follows its width (heightForWidth), so the layouts around it make room for the rows.

#include <QLayout>
#include <QList>
#include <QPoint>
#include <QSize>

namespace TideWarden::Views {

class FlowLayout : public QLayout
{
    Q_OBJECT

public:
    struct Arrangement
    {
        QSize size;            // the space the items take
        QList<QPoint> origins; // each item's top-left corner, in item order
    };

    // The arrangement of items of the given sizes within `width`.
    static Arrangement arrange(int width, const QList<QSize> &sizes, int spacing);
    // The width arranged for when nothing says how wide the layout may be.
    static constexpr int unspecifiedWidth = 500;

    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 6);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    void setSpacing(int spacing) override
    {
        m_spacing = spacing;
        invalidate();
    }
    int spacing() const override { return m_spacing; }

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    Arrangement arrangeItems(int width) const;

    QList<QLayoutItem *> m_items;
    int m_spacing;
};

} // namespace TideWarden::Views
