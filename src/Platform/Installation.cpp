/*
 * Compares canonical paths to tell whether an executable sits in the configured install folder.
 */
#include "Installation.h"

#include <QCoreApplication>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace TideWarden::Platform::Installation {

QString binDir()
{
    return QStringLiteral(TIDEWARDEN_INSTALL_BINDIR);
}

QString installedExecutable()
{
    return binDir() + u"/tidewarden"_s;
}

bool liesIn(const QString &executable, const QString &folder)
{
    const QString file = QFileInfo(executable).canonicalFilePath();
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath() is empty for a missing file, so two missing paths would otherwise match.
    // A link in `folder` to a program elsewhere counts as lying elsewhere.
    return !file.isEmpty() && !canonicalFolder.isEmpty() &&
           QFileInfo(file).path() == canonicalFolder;
}

bool runsInstalled()
{
    return liesIn(QCoreApplication::applicationFilePath(), binDir());
}

} // namespace TideWarden::Platform::Installation
