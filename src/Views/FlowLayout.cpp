/*
 * Breaks a list of sizes into rows and places the layout's items accordingly. arrange() is the
 * bare calculation; arrangeItems() feeds it the preferred sizes of the items that are not empty.
 * heightForWidth(), sizeHint() and setGeometry() all go through that one path, so the height
 * reported for a width agrees with the rows later placed in it. No arrangement is kept between
 * calls.
 */
#include "FlowLayout.h"

#include <QWidget>

#include <algorithm>

namespace TideWarden::Views {

FlowLayout::Arrangement FlowLayout::arrange(int width, const QList<QSize> &sizes, int spacing)
{
    Arrangement result;
    int x = 0, y = 0, rowHeight = 0, maxX = 0;
    // With width 100, spacing 6 and three items of 40 × 20, the second starts at 46 and ends at
    // 86. The third would end at 92 + 40 = 132, so it moves to (0, 26), and the size comes out as
    // 86 × 46: the gap after a row's last item does not count.
    for (const QSize &size : sizes) {
        // Strict: an item whose right edge lands exactly on the width stays in the row.
        if (x > 0 && x + size.width() > width) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        result.origins.append(QPoint(x, y));
        x += size.width() + spacing;
        maxX = std::max(maxX, x - spacing);
        rowHeight = std::max(rowHeight, size.height());
    }
    result.size = QSize(maxX, y + rowHeight);
    return result;
}

FlowLayout::FlowLayout(QWidget *parent, int spacing) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

FlowLayout::Arrangement FlowLayout::arrangeItems(int width) const
{
    QList<QSize> sizes;
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty()) // hidden widgets take no place
            sizes.append(item->sizeHint());
    }
    return arrange(width, sizes, m_spacing);
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    return arrangeItems(width - margins.left() - margins.right()).size.height() + margins.top() +
           margins.bottom();
}

QSize FlowLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return arrangeItems(unspecifiedWidth).size.grownBy(margins);
}

QSize FlowLayout::minimumSize() const
{
    // The widest item alone on its row: narrower than that, items would overflow.
    QSize widest;
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            widest = widest.expandedTo(item->sizeHint());
    }
    return widest.grownBy(contentsMargins());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    const Arrangement arrangement = arrangeItems(area.width());
    // Only items that are not empty have an origin, hence the separate counter. The test below
    // must stay the same as in arrangeItems(), or items would take each other's places.
    qsizetype next = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        item->setGeometry(QRect(area.topLeft() + arrangement.origins.at(next++), item->sizeHint()));
    }
}

} // namespace TideWarden::Views
