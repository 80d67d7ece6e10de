#pragma once

// Builds small project folders for the tests. Each entry maps a relative path to its
// content; parent folders are made as needed. Besides plain files, a few contents stand
// for other kinds of entry:
//   a path ending in "/"        a folder (content ignored)
//   "@fifo"                     a FIFO
//   "@link TARGET"              a symbolic link to TARGET
//   "@size N"                   a sparse file of N bytes (ftruncate)
// "{root}" in a content is replaced by the absolute root folder.

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

using ProjectTree = QList<std::pair<QString, QByteArray>>;

// Empty when every entry was made below `root`, else what went wrong.
QString writeTree(const QString &root, const ProjectTree &tree);
