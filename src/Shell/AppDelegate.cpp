#include "AppDelegate.h"

#include "Appearance.h"
#include "Autostart.h"
#include "Icons.h"
#include "Installation.h"
#include "Notifier.h"
#include "PopoverPanel.h"
#include "PopoverRoot.h"
#include "StatusItemController.h"
#include "UpdateChecker.h"
#include "WindowManager.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>

namespace TideWarden::Shell {

using namespace Qt::StringLiterals;

AppDelegate::Environment AppDelegate::Environment::system()
{
    return {Platform::Installation::runsInstalled(), Platform::Installation::installedExecutable(),
            PortStore::Engine()};
}

AppDelegate::AppDelegate(QObject *parent)
    : AppDelegate(SettingsData::load(), Environment::system(), parent)
{
}

AppDelegate::AppDelegate(SettingsData data, Environment environment, QObject *parent)
    : QObject(parent), m_settings(std::move(data), /*persist=*/true),
      m_environment(std::move(environment))
{
}

// The controller and the windows refer to the store, so they go first.
AppDelegate::~AppDelegate()
{
    delete m_statusController;
    delete m_windows;
}

void AppDelegate::launch()
{
    // Before the first window, so that none is drawn in the wrong appearance for long, and
    // every window carries the mark (the desktop entry is matched by the desktop file name).
    Views::Appearance::followDesktop();
    QGuiApplication::setWindowIcon(Views::Icons::appIcon());
    startUpdateChecker();
    installMainMenu();
    m_store = std::make_unique<PortStore>(m_settings, m_environment.engine);
    // Told once the windows and the panel have opened or closed as the refused change did.
    connect(&m_settings, &AppSettings::saveStateChanged, this, [this] {
        if (!m_settings.savesRefused())
            return;
        QMetaObject::invokeMethod(
            this, [this, refusal = ++m_refusals] { tellRefusedSave(refusal); },
            Qt::QueuedConnection);
    });
    m_windows = new WindowManager(*m_store, m_settings, m_updateChecker.get(), this);
    m_windows->setWindowActions(m_mainMenu);
    m_store->showSettings = [windows = QPointer(m_windows)] {
        if (windows)
            windows->showSettings();
    };
    activateNotifier();

    // The panel draws its own rounded background, so the root draws no chrome of its own.
    auto *content = new Popover::PopoverRoot(*m_store, /*chrome=*/false);
    m_statusController = new StatusItemController(
        *m_store, m_settings,
        [windows = QPointer(m_windows)](std::optional<SettingsTab> tab) {
            if (windows)
                windows->showSettings(tab);
        },
        content, this);
    m_statusController->checkForUpdates = [self = QPointer(this)] {
        if (self)
            self->checkForUpdates();
    };
    m_windows->onWelcomeFinished = [self = QPointer(this)] {
        if (self && self->m_statusController)
            self->m_statusController->show();
    };

    setUpHotKey();
    adoptLoginItem();
    observeSettings();
    subscribeToSleep();
    m_store->startPolling();
    // Notifications need no permission on the desktop: nothing is asked after the welcome.
    if (!m_settings.data().hasOnboarded)
        m_windows->showWelcome();
}

void AppDelegate::togglePanel()
{
    if (m_statusController)
        m_statusController->toggle();
}

void AppDelegate::openSettings()
{
    if (m_windows)
        m_windows->showSettings();
}

// Creating the checker starts its daily checks, unless this is a test build. It keeps its
// state beside the settings document.
void AppDelegate::startUpdateChecker()
{
    const QString stateFile = QFileInfo(SettingsData::storagePath()).path() + u"/updater.json"_s;
    m_updateChecker =
        std::make_unique<Freshet::UpdateChecker>(Freshet::UpdateChecker::thisBuild(stateFile));
}

void AppDelegate::checkForUpdates()
{
    if (m_updateChecker)
        m_updateChecker->checkForUpdates();
}

// The application's own shortcuts, given to every window. The panel's keyboard is its
// root's (Ctrl+F, Ctrl+R, Ctrl+, and Ctrl+Q): these actions there too would make Ctrl+, and
// Ctrl+Q ambiguous, and neither would fire.
void AppDelegate::installMainMenu()
{
    const auto add = [this](const QString &text, const QKeySequence &shortcut, auto slot) {
        auto *action = new QAction(text, this);
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, slot);
        m_mainMenu.append(action);
    };
    add(u"Settings…"_s, QKeySequence(Qt::CTRL | Qt::Key_Comma), &AppDelegate::openSettings);
    add(u"Check for Updates…"_s, QKeySequence(), &AppDelegate::checkForUpdates);
    add(u"Quit Tide Warden"_s, QKeySequence(Qt::CTRL | Qt::Key_Q),
        [] { QCoreApplication::quit(); });
}

// The notifier posts the store's alerts and reads the settings for their style.
void AppDelegate::activateNotifier()
{
    Notifier &notifier = Notifier::shared();
    notifier.setStore(m_store.get());
    notifier.setSettings(&m_settings);
    notifier.activate();
}

void AppDelegate::setUpHotKey()
{
    m_hotKey.onPress = [self = QPointer(this)] {
        if (self)
            self->togglePanel();
    };
    m_hotKey.register_(m_settings.data().hotKey);
}

void AppDelegate::observeSettings()
{
    // Queued, so that the change is complete when it is applied.
    connect(&m_settings, &AppSettings::dataChanged, this, &AppDelegate::applySettings,
            Qt::QueuedConnection);
    applySettings();
}

// Without a system bus or logind the offer is never made.
void AppDelegate::subscribeToSleep()
{
    Notifier::shared().offerBeforeSleep(QDBusConnection::systemBus());
}

// The autostart entry holds what the user chose last, in Tide Warden or in the desktop's
// own startup settings, which turn it off in the same file. At launch the setting follows
// the entry, so that only a change made in Tide Warden writes it.
void AppDelegate::adoptLoginItem()
{
    if (!m_settings.data().hasOnboarded || !m_environment.runsInstalled)
        return;
    const bool enabled = Platform::Autostart::isEnabled();
    m_appliedLogin = enabled;
    if (m_settings.data().launchAtLogin != enabled)
        m_settings.update([enabled](SettingsData &data) { data.launchAtLogin = enabled; });
}

// Changes that cannot be saved are lost at the next start, so the user hears of it where
// they are, once per refusal: the settings and welcome windows show it themselves for as
// long as it lasts; the panel, when shown, gets a toast; with neither, a desktop notice.
// A refusal that has ended, or that a later one follows, needs no word of its own.
void AppDelegate::tellRefusedSave(int refusal)
{
    if (refusal != m_refusals || !m_settings.savesRefused())
        return;
    if (m_statusController->isPanelVisible())
        m_store->showToast(AppSettings::refusalTitle());
    else if (!m_windows->showsWindow())
        Notifier::shared().postProblem(AppSettings::refusalTitle(), AppSettings::refusalDetail());
}

void AppDelegate::applySettings()
{
    applyHotKey();
    applyLoginItem();
}

void AppDelegate::applyHotKey()
{
    const std::optional<HotKeyCombo> &combo = m_settings.data().hotKey;
    if (m_appliedHotKey && *m_appliedHotKey == combo)
        return;
    m_appliedHotKey = combo;
    m_hotKey.register_(combo);
}

void AppDelegate::applyLoginItem()
{
    const SettingsData &data = m_settings.data();
    if (!data.hasOnboarded)
        return;
    const bool launchAtLogin = data.launchAtLogin;
    if (m_appliedLogin == launchAtLogin)
        return;
    // Recorded before the attempt: a failure is not tried again until the setting changes.
    m_appliedLogin = launchAtLogin;
    if (!m_environment.runsInstalled)
        return;
    if (!Platform::Autostart::setEnabled(launchAtLogin, m_environment.executable))
        m_store->showToast(u"Couldn't change launch at login"_s);
}

} // namespace TideWarden::Shell
