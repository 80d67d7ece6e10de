// What a screen reader reads through the accessibility bus: the AT-SPI client of the tests
// against widgets of this process, and against the running application.

#include "AccessibilityBus.h"
#include "AppProcess.h"
#include "DesktopSession.h"
#include "LaunchedApp.h"
#include "Listener.h"
#include "PrivateNetwork.h"
#include "ProjectTree.h"
#include "TestProcess.h"

#include "AppDelegate.h"
#include "PortStore.h"
#include "SettingsTables.h"
#include "StatusItemController.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;
using namespace AtspiClient;

namespace {

// The desktop of the whole program: an X server, a session bus and the accessibility bus
// on it, all in place before the QApplication so that its bridge connects.
struct Desktop
{
    XServer display;
    PrivateBus session;
    AccessibilityBus accessibility;
};

Desktop *desktop = nullptr;

// The element of the application `pid` once it has published itself (at most 30 s of
// asking), else empty.
QJsonObject publishedApplication(qint64 pid)
{
    QJsonObject application;
    const auto published = [&] {
        const QJsonArray applications =
            desktop->accessibility.tree(pid).value(u"children"_s).toArray();
        application = applications.isEmpty() ? QJsonObject() : applications.first().toObject();
        return !application.isEmpty();
    };
    if (!QTest::qWaitFor(published, 30'000))
        return {};
    return application;
}

// The application on the test's desktop, in a home of its own holding a Vite project whose
// server listens on 5173.
class RunningApp
{
public:
    explicit RunningApp(bool onboarded)
    {
        m_error = home.error();
        if (!m_error.isEmpty())
            return;
        const QString project = home.path() + u"/viteapp"_s;
        ProjectTree tree{{u"viteapp/package.json"_s,
                          R"({"name": "viteapp", "devDependencies": {"vite": "^5.0.0"}})"},
                         {u"viteapp/vite.config.js"_s, "export default {}\n"}};
        if (onboarded)
            tree.append({u"config/tidewarden/settings.v1.json"_s, R"({"hasOnboarded":true})"});
        m_error = writeTree(home.path(), tree);
        if (!m_error.isEmpty())
            return;
        server = std::make_unique<TestProcess>(QStringList{u"listen"_s, u"127.0.0.1"_s, u"5173"_s},
                                               project);
        m_error = server->error();
        if (!m_error.isEmpty())
            return;
        app = std::make_unique<AppProcess>(home.environment(u"xcb"_s));
        m_error = app->start();
    }

    QString error() const { return m_error; }
    // The application's element once it has published itself, else empty.
    QJsonObject tree() const { return publishedApplication(app->pid()); }
    // Starts the application once more, which shows or hides the first one's panel.
    bool togglePanel()
    {
        // The first start answers a second one once it runs.
        if (tree().isEmpty())
            return false;
        AppProcess again(home.environment(u"xcb"_s));
        return again.run({}, 30'000) == 0;
    }

    AppHome home;
    std::unique_ptr<TestProcess> server;
    std::unique_ptr<AppProcess> app;

private:
    QString m_error;
};

// The elements of `node`'s subtree that `match` takes and that show.
QList<QJsonObject> showing(const QJsonObject &node, const Match &match)
{
    return find(node, [&](const QJsonObject &element) {
        return hasState(element, u"showing"_s) && match(element);
    });
}

// The first element that `match` takes among `node`'s showing ones; empty when none does.
QJsonObject first(const QJsonObject &node, const Match &match)
{
    const QList<QJsonObject> found = showing(node, match);
    return found.isEmpty() ? QJsonObject() : found.first();
}

QStringList names(const QList<QJsonObject> &elements)
{
    QStringList names;
    for (const QJsonObject &element : elements)
        names.append(element.value(u"name"_s).toString());
    return names;
}

// The application's tree once `match` takes one of its showing elements (at most 30 s of
// reading it again); the last tree read otherwise.
QJsonObject treeShowing(const RunningApp &app, const Match &match)
{
    QJsonObject tree;
    const auto found = [&] {
        tree = app.tree();
        return !showing(tree, match).isEmpty();
    };
    static_cast<void>(QTest::qWaitFor(found, 30'000));
    return tree;
}

// Another program's window that takes the keyboard while it lives, as the program the user
// works in when the panel is called up.
class OtherProgram
{
public:
    OtherProgram() : m_connection(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 50, 50,
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(m_connection, m_window);
        takeKeyboard();
    }
    ~OtherProgram() { xcb_disconnect(m_connection); }
    OtherProgram(const OtherProgram &) = delete;
    OtherProgram &operator=(const OtherProgram &) = delete;

    void takeKeyboard()
    {
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_PARENT, m_window, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }
    bool hasKeyboard() const
    {
        xcb_get_input_focus_reply_t *focus =
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
        const bool has = focus && focus->focus == m_window;
        std::free(focus);
        return has;
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_window;
};

// The listeners of a machine that never changes.
TideWarden::PortStore::Engine fixedMachine()
{
    return machineWith(
        {Listener(5173).project(u"storefront"_s, u"/srv/storefront"_s, u"package.json"_s),
         Listener(5432, 812, u"postgres"_s)});
}

// What a screen reader is told next: the first event of `type` after the `seen` ones whose
// element `match` takes, and where the reading stopped; empty when none came in time.
QJsonObject nextEvent(AtspiEvents &events, qsizetype &seen, const QString &type, const Match &match)
{
    QJsonObject found;
    (void)QTest::qWaitFor(
        [&] {
            const QList<QJsonObject> all = events.events();
            while (seen < all.size()) {
                const QJsonObject &event = all.at(seen++);
                if (event.value(u"type"_s).toString() == type &&
                    event.value(u"detail1"_s).toInt() == 1 &&
                    match(event.value(u"source"_s).toObject())) {
                    found = event;
                    return true;
                }
            }
            return false;
        },
        20'000);
    return found;
}

// The element the next focus event names, as "role: name".
QString nextFocus(AtspiEvents &events, qsizetype &seen)
{
    const QJsonObject event = nextEvent(events, seen, u"object:state-changed:focused"_s,
                                        [](const QJsonObject &) { return true; });
    const QJsonObject source = event.value(u"source"_s).toObject();
    return event.isEmpty()
               ? u"no focus event"_s
               : source.value(u"role"_s).toString() + u": "_s + source.value(u"name"_s).toString();
}

// Returns once the program's bridge sends what the client asked for: the client listens at
// once, the bridge learns of it a moment later. A probe of this process shows again and
// changes its name until the client has heard both.
bool heardByClient(AtspiEvents &events)
{
    QWidget window;
    auto *probe = new QWidget(&window);
    window.show();
    int round = 0;
    return QTest::qWaitFor(
        [&] {
            probe->hide();
            probe->setAccessibleName(u"probe %1"_s.arg(++round));
            probe->show();
            bool shown = false, named = false;
            for (const QJsonObject &event : events.events()) {
                if (!event.value(u"source"_s)[u"name"_s].toString().startsWith(u"probe "_s))
                    continue;
                const QString type = event.value(u"type"_s).toString();
                shown |= type == u"object:state-changed:showing"_s;
                named |= type == u"object:property-change:accessible-name"_s;
            }
            return shown && named;
        },
        20'000);
}

} // namespace

class AccessibilityTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void clientReadsWidgetsAndFollowsFocus();
    void everyWindowIsReachableAsAWindow();
    void panelTextsReadAsTheyShow();
    void controlsKeepTheirNamesAndStates();
    void panelKeyboardIsFollowedOnTheBus();
    void toastIsReadOutAsItComes();
    void formErrorIsReadOutAsItShows();
};

void AccessibilityTest::init()
{
    QVERIFY2(desktop->display.error().isEmpty(), qPrintable(desktop->display.error()));
    QVERIFY2(desktop->session.error().isEmpty(), qPrintable(desktop->session.error()));
    // A machine without at-spi2-core cannot run these.
    if (!desktop->accessibility.error().isEmpty())
        QSKIP(qPrintable(u"no accessibility bus: "_s + desktop->accessibility.error()));
}

void AccessibilityTest::clientReadsWidgetsAndFollowsFocus()
{
    QWidget window;
    window.setWindowTitle(u"Probe"_s);
    auto *layout = new QVBoxLayout(&window);
    auto *label = new QLabel(u"Port 5173"_s);
    auto *field = new QLineEdit;
    field->setAccessibleName(u"Search"_s);
    label->setBuddy(field);
    auto *button = new QPushButton(u"Check Now"_s);
    layout->addWidget(label);
    layout->addWidget(field);
    layout->addWidget(button);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QJsonObject application = publishedApplication(QCoreApplication::applicationPid());
    QVERIFY2(!application.isEmpty(), "this process never appeared on the accessibility bus");
    // A plain widget as a window, so any role.
    const QList<QJsonObject> windows = find(application, is({}, u"Probe"_s));
    QCOMPARE(windows.size(), 1);
    const QList<QJsonObject> buttons = find(windows.first(), is(u"push button"_s, u"Check Now"_s));
    QCOMPARE(buttons.size(), 1);
    QVERIFY2(hasState(buttons.first(), u"focusable"_s), qPrintable(brief(buttons.first())));
    QCOMPARE(find(windows.first(), is(u"label"_s, u"Port 5173"_s)).size(), 1);
    const QList<QJsonObject> fields = find(windows.first(), is(u"text"_s, u"Search"_s));
    QCOMPARE(fields.size(), 1);
    QCOMPARE(fields.first().value(u"relations"_s)[u"labelled-by"_s].toArray(),
             QJsonArray{u"Port 5173"_s});

    AtspiEvents events(desktop->accessibility, 60, QCoreApplication::applicationPid(),
                       {u"object:state-changed:focused"_s});
    QVERIFY2(events.error().isEmpty(), qPrintable(events.error()));
    window.activateWindow();
    button->setFocus();
    const QJsonObject focused = events.waitFor([](const QJsonObject &event) {
        return event.value(u"detail1"_s).toInt() == 1 &&
               event.value(u"source"_s)[u"name"_s].toString() == u"Check Now"_s;
    });
    QVERIFY2(!focused.isEmpty(), "no focus event for the button");
}

// The application's windows hang below it, each a window with a name: the welcome window
// (whose visible title is a blank), the panel, the settings window and the add-entry form
// that opens from one of its lists.
void AccessibilityTest::everyWindowIsReachableAsAWindow()
{
    RunningApp running(false);
    QVERIFY2(running.error().isEmpty(), qPrintable(running.error()));
    QJsonObject tree = treeShowing(running, is(u"frame"_s, u"Welcome to Tide Warden"_s));
    const QJsonObject welcome = first(tree, is(u"frame"_s, u"Welcome to Tide Warden"_s));
    QVERIFY2(!welcome.isEmpty(), qPrintable(brief(tree)));
    for (const QString &text : {u"Welcome to Tide Warden"_s, u"See every listening port"_s})
        QVERIFY2(!first(welcome, is(u"label"_s, text)).isEmpty(), qPrintable(text));

    QVERIFY(running.togglePanel());
    tree = treeShowing(running, is(u"frame"_s, u"Tide Warden"_s));
    const QJsonObject panel = first(tree, is(u"frame"_s, u"Tide Warden"_s));
    QVERIFY2(!panel.isEmpty(), "the panel is not among the application's windows");
    QVERIFY(!first(panel, is(u"text"_s, u"Filter by port, process or folder"_s)).isEmpty());

    QCOMPARE(desktop->accessibility.act(running.app->pid(), u"push button"_s,
                                        u"Settings (Ctrl+,)"_s, u"Press"_s),
             QString());
    tree = treeShowing(running, is(u"page tab"_s, u"Ports"_s));
    QCOMPARE(desktop->accessibility.act(running.app->pid(), u"page tab"_s, u"Ports"_s, u"Press"_s),
             QString());
    tree = treeShowing(running, is(u"frame"_s, u"Ports"_s));
    QVERIFY2(!first(tree, is(u"frame"_s, u"Ports"_s)).isEmpty(), "no settings window");

    QCOMPARE(desktop->accessibility.act(running.app->pid(), u"push button"_s, u"Add hidden port"_s,
                                        u"Press"_s),
             QString());
    tree = treeShowing(running, is(u"frame"_s, u"Add hidden port"_s));
    const QJsonObject form = first(tree, is(u"frame"_s, u"Add hidden port"_s));
    QVERIFY2(!form.isEmpty(), "the add-entry form is not among the application's windows");
    QVERIFY(!first(form, is(u"push button"_s, u"Add"_s)).isEmpty());

    // Every window is a window: none is the anonymous pane Qt makes of a top-level widget.
    for (const QJsonValue window : tree.value(u"children"_s).toArray()) {
        const QJsonObject element = window.toObject();
        QVERIFY2(element.value(u"role"_s).toString() == u"frame"_s &&
                     !element.value(u"name"_s).toString().isEmpty(),
                 qPrintable(brief(element)));
    }
}

// The panel's painted texts read as static text with their words: the row's parts on their
// own, the segments with their counts; its decorations are not there.
void AccessibilityTest::panelTextsReadAsTheyShow()
{
    RunningApp running(true);
    QVERIFY2(running.error().isEmpty(), qPrintable(running.error()));
    QVERIFY(running.togglePanel());
    const QJsonObject tree = treeShowing(running, is(u"list item"_s, u":5173 viteapp"_s));
    const QJsonObject panel = first(tree, is(u"frame"_s, u"Tide Warden"_s));
    const QJsonObject row = first(panel, is(u"list item"_s, u":5173 viteapp"_s));
    QVERIFY2(!row.isEmpty(), qPrintable(brief(panel)));

    const QStringList parts = names(showing(row, is(u"label"_s)));
    for (const QString &part : {u":5173"_s, u"viteapp"_s, u"Vite"_s, u"~/viteapp"_s})
        QVERIFY2(parts.contains(part), qPrintable(parts.join(u" | "_s)));
    QVERIFY2(parts.indexOf(QRegularExpression(u"^(<1m|\\d+m|\\d+h \\d+m)$"_s)) >= 0,
             qPrintable(parts.join(u" | "_s))); // the uptime
    QVERIFY(!first(row, is(u"push button"_s, u"Open http://localhost:5173"_s)).isEmpty());

    QCOMPARE(names(showing(panel, is(u"push button"_s, QString())))
                 .filter(QRegularExpression(u"^(All|Projects|Services) \\d+$"_s)),
             (QStringList{u"All 1"_s, u"Projects 1"_s, u"Services 0"_s}));

    // Nothing that shows is left without words, and no image is there but the named ones.
    const QList<QJsonObject> unnamed = showing(panel, [](const QJsonObject &element) {
        return element.value(u"children"_s).toArray().isEmpty() &&
               element.value(u"name"_s).toString().isEmpty();
    });
    QVERIFY2(unnamed.isEmpty(), qPrintable(brief(unnamed.value(0))));
    QCOMPARE(showing(panel, is(u"image"_s, u""_s)).size(), 0);
    // The header holds its texts and buttons, not the mark beside them.
    const QList<QJsonObject> headers = find(panel, [](const QJsonObject &element) {
        return !first(element, is(u"label"_s, u"Tide Warden"_s)).isEmpty() &&
               element.value(u"children"_s)
                   .toArray()
                   .contains(first(element, is(u"label"_s, u"Tide Warden"_s)));
    });
    QCOMPARE(headers.size(), 1);
    QStringList roles;
    for (const QJsonValue child : headers.first().value(u"children"_s).toArray())
        roles.append(child.toObject().value(u"role"_s).toString());
    QCOMPARE(roles, (QStringList{u"label"_s, u"label"_s, u"push button"_s, u"push button"_s}));
}

// Icon buttons describe themselves in plain text, a button in a settings row keeps its title,
// a marker chip is a check box, a list's rows are named by their cells and chosen with the
// arrow keys, and no scroll area takes the keyboard.
void AccessibilityTest::controlsKeepTheirNamesAndStates()
{
    RunningApp running(true);
    QVERIFY2(running.error().isEmpty(), qPrintable(running.error()));
    QVERIFY(running.togglePanel());
    QJsonObject tree = treeShowing(running, is(u"push button"_s, u"Rescan (Ctrl+R)"_s));
    const QJsonObject rescan = first(tree, is(u"push button"_s, u"Rescan (Ctrl+R)"_s));
    QCOMPARE(rescan.value(u"description"_s).toString(), u"Rescan (Ctrl+R)"_s);

    const qint64 pid = running.app->pid();
    const AccessibilityBus &bus = desktop->accessibility;
    QCOMPARE(bus.act(pid, u"push button"_s, u"Settings (Ctrl+,)"_s, u"Press"_s), QString());
    tree = treeShowing(running, is(u"page tab"_s, u"About"_s));
    QCOMPARE(bus.act(pid, u"page tab"_s, u"About"_s, u"Press"_s), QString());
    tree = treeShowing(running, is(u"push button"_s, u"Check Now"_s));
    QVERIFY2(!first(tree, is(u"push button"_s, u"Check Now"_s)).isEmpty(), "no Check Now");

    QCOMPARE(bus.act(pid, u"page tab"_s, u"Projects"_s, u"Press"_s), QString());
    tree = treeShowing(running, is(u"check box"_s, u"package.json"_s));
    const QJsonObject chip = first(tree, is(u"check box"_s, u"package.json"_s));
    // Qt 6.4's bridge has no word for "checkable": a check box is one by its role.
    QVERIFY2(hasState(chip, u"checked"_s), qPrintable(brief(chip)));

    QCOMPARE(bus.act(pid, u"page tab"_s, u"Ports"_s, u"Press"_s), QString());
    const Match firstRule = is(u"list item"_s, u"631, cupsd, Printing"_s);
    tree = treeShowing(running, firstRule);
    QVERIFY2(hasState(first(tree, firstRule), u"selectable"_s), qPrintable(brief(tree)));
    const Match remove = is(u"push button"_s, u"Remove selected"_s);
    QVERIFY(!hasState(first(tree, remove), u"enabled"_s));
    QVERIFY(showing(tree, [](const QJsonObject &element) {
                return element.value(u"role"_s).toString() == u"scroll pane"_s &&
                       hasState(element, u"focusable"_s);
            }).isEmpty());

    QCOMPARE(bus.act(pid, u"list"_s, u"Hidden ports"_s, u"SetFocus"_s), QString());
    tree = treeShowing(running, [](const QJsonObject &element) {
        return element.value(u"role"_s).toString() == u"list"_s && hasState(element, u"focused"_s);
    });
    QCOMPARE(xdotool({u"key"_s, u"Down"_s}), QString());
    tree = treeShowing(running, [&](const QJsonObject &element) {
        return firstRule(element) && hasState(element, u"selected"_s);
    });
    QVERIFY2(hasState(first(tree, firstRule), u"selected"_s),
             qPrintable(brief(first(tree, firstRule))));
    QVERIFY(hasState(first(tree, remove), u"enabled"_s));
}

// The application's panel called up by its hot key while another program has the keyboard,
// then driven by keys on the X server, as a screen reader follows it on the bus: the field
// on every opening, each control that Tab reaches, the detail screen and the card.
void AccessibilityTest::panelKeyboardIsFollowedOnTheBus()
{
    const QTemporaryDir config;
    const auto launched = launchedApp(config, fixedMachine());
    TideWarden::Shell::AppDelegate &app = *launched;
    TideWarden::Shell::StatusItemController &tray = *app.statusController();
    AtspiEvents events(desktop->accessibility, 120, QCoreApplication::applicationPid(),
                       {u"object:state-changed:focused"_s});
    QVERIFY2(events.error().isEmpty(), qPrintable(events.error()));
    qsizetype seen = 0;
    const QString field = u"text: Filter by port, process or folder"_s;
    OtherProgram other;
    for (int opening = 0; opening < 2; ++opening) {
        tray.hide();
        other.takeKeyboard();
        QTRY_VERIFY(other.hasKeyboard());
        QTRY_VERIFY(!QGuiApplication::focusWindow());
        seen = events.events().size();
        app.togglePanel(); // the hot key's and the second start's way in
        QTRY_VERIFY(tray.isPanelVisible());
        QCOMPARE(nextFocus(events, seen), field);
    }

    const auto reached = [&](const QString &keys) {
        const QString failure = xdotool({u"key"_s, keys});
        return failure.isEmpty() ? nextFocus(events, seen) : failure;
    };
    QVERIFY(reached(u"Tab"_s).startsWith(u"push button: All"_s));
    QVERIFY(reached(u"Tab"_s).startsWith(u"list item: :5173"_s));
    QCOMPARE(reached(u"Tab"_s), u"push button: Open http://localhost:5173"_s);
    QCOMPARE(reached(u"Tab"_s), u"push button: Kill node (pid 4242)"_s);
    // The card's first control as the card comes, and the kill button again as it goes.
    QCOMPARE(reached(u"space"_s), u"check box: Don\u2019t ask again for dev servers"_s);
    QCOMPARE(reached(u"Tab"_s), u"push button: Kill"_s);
    QCOMPARE(reached(u"Escape"_s), u"push button: Kill node (pid 4242)"_s);
    QVERIFY(!app.store()->confirm());
    QVERIFY(reached(u"shift+Tab"_s).startsWith(u"push button: Open"_s));
    QVERIFY(reached(u"shift+Tab"_s).startsWith(u"list item: :5173"_s));
    QCOMPARE(reached(u"Return"_s), u"push button: Back to all ports"_s);
    QCOMPARE(reached(u"Escape"_s), field);
    QCOMPARE(app.store()->route(), TideWarden::Route::list());
    tray.hide();
}

// A screen reader is told of each toast, one that replaces another too, by the showing of a
// notification that says it.
void AccessibilityTest::toastIsReadOutAsItComes()
{
    const QTemporaryDir config;
    const auto launched = launchedApp(config, fixedMachine());
    TideWarden::Shell::AppDelegate &app = *launched;
    // Names too, as a screen reader follows them, so that the client reads the newer text.
    AtspiEvents events(
        desktop->accessibility, 60, QCoreApplication::applicationPid(),
        {u"object:state-changed:showing"_s, u"object:property-change:accessible-name"_s});
    QVERIFY2(events.error().isEmpty(), qPrintable(events.error()));
    QVERIFY(heardByClient(events));
    app.togglePanel();
    QTRY_VERIFY(app.statusController()->isPanelVisible());
    QTRY_VERIFY(app.store()->hasLoaded());
    qsizetype seen = events.events().size();
    const auto toastShown = [&](const QString &text) {
        return !nextEvent(events, seen, u"object:state-changed:showing"_s,
                          is(u"notification"_s, text))
                    .isEmpty();
    };
    const QList<TideWardenKit::ListeningPort> listeners = app.store()->ports();
    const auto postgres = std::ranges::find_if(
        listeners, [](const TideWardenKit::ListeningPort &l) { return l.port == 5432; });
    QVERIFY(postgres != listeners.end());
    app.store()->copyAddress(*postgres);
    const QString copied = app.store()->toast()->text;
    QVERIFY(toastShown(copied));
    // A newer toast while the bar shows.
    app.store()->copyPID(*postgres);
    QVERIFY(app.store()->toast()->text != copied);
    QVERIFY(toastShown(app.store()->toast()->text));
    app.statusController()->hide();
}

// The add form's error line is read out as it shows: an alert that says it.
void AccessibilityTest::formErrorIsReadOutAsItShows()
{
    QWidget anchor;
    anchor.resize(200, 40);
    anchor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&anchor));
    auto *popover = new TideWarden::SettingsWindow::EntryPopover(
        {{u"Port"_s, u"3000"_s}}, [](const QStringList &) { return false; }, &anchor);
    AtspiEvents events(
        desktop->accessibility, 60, QCoreApplication::applicationPid(),
        {u"object:state-changed:showing"_s, u"object:property-change:accessible-name"_s});
    QVERIFY2(events.error().isEmpty(), qPrintable(events.error()));
    QVERIFY(heardByClient(events));
    popover->open();
    QVERIFY(QTest::qWaitForWindowExposed(popover));
    QTRY_VERIFY(popover->form()->field(0)->hasFocus());
    qsizetype seen = events.events().size();
    QCOMPARE(xdotool({u"key"_s, u"Return"_s}), QString());
    QTRY_VERIFY(popover->form()->isFailed());
    QVERIFY2(!nextEvent(events, seen, u"object:state-changed:showing"_s,
                        is(u"alert"_s, u"Check the values and try again."_s))
                  .isEmpty(),
             "the error line was not read out");
    popover->close();
}

int main(int argc, char **argv)
{
    // Only the test's own listeners show, on the ports it chooses.
    const QString network = enterPrivateNetwork();
    if (!network.isEmpty())
        qWarning("%s", qPrintable(network));
    Desktop session;
    desktop = &session;
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    AccessibilityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accessibility.moc"
