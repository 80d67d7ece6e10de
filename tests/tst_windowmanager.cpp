// The settings and welcome windows, and the start-up's login item, offscreen with the
// settings in a temporary config home.

#include "AboutTab.h"
#include "AppDelegate.h"
#include "Appearance.h"
#include "Autostart.h"
#include "ColorLabel.h"
#include "ContentFit.h"
#include "DesktopSession.h"
#include "FixedStore.h"
#include "NotificationServerStandIn.h"
#include "Notifier.h"
#include "OnXServer.h"
#include "PopoverPanel.h"
#include "ReadOnlyFolder.h"
#include "SettingsRows.h"
#include "SettingsTabs.h"
#include "SettingsView.h"
#include "StatusItemController.h"
#include "UpdateChecker.h"
#include "WelcomeView.h"
#include "WindowManager.h"

#include <QApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace TideWarden;
using namespace TideWarden::Shell;
using namespace Qt::StringLiterals;

namespace {

// A missing file and an empty one both compare as an empty array here, so a test that must tell
// them apart also asks QFile::exists.
QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a program of the X desktop tools; its standard output, empty when it failed.
QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    // waitForFinished is false both when the program could not be started and when it runs longer
    // than ten seconds, so a missing tool ends up as empty text like any other failure.
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

// What a window manager reads from a window: its size bounds and the functions and
// buttons it may offer (the Motif hints; without them, all of them).
struct WindowHints
{
    // Both bounds stay an invalid QSize when xprop prints no matching line.
    QSize minimum;
    QSize maximum;
    bool resizable = true;
    bool minimizable = true;
    bool maximizable = true;
    QString text;
};

// Asks xprop for the two properties by the window's X id and parses the printed text, so it only
// makes sense on the xcb platform. The raw text is kept in the result to serve as the message of a
// failed check.
WindowHints hintsOf(const QWidget *window)
{
    WindowHints hints;
    hints.text = runTool(u"xprop"_s, {u"-id"_s, QString::number(window->winId()),
                                      u"WM_NORMAL_HINTS"_s, u"_MOTIF_WM_HINTS"_s});
    // A printed line "program specified minimum size: 560 by 480" gives QSize(560, 480) for the
    // name "minimum".
    const auto size = [&hints](const QString &name) {
        const QRegularExpression line(u"program specified "_s + name +
                                      u" size: (\\d+) by (\\d+)"_s);
        const QRegularExpressionMatch match = line.match(hints.text);
        return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt())
                                : QSize();
    };
    hints.minimum = size(u"minimum"_s);
    hints.maximum = size(u"maximum"_s);
    // Only the first three numbers of the property are captured: flags, functions and decorations,
    // in that order.
    const QRegularExpressionMatch motif =
        QRegularExpression(u"_MOTIF_WM_HINTS\\(_MOTIF_WM_HINTS\\) = (\\w+), (\\w+), (\\w+)"_s)
            .match(hints.text);
    // Without the property the three booleans keep their default of true, as a window manager then
    // offers everything.
    if (motif.hasMatch()) {
        // Base 0 lets toUInt take the 0x prefix that xprop prints.
        const uint flags = motif.captured(1).toUInt(nullptr, 0);
        const uint functions = motif.captured(2).toUInt(nullptr, 0);
        const uint decorations = motif.captured(3).toUInt(nullptr, 0);
        // A set first bit means "all but those named".
        const auto allows = [](bool given, uint bits, uint bit) {
            // A field whose flag is not set restricts nothing. With functions 0x2c the first bit
            // is clear, so the set bits are the allowed ones: minimize (8) is in it, resize (2)
            // and maximize (16) are not. With 0x11 the first bit turns this round: maximize is
            // excluded and minimize stays allowed.
            return !given || ((bits & 1) ? !(bits & bit) : bool(bits & bit));
        };
        constexpr uint functionsGiven = 1, decorationsGiven = 2;
        // Functions and decorations number their bits differently: minimize is 8 as a function and
        // 32 as a button, so a bit must be tested against its own field.
        constexpr uint resize = 2, minimize = 8, maximize = 16;
        constexpr uint minimizeButton = 32, maximizeButton = 64;
        hints.resizable = allows(flags & functionsGiven, functions, resize);
        // One of the two fields is enough to count as minimizable, so a window passes as not
        // minimizable only when both the function and the button are withheld. Maximize below
        // works the same way.
        hints.minimizable = allows(flags & functionsGiven, functions, minimize) ||
                            allows(flags & decorationsGiven, decorations, minimizeButton);
        hints.maximizable = allows(flags & functionsGiven, functions, maximize) ||
                            allows(flags & decorationsGiven, decorations, maximizeButton);
    }
    // Equal bounds pin the size whatever the functions say. Two bounds that were not found are
    // equal as well, which is why verifyFixedWindow first compares the minimum with the window's
    // real size.
    hints.resizable = hints.resizable && hints.minimum != hints.maximum;
    return hints;
}

// The window's place as the X server has it.
QPoint mappedTopLeft(const QWidget *window)
{
    // The position comes from the server and not from QWidget::pos(), so a move counts only once
    // the server has carried it out. The pattern takes a minus sign because a window may lie
    // partly off the screen; a value that is not found reads as 0.
    const QString info = runTool(u"xwininfo"_s, {u"-id"_s, QString::number(window->winId())});
    const auto value = [&info](const QString &name) {
        return QRegularExpression(name + u":\\s*(-?\\d+)"_s).match(info).captured(1).toInt();
    };
    return {value(u"Absolute upper-left X"_s), value(u"Absolute upper-left Y"_s)};
}

// A click of the pointer's first button on the middle of `control`, as the X server has it.
QString clickOn(const QWidget *control)
{
    const QWidget *window = control->window();
    const QPoint at = mappedTopLeft(window) + control->mapTo(window, control->rect().center());
    return xdotool(
        {u"mousemove"_s, QString::number(at.x()), QString::number(at.y()), u"click"_s, u"1"_s});
}

// The mapped window as the X server shows it, in the light and the dark appearance, written
// into the build folder as NAME-light.png and NAME-dark.png.
void photograph(const QWidget *window, const QString &name)
{
    const auto grab = [window] {
        const QPoint at = mappedTopLeft(window);
        return window->screen()
            ->grabWindow(0, at.x(), at.y(), window->width(), window->height())
            .toImage();
    };
    QDir().mkpath(QStringLiteral(SCREENS_DIR));
    for (const Views::Scheme scheme : {Views::Scheme::light, Views::Scheme::dark}) {
        Views::Appearance::apply(scheme);
        const bool dark = scheme == Views::Scheme::dark;
        // Its top left corner in the appearance's colour, and every control repainted: the
        // same picture twice in a row.
        QImage shown;
        const auto settled = [&] {
            const QImage now = grab();
            const bool same = now == shown;
            shown = now;
            return same && (now.pixelColor(2, 2).lightness() < 128) == dark;
        };
        QTRY_VERIFY(settled());
        const QString file =
            u"%1/%2-%3.png"_s.arg(QStringLiteral(SCREENS_DIR), name, dark ? u"dark"_s : u"light"_s);
        QVERIFY(shown.save(file));
    }
    Views::Appearance::apply(Views::Scheme::light);
}

} // namespace

class WindowManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void settingsWindowIsBuiltOnce();
    void settingsTitleFollowsTab();
    void welcomeCloseSetsOnboarded();
    void finishWelcomeRunsCallback();
    void updateCheckerKeepsItsFileBesideTheSettings();
    void firstLaunchShowsWelcomeAndLeavesLoginItem();
    void getStartedOpensPanelAndLoginItem();
    void loginItemFollowsSetting();
    void launchFollowsTheAutostartEntry_data();
    void launchFollowsTheAutostartEntry();
    void loginItemFailureShowsToastOnce();
    void refusedSaveIsToldWhereNoWindowShowsIt();
    void refusedSaveIsShownInTheWindow_data();
    void refusedSaveIsShownInTheWindow();
    void notInstalledLeavesLoginItem();
    void mainMenuShortcutsOnPanelAndWindows();
    void settingsWindowHidesPanel_data();
    void settingsWindowHidesPanel();
    void windowsKeepTheirSize();
    void settingsWindowFitsItsScreen_data();
    void settingsWindowFitsItsScreen();

private:
    // The path lies in the folder that init() puts into XDG_CONFIG_HOME, so it changes with each
    // case.
    QString autostartEntry() const { return m_config->path() + u"/autostart/tidewarden.desktop"_s; }
    std::unique_ptr<AppDelegate> launched(SettingsData data, bool runsInstalled = true);
    // Its size hints fix it at `width` and its height, and it offers no maximize.
    static void verifyFixedWindow(const QWidget *window, int width, bool minimizable);

    // Replacing the pointer deletes the previous case's folder with all its files.
    std::unique_ptr<QTemporaryDir> m_config;
};

void WindowManagerTest::init()
{
    // The folder has to be in the environment before a case builds any part of the program or asks
    // for a storage path, or the case would work on the user's own settings.
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
}

std::unique_ptr<AppDelegate> WindowManagerTest::launched(SettingsData data, bool runsInstalled)
{
    // The program path contains a space on purpose: the entry's Exec line must then put it in
    // quotes, which the tests look for.
    AppDelegate::Environment environment{runsInstalled, u"/opt/tide warden/bin/tidewarden"_s,
                                         emptyMachine()};
    auto delegate = std::make_unique<AppDelegate>(std::move(data), environment);
    // launch() has returned before the caller gets the delegate, so files that a launch is meant
    // to find must be written before calling launched().
    delegate->launch();
    return delegate;
}

void WindowManagerTest::settingsWindowIsBuiltOnce()
{
    // The order of these three matters: each is passed to the next, and they are destroyed in
    // reverse, so the manager goes before the store and the settings.
    AppSettings settings(SettingsData(), false);
    PortStore store(settings, emptyMachine());
    WindowManager windows(store, settings);
    // No window exists until it is first shown.
    QCOMPARE(windows.settingsWindow(), nullptr);

    windows.showSettings();
    QWidget *window = windows.settingsWindow();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->width(), 620);
    // The window adopts its content's height.
    const auto *view = window->findChild<SettingsWindow::SettingsView *>();
    QVERIFY(view);
    // The height may settle only after some events have run, so it is waited for and not compared
    // at once.
    QTRY_COMPARE(window->height(), ContentFit::fittingHeight(view, 620));

    // Closing only hides the window; the same pointer must come back on the next showSettings().
    window->close();
    QVERIFY(!window->isVisible());
    windows.showSettings(SettingsTab::alerts);
    QCOMPARE(windows.settingsWindow(), window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), u"Alerts"_s);
    int settingsWindows = 0;
    // topLevelWidgets() lists hidden windows too, so a second one would be counted even if it were
    // never shown. Each match adds 1 to the sum.
    for (const QWidget *topLevel : QApplication::topLevelWidgets())
        settingsWindows += topLevel->objectName() == u"settingsWindow"_s;
    QCOMPARE(settingsWindows, 1);
}

void WindowManagerTest::settingsTitleFollowsTab()
{
    AppSettings settings(SettingsData(), false);
    PortStore store(settings, emptyMachine());
    WindowManager windows(store, settings);
    windows.showSettings();
    QCOMPARE(windows.settingsWindow()->windowTitle(), u"General"_s);
    // The title has to follow the tab at once, without another showSettings().
    windows.nav().setTab(SettingsTab::projects);
    QCOMPARE(windows.settingsWindow()->windowTitle(), u"Projects"_s);
    // Without a tab the window opens on the one selected last.
    windows.settingsWindow()->close();
    windows.showSettings();
    QCOMPARE(windows.nav().tab(), SettingsTab::projects);
    QCOMPARE(windows.settingsWindow()->windowTitle(), u"Projects"_s);
}

void WindowManagerTest::welcomeCloseSetsOnboarded()
{
    AppSettings settings(SettingsData(), false);
    PortStore store(settings, emptyMachine());
    WindowManager windows(store, settings);
    int finished = 0;
    // Counts the calls, to tell a closed welcome window from a finished one.
    windows.onWelcomeFinished = [&finished] { ++finished; };
    windows.showWelcome();
    QWidget *welcome = windows.welcomeWindow();
    QVERIFY(QTest::qWaitForWindowExposed(welcome));
    // 560 wide; its height follows the welcome view's.
    const auto *view = welcome->findChild<SettingsWindow::WelcomeView *>();
    QVERIFY(view);
    QCOMPARE(welcome->width(), 560);
    QTRY_COMPARE(welcome->height(), ContentFit::fittingHeight(view, 560));
    QVERIFY(!settings.data().hasOnboarded);

    // The flag is set within close() itself, which is why the next check does not wait.
    welcome->close();
    QVERIFY(settings.data().hasOnboarded);
    // Closing is no start: the panel is not opened.
    QCOMPARE(finished, 0);
    windows.showWelcome();
    QCOMPARE(windows.welcomeWindow(), welcome);
}

void WindowManagerTest::finishWelcomeRunsCallback()
{
    AppSettings settings(SettingsData(), false);
    PortStore store(settings, emptyMachine());
    WindowManager windows(store, settings);
    bool onboardedWhenFinished = false;
    // Reads the flag at the moment of the call: it must already be set when the callback runs, not
    // just after finishWelcome() returns.
    windows.onWelcomeFinished = [&] { onboardedWhenFinished = settings.data().hasOnboarded; };
    windows.showWelcome();
    windows.finishWelcome();
    QVERIFY(onboardedWhenFinished);
    QVERIFY(!windows.welcomeWindow()->isVisible());
}

// The start-up's update checker keeps its state beside the settings document, and the About
// tab's switch is that checker's.
void WindowManagerTest::updateCheckerKeepsItsFileBesideTheSettings()
{
    SettingsData data;
    data.hasOnboarded = true;
    auto delegate = launched(data);
    Freshet::UpdateChecker *checker = delegate->updateChecker();
    QVERIFY(checker);
    const QDir settingsFolder = QFileInfo(SettingsData::storagePath()).dir();
    QVERIFY(settingsFolder.path().startsWith(m_config->path()));
    QVERIFY(!settingsFolder.exists(u"updater.json"_s));
    checker->setAutomaticallyChecks(!checker->automaticallyChecks());
    QVERIFY(settingsFolder.exists(u"updater.json"_s));

    delegate->windows()->showSettings(SettingsTab::about);
    const auto *about =
        delegate->windows()->settingsWindow()->findChild<SettingsWindow::AboutTab *>();
    QVERIFY(about);
    QCOMPARE(about->updateSwitch()->isChecked(), checker->automaticallyChecks());
}

void WindowManagerTest::firstLaunchShowsWelcomeAndLeavesLoginItem()
{
    auto delegate = launched(SettingsData());
    QVERIFY(delegate->windows()->welcomeWindow());
    QVERIFY(delegate->windows()->welcomeWindow()->isVisible());
    // Lets queued work run first; otherwise the entry could be absent merely because its writing
    // had not come up yet.
    QCoreApplication::processEvents();
    QVERIFY(!QFile::exists(autostartEntry()));

    // The end of onboarding applies the login item (on by default).
    delegate->windows()->welcomeWindow()->close();
    QTRY_VERIFY(QFile::exists(autostartEntry()));
    // The line breaks on both sides make this match the whole Exec line, with nothing before or
    // after the quoted path.
    QVERIFY(
        fileContents(autostartEntry()).contains("\nExec=\"/opt/tide warden/bin/tidewarden\"\n"));
    // The settings were saved where the program keeps them.
    QVERIFY(fileContents(SettingsData::storagePath()).contains("\"hasOnboarded\":true"));
}

void WindowManagerTest::getStartedOpensPanelAndLoginItem()
{
    auto delegate = launched(SettingsData());
    QVERIFY(!delegate->statusController()->isPanelVisible());
    // Unlike closing the window, finishing the welcome also opens the panel; both routes lead to
    // the login item.
    delegate->windows()->finishWelcome();
    QVERIFY(delegate->settings().data().hasOnboarded);
    QVERIFY(!delegate->windows()->welcomeWindow()->isVisible());
    QVERIFY(delegate->statusController()->isPanelVisible());
    QVERIFY(delegate->store()->panelVisible());
    QTRY_VERIFY(QFile::exists(autostartEntry()));
}

void WindowManagerTest::loginItemFollowsSetting()
{
    SettingsData data;
    data.hasOnboarded = true;
    auto delegate = launched(data);
    QVERIFY(!delegate->windows()->welcomeWindow());
    // No entry at launch: the setting follows it and is off.
    QVERIFY(!delegate->settings().data().launchAtLogin);
    // The entry may be written after update() has returned, so each change of it is waited for.
    delegate->settings().update([](SettingsData &d) { d.launchAtLogin = true; });
    QTRY_VERIFY(QFile::exists(autostartEntry()));

    delegate->settings().update([](SettingsData &d) { d.launchAtLogin = false; });
    QTRY_VERIFY(!QFile::exists(autostartEntry()));
    delegate->settings().update([](SettingsData &d) { d.launchAtLogin = true; });
    QTRY_VERIFY(QFile::exists(autostartEntry()));

    // An entry removed behind the program's back is written again only on a change.
    QVERIFY(QFile::remove(autostartEntry()));
    // A change of another setting goes through the same update() but must not touch the entry.
    delegate->settings().update([](SettingsData &d) { d.playSound = true; });
    QCoreApplication::processEvents();
    QVERIFY(!QFile::exists(autostartEntry()));
}

void WindowManagerTest::launchFollowsTheAutostartEntry_data()
{
    // An entry as an earlier run wrote it, then as the desktop's startup settings left it.
    const QByteArray written = "[Desktop Entry]\nType=Application\nName=Tide Warden\n"
                               "Exec=/opt/old/bin/tidewarden\nX-GNOME-Autostart-enabled=true\n";
    // A null entry stands for no file at all. "stored" is the saved setting before the launch,
    // "enabled" what both the setting and the switch must show after it.
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("turned off by Xfce") << written + "Hidden=true\n" << true << false;
    // replace() changes the array in place, so it works on a copy and leaves the shared text for
    // the rows below.
    QTest::newRow("turned off by GNOME")
        << QByteArray(written).replace("enabled=true", "enabled=false") << true << false;
    QTest::newRow("removed") << QByteArray() << true << false;
    QTest::newRow("on, as stored") << written << true << true;
    // Here Hidden=true belongs to a different group than [Desktop Entry], so it must not count as
    // switching the entry off. A reader that ignored groups would fail this row.
    QTest::newRow("turned on by the desktop") << written + "[Desktop Action x]\nHidden=true\n"
                                              << false << true;
}

void WindowManagerTest::launchFollowsTheAutostartEntry()
{
    QFETCH(QByteArray, entry);
    QFETCH(bool, stored);
    QFETCH(bool, enabled);
    if (!entry.isNull()) {
        QVERIFY(QDir().mkpath(m_config->path() + u"/autostart"_s));
        QFile file(autostartEntry());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is flushed and closed at the end of this block, before the launch reads it.
        file.write(entry);
    }
    SettingsData data;
    data.hasOnboarded = true;
    data.launchAtLogin = stored;
    auto delegate = launched(data);
    QCoreApplication::processEvents();

    // The entry wins and is left as it is; the setting, saved, and its switch follow it.
    QCOMPARE(delegate->settings().data().launchAtLogin, enabled);
    QCOMPARE(fileContents(autostartEntry()), entry);
    // Tells a removed entry from an emptied one, which the comparison of contents above cannot.
    QCOMPARE(QFile::exists(autostartEntry()), !entry.isNull());
    // Loads from disk, so the setting must have been saved and not only changed in memory.
    QCOMPARE(SettingsData::load().launchAtLogin, enabled);
    delegate->windows()->showSettings(SettingsTab::general);
    SettingsWindow::SToggleRow *row = nullptr;
    // The row is found by the text of its title label, so renaming the label in the settings means
    // changing it here too.
    for (auto *candidate :
         delegate->windows()->settingsWindow()->findChildren<SettingsWindow::SToggleRow *>()) {
        const auto *title = candidate->findChild<Views::ColorLabel *>(u"rowTitle"_s);
        if (title && title->text() == u"Launch at login"_s)
            row = candidate;
    }
    QVERIFY(row);
    QCOMPARE(row->toggle()->isChecked(), enabled);
    QVERIFY(!delegate->store()->toast());

    // A change made in Tide Warden writes the entry, or removes it.
    QTest::mouseClick(row->toggle(), Qt::LeftButton);
    // In the row "turned off by Xfce" the switch starts off, so the click turns it on and the
    // entry is written with the current program path in place of /opt/old. In "on, as stored" the
    // click turns it off and the file must be gone, not just marked as disabled.
    QCOMPARE(delegate->settings().data().launchAtLogin, !enabled);
    QTRY_COMPARE(Platform::Autostart::isEnabled(), !enabled);
    QCOMPARE(QFile::exists(autostartEntry()), !enabled);
    if (!enabled)
        QVERIFY(fileContents(autostartEntry())
                    .contains("\nExec=\"/opt/tide warden/bin/tidewarden\"\n"));
}

void WindowManagerTest::loginItemFailureShowsToastOnce()
{
    // A file where the autostart folder belongs: the entry cannot be written, also by root.
    QFile blocker(m_config->path() + u"/autostart"_s);
    // Opening for writing creates the empty file. Denied permissions would not do, since root
    // passes over them.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SettingsData data;
    data.hasOnboarded = true;
    auto delegate = launched(data);
    // There is no entry to follow at launch, and nothing is written.
    QCoreApplication::processEvents();
    QVERIFY(!delegate->store()->toast());
    // The spy starts after the launch, so it sees only toasts caused by the changes below.
    QSignalSpy toasts(delegate->store(), &PortStore::toastChanged);
    delegate->settings().update([](SettingsData &d) { d.launchAtLogin = true; });
    QVERIFY(toasts.wait(1000));
    QCOMPARE(delegate->store()->toast()->text, u"Couldn't change launch at login"_s);

    delegate->settings().update([](SettingsData &d) { d.playSound = true; });
    // An unrelated change must not try the login item again. An absence can only be watched for a
    // limited time, here 200 ms.
    QVERIFY(!toasts.wait(200));
    // Switching it off removes nothing that is there: no failure. On again fails again.
    delegate->settings().update([](SettingsData &d) { d.launchAtLogin = false; });
    QVERIFY(!toasts.wait(200));
    delegate->settings().update([](SettingsData &d) { d.launchAtLogin = true; });
    QVERIFY(toasts.wait(1000));
    QCOMPARE(delegate->store()->toast()->text, u"Couldn't change launch at login"_s);
}

// Where no window shows it, a refusal to save is a desktop notice, whatever the alert style,
// and a toast while the panel is open; once per refusal, not at every change refused.
void WindowManagerTest::refusedSaveIsToldWhereNoWindowShowsIt()
{
    PrivateBus bus;
    QVERIFY2(bus.error().isEmpty(), qPrintable(bus.error()));
    NotificationServerStandIn server(bus.address(), {u"body"_s});
    BusClient client(bus.address());
    // A file where the settings folder belongs: nothing can be saved, also by root, and the
    // program does not move the user's file away.
    const QString folder = QFileInfo(SettingsData::storagePath()).path();
    const auto block = [&folder](bool blocked) {
        if (!blocked)
            return QFile::remove(folder);
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        return blocker.open(QIODevice::WriteOnly);
    };
    QVERIFY(block(true));
    SettingsData data;
    data.hasOnboarded = true;
    data.notificationStyle = NotificationStyle::badgeOnly;
    auto delegate = launched(data, /*runsInstalled=*/false);
    Notifier::shared().connectTo(client.bus());

    delegate->settings().update([](SettingsData &d) { d.playSound = true; });
    QTRY_COMPARE(server.received().size(), 1);
    QCOMPARE(server.received().first().title, u"Couldn't save settings"_s);
    QVERIFY2(server.received().first().body.contains(folder),
             qPrintable(server.received().first().body));
    QVERIFY(!delegate->store()->toast());
    // Refused again: nothing more. Saved, then refused: told again.
    delegate->settings().update([](SettingsData &d) { d.showSystem = true; });
    QVERIFY(block(false));
    delegate->settings().update([](SettingsData &d) { d.mergeSockets = false; });
    QVERIFY(block(true));
    delegate->settings().update([](SettingsData &d) { d.playSound = false; });
    QTRY_COMPARE(server.received().size(), 2);

    // With the panel open, the panel tells it.
    delegate->statusController()->show();
    QTRY_VERIFY(delegate->statusController()->isPanelVisible());
    QVERIFY(block(false));
    delegate->settings().update([](SettingsData &d) { d.playSound = true; });
    QVERIFY(block(true));
    delegate->settings().update([](SettingsData &d) { d.playSound = false; });
    QTRY_VERIFY(delegate->store()->toast());
    QCOMPARE(delegate->store()->toast()->text, u"Couldn't save settings"_s);
    client.settle();
    QCOMPARE(server.received().size(), 2);
    QCOMPARE(fileContents(folder), QByteArray());
}

void WindowManagerTest::refusedSaveIsShownInTheWindow_data()
{
    QTest::addColumn<bool>("welcome");
    QTest::newRow("settings window") << false;
    QTest::newRow("welcome window") << true;
}

// A change made in a window while the config folder is read-only: the window says so from
// that click on, for as long as saves are refused, and nothing is lost once one goes through.
void WindowManagerTest::refusedSaveIsShownInTheWindow()
{
    QFETCH(bool, welcome);
    if (!onXServer())
        return;
    NotificationServerStandIn server(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), {u"body"_s});
    BusClient client(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    SettingsData data;
    data.hasOnboarded = !welcome;
    QVERIFY(data.save() == SettingsData::Saved::written);
    const QByteArray stored = fileContents(SettingsData::storagePath());
    ReadOnlyFolder readOnly(QFileInfo(SettingsData::storagePath()).path());
    if (!readOnly.error().isEmpty())
        QSKIP(qPrintable(readOnly.error()));
    auto delegate = launched(SettingsData::load(), /*runsInstalled=*/false);
    Notifier::shared().connectTo(client.bus());

    QWidget *window = nullptr;
    QAbstractButton *control = nullptr;
    if (welcome) {
        window = delegate->windows()->welcomeWindow();
        control = window->findChild<SettingsWindow::WelcomeView *>()->loginCheckBox();
    } else {
        delegate->windows()->showSettings(SettingsTab::general);
        window = delegate->windows()->settingsWindow();
        for (auto *row : window->findChildren<SettingsWindow::SToggleRow *>()) {
            const auto *title = row->findChild<Views::ColorLabel *>(u"rowTitle"_s);
            if (title && title->text() == u"Badge icon on conflict or stale server"_s)
                control = row->toggle();
        }
    }
    QVERIFY(control);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const auto *line = window->findChild<QWidget *>(u"saveRefusal"_s);
    QVERIFY(line);
    QVERIFY(!line->isVisible());
    const auto *content = window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).first();
    const auto fitted = [&] {
        return window->height() == ContentFit::fittingHeight(content, window->width());
    };

    const bool before = control->isChecked();
    QCOMPARE(clickOn(control), QString());
    QTRY_VERIFY(line->isVisible());
    QCOMPARE(control->isChecked(), !before);
    // The window grew to hold the line; the document on disk is as it was.
    QTRY_VERIFY(fitted());
    QVERIFY(line->mapTo(window, QPoint(0, line->height())).y() <= window->height());
    QCOMPARE(fileContents(SettingsData::storagePath()), stored);
    photograph(window, welcome ? u"welcome-save-refused"_s : u"settings-save-refused"_s);
    if (QTest::currentTestFailed())
        return;

    // It stays while saves are refused.
    QCOMPARE(clickOn(control), QString());
    QTRY_COMPARE(control->isChecked(), before);
    QCoreApplication::processEvents();
    QVERIFY(line->isVisible());
    // Told where the change was made: no toast for a hidden panel, no desktop notice.
    QVERIFY(!delegate->store()->toast());
    client.settle();
    QVERIFY(server.received().isEmpty());

    // The folder writable again, the next change saves every change and the line goes.
    QVERIFY(readOnly.setWritable(true));
    QCOMPARE(clickOn(control), QString());
    QTRY_VERIFY(!line->isVisible());
    QTRY_VERIFY(fitted());
    QCOMPARE(control->isChecked(), !before);
    const SettingsData saved = SettingsData::load();
    QCOMPARE(welcome ? saved.launchAtLogin : saved.badgeOnConflict, !before);
}

void WindowManagerTest::notInstalledLeavesLoginItem()
{
    SettingsData data;
    data.hasOnboarded = true;
    auto delegate = launched(data, /*runsInstalled=*/false);
    // Off and then on again makes at least one real change, whatever value the setting had after
    // the launch.
    delegate->settings().update([](SettingsData &d) { d.launchAtLogin = false; });
    delegate->settings().update([](SettingsData &d) { d.launchAtLogin = true; });
    QCoreApplication::processEvents();
    QVERIFY(!QFile::exists(autostartEntry()));
    // Not even the folder may be created.
    QVERIFY(!QDir(m_config->path() + u"/autostart"_s).exists());
    QVERIFY(!delegate->store()->toast());
}

void WindowManagerTest::mainMenuShortcutsOnPanelAndWindows()
{
    SettingsData data;
    data.hasOnboarded = true;
    auto delegate = launched(data);
    // The settings window is built on first use, so it has to be opened before its actions can be
    // read.
    delegate->openSettings();
    const auto shortcuts = [](const QWidget *widget) {
        QStringList texts;
        for (const QAction *action : widget->actions()) {
            // Actions without text, such as separators, are skipped. One without a shortcut leaves
            // a trailing space, as in the expected "Check for Updates… ".
            if (!action->text().isEmpty())
                texts.append(action->text() + u' ' + action->shortcut().toString());
        }
        return texts;
    };
    const QStringList expected{u"Settings… Ctrl+,"_s, u"Check for Updates… "_s,
                               u"Quit Tide Warden Ctrl+Q"_s};
    QCOMPARE(shortcuts(delegate->windows()->settingsWindow()), expected);

    // On the panel each key has exactly one action (the root's), or none of them would fire.
    QWidget *panel = delegate->statusController()->panel();
    for (const QKeySequence &keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Comma), QKeySequence(Qt::CTRL | Qt::Key_Q),
          QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence(Qt::CTRL | Qt::Key_R)}) {
        int count = 0;
        // findChildren() does not include the panel itself, so it is added by hand. An action
        // added to two widgets counts twice.
        QList<QWidget *> widgets = panel->findChildren<QWidget *>();
        widgets.append(panel);
        for (const QWidget *widget : std::as_const(widgets))
            for (const QAction *action : widget->actions())
                count += action->shortcuts().contains(keys) ? 1 : 0;
        QVERIFY2(count == 1, qPrintable(keys.toString() + u" has "_s + QString::number(count)));
    }
}

void WindowManagerTest::settingsWindowHidesPanel_data()
{
    // The two ways to the settings: through the delegate, as the main menu does, and through the
    // store. Both must hide the panel and clear the store's panelVisible().
    QTest::addColumn<QString>("path");
    QTest::newRow("main menu") << u"main menu"_s;
    QTest::newRow("store hook") << u"store hook"_s;
}

void WindowManagerTest::settingsWindowHidesPanel()
{
    QFETCH(QString, path);
    SettingsData data;
    data.hasOnboarded = true;
    auto delegate = launched(data);
    delegate->statusController()->show();
    QTRY_VERIFY(delegate->statusController()->isPanelVisible());
    if (path == u"main menu"_s)
        delegate->openSettings();
    else
        delegate->store()->showSettings();
    QVERIFY(delegate->windows()->settingsWindow()->isVisible());
    // The panel hides once the window system's events of the focus change are handled.
    QTRY_VERIFY(!delegate->statusController()->isPanelVisible());
    QVERIFY(!delegate->store()->panelVisible());
}

void WindowManagerTest::verifyFixedWindow(const QWidget *window, int width, bool minimizable)
{
    const WindowHints hints = hintsOf(window);
    // Kept in a variable because the checks below pass on a pointer into it.
    const QByteArray text = hints.text.toLocal8Bit();
    // A failed check returns from this helper only; the calling case is marked as failed but runs
    // on.
    QCOMPARE(hints.minimum, QSize(width, window->height()));
    QVERIFY2(hints.maximum == hints.minimum, text.constData());
    QVERIFY2(!hints.resizable, text.constData());
    QVERIFY2(!hints.maximizable, text.constData());
    QVERIFY2(hints.minimizable == minimizable, text.constData());
}

// The windows as a window manager sees them: fixed in size, without the buttons the
// windows do not have, and the welcome window moved by its background. That needs an X
// server: the offscreen run starts one and runs this case again on it.
void WindowManagerTest::windowsKeepTheirSize()
{
    if (!onXServer())
        return;
    SettingsData data;
    data.hasOnboarded = false;
    auto delegate = launched(data, /*runsInstalled=*/false);
    QWidget *welcome = delegate->windows()->welcomeWindow();
    QVERIFY(welcome);
    QVERIFY(QTest::qWaitForWindowExposed(welcome));
    verifyFixedWindow(welcome, 560, /*minimizable=*/false);

    // A drag on the background, beside the mark at the top, moves the window by as much.
    const QPoint from = mappedTopLeft(welcome);
    const QPoint grip = from + QPoint(40, 20);
    QCOMPARE(xdotool({u"mousemove"_s, QString::number(grip.x()), QString::number(grip.y()),
                      u"mousedown"_s, u"1"_s}),
             QString());
    for (const QPoint step : {QPoint(20, 10), QPoint(60, 30), QPoint(100, 50)}) {
        const QPoint to = grip + step;
        QCOMPARE(xdotool({u"mousemove"_s, QString::number(to.x()), QString::number(to.y())}),
                 QString());
    }
    QCOMPARE(xdotool({u"mouseup"_s, u"1"_s}), QString());
    QTRY_COMPARE(mappedTopLeft(welcome), from + QPoint(100, 50));

    delegate->windows()->showSettings();
    QWidget *settings = delegate->windows()->settingsWindow();
    QVERIFY(QTest::qWaitForWindowExposed(settings));
    const auto *view = settings->findChild<SettingsWindow::SettingsView *>();
    QTRY_COMPARE(settings->height(), ContentFit::fittingHeight(view, 620));

    verifyFixedWindow(settings, 620, /*minimizable=*/true);

    // Another tab's height: the bounds follow, the top edge stays.
    const QPoint top = mappedTopLeft(settings);
    const int before = settings->height();
    delegate->windows()->showSettings(SettingsTab::about);
    QTRY_VERIFY(settings->height() != before);
    QTRY_COMPARE(hintsOf(settings).maximum, QSize(620, settings->height()));
    verifyFixedWindow(settings, 620, /*minimizable=*/true);
    QCOMPARE(mappedTopLeft(settings), top);
}

void WindowManagerTest::settingsWindowFitsItsScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("generalScrolls");
    QTest::newRow("1366x768") << QSize(1366, 768) << true;
    QTest::newRow("1024x600") << QSize(1024, 600) << true;
    QTest::newRow("1920x1200") << QSize(1920, 1200) << false;
}

// Every tab's window fits the screen with room for a title bar, what does not fit scrolls,
// and a screen with room to spare shows each tab at its designed height.
void WindowManagerTest::settingsWindowFitsItsScreen()
{
    QFETCH(QSize, screen);
    QFETCH(bool, generalScrolls);
    if (!onXServer(screen))
        return;
    QCOMPARE(QGuiApplication::primaryScreen()->size(), screen);
    SettingsData data;
    data.hasOnboarded = true;
    auto delegate = launched(data, /*runsInstalled=*/false);
    WindowManager &windows = *delegate->windows();
    windows.showSettings(SettingsTab::general);
    QWidget *window = windows.settingsWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const auto *view = window->findChild<SettingsWindow::SettingsView *>();
    const QRect area = window->screen()->availableGeometry();
    // What a window manager's title bar and borders take, as on a common desktop.
    constexpr int titleBar = 30;
    const bool roomToSpare = area.height() >= 720 + 2 * titleBar + view->tabBar()->height();

    for (const SettingsWindow::TabPage &page : SettingsWindow::tabPages()) {
        const SettingsTab tab = page.tab;
        windows.showSettings(tab);
        QTRY_COMPARE(window->height(), ContentFit::fittingHeight(view, 620));
        const QRect mapped(mappedTopLeft(window), window->size());
        const QByteArray where = rawValue(tab).toUtf8() + ' ' + QByteArray::number(mapped.y()) +
                                 '+' + QByteArray::number(mapped.height());
        QVERIFY2(mapped.top() >= area.top() && mapped.bottom() + titleBar <= area.bottom(),
                 where.constData());

        const QScrollArea *scroll = view->scrollArea();
        const int content = ContentFit::fittingHeight(scroll->widget(), 620);
        const bool scrolls = content > scroll->viewport()->height();
        if (scrolls) {
            QVERIFY2(scroll->verticalScrollBar()->isVisible(), where.constData());
            QCOMPARE(scroll->verticalScrollBar()->maximum(),
                     scroll->widget()->height() - scroll->viewport()->height());
        }
        if (tab == SettingsTab::general)
            QCOMPARE(scrolls, generalScrolls);
        if (roomToSpare)
            QCOMPARE(scroll->height(), std::min(content, 720));
    }

    // The window as the X server shows it on the commonest laptop screen.
    if (screen != QSize(1366, 768))
        return;
    windows.showSettings(SettingsTab::general);
    QTRY_COMPARE(window->height(), ContentFit::fittingHeight(view, 620));
    photograph(window, u"settings-1366x768"_s);
}

// Provides main() with the QApplication that widgets need. The moc file is included below because
// the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(WindowManagerTest)
#include "tst_windowmanager.moc"
