/*
 * Fills the current test's data table with process names and the two texts expected for each.
 */
#include "OddNames.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace OddNames {

void addRows()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("inSentence");
    QTest::newRow("markup and placeholders")
        << u"<b>x</b>%1"_s << u"<b>x</b>%1"_s << u"<b>x</b>%1"_s;
    QTest::newRow("line breaks") << u"a\nb\nc"_s << u"a b c"_s << u"a b c"_s;
    QTest::newRow("direction override") << u"ab\u202Ecod.exe"_s << u"abcod.exe"_s << u"abcod.exe"_s;
    // The last two columns differ only here: U+2068 and U+2069 isolate the name, so its direction
    // cannot reorder the sentence.
    QTest::newRow("right-to-left") << u"\u05E9\u05E8\u05EA 2"_s << u"\u05E9\u05E8\u05EA 2"_s
                                   << u"\u2068\u05E9\u05E8\u05EA 2\u2069"_s;
}

} // namespace OddNames
