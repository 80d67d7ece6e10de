#pragma once

// A private copy of a text document, laid out only to answer size queries. Layouts ask a
// widget for its height many times per pass, for the same few widths; each width is laid out
// once and remembered until the text, font or options change.

#include <QHash>
#include <QTextDocument>

namespace TideWarden::Views {

class TextMeasure
{
public:
    TextMeasure();

    void setFont(const QFont &font);
    void setOption(const QTextOption &option);
    void setPlainText(const QString &text);
    void setHtml(const QString &html);

    // The height of the text laid out `width` wide.
    qreal height(int width) const;

    // Layouts made by every measure in this process, for tests that bound them.
    static int passes();

private:
    void forget() { m_heights.clear(); }

    mutable QTextDocument m_document;
    mutable QHash<int, qreal> m_heights;
};

} // namespace TideWarden::Views
