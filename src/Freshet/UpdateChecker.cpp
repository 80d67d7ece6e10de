/*
 * Joins the updater to one window that is created on first need. A check the user asks for opens
 * the window at once, while a scheduled one opens it when its result arrives; both end in
 * showResult.
 */
#include "UpdateChecker.h"

#include "UpdateWindow.h"

namespace TideWarden::Freshet {

Platform::UpdaterSettings UpdateChecker::thisBuild(const QString &stateFile)
{
    Platform::UpdaterSettings settings;
    settings.feed.address = QUrl(QStringLiteral(TIDEWARDEN_UPDATE_FEED));
    settings.currentVersion = QVersionNumber::fromString(QStringLiteral(TIDEWARDEN_VERSION));
    settings.stateFile = stateFile;
    return settings;
}

// The version is copied before the settings are moved from. This relies on m_currentVersion being
// declared ahead of m_updater, since members are initialised in that order.
UpdateChecker::UpdateChecker(Platform::UpdaterSettings settings, QObject *parent)
    : QObject(parent), m_currentVersion(settings.currentVersion), m_updater(std::move(settings))
{
    // Connected before the start, so that no result can be missed.
    connect(&m_updater, &Platform::Updater::resultReady, this, &UpdateChecker::showResult);
    m_updater.start();
}

UpdateChecker::~UpdateChecker() = default;

void UpdateChecker::checkForUpdates()
{
    UpdateWindow &window = ensureWindow();
    window.present();
    if (!isEnabled()) {
        window.showUpdatesOff();
        return;
    }
    // The busy state comes before the check, or it could overwrite a result that arrives at once.
    window.showChecking();
    m_updater.checkForUpdates();
}

void UpdateChecker::showResult(const Platform::UpdateFeed::Result &result, bool userInitiated)
{
    UpdateWindow &window = ensureWindow();
    window.showResult(result, m_currentVersion);
    // The user's own check brought the window forward when it began; a scheduled one has
    // to, or its news would stay behind the other windows.
    if (!userInitiated)
        window.present();
}

UpdateWindow &UpdateChecker::ensureWindow()
{
    if (!m_window)
        m_window = std::make_unique<UpdateWindow>();
    return *m_window;
}

} // namespace TideWarden::Freshet
