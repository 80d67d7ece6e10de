/*
 * Writes a shell script that records how it was launched, and reads that record back. The two
 * sides share only the record's path and its format: the working folder, then each argument, each
 * ended by a NUL.
 */
#include "LaunchRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace Qt::StringLiterals;

QString writeLaunchRecorder(const QString &path, const QString &record)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return u"cannot make the folder of "_s + path;
    // NUL-separated, renamed into place once complete; the PATH it gets may be the test's.
    const QByteArray out = QFile::encodeName(record);
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return script.errorString();
    // The record's path stands in single quotes, so it may hold spaces but no single quote.
    script.write(
        "#!/bin/sh\n{ printf '%s\\0' \"$(pwd)\"; for a do printf '%s\\0' \"$a\"; done; } > '" +
        out + ".part' && /bin/mv '" + out + ".part' '" + out + "'\n");
    script.close();
    if (!script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return script.errorString();
    return {};
}

QStringList takeLaunchRecord(const QString &record)
{
    QFile file(record);
    // The file appears by renaming, so once it exists it is complete.
    if (!QTest::qWaitFor([&] { return file.exists(); }, 5000))
        return {u"(nothing was launched)"_s};
    if (!file.open(QIODevice::ReadOnly))
        return {u"(unreadable record)"_s};
    QStringList fields = QString::fromUtf8(file.readAll()).split(QChar(0));
    // "/tmp", NUL, "a", NUL splits into "/tmp", "a" and an empty field, which is dropped.
    fields.removeLast(); // after the last NUL
    // Removed so that the next call waits for a new launch.
    file.remove();
    return fields;
}
