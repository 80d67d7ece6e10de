#pragma once

// One symbol in a theme colour, centred in the widget (by default a square of its size). A
// decoration to assistive technologies, left out, until it is named: then an image.

#include "Accessibility.h"
#include "Theme.h"

#include <QWidget>

namespace TideWarden::Views {

class SymbolView : public QWidget, public AccessibleControl
{
    Q_OBJECT

public:
    SymbolView(const QString &symbol, qreal size, Color color, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    void setColor(Color color);
    Color color() const { return m_color; }

    // What the symbol tells; empty for a decoration.
    void setMeaning(const QString &meaning);

    QSize sizeHint() const override;
    QAccessible::Role accessibleRole() const override { return QAccessible::Graphic; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    qreal m_size;
    Color m_color;
};

} // namespace TideWarden::Views
