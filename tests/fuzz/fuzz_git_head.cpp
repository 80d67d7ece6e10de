// A repository's HEAD file: the branch (or short commit) is shown in a row, so it is one
// line without control characters and of a length git allows.

#include "FuzzInput.h"
#include "ProjectResolver.h"

#include <QDir>
#include <QFile>

using namespace TideWardenKit;
using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString home = Fuzz::scratchFolder() + u"/home"_s;
    static const QString repository = home + u"/repo"_s;
    static const bool made = QDir().mkpath(repository + u"/.git"_s);
    FUZZ_REQUIRE(made);
    const QByteArray head = Fuzz::bytes(data, size).toByteArray();
    {
        QFile file(repository + u"/.git/HEAD"_s);
        FUZZ_REQUIRE(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                     file.write(head) == head.size());
    }
    const auto branch = ProjectResolver::gitBranch(repository + u"/sub"_s, home);
    if (!branch)
        return 0;
    FUZZ_REQUIRE(branch->toUtf8().size() <= 255);
    for (const QChar c : *branch)
        FUZZ_REQUIRE(c.category() != QChar::Other_Control && c != QChar::LineSeparator &&
                     c != QChar::ParagraphSeparator);
    // Taken from the first line that holds anything.
    const QString text = QString::fromUtf8(head).trimmed();
    FUZZ_REQUIRE(text.section(u'\n', 0, 0).contains(*branch));
    return 0;
}
