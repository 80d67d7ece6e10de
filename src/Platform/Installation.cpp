#include "Installation.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace Platform::Installation {

bool runsInstalled()
{
    const QString installed =
        QFileInfo(QStringLiteral(TIDEWARDEN_INSTALL_BINDIR)).canonicalFilePath();
    return !installed.isEmpty() &&
           QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath() == installed;
}

} // namespace Platform::Installation
