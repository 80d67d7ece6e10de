#pragma once

// The one reader for files that other people's folders put in front of the engine:
// project manifests, marker files, .git files and HEAD. A cloned repository decides what
// lies there, so a read must never block, follow into a device or allocate without bound:
// only a regular file (a symbolic link to one is fine) of at most `limit` bytes is read,
// and everything else, a FIFO, a device, a folder or a huge file, is absent at once.

#include <QByteArray>
#include <QString>

#include <optional>

namespace TideWardenKit::BoundedFile {

// Project files larger than this are never read, so a huge lock file cannot stall a scan.
inline constexpr qint64 projectFileLimit = 1'999'999;

// The whole content of the regular file at `path`, or absent when it is not a regular
// file, is larger than `limit` bytes or cannot be read.
std::optional<QByteArray> read(const QString &path, qint64 limit = projectFileLimit);

// As read(), decoded as UTF-8; absent as well when the bytes are not valid UTF-8.
std::optional<QString> readText(const QString &path, qint64 limit = projectFileLimit);

} // namespace TideWardenKit::BoundedFile
