#include "ProjectTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString makeEntry(const QString &path, const QByteArray &content)
{
    const QByteArray name = QFile::encodeName(path);
    if (content == "@fifo")
        return ::mkfifo(name.constData(), 0600) == 0 ? QString() : QStringLiteral("mkfifo");
    if (content.startsWith("@link "))
        return ::symlink(content.mid(6).constData(), name.constData()) == 0
                   ? QString()
                   : QStringLiteral("symlink");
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
                return QStringLiteral("cannot make folder ") + relative;
            continue;
        }
        if (!QDir().mkpath(QFileInfo(path).path()))
            return QStringLiteral("cannot make folder for ") + relative;
        QByteArray resolved = content;
        resolved.replace("{root}", QFile::encodeName(root));
        const QString error = makeEntry(path, resolved);
        if (!error.isEmpty())
            return relative + QStringLiteral(": ") + error;
    }
    return {};
}
