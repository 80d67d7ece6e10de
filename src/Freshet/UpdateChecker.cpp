#include "UpdateChecker.h"

#include "SettingsData.h"

#include <QCoreApplication>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace Freshet {

UpdateChecker &UpdateChecker::shared()
{
    static UpdateChecker *const checker = [] {
        Platform::UpdaterSettings settings;
        settings.feed.address = QUrl(QStringLiteral(TIDEWARDEN_UPDATE_FEED));
        settings.currentVersion = QVersionNumber::fromString(QStringLiteral(TIDEWARDEN_VERSION));
        settings.stateFile =
            QFileInfo(TideWarden::SettingsData::storagePath()).path() + u"/updater.json"_s;
        return new UpdateChecker(std::move(settings), QCoreApplication::instance());
    }();
    return *checker;
}

UpdateChecker::UpdateChecker(Platform::UpdaterSettings settings, QObject *parent)
    : QObject(parent), m_updater(std::move(settings))
{
    m_updater.start();
}

} // namespace Freshet
