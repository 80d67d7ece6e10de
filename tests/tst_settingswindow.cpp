/*
 * Drives the settings window and the welcome window as a user would, with clicks and key events,
 * and compares the widgets, the settings in memory and the file on disk. Many tests build a
 * Window, which owns the tab selection, the settings, the port store and the view, then act on one
 * control and count the dataChanged signals to learn how many writes it caused. The XDG folders
 * point into a temporary directory whose settings and desktop entries are removed before each run,
 * so what a test finds there it has put there itself. Later tests read pixels, accessibility data
 * and screen photographs; the appearance is shared by the whole process, so several of them set it
 * back to light.
 */
#include "AboutTab.h"
#include "AccessibleTree.h"
#include "AlertsTab.h"
#include "AppSettings.h"
#include "DesktopEntries.h"
#include "DesktopSession.h"
#include "GeneralTab.h"
#include "Hairlines.h"
#include "HotKeyField.h"
#include "Listener.h"
#include "OnXServer.h"
#include "PortNumber.h"
#include "PortStore.h"
#include "PortsTab.h"
#include "ProjectsTab.h"
#include "SettingsTables.h"
#include "SettingsTabs.h"
#include "SettingsView.h"
#include "ViewShots.h"
#include "WelcomeView.h"

#include "Appearance.h"
#include "ColorLabel.h"
#include "Theme.h"

#include <QAccessible>
#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace TideWarden;
using namespace TideWarden::SettingsWindow;
using namespace Qt::StringLiterals;
using TideWardenKit::ListeningPort;

// The kind of control a data row of controlsWriteTheirFieldOnce works on. The test switches on it
// to choose both the cast and the gesture. It is declared as a metatype below because QTest
// columns carry their values in that form.
enum class Action { toggle, pick, segment };
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(TideWarden::SettingsTab)
Q_DECLARE_METATYPE(std::optional<TideWarden::HotKeyCombo>)

namespace {

// The settings row of `root` titled `title`.
SRow *row(QWidget *root, const QString &title)
{
    // The search covers all descendants and takes the first row whose rowTitle label has exactly
    // this text. No match gives nullptr, which controlsWriteTheirFieldOnce tests before it casts
    // the row to the class its action implies.
    for (SRow *candidate : root->findChildren<SRow *>()) {
        const auto *label = candidate->findChild<Views::ColorLabel *>(u"rowTitle"_s);
        if (label && label->text() == title)
            return candidate;
    }
    return nullptr;
}

// The keys of the two documents' JSON that differ.
QStringList changedKeys(const SettingsData &before, const SettingsData &after)
{
    // Both results are dereferenced at once, so this is meant for documents that do serialise. The
    // loop walks the keys of the earlier document: a key that is gone afterwards counts as
    // changed, because value() gives an undefined value for it, while a key found in the later
    // document alone is not reported. QJsonObject keeps its keys sorted, so the list comes in key
    // order.
    const QJsonObject a = *before.toJson();
    const QJsonObject b = *after.toJson();
    QStringList keys;
    for (auto it = a.begin(); it != a.end(); ++it) {
        if (b.value(it.key()) != it.value())
            keys.append(it.key());
    }
    return keys;
}

QJsonObject stored()
{
    // Opened afresh on each call, so a test sees what has reached the disk and not what the
    // settings object holds in memory. A file that can't be opened, or that holds no JSON object,
    // gives an empty object, in which any key looks undefined.
    QFile file(SettingsData::storagePath());
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                          : QJsonObject();
}

ListeningPort listener(TideWardenKit::Pid pid, quint16 port, std::optional<QString> root)
{
    // With a root the socket belongs to a project named "app" in that folder. With an empty
    // optional it has no project at all, like process 13 in projectFoldersCountRunningProcesses,
    // which no folder row counts.
    Listener result(port, pid);
    if (root)
        result.project(u"app"_s, *root);
    return result;
}

void writeFile(const QString &path, const QByteArray &content)
{
    // The parent folders have to be made each time, since init() removes the whole data and config
    // folders before a test starts.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Types `text` key by key, also characters that have no key of their own (an en dash).
void type(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // QTest::keyClick takes a char, which is enough for ASCII. The en dash is U+2013, above
        // 0x80, so it goes out as an event with an unknown key that carries the character as its
        // text, and the text is what a line edit inserts.
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Picks item `index` from the picker's open list, as a click on it would.
void pick(QComboBox *picker, int index)
{
    // The list must be on screen before it can take the key, and closed again before the caller
    // looks at the picker, hence the two waits. Setting the current index merely moves the
    // highlight; Return is what commits it as the user's choice. The index counts from 0, so 3 is
    // the fourth entry.
    picker->showPopup();
    QAbstractItemView *list = picker->view();
    QTRY_VERIFY(list->isVisible());
    list->setCurrentIndex(picker->model()->index(index, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!list->isVisible());
}

QStringList chipTexts(QWidget *root)
{
    // A chip is recognised by the colon its text starts with, such as ":3000". isVisibleTo() asks
    // whether the label would show if the root were shown, so labels hidden within the tab are
    // left out.
    QStringList texts;
    for (auto *label : root->findChildren<Views::ColorLabel *>()) {
        if (label->text().startsWith(u':') && label->isVisibleTo(root))
            texts.append(label->text());
    }
    return texts;
}

// Presses Tab where the keyboard is until `target` has it, at most 60 times; true once it has.
bool tabTo(QWidget *target)
{
    // While nothing has the focus the key goes to the target's window, which starts the chain. The
    // focused widget is read again in each round because the key before has moved it. The limit
    // ends the loop for a target that is not in the Tab chain.
    for (int stop = 0; stop < 60 && QApplication::focusWidget() != target; ++stop) {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : target->window(), Qt::Key_Tab);
    }
    return QApplication::focusWidget() == target;
}

} // namespace

// One settings window over a persisting holder whose file lives in a temporary config
// folder, shown offscreen.
class Window
{
public:
    explicit Window(SettingsTab tab, SettingsData data = SettingsData())
        : settings(std::move(data), true), store(settings), view(nav, settings, store, std::nullopt)
    {
        // Set after the view is built, so the finished view has to follow the change. For general,
        // the starting value, nothing changes and the view keeps the tab it was built with.
        nav.setTab(tab);
        view.show();
        view.activateWindow();
        // QApplication::focusWidget() is null until a window of the program is active, and many
        // tests compare it or send keys to what it returns.
        QVERIFY(QTest::qWaitForWindowActive(&view));
    }

    // Asked for on each use: a switch of tabs puts a new widget here, so a pointer taken before
    // the switch belongs to the tab that was left.
    QWidget *content() const { return view.tabContent(); }
    // Null when the open tab is of another class. addFormsOpenAtTheirButton relies on this to tell
    // the Ports tab from the Projects tab.
    template <typename T> T *tab() const { return qobject_cast<T *>(view.tabContent()); }

    // The order of these members matters. They are built from top to bottom and destroyed from
    // bottom to top; the store takes the settings and the view takes the three before it, so the
    // view has to come last in order to go first.
    SettingsNav nav;
    AppSettings settings;
    PortStore store;
    SettingsView view;
};

// QTest runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once for each row of it. The temporary folder belongs to the test
// object and so outlives the single tests, which is why init() has to clear it between them.
class SettingsWindowTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Set before any test asks for a path, so that the settings file and the desktop entries
        // are looked for in the temporary folder and not on the machine. Nothing here creates the
        // "system" and "etc" folders, so applications installed on the machine don't turn up in
        // the pickers.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(u"config"_s)));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(u"data"_s)));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_home.filePath(u"system"_s)));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_home.filePath(u"etc"_s)));
        // Decides which desktop's notification panel the Alerts tab links to:
        // notificationSettingsLink installs an Xfce entry and a GNOME entry and expects the GNOME
        // one.
        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
        QCoreApplication::setApplicationName(u"tidewarden"_s);
        Views::Appearance::apply(Views::Scheme::light);
    }

    void init()
    {
        // Runs before each test and again before each data row, so settings saved by one row can't
        // reach the next. Removing a folder that doesn't exist yet does no harm. Tests that need
        // desktop entries write them after this point.
        QFile::remove(SettingsData::storagePath());
        QDir(m_home.filePath(u"data"_s)).removeRecursively();
        QDir(m_home.filePath(u"config"_s)).removeRecursively();
    }

    void controlsWriteTheirFieldOnce_data()
    {
        QTest::addColumn<SettingsTab>("tab");
        QTest::addColumn<QString>("title");
        QTest::addColumn<Action>("action");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");

        // value is the state after one click, so it is the opposite of the default: false for
        // askBeforeKill, which starts on, and true for showSystem, which starts off. Changing a
        // default in SettingsData therefore breaks its row here. Switches have no index, so that
        // column is filled with 0.
        const auto toggle = [](const char *name, SettingsTab tab, const QString &title,
                               const QString &key, bool value) {
            QTest::newRow(name) << tab << title << Action::toggle << 0 << key << QJsonValue(value);
        };
        toggle("login", SettingsTab::general, u"Launch at login"_s, u"launchAtLogin"_s, false);
        toggle("badge", SettingsTab::general, u"Badge icon on conflict or stale server"_s,
               u"badgeOnConflict"_s, false);
        toggle("https", SettingsTab::general, u"Use HTTPS for 443, 8443 and mkcert projects"_s,
               u"useHTTPS"_s, false);
        toggle("ask", SettingsTab::general, u"Ask before killing"_s, u"askBeforeKill"_s, false);
        toggle("children", SettingsTab::general, u"Also stop child processes"_s, u"killChildren"_s,
               false);
        toggle("mine", SettingsTab::ports, u"Only processes I own"_s, u"onlyMine"_s, false);
        toggle("services", SettingsTab::ports, u"Background services"_s, u"showServices"_s, false);
        toggle("system", SettingsTab::ports, u"System ports"_s, u"showSystem"_s, true);
        toggle("merge", SettingsTab::ports, u"Merge IPv4 and IPv6 sockets of the same process"_s,
               u"mergeSockets"_s, false);
        toggle("cwd", SettingsTab::projects, u"Find project from the process’s working directory"_s,
               u"detectFromWorkingDirectory"_s, false);
        toggle("badges", SettingsTab::projects,
               u"Show framework badges (Next.js, Vite, Laravel…)"_s, u"showFrameworkBadges"_s,
               false);
        toggle("compose", SettingsTab::projects, u"Map Docker containers to Compose projects"_s,
               u"dockerCompose"_s, false);
        toggle("branch", SettingsTab::projects, u"Show Git branch"_s, u"showGitBranch"_s, false);
        toggle("taken", SettingsTab::alerts, u"A watched port is taken by another project"_s,
               u"notifyTaken"_s, false);
        toggle("start", SettingsTab::alerts, u"A watched port starts listening"_s, u"notifyStart"_s,
               true);
        toggle("stop", SettingsTab::alerts, u"A watched port stops unexpectedly"_s, u"notifyStop"_s,
               false);
        toggle("newdev", SettingsTab::alerts, u"Any new dev server starts"_s, u"notifyNewDev"_s,
               true);
        toggle("sleep", SettingsTab::alerts, u"Offer to kill all dev servers when the lid closes"_s,
               u"offerKillOnSleep"_s, true);
        toggle("sound", SettingsTab::alerts, u"Play sound"_s, u"playSound"_s, true);

        // For pickers and segments the index counts from 0, and it has to differ from the
        // default's. Choosing what is already chosen changes nothing, and the test expects exactly
        // one save.
        QTest::newRow("tray mode") << SettingsTab::general << u"System tray shows"_s << Action::pick
                                   << 2 << u"menuBarMode"_s << QJsonValue(u"watchedPorts"_s);
        // What is stored is the number a choice stands for, not its place in the list: index 3
        // writes 0 here, index 1 writes 2 in the next row, and index 2 of the stale picker writes
        // 24.
        QTest::newRow("force never")
            << SettingsTab::general << u"Force kill if still running after"_s << Action::pick << 3
            << u"forceKillAfter"_s << QJsonValue(0);
        QTest::newRow("force 2") << SettingsTab::general << u"Force kill if still running after"_s
                                 << Action::pick << 1 << u"forceKillAfter"_s << QJsonValue(2);
        QTest::newRow("refresh") << SettingsTab::general << u"Refresh"_s << Action::pick << 3
                                 << u"refresh"_s << QJsonValue(u"onOpen"_s);
        QTest::newRow("stale day")
            << SettingsTab::alerts << u"Flag dev servers running longer than"_s << Action::pick << 2
            << u"staleAfterHours"_s << QJsonValue(24);
        QTest::newRow("address") << SettingsTab::general << u"Address"_s << Action::segment << 1
                                 << u"host"_s << QJsonValue(u"loopbackIP"_s);
        QTest::newRow("signal") << SettingsTab::general << u"Send signal"_s << Action::segment << 2
                                << u"signal"_s << QJsonValue(u"kill"_s);
        QTest::newRow("style") << SettingsTab::alerts << u"Notification style"_s << Action::segment
                               << 2 << u"notificationStyle"_s << QJsonValue(u"badgeOnly"_s);
    }

    // The user's action on one control changes exactly its field, saved once; the control
    // then shows the stored value.
    void controlsWriteTheirFieldOnce()
    {
        QFETCH(SettingsTab, tab);
        QFETCH(QString, title);
        QFETCH(Action, action);
        QFETCH(int, index);
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);

        Window window(tab);
        SRow *target = row(window.content(), title);
        QVERIFY2(target, qPrintable(title));
        const SettingsData before = window.settings.data();
        // Counting starts when the window is complete, so whatever happens while it opens is not
        // part of the single save expected below.
        QSignalSpy saves(&window.settings, &AppSettings::dataChanged);

        switch (action) {
        case Action::toggle:
            // static_cast checks nothing at run time, so the action of a data row has to match the
            // class of the settings row its title names. The same holds for the two cases below.
            QTest::mouseClick(static_cast<SToggleRow *>(target)->toggle(), Qt::LeftButton);
            QCOMPARE(static_cast<SToggleRow *>(target)->toggle()->isChecked(), value.toBool());
            break;
        case Action::pick:
            pick(static_cast<SPickerRow *>(target)->picker(), index);
            QCOMPARE(static_cast<SPickerRow *>(target)->picker()->currentIndex(), index);
            break;
        case Action::segment:
            QTest::mouseClick(static_cast<SSegmentRow *>(target)->segments()->segment(index),
                              Qt::LeftButton);
            QCOMPARE(static_cast<SSegmentRow *>(target)->segments()->currentIndex(), index);
            break;
        }

        // Four facts in turn: one signal for one gesture, no other key touched, the right value in
        // memory, and the same value in the file. The file is read without a wait of its own, so
        // saving must be finished by then. For "tray mode" that means menuBarMode alone, holding
        // "watchedPorts" in both places.
        QCOMPARE(saves.count(), 1);
        QCOMPARE(changedKeys(before, window.settings.data()), QStringList{key});
        QCOMPARE(window.settings.data().toJson()->value(key), value);
        QCOMPARE(stored().value(key), value);
    }

    // A change made elsewhere shows in the open tab at once, writes nothing more, and leaves
    // the field being typed in with its focus, text and caret.
    void outsideChangeUpdatesInPlace()
    {
        Window window(SettingsTab::alerts);
        auto *alerts = window.tab<AlertsTab>();
        QLineEdit *field = alerts->addPortField();
        field->setFocus();
        // A half-typed port. It exists in the field and not in the settings, so a field rebuilt
        // from the settings would lose it together with the caret, which stands at 2 after two
        // characters.
        QTest::keyClicks(field, u"40"_s);
        QCOMPARE(QApplication::focusWidget(), field);
        QSignalSpy saves(&window.settings, &AppSettings::dataChanged);

        // Four fields change within one update, and the signal has to come once for all of them,
        // not once per field.
        window.settings.update([](SettingsData &data) {
            data.notifyStart = true;
            data.watchedPorts.append(9000);
            data.notificationStyle = NotificationStyle::alert;
            data.staleAfterHours = 0;
        });

        QCOMPARE(saves.count(), 1);
        // The same widget as before: the tab was brought up to date in place. A new tab would have
        // a new, empty field without the focus.
        QCOMPARE(window.content(), alerts);
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(field->text(), u"40"_s);
        QCOMPARE(field->cursorPosition(), 2);
        auto *start = static_cast<SToggleRow *>(row(alerts, u"A watched port starts listening"_s));
        QVERIFY(start->toggle()->isChecked());
        QCOMPARE(static_cast<SSegmentRow *>(row(alerts, u"Notification style"_s))
                     ->segments()
                     ->currentIndex(),
                 1);
        // 0 hours is the stored form of "Never", so the picker has to translate it and not show a
        // number.
        QCOMPARE(static_cast<SPickerRow *>(row(alerts, u"Flag dev servers running longer than"_s))
                     ->picker()
                     ->currentText(),
                 u"Never"_s);
        // Waits, because the chips may be renewed after the signal has been handled. 9000 joins
        // the four default ports.
        QTRY_COMPARE(chipTexts(alerts),
                     (QStringList{u":3000"_s, u":5173"_s, u":8000"_s, u":8080"_s, u":9000"_s}));
    }

    void outsideChangeKeepsPortFieldFocus()
    {
        Window window(SettingsTab::ports);
        auto *ports = window.tab<PortsTab>();
        auto *lowest = ports->findChild<PortField *>(u"portMin"_s);
        lowest->setFocus();
        lowest->selectAll();
        // With the old text selected, the first digit replaces it. The field writes while the user
        // types, first 2 and then 20, so the setting is 20 already, without Return. The outside
        // change below then arrives while the field still has the focus.
        QTest::keyClicks(lowest, u"20"_s);
        QCOMPARE(window.settings.data().portMin, 20);

        window.settings.update([](SettingsData &data) {
            data.hidden.clear();
            data.showSystem = true;
        });

        QCOMPARE(QApplication::focusWidget(), lowest);
        QCOMPARE(lowest->text(), u"20"_s);
        QCOMPARE(lowest->cursorPosition(), 2);
        // With no rules left the table has no rows, and its placeholder text has to take their
        // place.
        QTRY_COMPARE(ports->hiddenTable()->rows().size(), 0);
        QVERIFY(ports->hiddenTable()->findChild<QWidget *>(u"emptyText"_s)->isVisible());
        QVERIFY(static_cast<SToggleRow *>(row(ports, u"System ports"_s))->toggle()->isChecked());
    }

    void tabBarSwitchesAndRebuilds()
    {
        Window window(SettingsTab::general);
        // The numeric indices below rely on the order checked here: 0 is General, 1 is Ports and 3
        // is Alerts.
        const QList<QAbstractButton *> buttons =
            window.view.tabBar()->findChildren<QAbstractButton *>();
        QStringList titles;
        for (QAbstractButton *button : buttons)
            titles.append(button->text());
        QCOMPARE(titles,
                 (QStringList{u"General"_s, u"Ports"_s, u"Projects"_s, u"Alerts"_s, u"About"_s}));
        QSignalSpy changes(&window.nav, &SettingsNav::tabChanged);

        // A click on the tab that is open already must not announce a change.
        QTest::mouseClick(buttons[0], Qt::LeftButton);
        QCOMPARE(changes.count(), 0);
        QVERIFY(window.tab<GeneralTab>());

        QTest::mouseClick(buttons[1], Qt::LeftButton);
        QCOMPARE(window.nav.tab(), SettingsTab::ports);
        auto *ports = window.tab<PortsTab>();
        QVERIFY(ports);
        // Selects a row so that Remove becomes enabled. This is the state that must not survive
        // the trip to Alerts and back.
        QTest::mouseClick(ports->hiddenTable()->rows()[0], Qt::LeftButton);
        QVERIFY(ports->hiddenTable()->bar()->removeButton()->isEnabled());

        // This time the change comes from the selection object and not from a click, so the bar
        // has to follow it and check the Alerts button by itself.
        window.nav.setTab(SettingsTab::alerts);
        QVERIFY(buttons[3]->isChecked());
        QVERIFY(window.tab<AlertsTab>());
        window.nav.setTab(SettingsTab::ports);
        // A fresh tab: the selection of the earlier one is gone.
        QVERIFY(!window.tab<PortsTab>()->hiddenTable()->bar()->removeButton()->isEnabled());

        // The scroll area is as tall as the padded tab, at most 720.
        const int page = window.view.scrollArea()->widget()->layout()->totalHeightForWidth(
            SettingsView::viewWidth);
        // A tab that needs 500 gets a scroll area 500 high and doesn't scroll; one that needs 900
        // gets 720 and does.
        QCOMPARE(window.view.scrollArea()->height(), std::min(page, 720));
    }

    void hiddenPortForm_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("lower");
        QTest::addColumn<int>("upper");
        QTest::addColumn<QString>("process");
        QTest::addColumn<QString>("reason");

        // The three values are the form's fields in order: port or range, process, reason. This
        // text is what an empty reason turns into. A reason made of blanks isn't empty and is kept
        // as typed, while the process name is trimmed.
        const QString byYou = u"Hidden by you"_s;
        QTest::newRow("one port") << QStringList{u"3000"_s, u""_s, u""_s} << true << 3000 << 3000
                                  << u""_s << byYou;
        QTest::newRow("range") << QStringList{u"49152-65535"_s, u""_s, u""_s} << true << 49152
                               << 65535 << u""_s << byYou;
        // An en dash separates the ends as a hyphen does, and blanks around it don't matter. It is
        // also the reason why the test types with type() and not with QTest::keyClicks.
        QTest::newRow("en dash, blanks") << QStringList{u"49152 – 65535"_s, u""_s, u""_s} << true
                                         << 49152 << 65535 << u""_s << byYou;
        QTest::newRow("trailing hyphen")
            << QStringList{u"3000-"_s, u""_s, u""_s} << true << 3000 << 3000 << u""_s << byYou;
        // An end that is empty or no number is ignored and the other one serves as both: "3000-",
        // "-3000" and "abc-3000" all give 3000 to 3000. A leading hyphen is thus not read as a
        // minus sign.
        QTest::newRow("leading hyphen")
            << QStringList{u"-3000"_s, u""_s, u""_s} << true << 3000 << 3000 << u""_s << byYou;
        // The two ends are put in order before they are stored, so 5000-3000 becomes lower 3000
        // and upper 5000.
        QTest::newRow("reversed range")
            << QStringList{u"5000-3000"_s, u""_s, u""_s} << true << 3000 << 5000 << u""_s << byYou;
        QTest::newRow("bad piece dropped")
            << QStringList{u"abc-3000"_s, u""_s, u""_s} << true << 3000 << 3000 << u""_s << byYou;
        QTest::newRow("plus sign")
            << QStringList{u"+80"_s, u""_s, u""_s} << true << 80 << 80 << u""_s << byYou;
        QTest::newRow("process trimmed") << QStringList{u"3000"_s, u"  node\t"_s, u"dev"_s} << true
                                         << 3000 << 3000 << u"node"_s << u"dev"_s;
        QTest::newRow("blank reason kept")
            << QStringList{u"3000"_s, u""_s, u"  "_s} << true << 3000 << 3000 << u""_s << u"  "_s;
        // Three numbers make no range, so the entry is refused as a whole and not cut to its first
        // two. For refused rows the last four columns are fillers; the test returns before it
        // fetches them.
        QTest::newRow("three numbers")
            << QStringList{u"1-2-3"_s, u""_s, u""_s} << false << 0 << 0 << u""_s << u""_s;
        QTest::newRow("letters") << QStringList{u"abc"_s, u""_s, u""_s} << false << 0 << 0 << u""_s
                                 << u""_s;
        // 70000 lies above 65535, the largest port number, and so leaves no usable port.
        QTest::newRow("too large")
            << QStringList{u"70000"_s, u""_s, u""_s} << false << 0 << 0 << u""_s << u""_s;
        // The process alone is not enough: without a port there is no rule, even when another
        // field is filled in.
        QTest::newRow("empty") << QStringList{u""_s, u"node"_s, u""_s} << false << 0 << 0 << u""_s
                               << u""_s;
    }

    // Typed into the popover's form and submitted with Return in the last field.
    void hiddenPortForm()
    {
        QFETCH(QStringList, values);
        QFETCH(bool, accepted);

        Window window(SettingsTab::ports);
        auto *ports = window.tab<PortsTab>();
        QTest::mouseClick(ports->hiddenTable()->bar()->addButton(), Qt::LeftButton);
        EntryPopover *popover = ports->openPopover();
        QVERIFY(popover);
        // Opening the form puts the keyboard in its first field, so that a user can type at once.
        QCOMPARE(QApplication::focusWidget(), popover->form()->field(0));
        for (int i = 0; i < values.size(); ++i)
            type(popover->form()->field(i), values[i]);
        // Taken after typing and before Return. The same list serves both outcomes: a refused
        // entry must leave it equal, an accepted one makes it longer by one.
        const QList<TideWardenKit::HiddenRule> before = window.settings.data().hidden;
        QSignalSpy saves(&window.settings, &AppSettings::dataChanged);
        QTest::keyClick(popover->form()->field(2), Qt::Key_Return);

        // A refused entry changes nothing and loses nothing: the form stays open with the typed
        // text still in its fields, and an error text appears so that the user can correct it.
        if (!accepted) {
            QCOMPARE(saves.count(), 0);
            QVERIFY(ports->openPopover());
            QVERIFY(popover->form()->isFailed());
            QVERIFY(popover->form()->findChild<QWidget *>(u"formError"_s)->isVisible());
            for (int i = 0; i < values.size(); ++i)
                QCOMPARE(popover->form()->field(i)->text(), values[i]);
            QCOMPARE(window.settings.data().hidden, before);
            return;
        }
        QFETCH(int, lower);
        QFETCH(int, upper);
        QFETCH(QString, process);
        QFETCH(QString, reason);
        QCOMPARE(saves.count(), 1);
        // Closing the popover may need the event loop, unlike the save, which is expected straight
        // after the key.
        QTRY_VERIFY(!ports->openPopover());
        const auto &hidden = window.settings.data().hidden;
        // The new rule goes behind those already there, so last() finds it. It must not be marked
        // as a system rule, since the user made it.
        QCOMPARE(hidden.size(), before.size() + 1);
        QCOMPARE(hidden.last().lower, lower);
        QCOMPARE(hidden.last().upper, upper);
        QCOMPARE(hidden.last().process, process);
        QCOMPARE(hidden.last().reason, reason);
        QVERIFY(!hidden.last().isSystem);
        QTRY_COMPARE(ports->hiddenTable()->rows().size(), hidden.size());
    }

    void customNameForm_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");

        // The port is trimmed before it is read, but the name is stored as typed: " Mailpit "
        // keeps both its blanks. An empty name is refused even beside a valid port.
        QTest::newRow("blanks around port") << u" 5432\t"_s << u"Postgres"_s << true;
        QTest::newRow("name kept as typed") << u"8025"_s << u" Mailpit "_s << true;
        QTest::newRow("empty name") << u"5432"_s << u""_s << false;
        QTest::newRow("not a number") << u"x"_s << u"Postgres"_s << false;
        QTest::newRow("too large") << u"65536"_s << u"Postgres"_s << false;
        QTest::newRow("minus") << u"-1"_s << u"Postgres"_s << false;
    }

    void customNameForm()
    {
        QFETCH(QString, port);
        QFETCH(QString, name);
        QFETCH(bool, accepted);

        SettingsData data;
        // 5432 has a name already, so the first data row shows what happens when a port is named a
        // second time. 8025 isn't in the list and is simply added.
        data.customNames = {CustomName{QUuid::createUuid(), 5432, u"Old"_s},
                            CustomName{QUuid::createUuid(), 6379, u"Redis"_s}};
        Window window(SettingsTab::ports, data);
        auto *ports = window.tab<PortsTab>();
        QTest::mouseClick(ports->namesTable()->bar()->addButton(), Qt::LeftButton);
        EntryPopover *popover = ports->openPopover();
        QVERIFY(popover);
        QTest::keyClicks(popover->form()->field(0), port);
        QTest::keyClicks(popover->form()->field(1), name);
        QSignalSpy saves(&window.settings, &AppSettings::dataChanged);
        // Return in the first field submits both fields.
        QTest::keyClick(popover->form()->field(0), Qt::Key_Return);

        const auto &names = window.settings.data().customNames;
        if (!accepted) {
            // The list still has its two entries. "Old" for port 5432 must survive an attempt that
            // was refused, such as the one with the empty name.
            QCOMPARE(saves.count(), 0);
            QVERIFY(popover->form()->isFailed());
            QCOMPARE(names.size(), 2);
            return;
        }
        QCOMPARE(saves.count(), 1);
        QTRY_VERIFY(!ports->openPopover());
        QCOMPARE(names.last().name, name);
        // Parsed with blanks trimmed, as the form does, so that " 5432\t" from the table compares
        // equal to the stored 5432.
        QCOMPARE(names.last().port, TideWardenKit::PortNumber::parse(port, {.trimBlanks = true}));
        // A port named again loses its old name and moves to the end.
        const auto samePort = [&](const CustomName &entry) {
            return entry.port == names.last().port;
        };
        QCOMPARE(std::count_if(names.begin(), names.end(), samePort), 1);
        QTRY_COMPARE(ports->namesTable()->rows().size(), names.size());
    }

    // Each add form hangs from the button that opened it, not from the middle of its bar.
    void addFormsOpenAtTheirButton_data()
    {
        QTest::addColumn<SettingsTab>("tab");
        // On the Ports tab 0 means the hidden ports and 1 the custom names. The Projects tab has a
        // branch of its own in the test, where this number isn't looked at.
        QTest::addColumn<int>("which");
        QTest::newRow("hidden ports") << SettingsTab::ports << 0;
        QTest::newRow("custom names") << SettingsTab::ports << 1;
        QTest::newRow("marker files") << SettingsTab::projects << 2;
    }
    void addFormsOpenAtTheirButton()
    {
        QFETCH(SettingsTab, tab);
        QFETCH(int, which);
        Window window(tab);
        QAbstractButton *plus = nullptr;
        EntryPopover *popover = nullptr;
        // tab() gives null for any other class of tab, so this both picks the branch and supplies
        // the pointer.
        if (auto *ports = window.tab<PortsTab>()) {
            plus = (which == 0 ? ports->hiddenTable() : ports->namesTable())->bar()->addButton();
            QTest::mouseClick(plus, Qt::LeftButton);
            popover = ports->openPopover();
        } else {
            auto *projects = window.tab<ProjectsTab>();
            plus = projects->addMarkerButton();
            QTest::mouseClick(plus, Qt::LeftButton);
            popover = projects->openPopover();
        }
        QVERIFY(popover);
        QTRY_VERIFY(popover->isVisible());
        // Below the button, or above it where the screen ends.
        const QRect button(plus->mapToGlobal(QPoint(0, 0)), plus->size());
        QCOMPARE(popover->x(), button.left());
        // QRect::bottom() is top + height - 1, hence the + 1 to reach the first pixel past the
        // edge; the gap is 4. For a button with top 100 and height 20, bottom() is 119 and a
        // popover below starts at 124, while one above has its last pixel at 95.
        if (popover->y() > button.top())
            QCOMPARE(popover->y(), button.bottom() + 1 + 4);
        else
            QCOMPARE(popover->geometry().bottom() + 1, button.top() - 4);
    }

    // A new document hides the Linux desktop's own listeners, and says so.
    void portsTabShowsTheSystemRules()
    {
        Window window(SettingsTab::ports);
        auto *ports = window.tab<PortsTab>();
        QCOMPARE(
            row(ports, u"System ports"_s)->findChild<Views::ColorLabel *>(u"rowSubtitle"_s)->text(),
            u"CUPS, KDE Connect, systemd"_s);
        // Each table row is flattened into one string of its cells, so a single comparison covers
        // the port, the process and the reason together with their order. A single port stands
        // alone, a range is written with an en dash.
        QStringList shown;
        for (TableRow *rule : ports->hiddenTable()->rows()) {
            QStringList cells;
            for (auto *label : rule->findChildren<Views::ColorLabel *>())
                cells.append(label->text());
            shown.append(cells.join(u' '));
        }
        QCOMPARE(shown,
                 (QStringList{u"631 cupsd Printing"_s, u"1714–1764 kdeconnectd KDE Connect"_s}));
    }

    void removingRowsClearsSelection()
    {
        SettingsData data;
        data.customNames = {CustomName{QUuid::createUuid(), 5432, u"Postgres"_s}};
        Window window(SettingsTab::ports, data);
        TableSection *names = window.tab<PortsTab>()->namesTable();
        QVERIFY(!names->findChild<QWidget *>(u"emptyText"_s)->isVisible());
        // Clicks close to the row's top right corner, 3 from either edge, to show that the row
        // takes clicks out to its edges.
        QTest::mouseClick(names->rows()[0], Qt::LeftButton, {},
                          QPoint(names->rows()[0]->width() - 3, 3));
        QVERIFY(names->rows()[0]->isSelected());
        QSignalSpy saves(&window.settings, &AppSettings::dataChanged);
        QTest::mouseClick(names->bar()->removeButton(), Qt::LeftButton);
        QCOMPARE(saves.count(), 1);
        QVERIFY(window.settings.data().customNames.isEmpty());
        // The selected row is gone, so nothing is selected any more and Remove has to be off;
        // otherwise a second click would have no row to work on.
        QVERIFY(!names->bar()->removeButton()->isEnabled());
        QTRY_VERIFY(names->findChild<QWidget *>(u"emptyText"_s)->isVisible());
    }

    void portRangeField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("writes");
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<QString>("afterReturn");

        // The field saves after each key that leaves a valid number in it: 3, 30, 300 and 3000
        // make four writes.
        QTest::newRow("each prefix written") << u"3000"_s << 4 << qint64(3000) << u"3000"_s;
        // 7, 70, 700 and 7000 are written. The fifth key makes 70000, which is above 65535 and is
        // not, so 7000 stays stored and Return brings it back into the field.
        QTest::newRow("too large") << u"70000"_s << 4 << qint64(7000) << u"7000"_s;
        // A plus sign alone is no number yet, so the writes are those for "+8" and "+80". Return
        // then shows the stored number without the sign.
        QTest::newRow("plus") << u"+80"_s << 2 << qint64(80) << u"80"_s;
        // This field doesn't trim, unlike the add forms: with a blank in front no prefix counts as
        // a number, nothing is written and the default 1024 stays.
        QTest::newRow("leading blank") << u" 80"_s << 0 << qint64(1024) << u"1024"_s;
        // "8" is written as soon as it is typed; "8o" is no number and leaves it in place.
        QTest::newRow("letters") << u"8o"_s << 1 << qint64(8) << u"8"_s;
        // The minus alone writes nothing. "-0" reads as 0, which the field accepts.
        QTest::newRow("minus zero") << u"-0"_s << 1 << qint64(0) << u"0"_s;
    }

    // The lowest-port field, emptied first; Return shows the stored value again.
    void portRangeField()
    {
        QFETCH(QString, typed);
        QFETCH(int, writes);
        QFETCH(qint64, stored);
        QFETCH(QString, afterReturn);

        Window window(SettingsTab::ports);
        auto *field = window.content()->findChild<PortField *>(u"portMin"_s);
        field->setFocus();
        QSignalSpy saves(&window.settings, &AppSettings::dataChanged);
        // Empties the field as a user would, so that the typed text isn't added to the 1024
        // already in it.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(saves.count(), 0); // an empty field writes nothing
        QTest::keyClicks(field, typed);
        QCOMPARE(saves.count(), writes);
        QCOMPARE(window.settings.data().portMin, stored);
        // While the user types, the text stays as typed even where it differs from the setting:
        // "70000" stands in the field while 7000 is stored. Return is what brings the two
        // together.
        QCOMPARE(field->text(), typed);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(field->text(), afterReturn);
    }

    void markerForm_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");

        // Names differ by case: deno.json is on the default list, which is why a later row is
        // refused, yet Deno.json counts as new.
        QTest::newRow("new") << u"Deno.json"_s << true;
        QTest::newRow("trimmed") << u"  flake.nix\t"_s << true;
        QTest::newRow("blank") << u"  "_s << false;
        // A marker is the name of a file and not a path, so a slash is refused, and so are "." and
        // "..". Trimming comes before these checks, which is why " .. " fails as well.
        QTest::newRow("slash") << u"src/deno.json"_s << false;
        QTest::newRow("listed after trim") << u" deno.json "_s << false;
        QTest::newRow("dot") << u"."_s << false;
        QTest::newRow("dot dot") << u" .. "_s << false;
    }

    void markerForm()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);

        Window window(SettingsTab::projects);
        auto *projects = window.tab<ProjectsTab>();
        QTest::mouseClick(projects->addMarkerButton(), Qt::LeftButton);
        EntryPopover *popover = projects->openPopover();
        QVERIFY(popover);
        QTest::keyClicks(popover->form()->field(0), name);
        const QList<MarkerFile> before = window.settings.data().markers;
        QSignalSpy saves(&window.settings, &AppSettings::dataChanged);
        QTest::mouseClick(popover->form()->submitButton(), Qt::LeftButton);

        if (!accepted) {
            QCOMPARE(saves.count(), 0);
            QVERIFY(popover->form()->isFailed());
            QCOMPARE(popover->form()->field(0)->text(), name);
            QCOMPARE(window.settings.data().markers, before);
            return;
        }
        QCOMPARE(saves.count(), 1);
        QTRY_VERIFY(!projects->openPopover());
        // The new marker is added at the end, switched on, and without the blanks typed around it:
        // "  flake.nix\t" is stored as flake.nix.
        const QList<MarkerFile> expected = before + QList<MarkerFile>{{name.trimmed(), true}};
        QCOMPARE(window.settings.data().markers, expected);
        // The new chip is last in reading order, just before "+ Add".
        const auto shown = [&] {
            QList<QAbstractButton *> chips;
            for (QAbstractButton *chip : projects->markerRow()->findChildren<QAbstractButton *>()) {
                if (chip->isVisibleTo(projects))
                    chips.append(chip);
            }
            // Chips wrap onto several lines, so reading order means y first and then x: a chip at
            // the far right of the first line comes before the leftmost one of the second. The
            // last two texts are then the new chip and the add button.
            std::sort(chips.begin(), chips.end(), [](QAbstractButton *a, QAbstractButton *b) {
                return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
            });
            QStringList texts;
            for (QAbstractButton *chip : chips)
                texts.append(chip->text());
            return texts.mid(texts.size() - 2);
        };
        QTRY_COMPARE(shown(), (QStringList{name.trimmed(), u"+ Add"_s}));
    }

    // Names the user typed, however long, are cut to fit: the window keeps its width and
    // every switch, picker and chip stays inside it.
    void longUserTextStaysInTheWindow_data()
    {
        QTest::addColumn<SettingsTab>("tab");
        QTest::newRow("projects") << SettingsTab::projects;
        QTest::newRow("ports") << SettingsTab::ports;
    }
    void longUserTextStaysInTheWindow()
    {
        QFETCH(SettingsTab, tab);
        // 168 wide letters are far more than the window can show on one line, so each place that
        // shows the name has to shorten it or else push something out.
        const QString name = u"m"_s.repeated(168);
        SettingsData data;
        data.markers.append({name + u".json"_s, true});
        data.markers.append({name + u".toml"_s, false});
        data.projectFolders = {QDir::homePath() + u"/"_s + name};
        data.customNames = {CustomName{QUuid::createUuid(), 5432, name}};
        data.hidden.append(TideWardenKit::HiddenRule::create(4000, 4010, name, name));
        // A rule made by "Hide This Port…" carries the process's own name.
        data.hidden.append(TideWardenKit::HiddenRule::create(4020, {}, u"a\nb\u202Ec"_s, {}));
        Window window(tab, data);
        QStringList cells;
        for (const auto *label : window.content()->findChildren<Views::ColorLabel *>())
            cells.append(label->text());
        QCOMPARE(cells.contains(u"a bc"_s), tab == SettingsTab::ports);
        QCOMPARE(window.view.width(), SettingsView::viewWidth);
        const int right = window.view.width();
        int checked = 0;
        for (const QWidget *widget : window.content()->findChildren<QWidget *>()) {
            // Hidden widgets may keep any geometry, and separate windows aren't laid out inside
            // this one, so neither says anything about the fit.
            if (!widget->isVisibleTo(&window.view) || widget->isWindow())
                continue;
            const QRect shown(widget->mapTo(&window.view, QPoint(0, 0)), widget->size());
            // QRect::right() is left + width - 1. In a window 600 wide, a widget that ends exactly
            // at the edge has right() 599 and passes; one pixel more gives 600 and fails.
            QVERIFY2(shown.right() < right,
                     qPrintable(u"%1 reaches %2 of %3"_s
                                    .arg(QString::fromLatin1(widget->metaObject()->className()))
                                    .arg(shown.right())
                                    .arg(right)));
            ++checked;
        }
        // Makes sure that the loop had something to look at; with no widgets found, the checks
        // above would pass without testing anything.
        QVERIFY(checked > 10);
        QCOMPARE(ViewShots::save(&window.view, u"settings-long-text-"_s +
                                                   QString::fromLatin1(QTest::currentDataTag()))
                     .size(),
                 2);
        Views::Appearance::apply(Views::Scheme::light); // as the other tests expect
    }

    void markerChips()
    {
        Window window(SettingsTab::projects);
        auto *projects = window.tab<ProjectsTab>();
        // Searches again on each call, because a change of the settings may replace the chips and
        // a pointer kept from before would then dangle. That is also why the checks after a change
        // can wait for the chip by its name.
        const auto chip = [&](const QString &name) -> QAbstractButton * {
            for (auto *button : projects->markerRow()->findChildren<QAbstractButton *>()) {
                if (button->text() == name && button->isVisibleTo(projects))
                    return button;
            }
            return nullptr;
        };
        QVERIFY(chip(u"deno.json"_s));
        QCOMPARE(chip(u"deno.json"_s)->toolTip(), u"Click to turn on"_s);
        QSignalSpy saves(&window.settings, &AppSettings::dataChanged);

        QTest::mouseClick(chip(u"deno.json"_s), Qt::LeftButton);
        QCOMPARE(saves.count(), 1);
        // A name that isn't in the list gives false too, so a true result proves both that the
        // marker exists and that it is on.
        const auto enabled = [&](const QString &name) {
            for (const MarkerFile &marker : window.settings.data().markers) {
                if (marker.name == name)
                    return marker.enabled;
            }
            return false;
        };
        QVERIFY(enabled(u"deno.json"_s));
        QTRY_COMPARE(chip(u"deno.json"_s)->toolTip(), u"Click to turn off"_s);

        // Remove from the chip's menu, whose one entry is drawn destructive.
        const qsizetype count = window.settings.data().markers.size();
        QAbstractButton *deno = chip(u"deno.json"_s);
        // The event needs the point twice, in the chip's own coordinates and on the screen, where
        // the menu is to open.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(4, 4),
                                    deno->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(deno, &menuEvent);
        QMenu *menu = projects->findChild<QMenu *>();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), u"Remove"_s);
        QCOMPARE(menu->palette().color(QPalette::Text), Views::Theme::danger.resolved());
        ViewShots::save(menu, u"settings-marker-menu"_s);
        Views::Appearance::apply(Views::Scheme::light); // the pictures leave it dark
        // Making the entry active merely highlights it; Return is what triggers it.
        menu->setActiveAction(menu->actions().first());
        QTest::keyClick(menu, Qt::Key_Return);
        QCOMPARE(saves.count(), 2);
        // The marker leaves the list altogether, whereas a plain click on the chip would have
        // switched it off and kept the count.
        QCOMPARE(window.settings.data().markers.size(), count - 1);
        QTRY_VERIFY(!chip(u"deno.json"_s));

        // Detection from the working directory off: the row is dimmed and takes no clicks.
        // The darkest ink of a chip drawn on white.
        const auto darkest = [](QWidget *widget) {
            // The chip is drawn by itself on a white image. DrawChildren without
            // DrawWindowBackground leaves the white as the ground, so the lowest gray found is the
            // chip's own ink: 0 is black, 255 means that nothing darker than white was drawn.
            // Dimmed ink mixes with the white, which raises the number.
            QImage image(widget->size(), QImage::Format_ARGB32);
            image.fill(Qt::white);
            widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            int gray = 255;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    gray = std::min(gray, qGray(image.pixel(x, y)));
            }
            return gray;
        };
        // Measured while the row is still enabled, as the base for the comparison after detection
        // is switched off.
        const int bright = darkest(chip(u"package.json"_s));
        QTest::mouseClick(static_cast<SToggleRow *>(
                              row(projects, u"Find project from the process’s working directory"_s))
                              ->toggle(),
                          Qt::LeftButton);
        QCOMPARE(saves.count(), 3);
        QVERIFY(!projects->markerRow()->isEnabled());
        QAbstractButton *package = chip(u"package.json"_s);
        QVERIFY2(darkest(package) > bright + 60,
                 qPrintable(u"%1 %2"_s.arg(darkest(package)).arg(bright)));
        QVERIFY(package);
        // The row is disabled, so the click must change nothing. The count stays at three: the
        // marker switched on, the marker removed, detection turned off.
        QTest::mouseClick(package, Qt::LeftButton);
        QCOMPARE(saves.count(), 3);
        QVERIFY(enabled(u"package.json"_s));
    }

    // "Remove" in a chip's own menu: the chip runs that menu in its event, so it stays until
    // the event is over and goes after it.
    void markerChipMenuRemovesItAfterItsEvent()
    {
        Window window(SettingsTab::projects);
        auto *projects = window.tab<ProjectsTab>();
        // A QPointer turns null by itself when the chip is deleted, so the wait for !deno below
        // can watch the deletion without touching freed memory.
        QPointer<QAbstractButton> deno;
        for (auto *button : projects->markerRow()->findChildren<QAbstractButton *>()) {
            if (button->text() == u"deno.json"_s)
                deno = button;
        }
        QVERIFY(deno);
        // This flag is true for as long as sendEvent() below hasn't returned. The handler of
        // destroyed() reads it at the moment the chip goes, which tells a deletion during the
        // event from one after it.
        bool inEvent = true;
        bool goneInEvent = false;
        connect(deno, &QObject::destroyed, this, [&] { goneInEvent = goneInEvent || inEvent; });

        // Chooses "Remove" with a click once the menu is on screen.
        QTimer chooser;
        // Nothing written after sendEvent() can run while the chip is still handling its event, so
        // the choice has to come from a timer. It looks every 10 ms for an open menu that has
        // entries, and stops itself before clicking so that the click is sent once.
        connect(&chooser, &QTimer::timeout, this, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible() || menu->actions().isEmpty())
                return;
            chooser.stop();
            const QPoint entry = menu->actionGeometry(menu->actions().first()).center();
            QTest::mouseMove(menu, entry);
            QTest::mouseClick(menu, Qt::LeftButton, {}, entry);
        });
        chooser.start(10);
        const QPoint at = deno->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, deno->mapToGlobal(at));
        QApplication::sendEvent(deno, &event); // returns when the menu has closed
        inEvent = false;

        QVERIFY(!goneInEvent);
        // The deletion is put off until the event is over, so it needs the event loop; this wait
        // lets it run.
        QTRY_VERIFY(!deno);
        for (const MarkerFile &marker : window.settings.data().markers)
            QVERIFY(marker.name != u"deno.json"_s);
    }

    // Each folder row counts the distinct processes whose project lies in it, following the
    // store's scans.
    void projectFoldersCountRunningProcesses()
    {
        SettingsData data;
        // /srv/code counts process 10 once although it has two ports, and process 11 in the
        // subfolder app: 2. The same path with a closing slash is a row of its own and counts
        // process 11 alone: 1. /srv/codebase begins with the same letters but lies in neither, and
        // process 13 has no project.
        data.projectFolders = {u"/srv/code"_s, u"/srv/code/"_s, u"/srv/empty"_s};
        Window window(SettingsTab::projects, data);
        window.store.setPorts({listener(10, 3000, u"/srv/code"_s),
                               listener(10, 3001, u"/srv/code"_s),
                               listener(11, 5173, u"/srv/code/app"_s),
                               listener(12, 8000, u"/srv/codebase"_s), listener(13, 9000, {})});
        auto *projects = window.tab<ProjectsTab>();
        const auto captions = [&] {
            QStringList texts;
            for (auto *label :
                 projects->foldersTable()->findChildren<Views::ColorLabel *>(u"running"_s)) {
                if (label->isVisibleTo(projects))
                    texts.append(label->text());
            }
            return texts;
        };
        QCOMPARE(captions(), (QStringList{u"2 running"_s, u"1 running"_s, u"none running"_s}));

        // A new scan replaces the list as a whole, so the captions must drop the old processes
        // too, without any change of the settings.
        window.store.setPorts({listener(20, 3000, u"/srv/empty"_s)});
        QCOMPARE(captions(), (QStringList{u"none running"_s, u"none running"_s, u"1 running"_s}));

        QSignalSpy saves(&window.settings, &AppSettings::dataChanged);
        // /srv/code is on the list already and is passed over. The other two are appended in the
        // order given, each with a save of its own, which makes two.
        projects->addFolders({u"/srv/new"_s, u"/srv/code"_s, u"/srv/other"_s});
        QCOMPARE(saves.count(), 2);
        QCOMPARE(window.settings.data().projectFolders,
                 (QStringList{u"/srv/code"_s, u"/srv/code/"_s, u"/srv/empty"_s, u"/srv/new"_s,
                              u"/srv/other"_s}));

        TableSection *table = projects->foldersTable();
        // Waits until the table has caught up with the five folders, since the row clicked below
        // must exist.
        QTRY_COMPARE(table->rows().size(), 5);
        QVERIFY(!table->bar()->removeButton()->isEnabled());
        // Rows count from 0, so row 3 is /srv/new, the first of the folders just added.
        QTest::mouseClick(table->rows()[3], Qt::LeftButton);
        QTest::mouseClick(table->bar()->removeButton(), Qt::LeftButton);
        QCOMPARE(saves.count(), 3);
        QVERIFY(!window.settings.data().projectFolders.contains(u"/srv/new"_s));
        QVERIFY(!table->bar()->removeButton()->isEnabled());
    }

    void folderChooserPicksSeveralFolders()
    {
        Window window(SettingsTab::projects);
        auto *projects = window.tab<ProjectsTab>();
        QTest::mouseClick(projects->foldersTable()->bar()->addButton(), Qt::LeftButton);
        QFileDialog *dialog = projects->folderDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
        QVERIFY(!dialog->testOption(QFileDialog::DontUseNativeDialog)); // the desktop's chooser
        QCOMPARE(dialog->labelText(QFileDialog::Accept), u"Add"_s);
        // Compares canonical paths, so that a home folder reached through a symbolic link is still
        // recognised as the same one.
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir::home().canonicalPath());
        // In its Directory mode QFileDialog lets the user choose a single folder. Its list views
        // have to be switched to extended selection for several at once.
        for (auto *view : dialog->findChildren<QListView *>())
            QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);
        // Cancelling has to get rid of the dialog and leave the folder list as it was, here empty.
        dialog->reject();
        QTRY_VERIFY(!projects->folderDialog());
        QVERIFY(window.settings.data().projectFolders.isEmpty());
    }

    void watchedPorts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<quint16>>("expected");

        // Has to match the ports of a new SettingsData: the test takes an expected list equal to
        // those as the sign that nothing was written.
        const QList<quint16> defaults{3000, 5173, 8000, 8080};
        QTest::newRow("sorted in") << u"4000"_s << QList<quint16>{3000, 4000, 5173, 8000, 8080};
        // "+443" and "00443" are both read as the number 443, which is then put in its sorted
        // place in front of 3000.
        QTest::newRow("plus") << u"+443"_s << QList<quint16>{443, 3000, 5173, 8000, 8080};
        QTest::newRow("leading zeros") << u"00443"_s << QList<quint16>{443, 3000, 5173, 8000, 8080};
        QTest::newRow("largest") << u"65535"_s << QList<quint16>{3000, 5173, 8000, 8080, 65535};
        // Valid input, but 8080 is being watched already, so the list stays as it is and nothing
        // is saved.
        QTest::newRow("duplicate, trimmed") << u" 8080 "_s << defaults;
        // 0 can't be watched, although the port range field accepts it. 65535 is the largest port
        // that can be added, so 65536 is refused.
        QTest::newRow("zero") << u"0"_s << defaults;
        QTest::newRow("too large") << u"65536"_s << defaults;
        QTest::newRow("minus") << u"-1"_s << defaults;
        QTest::newRow("letter") << u"80a"_s << defaults;
        // Blanks are trimmed at the ends and not inside: "8 080" is not joined to 8080.
        QTest::newRow("inner blank") << u"8 080"_s << defaults;
        QTest::newRow("lone plus") << u"+"_s << defaults;
    }

    void watchedPorts()
    {
        QFETCH(QString, typed);
        QFETCH(QList<quint16>, expected);

        Window window(SettingsTab::alerts);
        auto *alerts = window.tab<AlertsTab>();
        QLineEdit *field = alerts->addPortField();
        field->setFocus();
        QSignalSpy saves(&window.settings, &AppSettings::dataChanged);
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);

        QCOMPARE(window.settings.data().watchedPorts, expected);
        // For refused or duplicate input there must be no save at all, not a save of an unchanged
        // list.
        QCOMPARE(saves.count(), expected == SettingsData().watchedPorts ? 0 : 1);
        // The field is emptied in each case, also after refused input, and keeps the focus so that
        // the next port can be typed straight away.
        QVERIFY(field->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), field);
        QStringList chips;
        for (const quint16 port : expected)
            chips.append(u":%1"_s.arg(port));
        QTRY_COMPARE(chipTexts(alerts), chips);
    }

    void watchedPortCrossRemovesIt()
    {
        Window window(SettingsTab::alerts);
        auto *alerts = window.tab<AlertsTab>();
        QAbstractButton *cross = nullptr;
        for (auto *button : alerts->findChildren<QAbstractButton *>()) {
            // The accessible name carries the port number, which is what tells the cross of one
            // chip from that of another.
            if (button->accessibleName() == u"Stop watching 5173"_s)
                cross = button;
        }
        QVERIFY(cross);
        // The chips and the dashed add field share one line: same top, same height.
        QWidget *chip = cross->parentWidget();
        QWidget *addBox = alerts->addPortField()->parentWidget();
        QCOMPARE(chip->geometry().top(), addBox->geometry().top());
        QCOMPARE(chip->height(), addBox->height());
        QSignalSpy saves(&window.settings, &AppSettings::dataChanged);
        QTest::mouseClick(cross, Qt::LeftButton);
        QCOMPARE(saves.count(), 1);
        QCOMPARE(window.settings.data().watchedPorts, (QList<quint16>{3000, 8000, 8080}));
        QTRY_COMPARE(chipTexts(alerts), (QStringList{u":3000"_s, u":8000"_s, u":8080"_s}));
    }

    void recorder_data()
    {
        QTest::addColumn<QList<QKeyCombination>>("keys");
        QTest::addColumn<std::optional<HotKeyCombo>>("combo");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<int>("beeps");

        // "unchanged" is the shortcut a new document starts with, and it remains when nothing gets
        // recorded. "cleared" is an empty optional, which means that there is no shortcut.
        const std::optional<HotKeyCombo> unchanged = HotKeyCombo::defaultShortcut();
        const std::optional<HotKeyCombo> cleared;
        using K = QList<QKeyCombination>;
        // Ctrl is stored as command. The last row shows Super and Alt stored together as control
        // and option.
        QTest::newRow("ctrl k") << K{Qt::CTRL | Qt::Key_K}
                                << std::optional(HotKeyCombo{40, HotKeyCombo::command}) << false
                                << 0;
        // A letter without a modifier is refused with a beep but doesn't end the recording, so
        // Shift+K right after it is still taken: one beep and one shortcut.
        QTest::newRow("bare k beeps, then shift k")
            << K{QKeyCombination(Qt::Key_K), Qt::SHIFT | Qt::Key_K}
            << std::optional(HotKeyCombo{40, HotKeyCombo::shift}) << false << 1;
        QTest::newRow("bare k keeps recording")
            << K{QKeyCombination(Qt::Key_K)} << unchanged << true << 1;
        QTest::newRow("bare return beeps")
            << K{QKeyCombination(Qt::Key_Return)} << unchanged << true << 1;
        // Pressing a modifier is how a combination begins, so by itself it neither beeps nor ends
        // the recording.
        QTest::newRow("modifier alone") << K{Qt::SHIFT | Qt::Key_Shift} << unchanged << true << 0;
        // Escape ends the recording and keeps the shortcut, with Ctrl held as well, so Ctrl+Escape
        // can't be recorded.
        QTest::newRow("escape") << K{QKeyCombination(Qt::Key_Escape)} << unchanged << false << 0;
        QTest::newRow("ctrl escape") << K{Qt::CTRL | Qt::Key_Escape} << unchanged << false << 0;
        // Backspace and Delete remove the shortcut and end the recording, also with a modifier
        // held, as Alt+Delete shows. They can't become shortcuts themselves in these forms.
        QTest::newRow("backspace")
            << K{QKeyCombination(Qt::Key_Backspace)} << cleared << false << 0;
        QTest::newRow("alt delete") << K{Qt::ALT | Qt::Key_Delete} << cleared << false << 0;
        QTest::newRow("ctrl q, not quit")
            << K{Qt::CTRL | Qt::Key_Q} << std::optional(HotKeyCombo{12, HotKeyCombo::command})
            << false << 0;
        QTest::newRow("ctrl comma")
            << K{Qt::CTRL | Qt::Key_Comma} << std::optional(HotKeyCombo{43, HotKeyCombo::command})
            << false << 0;
        QTest::newRow("super alt f1")
            << K{Qt::META | Qt::ALT | Qt::Key_F1}
            << std::optional(HotKeyCombo{122, HotKeyCombo::control | HotKeyCombo::option}) << false
            << 0;
    }

    // Real key events while recording; the window's own Ctrl+Q and Ctrl+, never fire.
    void recorder()
    {
        QFETCH(QList<QKeyCombination>, keys);
        QFETCH(std::optional<HotKeyCombo>, combo);
        QFETCH(bool, recording);
        QFETCH(int, beeps);

        Window window(SettingsTab::general);
        // Stands in for the window's own shortcuts. While the field records, it has to get Ctrl+Q
        // and Ctrl+, before Qt's shortcut handling does, or the action would fire and the count
        // below would not be 0.
        auto *quit = new QAction(&window.view);
        quit->setShortcuts(
            {QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_Comma)});
        window.view.addAction(quit);
        QSignalSpy quits(quit, &QAction::triggered);
        auto *field = window.content()->findChild<HotKeyField *>();
        int rung = 0;
        // Puts a counter in place of the field's bell, so that the beeps can be counted and none
        // is heard.
        field->bell = [&rung] { ++rung; };
        QVERIFY(field->clearButton()->isVisible());

        QTest::mouseClick(field->shortcutButton(), Qt::LeftButton);
        QVERIFY(field->isRecording());
        QCOMPARE(field->shortcutButton()->text(), u"Press shortcut…"_s);
        QVERIFY(!field->clearButton()->isVisible());
        QSignalSpy saves(&window.settings, &AppSettings::dataChanged);
        // The keys go to the window and not to the field, so the recorder has to catch them there.
        for (const QKeyCombination key : keys)
            QTest::keyClick(&window.view, key.key(), key.keyboardModifiers());

        QCOMPARE(quits.count(), 0);
        QCOMPARE(rung, beeps);
        QCOMPARE(field->isRecording(), recording);
        QCOMPARE(window.settings.data().hotKey, combo);
        // A combination equal to the default means that nothing was recorded, and then nothing may
        // be written. Clearing or replacing the shortcut saves once, however many keys it took.
        QCOMPARE(saves.count(), combo == HotKeyCombo::defaultShortcut() ? 0 : 1);
        // In the rows that are still recording there is no final text to compare, and the window's
        // shortcuts are still held back.
        if (!recording) {
            QCOMPARE(field->shortcutButton()->text(), combo ? combo->display() : u"Not set"_s);
            QCOMPARE(field->clearButton()->isVisible(), combo.has_value());
            // Idle again: the window's shortcut works.
            QTest::keyClick(&window.view, Qt::Key_Q, Qt::ControlModifier);
            QCOMPARE(quits.count(), 1);
        }
    }

    // A recorded key shows by its name, whichever key of the keyboard it is.
    void recorderNamesTheKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("face");
        QTest::newRow("F5") << int(Qt::Key_F5) << Qt::KeyboardModifiers(Qt::ControlModifier)
                            << u"Ctrl+F5"_s;
        QTest::newRow("Insert") << int(Qt::Key_Insert)
                                << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier)
                                << u"Ctrl+Alt+Insert"_s;
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                 << u"Shift+Page Up"_s;
        // The keypad's 5 has the same key code as the one in the digit row and differs by the
        // keypad flag. That flag must end up in the key's name and not among the modifiers.
        QTest::newRow("keypad 5") << int(Qt::Key_5)
                                  << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::KeypadModifier)
                                  << u"Ctrl+Keypad 5"_s;
    }
    void recorderNamesTheKey()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, face);
        Window window(SettingsTab::general);
        auto *field = window.content()->findChild<HotKeyField *>();
        QTest::mouseClick(field->shortcutButton(), Qt::LeftButton);
        QVERIFY(field->isRecording());
        QTest::keyClick(&window.view, Qt::Key(key), modifiers);
        QVERIFY(!field->isRecording());
        QCOMPARE(field->shortcutButton()->text(), face);
    }

    void recorderStopsOnClickAndTabSwitch()
    {
        Window window(SettingsTab::general);
        auto *quit = new QAction(&window.view);
        quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        window.view.addAction(quit);
        QSignalSpy quits(quit, &QAction::triggered);
        auto *field = window.content()->findChild<HotKeyField *>();

        QTest::mouseClick(field->shortcutButton(), Qt::LeftButton);
        // A second click on the button ends the recording without a key and shows the stored
        // shortcut again, which is the default here.
        QTest::mouseClick(field->shortcutButton(), Qt::LeftButton);
        QVERIFY(!field->isRecording());
        QCOMPARE(field->shortcutButton()->text(), u"Ctrl+Alt+P"_s);

        QTest::mouseClick(field->shortcutButton(), Qt::LeftButton);
        QVERIFY(field->isRecording());
        // Leaves the tab in the middle of a recording. The capture of keys has to end with the
        // field, or it would swallow the Ctrl+Q sent next and the window's action would not fire.
        window.nav.setTab(SettingsTab::ports);
        QTest::keyClick(&window.view, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(quits.count(), 1);
        QCOMPARE(window.settings.data().hotKey, HotKeyCombo::defaultShortcut());

        window.nav.setTab(SettingsTab::general);
        // Looked up again because General was built anew; the earlier pointer belongs to the tab
        // that was left.
        field = window.content()->findChild<HotKeyField *>();
        QSignalSpy saves(&window.settings, &AppSettings::dataChanged);
        QTest::mouseClick(field->clearButton(), Qt::LeftButton);
        QCOMPARE(saves.count(), 1);
        QCOMPARE(window.settings.data().hotKey, std::nullopt);
        QCOMPARE(field->shortcutButton()->text(), u"Not set"_s);
        QVERIFY(!field->clearButton()->isVisible());
    }

    // "Open in" offers the desktop's default browser by name and the installed catalogue
    // browsers; the default stores no browser at all.
    void browserPicker()
    {
        const QString apps = m_home.filePath(u"data/applications/"_s);
        writeFile(apps + u"firefox.desktop"_s,
                  "[Desktop Entry]\nType=Application\nName=Firefox Web Browser\nExec=true %u\n");
        writeFile(apps + u"chromium.desktop"_s,
                  "[Desktop Entry]\nType=Application\nName=Chromium\nExec=true %u\n");
        // missing.desktop comes first but isn't installed, so the default has to be the next entry
        // of the list, firefox.desktop.
        writeFile(
            m_home.filePath(u"config/mimeapps.list"_s),
            "[Default Applications]\nx-scheme-handler/https=missing.desktop;firefox.desktop;\n");

        SettingsData data;
        data.browserBundleID = u"chromium.desktop"_s;
        Window window(SettingsTab::general, data);
        QComboBox *picker =
            static_cast<SPickerRow *>(row(window.content(), u"Open in"_s))->picker();
        QStringList items;
        for (int i = 0; i < picker->count(); ++i)
            items.append(picker->itemText(i));
        // The default is named as its desktop file says, "Firefox Web Browser", while the entries
        // below it use the catalogue's shorter names. Firefox is therefore there twice, once as
        // the default and once as a fixed choice.
        QCOMPARE(items, (QStringList{u"Default Browser (Firefox Web Browser)"_s, u"Firefox"_s,
                                     u"Chromium"_s}));
        QCOMPARE(picker->currentText(), u"Chromium"_s);

        picker->setFocus();
        // Home moves to the first item, the default. It is stored as no browser, so that a later
        // change of the desktop's default is followed; in the file the key may be missing or null.
        QTest::keyClick(picker, Qt::Key_Home);
        QCOMPARE(picker->currentIndex(), 0);
        QCOMPARE(window.settings.data().browserBundleID, std::nullopt);
        QVERIFY(!stored().contains(u"browserBundleID"_s) ||
                stored().value(u"browserBundleID"_s).isNull());
        // One step down from the default is index 1, which stores the desktop file's name and not
        // the title shown.
        QTest::keyClick(picker, Qt::Key_Down);
        QCOMPARE(window.settings.data().browserBundleID, u"firefox.desktop"_s);

        // A saved browser that is gone has no item.
        window.settings.update([](SettingsData &d) { d.browserBundleID = u"gone.desktop"_s; });
        QCOMPARE(picker->currentIndex(), -1);

        // The browsers are looked up when the tab is built, not on every change.
        writeFile(apps + u"brave-browser.desktop"_s,
                  "[Desktop Entry]\nType=Application\nName=Brave\nExec=true %u\n");
        // An unrelated change makes the tab refresh itself. Brave is installed by now, yet the
        // picker must keep its three items.
        window.settings.update([](SettingsData &d) { d.useHTTPS = false; });
        QCOMPARE(picker->count(), 3);
        // Going to Ports and back builds General anew, and the new lookup finds Brave: the default
        // and three browsers make four. The picker has to be fetched again as well.
        window.nav.setTab(SettingsTab::ports);
        window.nav.setTab(SettingsTab::general);
        picker = static_cast<SPickerRow *>(row(window.content(), u"Open in"_s))->picker();
        QCOMPARE(picker->count(), 4);
    }

    void noDefaultBrowserIsNamedBrowser()
    {
        // init() has removed the desktop entries and mimeapps.list, so there is no default browser
        // to name. The general word stands in for it, and the default is the one item left.
        Window window(SettingsTab::general);
        QComboBox *picker =
            static_cast<SPickerRow *>(row(window.content(), u"Open in"_s))->picker();
        QCOMPARE(picker->count(), 1);
        QCOMPARE(picker->itemText(0), u"Default Browser (Browser)"_s);
        QCOMPARE(picker->currentIndex(), 0);
    }

    void editorPicker()
    {
        const QString apps = m_home.filePath(u"data/applications/"_s);
        SettingsData data;
        // A terminal that isn't installed. It stays in the settings through both windows below, to
        // show how the picker treats a choice whose program is missing.
        data.terminalBundleID = u"gone.desktop"_s;
        {
            // This window has a scope of its own so that it is gone before the desktop files are
            // written. The second window is built after them and finds them.
            Window window(SettingsTab::projects, data);
            QComboBox *editor =
                static_cast<SPickerRow *>(row(window.content(), u"Editor"_s))->picker();
            QCOMPARE(editor->count(), 1);
            QCOMPARE(editor->currentText(), u"None found"_s);
        }
        writeFile(apps + u"code.desktop"_s,
                  "[Desktop Entry]\nType=Application\nName=Code\nExec=true %F\n");
        writeFile(apps + u"dev.zed.Zed.desktop"_s,
                  "[Desktop Entry]\nType=Application\nName=Zed\nExec=true %F\n");
        writeFile(apps + u"org.kde.konsole.desktop"_s,
                  "[Desktop Entry]\nType=Application\nName=Konsole\nExec=true\n");
        Window window(SettingsTab::projects, data);
        QComboBox *editor = static_cast<SPickerRow *>(row(window.content(), u"Editor"_s))->picker();
        QComboBox *terminal =
            static_cast<SPickerRow *>(row(window.content(), u"Terminal"_s))->picker();
        // Three applications are installed, but each is offered by the picker for its own kind:
        // two editors here, and Konsole under the terminals.
        QCOMPARE(editor->count(), 2);
        // No editor has been chosen, so the first one found is shown, under the catalogue's name
        // and not the "Code" of its desktop file.
        QCOMPARE(editor->currentText(), u"Visual Studio Code"_s);
        QCOMPARE(terminal->count(), 2);
        // Unlike the browser picker, which shows no item for a missing browser, this one adds the
        // stored name as an entry after those found: Konsole and gone.desktop make two. The user's
        // choice thus stays visible.
        QCOMPARE(terminal->itemText(1), u"gone.desktop"_s);
        QCOMPARE(terminal->currentText(), u"gone.desktop"_s);

        QSignalSpy saves(&window.settings, &AppSettings::dataChanged);
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_Down);
        QCOMPARE(saves.count(), 1);
        QCOMPARE(window.settings.data().editorBundleID, u"dev.zed.Zed.desktop"_s);
    }

    void notificationSettingsLink()
    {
        {
            // With no desktop entry installed there is nothing to open, so the link is disabled.
            // The scope closes this window before the entries are written for the next one.
            Window window(SettingsTab::alerts);
            QVERIFY(!window.tab<AlertsTab>()->notificationSettingsButton()->isEnabled());
        }
        // The GNOME entry's command creates this file, so the file proves that a click really
        // started the program of that entry.
        const QString record = m_home.filePath(u"opened"_s);
        const QString apps = m_home.filePath(u"data/applications/"_s);
        writeFile(apps + u"xfce4-notifyd-config.desktop"_s,
                  "[Desktop Entry]\nType=Application\nName=Xfce\nExec=true\n");
        writeFile(apps + u"gnome-notifications-panel.desktop"_s,
                  "[Desktop Entry]\nType=Application\nName=Notifications\nExec=touch " +
                      QFile::encodeName(record) + "\n");
        Window window(SettingsTab::alerts);
        QAbstractButton *link = window.tab<AlertsTab>()->notificationSettingsButton();
        QVERIFY(link->isEnabled());
        QCOMPARE(Platform::DesktopEntries::notificationSettings(),
                 u"gnome-notifications-panel.desktop"_s);
        QTest::mouseClick(link, Qt::LeftButton);
        // The program runs as a process of its own and finishes some time after the click, hence
        // the wait.
        QTRY_VERIFY(QFile::exists(record));
    }

    void aboutTab()
    {
        int checks = 0;
        QList<bool> written;
        const auto controls = [&](bool enabled) {
            return UpdateControls{enabled, [] { return true; },
                                  [&written](bool on) { written.append(on); },
                                  [&checks] { ++checks; }};
        };
        AboutTab off(controls(false));
        QVERIFY(!off.updateSwitch()->isEnabled());
        QVERIFY(row(&off, u"Updates are off in test builds"_s));
        // The check still runs when the switch is disabled, so "Check Now" doesn't depend on
        // automatic updates.
        QTest::mouseClick(off.checkNowButton(), Qt::LeftButton);
        QCOMPARE(checks, 1);
        QVERIFY(written.isEmpty());

        AboutTab on(controls(true));
        QVERIFY(on.updateSwitch()->isChecked());
        QVERIFY(row(&on, u"Checks once a day"_s));
        // Showing the state that was read must not be passed back through the setter. The log
        // stays empty until the user clicks the switch, and then holds a single false.
        QVERIFY(written.isEmpty());
        on.show();
        QVERIFY(QTest::qWaitForWindowExposed(&on));
        QTest::mouseClick(on.updateSwitch(), Qt::LeftButton);
        QCOMPARE(written, QList<bool>{false});

        // Three numbers and a build number in brackets, for instance "Version 1.2.3 (45)".
        QVERIFY(QRegularExpression(u"^Version \\d+\\.\\d+\\.\\d+ \\(\\d+\\)$"_s)
                    .match(AboutTab::version())
                    .hasMatch());
        QCOMPARE(on.findChild<Views::ColorLabel *>(u"version"_s)->text(), AboutTab::version());
        QVERIFY(AppLinks::website() && AppLinks::changelog());
        QCOMPARE(AppLinks::feedback()->scheme(), u"mailto"_s);
        QCOMPARE(AppLinks::feedback()->query(QUrl::FullyDecoded),
                 u"subject=Tide Warden feedback"_s);
    }

    void welcome()
    {
        // The second argument makes the settings persist, which this test needs because it reads
        // the file with stored() below.
        AppSettings settings(SettingsData(), true);
        int starts = 0;
        WelcomeView view(settings, [&starts] { ++starts; });
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QVERIFY(view.loginCheckBox()->isChecked());

        QSignalSpy saves(&settings, &AppSettings::dataChanged);
        QTest::mouseClick(view.loginCheckBox(), Qt::LeftButton);
        QCOMPARE(saves.count(), 1);
        QCOMPARE(settings.data().launchAtLogin, false);
        QCOMPARE(stored().value(u"launchAtLogin"_s), QJsonValue(false));
        // The check box saves at once and doesn't wait for the start button, and it doesn't start
        // anything by itself.
        QCOMPARE(starts, 0);

        QTest::mouseClick(view.startButton(), Qt::LeftButton);
        QCOMPARE(starts, 1);
        QTest::mouseClick(view.startButton(), Qt::LeftButton);
        QCOMPARE(starts, 2);
        // Return anywhere in the window works as the start button. Starting writes no settings, so
        // the one save from the check box remains the only one.
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(starts, 3);
        QCOMPARE(saves.count(), 1);

        // A change made outside the window has to reach the check box, so the binding works in
        // both directions.
        settings.update([](SettingsData &data) { data.launchAtLogin = true; });
        QVERIFY(view.loginCheckBox()->isChecked());
        QCOMPARE(view.width(), 560);
        QVERIFY(view.findChild<Views::ColorLabel *>(u"pitch"_s)->width() <= 380);
    }

    // The content area shows the window's own ground, and a table card's header and bar keep
    // the card's corners round: outside them lies that ground too.
    void surfacesAndCardCorners_data()
    {
        QTest::addColumn<Views::Scheme>("scheme");
        QTest::newRow("light") << Views::Scheme::light;
        QTest::newRow("dark") << Views::Scheme::dark;
    }
    void surfacesAndCardCorners()
    {
        QFETCH(Views::Scheme, scheme);
        // These settings don't persist, as the test looks at colours and has nothing to read from
        // the file.
        AppSettings settings(SettingsData(), false);
        PortStore store(settings);
        SettingsNav nav;
        nav.setTab(SettingsTab::ports);
        SettingsView view(nav, settings, store, std::nullopt);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.adjustSize();
        const QImage image = ViewShots::grab(&view, scheme);
        const QColor ground = Views::Theme::settingsBG.resolve(scheme);
        // A point 8 in from the corner of the scroll area, where no card is expected, so the bare
        // ground should show.
        const QPoint content = view.scrollArea()->mapTo(&view, QPoint(8, 8));
        QCOMPARE(image.pixelColor(content), ground);

        auto *ports = qobject_cast<PortsTab *>(view.tabContent());
        const QWidget *header = ports->hiddenTable()->findChild<TableHeader *>();
        const QWidget *bar = ports->hiddenTable()->bar();
        QVERIFY(header && header->isVisible());
        // One pixel in from the corner is still outside the rounded shape. If the header painted
        // its full rectangle, its own shade would be found here in place of the ground. The bar is
        // probed in the same way at its bottom left, where height - 2 is the last row but one.
        QCOMPARE(image.pixelColor(header->mapTo(&view, QPoint(1, 1))), ground);
        QCOMPARE(image.pixelColor(bar->mapTo(&view, QPoint(1, bar->height() - 2))), ground);
        // Away from the corners the header and the bar keep their shade.
        QVERIFY(image.pixelColor(header->mapTo(&view, QPoint(40, 2))) != ground);
    }

    // What assistive technologies read from the settings' real widgets: each control named
    // by its row, its label or its placeholder, with the role and states its painting shows.
    void accessibility_data()
    {
        QTest::addColumn<SettingsTab>("tab");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QAccessible::Role>("role");
        // The states set, a leading "!" for those not set, "label T" for a labelling element;
        // "role": the element of that name that has the role, where several share the name.
        QTest::addColumn<QStringList>("states");
        // Inside this function the name hides the helper row() from the top of the program; here
        // it adds one line to the test table.
        const auto row = [](const char *name, SettingsTab tab, const QString &element,
                            QAccessible::Role role, const QStringList &states) {
            QTest::newRow(name) << tab << element << role << states;
        };
        using A = QAccessible;
        const SettingsTab general = SettingsTab::general;
        row("switch row", general, u"Launch at login"_s, A::CheckBox, {u"checked"_s});
        // A pop-up menu's name is its value; its row's title is its label.
        row("picker row", general, u"Live (recommended)"_s, A::ComboBox, {u"label Refresh"_s});
        row("segment row", general, u"Send signal"_s, A::Grouping, {});
        row("selected segment", general, u"SIGTERM"_s, A::Button, {u"selected"_s});
        row("other segment", general, u"SIGKILL"_s, A::Button, {u"!selected"_s});
        row("selected tab", general, u"General"_s, A::PageTab, {u"selected"_s});
        row("other tab", general, u"About"_s, A::PageTab, {u"!selected"_s});
        row("port field", SettingsTab::ports, u"Lowest port"_s, A::EditableText, {});
        row("plus", SettingsTab::ports, u"Add hidden port"_s, A::Button, {u"!disabled"_s});
        row("plus of the folders", SettingsTab::projects, u"Add folder"_s, A::Button, {});
        row("minus, nothing selected", SettingsTab::projects, u"Remove folder"_s, A::Button,
            {u"disabled"_s});
        row("chip's cross", SettingsTab::alerts, u"Stop watching 5173"_s, A::Button, {});
        row("add field", SettingsTab::alerts, u"Add watched port"_s, A::EditableText, {});
        row("link", SettingsTab::alerts, u"Open Notification Settings…"_s, A::Link, {});
        row("group title", general, u"Scanning"_s, A::StaticText, {});
        row("footnote", general,
            u"Tide Warden reads sockets with /proc. Your own processes need no admin rights; "
            u"processes owned by other users stay hidden."_s,
            A::StaticText, {});
        row("row title", general, u"Refresh"_s, A::StaticText, {});
        // A button in a row keeps its own title.
        row("button of a row", SettingsTab::about, u"Check Now"_s, A::Button, {});
        // Its heading, a text of its own, also names it.
        row("table", SettingsTab::ports, u"Hidden ports"_s, A::List, {u"role"_s});
        row("column title", SettingsTab::ports, u"Process"_s, A::StaticText, {});
        row("table row by its cells", SettingsTab::ports, u"631, cupsd, Printing"_s, A::ListItem,
            {u"selectable"_s, u"!selected"_s});
        row("table cell", SettingsTab::ports, u"cupsd"_s, A::StaticText, {});
        row("marker chip that is on", SettingsTab::projects, u"package.json"_s, A::CheckBox,
            {u"checkable"_s, u"checked"_s});
    }
    void accessibility()
    {
        QFETCH(SettingsTab, tab);
        QFETCH(QString, name);
        QFETCH(QAccessible::Role, role);
        QFETCH(QStringList, states);
        Window window(tab);
        // removeAll() returns how many entries it took out, so this both removes "role" from the
        // states and tells whether it was there. If so, the role takes part in the search and
        // picks among elements that share a name; if not, the name alone finds the element and the
        // role is compared afterwards.
        const bool byRole = states.removeAll(u"role"_s) > 0;
        QAccessibleInterface *found =
            AccessibleTree::named(&window.view, name, byRole ? std::optional(role) : std::nullopt);
        QVERIFY2(found, qPrintable(name));
        QCOMPARE(found->role(), role);
        QStringList flags;
        for (const QString &expected : states) {
            // "label T" isn't a state but a relation, so it is checked here and kept out of the
            // flags. mid(6) cuts off "label " with its blank: "label Refresh" leaves "Refresh",
            // which must be the one and only label of the element.
            if (!expected.startsWith(u"label "_s)) {
                flags.append(expected);
                continue;
            }
            QStringList labels;
            for (const auto &[element, relation] : found->relations(QAccessible::Label))
                labels.append(element->text(QAccessible::Name));
            QCOMPARE(labels, QStringList{expected.mid(6)});
        }
        // The call gives back the flags that don't hold, so an empty list means success and a
        // failure names the states that are wrong.
        QCOMPARE(AccessibleTree::unmetStates(found, flags), QStringList());
    }

    // A list is one stop of the Tab chain; there the arrows choose its rows as clicks do, so
    // that Remove serves the keyboard too.
    void tableRowsFollowTheArrows()
    {
        Window window(SettingsTab::ports);
        TableSection *table = window.tab<PortsTab>()->hiddenTable();
        QCOMPARE(table->rows().size(), 2);
        QVERIFY(tabTo(table));
        QAbstractButton *remove = table->bar()->removeButton();
        // Reaching the list with Tab selects nothing yet. It takes an arrow key to choose a row
        // and enable Remove.
        QVERIFY(!remove->isEnabled());

        QTest::keyClick(table, Qt::Key_Down);
        QVERIFY(table->rows()[0]->isSelected());
        QVERIFY(remove->isEnabled());
        // The selection moves and doesn't grow: the first row has to be released when the second
        // one is chosen.
        QTest::keyClick(table, Qt::Key_Down);
        QVERIFY(!table->rows()[0]->isSelected());
        QVERIFY(table->rows()[1]->isSelected());
        QTest::keyClick(table, Qt::Key_Down); // the last stays chosen
        QVERIFY(table->rows()[1]->isSelected());
        QTest::keyClick(table, Qt::Key_Up);
        QVERIFY(table->rows()[0]->isSelected());
        QAccessibleInterface *row = QAccessible::queryAccessibleInterface(table->rows()[0]);
        // The choice made with the arrows must also be told to assistive technologies, not just
        // painted.
        QCOMPARE(AccessibleTree::unmetStates(row, {u"selected"_s}), QStringList());
    }

    // A tab of the bar reached with Tab draws the focus ring along its edge, in both
    // appearances, as the X server shows the window; the ring goes when the focus moves on.
    void tabFocusRingIsDrawn()
    {
        if (!onXServer())
            return;
        Window window(SettingsTab::general);
        const QList<QAbstractButton *> tabs =
            window.view.tabBar()->findChildren<QAbstractButton *>();
        // The selected tab is the bar's Tab stop.
        QAbstractButton *general = tabs[0];
        // Halfway down the tab's left edge, a point inside the ring's two points.
        const QPoint edge = general->mapTo(&window.view, QPoint(1, general->height() / 2));
        // Pending events are handled first, so that a repaint asked for by a change of focus is
        // under way before the picture is taken.
        const auto photograph = [&window] {
            QCoreApplication::processEvents();
            return Hairlines::photograph(&window.view);
        };
        QDir().mkpath(ViewShots::folder());
        for (const Views::Scheme scheme : {Views::Scheme::light, Views::Scheme::dark}) {
            Views::Appearance::apply(scheme);
            const QString name = scheme == Views::Scheme::dark ? u"dark"_s : u"light"_s;
            // In the second round the focus starts past this tab, so Tab has to go round the whole
            // chain before it comes back.
            QVERIFY(tabTo(general));
            // Filled inside the wait below: its comma expression takes a new photograph on each
            // try and yields the result of the colour test. The last photograph stays here and can
            // be saved.
            QImage focused;
            // The accent blends with the ground: more blue than red where the ring runs.
            QTRY_VERIFY((focused = photograph(),
                         focused.pixelColor(edge).blue() > focused.pixelColor(edge).red() + 40));
            QVERIFY(focused.save(ViewShots::folder() + u"/settings-focus-tab-%1.png"_s.arg(name)));
            QTest::keyClick(general, Qt::Key_Tab);
            QVERIFY(!general->hasFocus());
            // Blue may now exceed red by 10 at most, against more than 40 with the ring. A value
            // in between satisfies neither check, so a ring that is half faded can't pass for
            // either state.
            QImage away;
            QTRY_VERIFY((away = photograph(),
                         away.pixelColor(edge).blue() <= away.pixelColor(edge).red() + 10));
        }
    }

    // Tab walks the controls of a tab, never the scroll area that holds them.
    void scrollAreaIsNoTabStop()
    {
        Window window(SettingsTab::ports);
        QTest::keyClick(&window.view, Qt::Key_Tab);
        QWidget *first = QApplication::focusWidget();
        QVERIFY(first);
        QWidgetList stops;
        // Ends when a widget comes up for the second time, which closes the chain, when nothing
        // has the focus, or after 60 stops.
        for (QWidget *at = first; at && !stops.contains(at) && stops.size() < 60;
             at = QApplication::focusWidget()) {
            stops.append(at);
            QVERIFY2(!qobject_cast<QScrollArea *>(at), at->metaObject()->className());
            QTest::keyClick(at, Qt::Key_Tab);
        }
        // The walk has to have met several controls; a focus that stayed where it was would end
        // the loop at once and show nothing about the chain.
        QVERIFY(stops.size() > 3);
    }

    // The hairlines at the screen's own pixels, photographed on an X server at each scale:
    // the n - 1 lines between a card's n rows and the line under the tab bar, each on whole
    // device pixels, all of one strength.
    void hairlinesAtEveryScale_data() { addScaleRows(); }
    // Qt reads QT_SCALE_FACTOR when the application starts, so a running program can't change its
    // scale. The measuring is therefore done by running the test below again in a child process
    // for each scale.
    void hairlinesAtEveryScale() { rerunAtScale("hairlinesOnTheScreen"); }
    void hairlinesOnTheScreen()
    {
        // In the ordinary run the platform may be another one, without an X server to photograph,
        // so the test skips itself there.
        if (QGuiApplication::platformName() != u"xcb"_s)
            QSKIP("the child run of hairlinesAtEveryScale");
        AppSettings settings(SettingsData(), false);
        PortStore store(settings);
        SettingsNav nav;
        SettingsView view(nav, settings, store, std::nullopt);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const qreal ratio = view.devicePixelRatio();
        // Confirms that the requested scale is really in effect; without this, the measurements
        // would be made at another scale than the pictures are named for.
        QCOMPARE(ratio, qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
        // Turns points into whole device pixels: at a ratio of 1.5, 4 points become 6 pixels.
        const auto inset = [ratio](qreal points) { return qRound(points * ratio); };

        // Collects all deviations into one text and leaves the verdict to the caller, so that a
        // failure lists everything wrong in a photograph and not just the first thing. An empty
        // text means that nothing was found.
        const auto problems = [&](const QImage &photo) {
            QStringList found;
            QList<Hairlines::Line> all;
            for (const SettingsCard *card : view.tabContent()->findChildren<SettingsCard *>()) {
                int rows = 0;
                for (int i = 0; i < card->rows()->count(); ++i) {
                    // A layout item without a widget gives null here, and a hidden row takes no
                    // part in the drawing; neither is counted. A card with four rows showing must
                    // have three lines.
                    const QWidget *row = card->rows()->itemAt(i)->widget();
                    rows += row && !row->isHidden();
                }
                const auto lines =
                    Hairlines::acrossCard(photo, card, &view, ratio, SettingsCard::radius);
                if (lines.size() != rows - 1)
                    found.append(u"%1 lines between %2 rows of the card at %3"_s.arg(lines.size())
                                     .arg(rows)
                                     .arg(card->mapTo(&view, QPoint()).y()));
                all += lines;
            }
            // The lines of all cards are judged together, so a line that is fainter or stronger in
            // one card than in the others is noticed as well.
            if (const QString strength = Hairlines::oneStrength(all); !strength.isEmpty())
                found.append(strength);
            // Along the tab bar's bottom edge, on the bar's own pixels, as thick as the others.
            const QRect bar = Hairlines::devicePixels(view.tabBar(), &view, ratio);
            // Looks down one column of pixels, 4 points in from the bar's left end, over the last
            // 4 points of its height and just past its edge.
            const auto barLine = Hairlines::across(photo, bar.left() + inset(4),
                                                   bar.bottom() - inset(4), bar.bottom() + 1);
            if (barLine.size() != 1 ||
                barLine.first().top + barLine.first().thickness != bar.bottom() + 1 ||
                (!all.isEmpty() && barLine.first().thickness != all.first().thickness))
                found.append(u"no hairline along the bottom of the tab bar"_s);
            return found.join(u"; "_s);
        };
        for (const Views::Scheme scheme : {Views::Scheme::light, Views::Scheme::dark}) {
            Views::Appearance::apply(scheme);
            const QColor ground = Views::Theme::settingsBG.resolve(scheme);
            // The photograph is measured in device pixels and the widget in points, so the
            // position has to be multiplied by the ratio.
            const QPoint content = view.scrollArea()->mapTo(&view, QPoint(8, 8)) * ratio;
            // The screen may still show the earlier appearance for a while. The wait below
            // photographs again until the ground has the new colour, for up to 10 seconds, and the
            // measuring then uses that last picture.
            QImage photo;
            QTRY_VERIFY_WITH_TIMEOUT(
                (photo = Hairlines::photograph(&view), photo.pixelColor(content) == ground), 10000);
            QDir().mkpath(ViewShots::folder());
            photo.save(u"%1/hairlines-settings-%2-%3.png"_s.arg(
                ViewShots::folder(), qEnvironmentVariable("QT_SCALE_FACTOR"),
                scheme == Views::Scheme::dark ? u"dark"_s : u"light"_s));
            QCOMPARE(problems(photo), QString());
        }
        Views::Appearance::apply(Views::Scheme::light);
    }

    // Every tab and the welcome window, light and dark, for a person to look at.
    void screens()
    {
        // Sample data, so that the tables and captions in the pictures aren't empty. The settings
        // built from it don't persist.
        SettingsData data;
        data.projectFolders = {QDir::homePath() + u"/code"_s, u"/srv/www"_s};
        data.customNames = {CustomName{QUuid::createUuid(), 5432, u"Postgres (local)"_s},
                            CustomName{QUuid::createUuid(), 8025, u"Mailpit inbox"_s}};
        AppSettings settings(data, false);
        PortStore store(settings);
        store.setPorts({listener(10, 3000, QDir::homePath() + u"/code/shop"_s),
                        listener(11, 5173, QDir::homePath() + u"/code/blog"_s)});
        SettingsNav nav;
        SettingsView view(nav, settings, store, std::nullopt);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        for (const TabPage &page : tabPages()) {
            nav.setTab(page.tab);
            // The tabs differ in height, so the window has to be fitted again after each switch,
            // before its picture is taken.
            view.adjustSize();
            const QStringList written = ViewShots::save(&view, u"settings-"_s + rawValue(page.tab));
            QCOMPARE(written.size(), 2);
        }
        // The Ports tab with its form open.
        nav.setTab(SettingsTab::ports);
        view.adjustSize();
        auto *ports = qobject_cast<PortsTab *>(view.tabContent());
        QTest::mouseClick(ports->hiddenTable()->bar()->addButton(), Qt::LeftButton);
        // Submitting the empty form is refused, which leaves the popover open with its error text
        // showing, and that is the state to be pictured.
        ports->openPopover()->form()->submit();
        QCOMPARE(ViewShots::save(ports->openPopover(), u"settings-hidden-form"_s).size(), 2);
        ports->openPopover()->close();

        WelcomeView welcome(settings, [] {});
        welcome.show();
        QVERIFY(QTest::qWaitForWindowExposed(&welcome));
        welcome.adjustSize();
        QCOMPARE(ViewShots::save(&welcome, u"welcome"_s).size(), 2);
        Views::Appearance::apply(Views::Scheme::light);
    }
};

// Creates a full QApplication, which the widgets in these tests can't do without.
QTEST_MAIN(SettingsWindowTest)
#include "tst_settingswindow.moc"
