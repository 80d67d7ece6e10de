/*
 * Shows a key beside a value that can be selected and copied, with both first lines on one
 * baseline. SelectableText lays out its document at m_scale times the font's size, which keeps
 * fractional sizes exact, and converts wherever the two scales meet: paintEvent() scales down, the
 * mouse handlers scale positions up, and heightForWidth() divides the measured height. remeasure()
 * keeps the document, m_measure and m_widestLine in step, so it has to run after a change of text,
 * font or alignment.
 */
#include "KVRow.h"

#include "ColorLabel.h"
#include "Fonts.h"
#include "Theme.h"

#include "Formatting.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QWheelEvent>

#include <cmath>

namespace TideWarden::Views {

SelectableText::SelectableText(const QString &text, const QFont &font, int maxLines,
                               qsizetype maxLength, QWidget *parent)
    : QTextEdit(parent), m_maxLines(maxLines), m_maxLength(maxLength)
{
    setFont(font);
    setReadOnly(true);
    // The wrap width is set by hand in the document's enlarged pixels. Wrapping at the widget's
    // own width would break the lines too early whenever m_scale is above 1.
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    // The selection is drawn by paintEvent(), which the control's own updates do not reach.
    connect(this, &QTextEdit::selectionChanged, viewport(), qOverload<>(&QWidget::update));
    // The card scrolls, not the lines inside it: the text always shows from its top.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Setting 0 emits the signal once more; this test ends the round.
        if (value != 0)
            verticalScrollBar()->setValue(0);
    });
    setCursorWidth(0);
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(Qt::AlignRight);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDefaultTextOption(option);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setText(text);
    // For an empty text setText() returns before it measures, as the document is empty already, so
    // the first measuring is requested here.
    remeasure();
}

void SelectableText::setText(const QString &text)
{
    const QString shown = TideWardenKit::Format::capped(text, m_maxLength);
    // An empty value has nothing to select or copy: the focus passes it by.
    setFocusPolicy(shown.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
    // Compared after capping, because the document holds only the capped text. Returning here also
    // spares the user's selection, which setPlainText() would drop.
    if (shown == toPlainText())
        return;
    setPlainText(shown);
    remeasure();
    Accessibility::textChanged(this);
}

void SelectableText::setTextAlignment(Qt::Alignment alignment)
{
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(alignment);
    document()->setDefaultTextOption(option);
    remeasure();
}

void SelectableText::setTopInset(int inset)
{
    setViewportMargins(0, inset, 0, 0);
    // heightForWidth() includes the inset, so the surrounding layout has to ask again.
    updateGeometry();
}

// The measuring copy follows the shown text, font and options; answers given for the old
// ones are forgotten.
void SelectableText::remeasure()
{
    // A 12.5 font gives scale 2 and a document font of 25 whole pixels; a viewport 200 wide then
    // wraps at 400. font() itself keeps the real size, from which the scale is worked out each
    // time.
    const Fonts::Metrics metrics(font());
    m_scale = metrics.scale();
    document()->setDefaultFont(metrics.wholeFont());
    setLineWrapColumnOrWidth(int(viewport()->width() * m_scale));
    m_measure.setFont(metrics.wholeFont());
    m_measure.setOption(document()->defaultTextOption());
    m_measure.setPlainText(toPlainText());
    m_widestLine = 0;
    for (const QString &line : toPlainText().split(QLatin1Char('\n')))
        m_widestLine = std::max(m_widestLine, metrics.advance(line));
    updateGeometry();
}

QSize SelectableText::sizeHint() const
{
    // As wide as the longest line unwrapped.
    const int width = int(std::ceil(m_widestLine)) + 2;
    return QSize(width, heightForWidth(width));
}

QSize SelectableText::minimumSizeHint() const
{
    // With a practically unlimited width only the text's own line breaks count, so a value without
    // any needs the height of one line.
    return QSize(QFontMetrics(font()).averageCharWidth() * 4, heightForWidth(QWIDGETSIZE_MAX));
}

int SelectableText::heightForWidth(int width) const
{
    const qreal lineHeight = Fonts::Metrics(font()).lineSpacing();
    // The cap bounds the width handed to m_measure when minimumSizeHint() asks with
    // QWIDGETSIZE_MAX: at scale 2 it is at most 200000.
    const qreal laidOut = m_measure.height(int(std::min(width, 100000) * m_scale)) / m_scale;
    // With m_maxLines at 2, a text that wraps to three lines gets the height of two. The third
    // stays in the document, outside the visible area.
    const qreal height = std::min(laidOut, lineHeight * m_maxLines);
    return int(std::ceil(height)) + viewportMargins().top();
}

void SelectableText::changeEvent(QEvent *event)
{
    // The base class puts the widget's unscaled font on the document, so remeasure() has to come
    // after it.
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        remeasure();
}

void SelectableText::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    // A fixed wrap width does not follow the widget by itself.
    setLineWrapColumnOrWidth(int(viewport()->width() * m_scale));
    verticalScrollBar()->setValue(0);
}

void SelectableText::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    // Scaling comes before the translation, so the scroll offsets count in the document's enlarged
    // pixels.
    painter.scale(1 / m_scale, 1 / m_scale);
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    if (textCursor().hasSelection()) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = textCursor();
        selection.format.setBackground(palette().brush(QPalette::Highlight));
        selection.format.setForeground(palette().brush(QPalette::HighlightedText));
        context.selections.append(selection);
    }
    document()->documentLayout()->draw(&painter, context);
}

QMouseEvent SelectableText::scaled(const QMouseEvent &event) const
{
    // The base class finds the character under the pointer in the enlarged layout, so the local
    // position has to match it: at scale 2, (30, 8) becomes (60, 16). The scene and global
    // positions stay true to the screen.
    return QMouseEvent(event.type(), event.position() * m_scale, event.scenePosition(),
                       event.globalPosition(), event.button(), event.buttons(), event.modifiers(),
                       event.pointingDevice());
}

void SelectableText::mousePressEvent(QMouseEvent *event)
{
    QMouseEvent atScale = scaled(*event);
    QTextEdit::mousePressEvent(&atScale);
    // The base class accepts or ignores the copy, so its answer is carried back to the event Qt
    // delivered.
    event->setAccepted(atScale.isAccepted());
}

void SelectableText::mouseMoveEvent(QMouseEvent *event)
{
    QMouseEvent atScale = scaled(*event);
    QTextEdit::mouseMoveEvent(&atScale);
    event->setAccepted(atScale.isAccepted());
}

void SelectableText::mouseReleaseEvent(QMouseEvent *event)
{
    QMouseEvent atScale = scaled(*event);
    QTextEdit::mouseReleaseEvent(&atScale);
    event->setAccepted(atScale.isAccepted());
}

void SelectableText::mouseDoubleClickEvent(QMouseEvent *event)
{
    QMouseEvent atScale = scaled(*event);
    QTextEdit::mouseDoubleClickEvent(&atScale);
    event->setAccepted(atScale.isAccepted());
}

void SelectableText::wheelEvent(QWheelEvent *event)
{
    // The card scrolls, not the two lines inside it.
    event->ignore();
}

KVRow::KVRow(const QString &key, const QString &value, bool mono, QWidget *parent)
    : QWidget(parent), m_key(new ColorLabel(key, Fonts::ui(12.5), Theme::secondary, this)),
      m_value(new SelectableText(value, mono ? Fonts::mono(12) : Fonts::ui(12.5), 2,
                                 TideWardenKit::Format::shownLength, this))
{
    m_key->setElideMode(Qt::ElideNone);
    m_key->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 7, 12, 7);
    layout->setSpacing(0);
    // Both texts sit on the first line's baseline.
    const int keyAscent = int(std::round(Fonts::Metrics(m_key->font()).ascent()));
    const int valueAscent = int(std::round(Fonts::Metrics(m_value->font()).ascent()));
    m_key->setContentsMargins(0, std::max(0, valueAscent - keyAscent), 0, 0);
    m_value->setTopInset(std::max(0, keyAscent - valueAscent));
    layout->addWidget(m_key, 0, Qt::AlignTop);
    layout->addSpacing(20); // the row's 12 and at least 8 of flexible space
    layout->addStretch(1);
    layout->addWidget(m_value, 0, Qt::AlignTop);
    Accessibility::setLabel(m_value, m_key);
}

QString KVRow::key() const
{
    return m_key->text();
}

void KVRow::setValue(const QString &value)
{
    m_value->setText(value);
}

} // namespace TideWarden::Views
