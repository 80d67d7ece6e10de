#pragma once

// A small coloured name tag ("Vite", "all interfaces"): the framework colours of its text, or
// the given colour on a 13 % fill of itself. Always one line at its full width.

#include "Accessibility.h"
#include "Theme.h"

#include <QWidget>

#include <optional>

namespace TideWarden::Views {

class Badge : public QWidget, public AccessibleText
{
    Q_OBJECT

public:
    Badge(const QString &text, std::optional<Color> color, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setColor(std::optional<Color> color);
    Color foreground() const;
    Color background() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QString accessibleText() const override { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    std::optional<Color> m_color;
};

} // namespace TideWarden::Views
