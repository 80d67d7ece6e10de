#pragma once

// Stands in for a window's content view while that view is not part of the program: an
// empty widget that asks for the size the real content starts at.

#include <QWidget>

namespace TideWarden {

class ContentPlaceholder : public QWidget
{
public:
    explicit ContentPlaceholder(QSize size) : m_size(size) {}
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

} // namespace TideWarden
