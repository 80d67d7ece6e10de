#pragma once

// A label that shows plain text (never markup) in a theme colour resolved while painting;
// static text to assistive technologies.
// One line, cut with an ellipsis at the end or in the middle when too narrow; or, when
// wrapping, as many lines as the width needs, optionally capped. A text longer than any
// window can show is cut before it is measured, and the measures are kept (per width when
// wrapping), since layouts ask for them many times.

#include "Accessibility.h"
#include "Theme.h"

#include <QHash>
#include <QWidget>

#include <optional>

namespace TideWarden::Views {

class ColorLabel : public QWidget, public AccessibleText
{
    Q_OBJECT

public:
    ColorLabel(const QString &text, const QFont &font, Color color, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setColor(Color color);
    Color color() const { return m_color; }
    void setFont(const QFont &font);
    // How a line too long for the label is cut; Qt::ElideNone keeps the label at full width.
    void setElideMode(Qt::TextElideMode mode);
    // Wraps at word boundaries (or anywhere inside a word too long for a line), no wider
    // than the label's maximum width; the label's alignment applies to each line.
    void setWrapping(bool wrap);
    void setAlignment(Qt::Alignment alignment);
    void setOpacity(qreal opacity);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wrap; }

    QString accessibleText() const override { return m_text; }
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int wrapFlags(int width) const;
    QRect wrappedBounds(int width) const;
    void remeasure();

    QString m_text;
    Color m_color;
    Qt::TextElideMode m_elide = Qt::ElideRight;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_wrap = false;
    qreal m_opacity = 1.0;
    mutable std::optional<qreal> m_advance;    // of the whole text on one line
    mutable QHash<int, QRect> m_wrappedBounds; // by width
};

} // namespace TideWarden::Views
