/*
 * Answers a height from the stored ones or by a new layout; each setter empties the store, since
 * old heights no longer hold.
 */
#include "TextMeasure.h"

#include <atomic>

namespace TideWarden::Views {

namespace {

std::atomic<int> layoutPasses{0};

// A resize drag asks for many widths; the recent ones are kept.
constexpr qsizetype rememberedWidths = 64;

} // namespace

TextMeasure::TextMeasure()
{
    // The default margin would be added to the measured heights.
    m_document.setDocumentMargin(0);
}

void TextMeasure::setFont(const QFont &font)
{
    m_document.setDefaultFont(font);
    forget();
}

void TextMeasure::setOption(const QTextOption &option)
{
    m_document.setDefaultTextOption(option);
    forget();
}

void TextMeasure::setPlainText(const QString &text)
{
    m_document.setPlainText(text);
    forget();
}

void TextMeasure::setHtml(const QString &html)
{
    m_document.setHtml(html);
    forget();
}

qreal TextMeasure::height(int width) const
{
    if (const auto known = m_heights.constFind(width); known != m_heights.cend())
        return *known;
    // A 65th width empties the whole store; this bounds it without tracking which entry is oldest.
    if (m_heights.size() >= rememberedWidths)
        m_heights.clear();
    m_document.setTextWidth(width);
    // Counted only here, so stored answers do not add to passes().
    ++layoutPasses;
    const qreal height = m_document.size().height();
    m_heights.insert(width, height);
    return height;
}

int TextMeasure::passes()
{
    return layoutPasses;
}

} // namespace TideWarden::Views
