#include "BoundedFile.h"

#include "ProcFs.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TideWardenKit::BoundedFile {

namespace {

bool isSmallRegularFile(const struct stat &status, qint64 limit)
{
    return S_ISREG(status.st_mode) && status.st_size <= limit;
}

} // namespace

std::optional<QByteArray> read(const QString &path, qint64 limit)
{
    const QByteArray encoded = QFile::encodeName(path);
    // Checked before opening so that a device or FIFO is never even opened; checked again
    // on the descriptor, since the name may have been replaced in between.
    struct stat status
    {
    };
    if (::stat(encoded.constData(), &status) != 0 || !isSmallRegularFile(status, limit))
        return std::nullopt;
    const ProcFs::UniqueFd fd(
        ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.isValid() || ::fstat(fd.get(), &status) != 0 || !isSmallRegularFile(status, limit))
        return std::nullopt;

    // The file may grow while it is read: read one byte past the limit to notice that.
    QByteArray bytes(qsizetype(status.st_size) + 1, Qt::Uninitialized);
    qsizetype used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > limit)
                return std::nullopt;
            bytes.resize(std::min<qsizetype>(used * 2, qsizetype(limit) + 1));
        }
        const ssize_t got = ::read(fd.get(), bytes.data() + used, size_t(bytes.size() - used));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        used += got;
    }
    if (used > limit)
        return std::nullopt;
    bytes.truncate(used);
    return bytes;
}

std::optional<QString> readText(const QString &path, qint64 limit)
{
    const auto bytes = read(path, limit);
    if (!bytes)
        return std::nullopt;
    // Stateless: a character cut at the end is an error, not one left for a later call.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace TideWardenKit::BoundedFile
