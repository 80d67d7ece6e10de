#pragma once

// A stand-in application for desktop entries to start: a small script that records the
// folder it was started in and every argument it received, so a test sees exactly what a
// launched program would get.

#include <QString>
#include <QStringList>

// Writes the script at `path` (folders made as needed); it writes its record into
// `record`, complete or not at all. Empty when written, else what went wrong.
QString writeLaunchRecorder(const QString &path, const QString &record);

// The folder and the arguments in `record`, once a recorder has written it (five seconds
// at most), and removes it; a single explanatory line when nothing came.
QStringList takeLaunchRecord(const QString &record);
