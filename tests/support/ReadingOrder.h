#pragma once

// What a reader sees of a sentence that holds text of other programs: whether the app's own
// words of it, laid out as one left-to-right line, still read from left to right.

#include <QFont>
#include <QString>
#include <QStringList>

namespace ReadingOrder {

// Empty when every character of `ownWords` (found in `text` in this order) lies right of
// the one before it; else what is out of place.
QString check(const QString &text, const QStringList &ownWords, const QFont &font = QFont());

} // namespace ReadingOrder
