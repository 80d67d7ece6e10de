/*
 * Lays a sentence out on one line and compares caret positions, so a name that reorders its
 * surroundings shows up as a word that fails to move rightward.
 */
#include "ReadingOrder.h"

#include <QTextLayout>

using namespace Qt::StringLiterals;

namespace ReadingOrder {

QString check(const QString &text, const QStringList &ownWords, const QFont &font)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();

    qsizetype from = 0;
    // Lower than the line's left edge, so a first character at 0 passes.
    qreal previous = -1;
    for (const QString &word : ownWords) {
        const qsizetype at = text.indexOf(word, from);
        if (at < 0)
            return u"\"%1\" is not in \"%2\""_s.arg(word, text);
        for (qsizetype i = at; i < at + word.size(); ++i) {
            // A character read left to right starts where the caret stands before it.
            const qreal x = line.cursorToX(int(i));
            if (x <= previous)
                return u"\"%1\" of \"%2\" stands left of what it follows"_s.arg(word, text);
            previous = x;
        }
        // A word listed twice needs two occurrences: in "a b a" the second "a" is found at 4.
        from = at + word.size();
    }
    return {};
}

} // namespace ReadingOrder
