/*
 * Turns a list of paths and contents into entries on disk, in list order. writeTree makes the
 * parent folders and fills in the root, then makeEntry picks the kind of entry from how the
 * content begins. The first failure ends the run and leaves the earlier entries in place.
 */
#include "ProjectTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString makeEntry(const QString &path, const QByteArray &content)
{
    const QByteArray name = QFile::encodeName(path);
    if (content == "@fifo")
        return ::mkfifo(name.constData(), 0600) == 0 ? QString() : u"mkfifo"_s;
    // The prefix is six characters with its space, so "@link ../a" gives the target "../a". The
    // target need not exist.
    if (content.startsWith("@link "))
        return ::symlink(content.mid(6).constData(), name.constData()) == 0 ? QString()
                                                                            : u"symlink"_s;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (content.startsWith("@size "))
        return file.resize(content.mid(6).toLongLong()) ? QString() : file.errorString();
    return file.write(content) == content.size() ? QString() : file.errorString();
}

} // namespace

QString writeTree(const QString &root, const ProjectTree &tree)
{
    for (const auto &[relative, content] : tree) {
        const QString path = root + u'/' + relative;
        if (relative.endsWith(u'/')) {
            if (!QDir().mkpath(path))
                return u"cannot make folder "_s + relative;
            continue;
        }
        if (!QDir().mkpath(QFileInfo(path).path()))
            return u"cannot make folder for "_s + relative;
        QByteArray resolved = content;
        // Replaced before makeEntry looks at the content, so a link target can hold the root too.
        resolved.replace("{root}", QFile::encodeName(root));
        const QString error = makeEntry(path, resolved);
        if (!error.isEmpty())
            return relative + u": "_s + error;
    }
    return {};
}
