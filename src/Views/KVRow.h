#pragma once

// One key/value line of a card: the key in Theme::secondary at the leading edge, the value
// at the trailing edge, wrapping onto at most two lines, selectable and copyable. To
// assistive technologies two static texts, the value labelled by the key.

#include "Accessibility.h"
#include "TextMeasure.h"

#include <QMouseEvent>
#include <QTextEdit>
#include <QWidget>

namespace TideWarden::Views {

class ColorLabel;

// Plain text that the user can select and copy, right-aligned, cut after `maxLines` lines;
// static text of its words to assistive technologies.
// Long words (paths, command lines) break anywhere rather than widen the card.
//
// The text often comes from other programs and can be huge: no more than `maxLength`
// characters of it are shown (its beginning and its end), and the size queries, which
// layouts repeat many times, answer from a layout kept per width.
//
// Qt draws glyphs at whole pixel sizes only, so a font of 11.5 or 12.5 would come out at 12
// or 13: the document is laid out in the font at a whole multiple of its size, as wide as
// that multiple of the widget, and drawn scaled down; pointer positions are scaled up to it.
class SelectableText : public QTextEdit, public AccessibleText
{
    Q_OBJECT

public:
    SelectableText(const QString &text, const QFont &font, int maxLines, qsizetype maxLength,
                   QWidget *parent = nullptr);

    QString text() const { return toPlainText(); }
    void setText(const QString &text);
    void setTextAlignment(Qt::Alignment alignment);
    // Space above the first line, to put it on a neighbour's baseline.
    void setTopInset(int inset);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QString accessibleText() const override { return text(); }

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void remeasure();
    // The event at the document's scale.
    QMouseEvent scaled(const QMouseEvent &event) const;

    qreal m_scale = 1;
    int m_maxLines;
    qsizetype m_maxLength;
    qreal m_widestLine = 0;
    TextMeasure m_measure;
};

class KVRow : public QWidget
{
    Q_OBJECT

public:
    KVRow(const QString &key, const QString &value, bool mono, QWidget *parent = nullptr);

    QString key() const;
    QString value() const { return m_value->text(); }
    void setValue(const QString &value);

private:
    ColorLabel *m_key;
    SelectableText *m_value;
};

} // namespace TideWarden::Views
