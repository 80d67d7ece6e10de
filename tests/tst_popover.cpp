// The panel's list side over a store of fixed listeners and a hand-driven clock: the
// keyboard, the segments, the rows and their menus, the toast, the empty state and the
// heights, with a picture of each screen in light and dark.

#include "AccessibleTree.h"
#include "DesktopSession.h"
#include "DetailScreen.h"
#include "EmptyState.h"
#include "FakeClock.h"
#include "Hairlines.h"
#include "HoverIconButton.h"
#include "KillConfirmOverlay.h"
#include "ListScreen.h"
#include "Listener.h"
#include "Motion.h"
#include "OddNames.h"
#include "OnXServer.h"
#include "PopoverRoot.h"
#include "PortRowView.h"
#include "PortStore.h"
#include "ReadingOrder.h"
#include "RowContextMenu.h"
#include "SegmentPicker.h"
#include "Spinner.h"
#include "SymbolView.h"
#include "TextToolButton.h"
#include "ToastBar.h"
#include "ViewShots.h"
#include "WindowShape.h"

#include "Badge.h"
#include "CardDivider.h"
#include "ColorLabel.h"
#include "Fonts.h"
#include "Formatting.h"
#include "IconTile.h"
#include "ProjectResolver.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <atomic>

using namespace TideWarden;
using namespace TideWarden::Popover;
using namespace TideWardenKit;
using namespace Qt::StringLiterals;
using Views::Scheme;

namespace {

QDateTime ago(const FakeClock &clock, int seconds)
{
    return clock.now().addSecs(-seconds);
}

ListeningPort service(Port port, Pid pid, const QString &processName, const QString &path)
{
    return Listener(port, pid, processName).executable(path).arguments({path});
}

ListeningPort project(Port port, Pid pid, const QString &name, const QString &framework)
{
    const QString root = QDir::homePath() + u"/projects/"_s + name;
    QDir().mkpath(root); // only an existing folder can be opened
    return Listener(service(port, pid, u"node"_s, u"/usr/bin/node"_s))
        .project(name, root, u"package.json"_s, u"main"_s)
        .workingDirectory(root)
        .framework(framework);
}

// The texts of a view's labels.
QStringList labelTexts(const QWidget *view)
{
    QStringList texts;
    for (const auto *label : view->findChildren<Views::ColorLabel *>())
        texts.append(label->text());
    return texts;
}

// A scan that returns the listeners it was given and counts its calls.
struct ScanStandIn
{
    struct State
    {
        QMutex mutex;
        QList<ListeningPort> result;
        std::atomic<int> calls = 0;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    PortStore::ScanFunction function() const
    {
        return [state = state](const ScanOptions &) {
            ++state->calls;
            QMutexLocker lock(&state->mutex);
            return state->result;
        };
    }
};

SettingsData settingsWithSystem()
{
    SettingsData data;
    data.showSystem = true; // the protected listeners stay in the list
    return data;
}

// A store over fixed listeners, and the panel's root over it.
struct Panel
{
    explicit Panel(SettingsData data = settingsWithSystem())
        : settings(std::move(data), false),
          store(settings, PortStore::Engine{&clock, scan.function(),
                                            [](const QSet<Port> &, const QList<ListeningPort> &,
                                               double) { return QList<PortConflict>{}; }}),
          root(store, true)
    {
        root.setQuitAction([this] { ++quits; });
        store.closePanel = [this] { ++closes; };
        store.showSettings = [this] { ++settingsShown; };
    }

    void publish(const QList<ListeningPort> &listeners)
    {
        {
            QMutexLocker lock(&scan.state->mutex);
            scan.state->result = listeners;
        }
        store.setPorts(listeners);
        store.setHasLoaded(true);
    }

    // Shows the root as a window with the keyboard, sized as a panel host sizes it.
    bool show()
    {
        root.resize(root.sizeHint());
        root.show();
        root.activateWindow();
        return QTest::qWaitForWindowActive(&root);
    }

    // Publishes the listeners, then shows the root.
    bool show(const QList<ListeningPort> &listeners)
    {
        publish(listeners);
        return show();
    }

    // Publishes the listeners and shows the root, then waits for the keyboard in the search
    // field, where the panel puts it on opening.
    bool showForKeys(const QList<ListeningPort> &listeners)
    {
        return show(listeners) &&
               QTest::qWaitFor([this] { return list()->searchField()->hasFocus(); });
    }

    void fit()
    {
        root.resize(PopoverRoot::panelWidth, root.heightForWidth(PopoverRoot::panelWidth));
    }

    ListScreen *list() const { return root.listScreen(); }
    PortRowView *row(const ListeningPort &listener) const { return list()->row(listener.id()); }

    FakeClock clock;
    ScanStandIn scan;
    AppSettings settings;
    PortStore store;
    PopoverRoot root;
    int quits = 0;
    int closes = 0;
    int settingsShown = 0;
};

// The kinds of listener the list shows, on a clock of its own.
struct Listeners
{
    explicit Listeners(const FakeClock &clock)
    {
        vite = project(5173, 4242, u"storefront"_s, u"Vite"_s);
        vite.startedAt = ago(clock, 2 * 3600 + 14 * 60);
        next = project(3000, 5110, u"dashboard"_s, u"Next.js"_s);
        next.exposure = Exposure::allInterfaces();
        next.address = u"0.0.0.0"_s;
        next.startedAt = ago(clock, 11 * 3600 + 5 * 60); // stale after 8 hours
        astro = project(4321, 5200, u"docs-site"_s, u"Astro"_s);
        astro.exposure = Exposure::specific(u"192.168.1.20"_s);
        astro.startedAt = ago(clock, 5 * 60);
        postgres = service(5432, 812, u"postgres"_s, u"/usr/lib/postgresql/15/bin/postgres"_s);
        postgres.startedAt = Format::bootTime().addSecs(20);
        redis = service(6379, 901, u"redis-server"_s, u"/usr/bin/redis-server"_s);
        redis.workingDirectory = QDir::homePath() + u"/redis-data"_s;
        QDir().mkpath(*redis.workingDirectory);
        redis.startedAt = ago(clock, 3 * 86400 + 4 * 3600);
        resolver =
            service(5355, 402, u"systemd-resolved"_s, u"/usr/lib/systemd/systemd-resolved"_s);
        resolver.protection =
            ProjectResolver::protection(resolver.processName, resolver.executablePath, 5355);
    }

    QList<ListeningPort> all() const { return {vite, next, astro, postgres, redis, resolver}; }

    ListeningPort vite, next, astro, postgres, redis, resolver;
};

// The entries of a menu: "-" for a divider, else the text and, after a tab, the shortcut.
QStringList entries(const QMenu &menu)
{
    QStringList out;
    for (const QAction *action : menu.actions()) {
        if (action->isSeparator())
            out.append(u"-"_s);
        else
            out.append(action->text() + u"\t"_s +
                       action->shortcut().toString(QKeySequence::PortableText));
    }
    return out;
}

// Right-clicks a row, as the mouse does, and gives the menu it opened.
RowContextMenu *openContextMenu(PortRowView *row)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 10),
                            row->mapToGlobal(QPoint(20, 10)));
    QApplication::sendEvent(row, &event);
    return row->contextMenu();
}

// Records what the store asks the desktop to open.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;
    std::function<void()> onOpen;

public slots:
    void open(const QUrl &url)
    {
        opened.append(url);
        if (onOpen)
            onOpen();
    }
};

// The control a test clicks: an entry of the row's menu, a button of the row or one of the
// detail screen, found by its text or help.
QAbstractButton *buttonNamed(const QWidget &widget, const QString &name)
{
    for (QAbstractButton *button : widget.findChildren<QAbstractButton *>()) {
        const auto *icon = qobject_cast<Views::HoverIconButton *>(button);
        if (button->isVisibleTo(&widget) && (icon ? icon->help() : button->text()) == name)
            return button;
    }
    return nullptr;
}

// The control that has the keyboard: a row by its port, a button by its title or help, a
// selectable value as such, the search field; "none" when nothing has it.
QString focusedControl()
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return u"none"_s;
    if (const auto *row = qobject_cast<PortRowView *>(focused))
        return u"row :%1"_s.arg(row->listener().port);
    if (const auto *icon = qobject_cast<Views::HoverIconButton *>(focused))
        return icon->help();
    if (const auto *button = qobject_cast<QAbstractButton *>(focused))
        return button->text();
    if (qobject_cast<QTextEdit *>(focused))
        return u"selectable text"_s;
    if (qobject_cast<QLineEdit *>(focused))
        return u"search field"_s;
    return QString::fromLatin1(focused->metaObject()->className());
}

// Presses `keys` (xdotool's names) on the X server, as the keyboard does, and waits until the
// keyboard has left the control that had it; the controls it reached, one per press.
QStringList pressAndFollow(const QString &keys, int presses)
{
    QStringList reached;
    for (int i = 0; i < presses; ++i) {
        QWidget *before = QApplication::focusWidget();
        if (const QString failure = xdotool({u"key"_s, keys}); !failure.isEmpty())
            return {failure};
        // A press that moves nothing shows as the same control again.
        (void)QTest::qWaitFor([before] { return QApplication::focusWidget() != before; }, 3000);
        reached.append(focusedControl());
    }
    return reached;
}

// Presses Tab on the X server until `control` has the keyboard, at most once round a panel.
bool tabTo(const QString &control)
{
    for (int i = 0; i < 40 && focusedControl() != control; ++i)
        pressAndFollow(u"Tab"_s, 1);
    return focusedControl() == control;
}

} // namespace

Q_DECLARE_METATYPE(ListeningPort)

class TestPopover : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void shortcutsOfThePanel();
    void escapeStepsBackOneLayerAPress();
    void returnInTheSearchField_data();
    void returnInTheSearchField();
    void typingFiltersAndTheCountsStay();
    void searchFieldShowsAQuerySetBeforeItWasBuilt();
    void segments();
    void rowClickOpensTheDetailRouteItsButtonsDoNot();
    void rowShowsTheKillState();
    void rowsAreKeptByListenerAcrossScans();
    void thousandsOfListenersMakeAFewRows();
    void rowTexts();
    void contextMenu_data();
    void contextMenu();
    void contextMenuShortcutsWorkWhileItIsOpen();
    void contextMenuReturnWithNothingHighlightedOpens();
    void contextMenuLeavesNoHoverBehind();
    void searchKeepsItsCaretThroughKillAndUndo();
    void tabWalksTheControlsInReadingOrder_data();
    void tabWalksTheControlsInReadingOrder();
    void segmentsFollowTheArrows();
    void tabEntersALongListAtItsEnds();
    void rowKeysOpenItsDetailAndItsMenu();
    void cardTakesTheKeyboardAndGivesItBack();
    void focusRingIsDrawnInTheTheme();
    void copyPIDLeavesThePidAndToasts();
    void toastUndoClearsThenRuns();
    void toastComesAndGoesInPlace();
    void actionsOutliveTheViewsTheyChange_data();
    void actionsOutliveTheViewsTheyChange();
    void emptyStates();
    void heights();
    void outsideTextIsShownAsText();
    void elidedFolderKeepsTheDotBesideIt();
    void accessibility_data();
    void accessibility();
    void readableTexts_data();
    void readableTexts();
    void nothingDrawnIsUnnamed_data();
    void nothingDrawnIsUnnamed();
    void oddNamesReadAsWritten_data();
    void oddNamesReadAsWritten();
    void screens();

private:
    QTemporaryDir m_home; // the projects' folders
    UrlRecorder m_urls;
};

void TestPopover::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("HOME", QFile::encodeName(m_home.path()));
    Views::Motion::setEnabled(false);
    QDesktopServices::setUrlHandler(u"http"_s, &m_urls, "open");
    QDesktopServices::setUrlHandler(u"https"_s, &m_urls, "open");
}

void TestPopover::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(u"http"_s);
    QDesktopServices::unsetUrlHandler(u"https"_s);
}

void TestPopover::init()
{
    Views::Appearance::apply(Scheme::light);
    m_urls.opened.clear();
}

void TestPopover::shortcutsOfThePanel()
{
    Panel panel;
    Listeners l(panel.clock);
    QVERIFY(panel.show(l.all()));
    QLineEdit *search = panel.list()->searchField();
    QTRY_VERIFY(search->hasFocus());

    // Ctrl+F: a new focus token, and the field has the keyboard again.
    panel.list()->rows().first()->setFocus();
    const qint64 token = panel.store.searchFocusToken();
    QTest::keyClick(&panel.root, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(panel.store.searchFocusToken(), token + 1);
    QTRY_VERIFY(search->hasFocus());

    // Ctrl+R rescans, also from inside the field.
    const int scans = panel.scan.state->calls;
    QTest::keyClick(search, Qt::Key_R, Qt::ControlModifier);
    QTRY_COMPARE(panel.scan.state->calls, scans + 1);

    QTest::keyClick(search, Qt::Key_Comma, Qt::ControlModifier);
    QCOMPARE(panel.settingsShown, 1);
    QTest::keyClick(search, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(panel.quits, 1);

    // Without a settings hook (the snapshot mode) Ctrl+, does nothing.
    panel.store.showSettings = nullptr;
    QTest::keyClick(search, Qt::Key_Comma, Qt::ControlModifier);
    QCOMPARE(panel.settingsShown, 1);
}

void TestPopover::escapeStepsBackOneLayerAPress()
{
    Panel panel;
    Listeners l(panel.clock);
    QVERIFY(panel.show(l.all()));
    QLineEdit *search = panel.list()->searchField();
    QTRY_VERIFY(search->hasFocus());

    panel.store.setQuery(u"post"_s);
    QCOMPARE(search->text(), u"post"_s);
    panel.store.setRoute(Route::detail(l.postgres.id()));
    panel.store.setConfirm(KillRequest::single(l.postgres.id(), false));

    QTest::keyClick(search, Qt::Key_Escape);
    QVERIFY(!panel.store.confirm());
    QCOMPARE(panel.store.route(), Route::detail(l.postgres.id()));
    QTest::keyClick(&panel.root, Qt::Key_Escape);
    QCOMPARE(panel.store.route(), Route::list());
    QCOMPARE(panel.store.query(), u"post"_s);
    QTest::keyClick(search, Qt::Key_Escape);
    QCOMPARE(panel.store.query(), QString());
    QCOMPARE(search->text(), QString());
    QCOMPARE(panel.closes, 0);
    QTest::keyClick(search, Qt::Key_Escape);
    QCOMPARE(panel.closes, 1);
    QVERIFY(panel.root.isVisible()); // the store's hook hides the panel, not Qt
}

void TestPopover::returnInTheSearchField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("asks");
    QTest::newRow("port with a trailing blank") << u"5432 "_s << true;
    QTest::newRow("port") << u"5432"_s << true;
    QTest::newRow("leading zeros") << u"005432"_s << true;
    QTest::newRow("a word") << u"node"_s << false;
    QTest::newRow("above 65535") << u"70000"_s << false;
}

void TestPopover::returnInTheSearchField()
{
    QFETCH(QString, typed);
    QFETCH(bool, asks);
    Panel panel;
    Listeners l(panel.clock);
    QVERIFY(panel.show(l.all()));
    QLineEdit *search = panel.list()->searchField();
    QTRY_VERIFY(search->hasFocus());
    QTest::keyClicks(search, typed);
    QCOMPARE(panel.store.query(), typed);
    QTest::keyClick(search, Qt::Key_Return);
    // A service always asks first.
    if (asks)
        QCOMPARE(panel.store.confirm(), KillRequest::single(l.postgres.id(), false));
    else
        QVERIFY(!panel.store.confirm());
    QVERIFY(panel.store.killing().isEmpty());
}

void TestPopover::typingFiltersAndTheCountsStay()
{
    Panel panel;
    Listeners l(panel.clock);
    QVERIFY(panel.show(l.all()));
    QCOMPARE(panel.list()->rows().size(), 6);
    QTest::keyClicks(panel.list()->searchField(), u"store"_s);
    QCOMPARE(panel.list()->rows().size(), 1);
    QCOMPARE(panel.list()->rows().first()->listener().id(), l.vite.id());
    const QList<SegmentButton *> &buttons = panel.list()->segments()->buttons();
    QCOMPARE(buttons[0]->count(), 6);
    QCOMPARE(buttons[1]->count(), 3);
    QCOMPARE(buttons[2]->count(), 3);
}

void TestPopover::searchFieldShowsAQuerySetBeforeItWasBuilt()
{
    FakeClock clock;
    AppSettings settings(settingsWithSystem(), false);
    PortStore::Engine engine;
    engine.clock = &clock;
    engine.scan = ScanStandIn().function();
    PortStore store(settings, engine);
    Listeners l(clock);
    store.setPorts(l.all());
    store.setHasLoaded(true);
    store.setQuery(u"post"_s);
    PopoverRoot root(store, true);
    QCOMPARE(root.listScreen()->searchField()->text(), u"post"_s);
    QCOMPARE(root.listScreen()->rows().size(), 1);
}

void TestPopover::segments()
{
    Panel panel;
    Listeners l(panel.clock);
    QVERIFY(panel.show(l.all()));
    const QList<SegmentButton *> &buttons = panel.list()->segments()->buttons();
    QCOMPARE(buttons.size(), 3);
    QCOMPARE(buttons[0]->title(), u"All"_s);
    QCOMPARE(buttons[1]->title(), u"Projects"_s);
    QCOMPARE(buttons[2]->title(), u"Services"_s);
    QVERIFY(buttons[0]->isSelected());

    QTest::mouseClick(buttons[2], Qt::LeftButton);
    QCOMPARE(panel.store.segment(), Segment::services);
    QVERIFY(buttons[2]->isSelected() && !buttons[0]->isSelected());
    QCOMPARE(panel.list()->rows().size(), 3);
    for (PortRowView *row : panel.list()->rows())
        QCOMPARE(row->listener().category(), PortCategory::service);

    // Choosing the selected segment again writes nothing.
    QSignalSpy segmentChanges(&panel.store, &PortStore::segmentChanged);
    QSignalSpy settingsChanges(&panel.settings, &AppSettings::dataChanged);
    QTest::mouseClick(buttons[2], Qt::LeftButton);
    QCOMPARE(segmentChanges.size(), 0);
    QCOMPARE(settingsChanges.size(), 0);

    QTest::mouseClick(buttons[1], Qt::LeftButton);
    QCOMPARE(segmentChanges.size(), 1);
    QCOMPARE(panel.list()->rows().size(), 3);
}

void TestPopover::rowClickOpensTheDetailRouteItsButtonsDoNot()
{
    Panel panel;
    Listeners l(panel.clock);
    QVERIFY(panel.show(l.all()));
    PortRowView *row = panel.row(l.postgres);
    QVERIFY(row);

    // The copy button of a database port copies its address and leaves the route.
    auto *copy = row->findChildren<Views::HoverIconButton *>().first();
    QCOMPARE(copy->symbol(), u"doc.on.doc"_s);
    QCOMPARE(copy->help(), u"Copy 127.0.0.1:5432"_s);
    QTest::mouseClick(copy, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"127.0.0.1:5432"_s);
    QCOMPARE(panel.store.route(), Route::list());

    // The kill button asks (a service) and leaves the route too.
    Views::HoverIconButton *kill = row->findChildren<Views::HoverIconButton *>().last();
    QCOMPARE(kill->symbol(), u"xmark.circle"_s);
    QCOMPARE(kill->help(), u"Kill postgres (pid 812)"_s);
    QTest::mouseClick(kill, Qt::LeftButton);
    QCOMPARE(panel.store.confirm(), KillRequest::single(l.postgres.id(), false));
    QCOMPARE(panel.store.route(), Route::list());
    panel.store.setConfirm(std::nullopt);

    // A click anywhere else on the row, the gaps included, opens its detail.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() - 2));
    QCOMPARE(panel.store.route(), Route::detail(l.postgres.id()));
}

void TestPopover::rowShowsTheKillState()
{
    Panel panel;
    Listeners l(panel.clock);
    QVERIFY(panel.show(l.all()));
    PortRowView *row = panel.row(l.vite);
    auto *spinner = row->findChild<Views::Spinner *>();
    const auto killButton = [row] { return row->findChildren<Views::HoverIconButton *>().last(); };
    QVERIFY(!spinner->isVisible());
    QVERIFY(killButton()->isVisible());

    panel.store.setKilling({l.vite.id()});
    QVERIFY(spinner->isVisible());
    QVERIFY(!killButton()->isVisible());
    // The open button stays.
    QVERIFY(row->findChildren<Views::HoverIconButton *>().first()->isVisible());
    panel.store.setKilling({});
    QVERIFY(!spinner->isVisible());
    QVERIFY(killButton()->isVisible());

    // A protected listener shows the lock with its advice, and no kill button.
    PortRowView *protectedRow = panel.row(l.resolver);
    QVERIFY(protectedRow);
    Views::SymbolView *lock = nullptr;
    for (auto *symbol : protectedRow->findChildren<Views::SymbolView *>())
        if (symbol->symbol() == u"lock.fill"_s)
            lock = symbol;
    QVERIFY(lock && lock->isVisible());
    QVERIFY(!protectedRow->findChildren<Views::HoverIconButton *>().last()->isVisible());
    const QString advice =
        l.resolver.protection->title() + u": "_s + l.resolver.protection->advice();
    QVERIFY(lock->toolTip().contains(advice.toHtmlEscaped()));
    QVERIFY(advice.contains(u"restarted automatically"_s));
}

void TestPopover::rowsAreKeptByListenerAcrossScans()
{
    Panel panel;
    Listeners l(panel.clock);
    QVERIFY(panel.show(l.all()));
    PortRowView *viteRow = panel.row(l.vite);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(viteRow, &enter);
    QVERIFY(viteRow->isHovering());

    // A rescan with the same listener (its name changed) and one gone.
    ListeningPort renamed = l.vite;
    renamed.project->name = u"storefront-v2"_s;
    panel.publish({renamed, l.postgres});
    QCOMPARE(panel.row(l.vite), viteRow);
    QVERIFY(viteRow->isHovering());
    QCOMPARE(viteRow->listener(), renamed);
    QCOMPARE(panel.list()->rows().size(), 2);
    QVERIFY(!panel.row(l.redis));
}

// A process with thousands of sockets lists thousands of listeners: rows exist for the
// visible part of the list and around it only, and scrolling brings the others in.
void TestPopover::thousandsOfListenersMakeAFewRows()
{
    Panel panel;
    QList<ListeningPort> many;
    for (int i = 0; i < 3000; ++i)
        many.append(service(Port(20000 + i), 4000, u"crowd"_s, u"/usr/bin/crowd"_s));
    panel.publish(many);
    QVERIFY(panel.show());
    const auto *scroll = panel.list()->findChild<QScrollArea *>();
    QVERIFY(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    const int rowHeight = panel.row(many.first())->height();
    QVERIFY(bar->maximum() >= 2999 * rowHeight - ListScreen::maximumListHeight);
    const auto bounded = [&] {
        return panel.list()->rows().size() <= 3 * ListScreen::maximumListHeight / rowHeight + 2;
    };
    QVERIFY2(bounded(), qPrintable(QString::number(panel.list()->rows().size())));

    bar->setValue(bar->maximum());
    QTRY_VERIFY(panel.row(many.last()));
    QVERIFY(!panel.row(many.first()));
    QVERIFY2(bounded(), qPrintable(QString::number(panel.list()->rows().size())));
    QCOMPARE(panel.list()->rows().last()->listener(), many.last());
    QVERIFY(panel.row(many.last())->isVisible());
}

void TestPopover::rowTexts()
{
    Panel panel;
    Listeners l(panel.clock);
    ListeningPort container = project(8080, 777, u"api"_s, u"Docker"_s);
    container.project->root.clear();
    container.containerName = u"shop-api-1"_s;
    container.startedAt.reset();
    panel.publish(l.all() + QList<ListeningPort>{container});
    QVERIFY(panel.show());

    const auto texts = [&panel](const ListeningPort &listener) {
        QStringList shown;
        for (auto *label : panel.row(listener)->findChildren<Views::ColorLabel *>())
            if (label->isVisible() && !label->text().isEmpty())
                shown.append(label->text());
        return shown;
    };
    QCOMPARE(texts(l.vite), (QStringList{u":5173"_s, u"storefront"_s, u"~/projects/storefront"_s,
                                         u"·"_s, u"2h 14m"_s}));
    // Stale: the uptime turns amber and semibold.
    QCOMPARE(texts(l.next).last(), u"running 11h 05m"_s);
    const auto uptimeLabel = [&panel](const ListeningPort &listener) {
        return panel.row(listener)->findChildren<Views::ColorLabel *>().last();
    };
    QCOMPARE(uptimeLabel(l.next)->color(), Views::Theme::amberText);
    QCOMPARE(uptimeLabel(l.vite)->color(), Views::Theme::secondary);
    QCOMPARE(texts(l.postgres), (QStringList{u":5432"_s, u"PostgreSQL 15"_s, u"postgres"_s,
                                             u"· pid 812 ·"_s, u"since boot"_s}));
    QCOMPARE(texts(container),
             (QStringList{u":8080"_s, u"api"_s, u"container shop-api-1"_s, u"·"_s}));

    // Badges: the framework's, the exposure's in amber.
    const auto badges = [&panel](const ListeningPort &listener) {
        QStringList shown;
        for (auto *badge : panel.row(listener)->findChildren<Views::Badge *>())
            if (badge->isVisible())
                shown.append(badge->text());
        return shown;
    };
    QCOMPARE(badges(l.next), (QStringList{u"Next.js"_s, u"all interfaces"_s}));
    QCOMPARE(badges(l.astro), (QStringList{u"Astro"_s, u"192.168.1.20"_s}));
    QCOMPARE(badges(l.vite), QStringList{u"Vite"_s});

    // Pinning port 5173 marks its row.
    auto *pin = panel.row(l.vite)->findChildren<Views::SymbolView *>().first();
    QCOMPARE(pin->symbol(), u"pin.fill"_s);
    QVERIFY(!pin->isVisible());
    panel.store.togglePin(l.vite);
    QVERIFY(pin->isVisible());
    QCOMPARE(panel.list()->rows().first()->listener().id(), l.vite.id());
}

void TestPopover::contextMenu_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<QStringList>("expected");
    const QString open = u"Open in Browser\tReturn"_s;
    const QString copyURL = u"Copy URL\tCtrl+C"_s;
    const QString copyPID = u"Copy PID\tCtrl+Shift+C"_s;
    const QStringList project{u"-"_s, u"Reveal Project in File Manager\tCtrl+R"_s,
                              u"Open Project in Editor\tCtrl+E"_s, u"Open Terminal Here\tCtrl+T"_s};
    const QStringList kill{u"Kill\tCtrl+Backspace"_s, u"Force Kill\tCtrl+Shift+Backspace"_s};
    const QString pin = u"Pin to Top\t"_s;
    const QString hide = u"Hide This Port…\t"_s;

    QTest::newRow("HTTP project") << 0 << false
                                  << QStringList{open, copyURL, copyPID} + project +
                                         QStringList{u"-"_s, pin, hide, u"-"_s} + kill;
    QTest::newRow("database port")
        << 1 << false << QStringList{copyURL, copyPID, u"-"_s, pin, hide, u"-"_s} + kill;
    QTest::newRow("protected, ends with its divider")
        << 2 << false << QStringList{open, copyURL, copyPID, u"-"_s, pin, hide, u"-"_s};
    QTest::newRow("working directory only")
        << 3 << false
        << QStringList{copyURL, copyPID} + project + QStringList{u"-"_s, pin, hide, u"-"_s} + kill;
    QTest::newRow("pinned") << 0 << true
                            << QStringList{open, copyURL, copyPID} + project +
                                   QStringList{u"-"_s, u"Unpin from Top\t"_s, hide, u"-"_s} + kill;
}

void TestPopover::contextMenu()
{
    QFETCH(int, which);
    QFETCH(bool, pinned);
    QFETCH(QStringList, expected);
    Panel panel;
    Listeners l(panel.clock);
    panel.publish(l.all());
    const ListeningPort listener =
        QList<ListeningPort>{l.vite, l.postgres, l.resolver, l.redis}[which];
    if (pinned)
        panel.store.togglePin(listener);
    QVERIFY(panel.show());

    RowContextMenu *menu = openContextMenu(panel.row(listener));
    QVERIFY(menu);
    QCOMPARE(entries(*menu), expected);
    // None of the menu's shortcuts is the panel's: Ctrl+R there stays Rescan.
    for (QAction *action : panel.root.shortcuts())
        QVERIFY(!menu->actions().contains(action));
    menu->close();
}

void TestPopover::contextMenuShortcutsWorkWhileItIsOpen()
{
    Panel panel;
    Listeners l(panel.clock);
    QVERIFY(panel.show(l.all()));
    PortRowView *row = panel.row(l.vite);
    RowContextMenu *menu = openContextMenu(row);
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());

    const int scans = panel.scan.state->calls;
    QTest::keyClick(menu, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"http://localhost:5173"_s);
    QVERIFY(panel.store.toast());
    QCOMPARE(panel.store.toast()->text, u"Copied http://localhost:5173"_s);

    menu = openContextMenu(row);
    QTRY_VERIFY(menu && menu->isVisible());
    QTest::keyClick(menu, Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier);
    // Force Kill: a project server is asked about first while confirmations are on.
    QCOMPARE(panel.store.confirm(), KillRequest::single(l.vite.id(), true));
    QCOMPARE(panel.scan.state->calls, scans); // no rescan on the way
}

void TestPopover::contextMenuReturnWithNothingHighlightedOpens()
{
    Panel panel;
    Listeners l(panel.clock);
    QVERIFY(panel.show(l.all()));
    PortRowView *row = panel.row(l.vite);
    RowContextMenu *menu = openContextMenu(row);
    QTRY_VERIFY(menu && menu->isVisible());
    QVERIFY(!menu->activeAction());
    QTest::keyClick(menu, Qt::Key_Return);
    QCOMPARE(m_urls.opened, QList<QUrl>{QUrl(u"http://localhost:5173"_s)});
    QTRY_VERIFY(!row->contextMenu());

    // With an entry highlighted, Return runs that entry instead.
    menu = openContextMenu(row);
    QTRY_VERIFY(menu && menu->isVisible());
    menu->setActiveAction(menu->actions().at(2)); // Copy PID
    QTest::keyClick(menu, Qt::Key_Return);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"4242"_s);
    QCOMPARE(m_urls.opened.size(), 1);
}

// Moves the X server's pointer, as a person would; true when xdotool did it.
bool pointerTo(const QPoint &global, const QStringList &then = {})
{
    return xdotool(QStringList{u"mousemove"_s, u"--sync"_s, QString::number(global.x()),
                               QString::number(global.y())} +
                   then)
        .isEmpty();
}

// The pointer goes from a row into its menu and, once the menu has closed, over another row:
// only the row under the pointer looks hovered. The pointer's crossings are the X server's,
// so the test runs again in a child process on an X server of its own.
void TestPopover::contextMenuLeavesNoHoverBehind()
{
    if (!onXServer())
        return;

    Panel panel;
    Listeners l(panel.clock);
    QVERIFY(panel.show(l.all()));
    PortRowView *row = panel.row(l.vite);
    PortRowView *other = panel.row(l.postgres);
    QVERIFY(pointerTo(row->mapToGlobal(QPoint(20, 10)), {u"click"_s, u"3"_s}));
    QTRY_VERIFY(row->contextMenu());
    RowContextMenu *menu = row->contextMenu();
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QVERIFY(pointerTo(menu->mapToGlobal(menu->rect().center())));
    QTRY_VERIFY(menu->activeAction());
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!row->contextMenu());

    QVERIFY(pointerTo(other->mapToGlobal(other->rect().center())));
    QTRY_VERIFY(other->isHovering());
    QVERIFY(!row->isHovering());
}

// A search typed, then clicks on a row's button and on the detail screen's, while the list
// loses the listener (a kill) and gets it back (its Undo): the field keeps the keyboard and
// its caret, with nothing selected, so the next key goes on typing.
void TestPopover::searchKeepsItsCaretThroughKillAndUndo()
{
    Panel panel;
    Listeners l(panel.clock);
    QVERIFY(panel.show(l.all()));
    QLineEdit *search = panel.list()->searchField();
    QTRY_VERIFY(search->hasFocus());
    QTest::keyClicks(search, u"stor"_s);
    QTest::keyClick(search, Qt::Key_Left);
    const auto rescan = [&panel](const QList<ListeningPort> &listeners) {
        {
            QMutexLocker lock(&panel.scan.state->mutex);
            panel.scan.state->result = listeners;
        }
        QFuture<void> done = panel.store.refresh();
        QTRY_VERIFY(done.isFinished());
    };
    // The field's state as a text, so a failure says what it found.
    const auto state = [search] {
        return u"focus %1, selected \"%2\", caret %3"_s.arg(search->hasFocus())
            .arg(search->selectedText())
            .arg(search->cursorPosition());
    };
    const QString kept = u"focus 1, selected \"\", caret 3"_s;

    // From the list: the row's button, the listener gone, then back.
    QTest::mouseClick(buttonNamed(*panel.row(l.vite), u"Open http://localhost:5173"_s),
                      Qt::LeftButton);
    QList<ListeningPort> others = l.all();
    others.removeAll(l.vite);
    rescan(others);
    QVERIFY(panel.list()->emptyState()->isVisible());
    rescan(l.all());
    QCOMPARE(state(), kept);

    // From the detail screen, back on the list as a finished kill brings it.
    QTest::mouseClick(panel.row(l.vite), Qt::LeftButton);
    QTRY_VERIFY(panel.root.detailScreen() && panel.root.detailScreen()->isVisible());
    QTest::mouseClick(buttonNamed(*panel.root.detailScreen(), u"Copy URL"_s), Qt::LeftButton);
    rescan(others);
    QTRY_VERIFY(panel.list()->isVisible());
    rescan(l.all());
    // The listener is back, and with it its detail screen, which takes the keyboard; back on
    // the list the field has it again.
    QTRY_VERIFY(panel.root.detailScreen() && panel.root.detailScreen()->firstControl()->hasFocus());
    QTest::keyClick(panel.root.detailScreen()->firstControl(), Qt::Key_Escape);
    QTRY_COMPARE(state(), kept);
    QTest::keyClick(search, Qt::Key_E);
    QCOMPARE(panel.store.query(), u"stoer"_s);
}

void TestPopover::tabWalksTheControlsInReadingOrder_data()
{
    QTest::addColumn<QString>("screen");
    // From the control that has the keyboard first, round to it again.
    QTest::addColumn<QStringList>("cycle");
    const QStringList header{u"Rescan (Ctrl+R)"_s, u"Settings (Ctrl+,)"_s, u"search field"_s,
                             u"All"_s};
    const QStringList rows{u"row :3000"_s,
                           u"Open http://localhost:3000"_s,
                           u"Kill node (pid 5110)"_s,
                           u"row :4321"_s,
                           u"Open http://localhost:4321"_s,
                           u"Kill node (pid 5200)"_s,
                           u"row :5173"_s,
                           u"Open http://localhost:5173"_s,
                           u"Kill node (pid 4242)"_s,
                           u"row :5355"_s, // protected: a lock, no kill button
                           u"Open http://localhost:5355"_s,
                           u"row :5432"_s,
                           u"Copy 127.0.0.1:5432"_s,
                           u"Kill postgres (pid 812)"_s,
                           u"row :6379"_s,
                           u"Copy 127.0.0.1:6379"_s,
                           u"Kill redis-server (pid 901)"_s};
    const QStringList footer{u"Kill all dev servers"_s, u"Quit"_s};
    // The search field has the keyboard when the list shows.
    const auto fromSearch = [&](const QStringList &list) {
        return (header + list).mid(2) + header.mid(0, 2);
    };
    QTest::newRow("list") << u"list"_s << fromSearch(rows + footer);
    QTest::newRow("toast with its Undo")
        << u"toast"_s << fromSearch(rows + QStringList{u"Undo"_s} + footer);
    // Nothing to kill: "Kill all dev servers" is dimmed and Tab passes it by.
    QTest::newRow("empty state") << u"empty"_s
                                 << fromSearch({u"Show hidden system ports"_s, u"Quit"_s});
    // The process's values but its user, unknown here: an empty value is no stop.
    const QStringList texts(5, u"selectable text"_s);
    QTest::newRow("detail screen")
        << u"detail"_s
        << QStringList{u"Back to all ports"_s,
                       u"Pin to top"_s,
                       u"Open"_s,
                       u"Copy URL"_s,
                       u"Kill"_s,
                       u"selectable text"_s, // the project's folder and branch
                       u"selectable text"_s,
                       u"Reveal in File Manager"_s,
                       u"Open in Editor"_s,
                       u"Terminal"_s} +
               texts; // the process's
    const QStringList killButtons{u"Kill"_s, u"Force Kill (SIGKILL)"_s, u"Cancel"_s};
    QTest::newRow("card for a dev server")
        << u"card"_s << QStringList{u"Don\u2019t ask again for dev servers"_s} + killButtons;
    // The toggle is off for a service.
    QTest::newRow("card for a service") << u"service card"_s << killButtons;
}

// Tab and Shift+Tab pressed on the X server go round the controls of what the panel shows, in
// reading order, and no further than the card while it shows.
void TestPopover::tabWalksTheControlsInReadingOrder()
{
    if (!onXServer())
        return;
    QFETCH(QString, screen);
    QFETCH(QStringList, cycle);
    Panel panel(screen == u"empty"_s ? SettingsData() : settingsWithSystem());
    Listeners l(panel.clock);
    QVERIFY(panel.showForKeys(screen == u"empty"_s ? QList<ListeningPort>() : l.all()));
    if (screen == u"detail"_s)
        panel.store.setRoute(Route::detail(l.vite.id()));
    else if (screen == u"card"_s)
        panel.store.setConfirm(KillRequest::single(l.vite.id(), false));
    else if (screen == u"service card"_s)
        panel.store.setConfirm(KillRequest::single(l.postgres.id(), false));
    else if (screen == u"toast"_s)
        panel.store.showToast(u"Stopped storefront"_s, [] {});
    panel.fit();
    QTRY_COMPARE(focusedControl(), cycle.first());

    const qsizetype steps = cycle.size();
    QCOMPARE(pressAndFollow(u"Tab"_s, int(steps)), cycle.mid(1) + cycle.mid(0, 1));
    QStringList back = cycle;
    std::reverse(back.begin(), back.end());
    QCOMPARE(pressAndFollow(u"shift+Tab"_s, int(steps)), back);
}

// Tab reaches the chosen segment alone; the arrows move to the next one and choose it.
void TestPopover::segmentsFollowTheArrows()
{
    if (!onXServer())
        return;
    Panel panel;
    Listeners l(panel.clock);
    QVERIFY(panel.showForKeys(l.all()));
    QVERIFY(tabTo(u"All"_s));
    QCOMPARE(pressAndFollow(u"Right"_s, 2), (QStringList{u"Projects"_s, u"Services"_s}));
    QCOMPARE(panel.store.segment(), Segment::services);
    QCOMPARE(pressAndFollow(u"Left"_s, 1), QStringList{u"Projects"_s});
    QCOMPARE(panel.store.segment(), Segment::projects);
    QCOMPARE(pressAndFollow(u"Tab"_s, 1), QStringList{u"row :3000"_s});
}

// Of thousands of listeners only the rows around the visible part exist; Tab still enters
// the list at its first row and Shift+Tab at its last, wherever it was scrolled.
void TestPopover::tabEntersALongListAtItsEnds()
{
    if (!onXServer())
        return;
    Panel panel;
    QList<ListeningPort> many;
    for (int i = 0; i < 3000; ++i)
        many.append(service(Port(20000 + i), 4000, u"crowd"_s, u"/usr/bin/crowd"_s));
    QVERIFY(panel.showForKeys(many));
    QScrollBar *bar = panel.list()->findChild<QScrollArea *>()->verticalScrollBar();
    const auto focusedRow = [] {
        QWidget *focused = QApplication::focusWidget();
        auto *row = qobject_cast<PortRowView *>(focused);
        if (!row && focused)
            row = qobject_cast<PortRowView *>(focused->parentWidget());
        return row ? int(row->listener().port) : 0;
    };

    bar->setValue(bar->maximum() / 2);
    QVERIFY(tabTo(u"All"_s));
    QCOMPARE(pressAndFollow(u"Tab"_s, 1), QStringList{u"row :20000"_s});
    QCOMPARE(bar->value(), 0);

    // Back to the field, and backwards round to the footer.
    QCOMPARE(pressAndFollow(u"ctrl+f"_s, 1), QStringList{u"search field"_s});
    QCOMPARE(pressAndFollow(u"shift+Tab"_s, 3),
             (QStringList{u"Settings (Ctrl+,)"_s, u"Rescan (Ctrl+R)"_s, u"Quit"_s}));
    bar->setValue(bar->maximum() / 2);
    // "Kill all dev servers" is off: no dev server.
    QCOMPARE(pressAndFollow(u"shift+Tab"_s, 1), QStringList{u"Kill crowd (pid 4000)"_s});
    QCOMPARE(focusedRow(), 22999);
    QTRY_VERIFY(QApplication::focusWidget()->visibleRegion().boundingRect().height() == 30);
    // Within the list Tab goes on from row to row, the list scrolling along.
    QCOMPARE(pressAndFollow(u"shift+Tab"_s, 3),
             (QStringList{u"Open http://localhost:22999"_s, u"row :22999"_s,
                          u"Kill crowd (pid 4000)"_s}));
    QCOMPARE(focusedRow(), 22998);
    // Scrolled away from it by the pointer, the row with the keyboard stays and keeps it.
    bar->setValue(0);
    QVERIFY(panel.row(many.first()));
    QCOMPARE(focusedRow(), 22998);
    QCOMPARE(pressAndFollow(u"Tab"_s, 1), QStringList{u"row :22999"_s});
}

// A row that has the keyboard: the Menu key and Shift+F10 open its menu, from the row and
// from its buttons, and Return opens its detail screen, which takes the keyboard on its back
// button. Escape then steps back as ever.
void TestPopover::rowKeysOpenItsDetailAndItsMenu()
{
    if (!onXServer())
        return;
    Panel panel;
    Listeners l(panel.clock);
    QVERIFY(panel.showForKeys(l.all()));
    PortRowView *row = panel.row(l.postgres);
    QVERIFY(tabTo(u"row :5432"_s));

    for (const QString &keys : {u"Menu"_s, u"shift+F10"_s}) {
        QCOMPARE(xdotool({u"key"_s, keys}), QString());
        QTRY_VERIFY2(row->contextMenu(), qPrintable(keys));
        QVERIFY(QTest::qWaitForWindowExposed(row->contextMenu()));
        QCOMPARE(entries(*row->contextMenu()).first(), u"Copy URL\tCtrl+C"_s);
        QCOMPARE(xdotool({u"key"_s, u"Escape"_s}), QString());
        QTRY_VERIFY(!row->contextMenu());
        QTRY_COMPARE(focusedControl(), u"row :5432"_s);
    }
    // On its copy button the Menu key still opens the row's menu; nothing else stepped back.
    QCOMPARE(pressAndFollow(u"Tab"_s, 1), QStringList{u"Copy 127.0.0.1:5432"_s});
    QCOMPARE(xdotool({u"key"_s, u"Menu"_s}), QString());
    QTRY_VERIFY(row->contextMenu());
    QCOMPARE(xdotool({u"key"_s, u"Escape"_s}), QString());
    QTRY_VERIFY(!row->contextMenu());
    QCOMPARE(panel.closes, 0);

    QCOMPARE(pressAndFollow(u"shift+Tab"_s, 1), QStringList{u"row :5432"_s});
    QCOMPARE(xdotool({u"key"_s, u"Return"_s}), QString());
    QTRY_COMPARE(panel.store.route(), Route::detail(l.postgres.id()));
    QTRY_COMPARE(focusedControl(), u"Back to all ports"_s);
    QVERIFY(!panel.store.confirm()); // Return on a row is not the field's kill by port
    QCOMPARE(xdotool({u"key"_s, u"Escape"_s}), QString());
    QTRY_COMPARE(panel.store.route(), Route::list());
    QTRY_COMPARE(focusedControl(), u"search field"_s);
    QCOMPARE(panel.closes, 0);
}

// The card takes the keyboard on its first control as it comes, keeps it (typing goes to no
// field behind it, Ctrl+F does not take it away) and hands it back as it goes: to the
// control that had it, or when that has gone out of sight to its row.
void TestPopover::cardTakesTheKeyboardAndGivesItBack()
{
    if (!onXServer())
        return;
    Panel panel;
    Listeners l(panel.clock);
    QVERIFY(panel.show(l.all()));
    QLineEdit *search = panel.list()->searchField();
    QTRY_VERIFY(search->hasFocus());
    const QString kill = u"Kill postgres (pid 812)"_s;
    QVERIFY(tabTo(kill));

    QCOMPARE(xdotool({u"key"_s, u"space"_s}), QString());
    QTRY_VERIFY(panel.store.confirm());
    QTRY_COMPARE(focusedControl(), u"Kill"_s); // the toggle is off for a service
    QCOMPARE(xdotool({u"type"_s, u"post"_s}), QString());
    QCOMPARE(xdotool({u"key"_s, u"ctrl+f"_s}), QString());
    QTRY_COMPARE(panel.store.searchFocusToken(), qint64(1));
    QCOMPARE(focusedControl(), u"Kill"_s);
    QCOMPARE(search->text(), QString());
    QCOMPARE(panel.store.query(), QString());
    QVERIFY(panel.store.killing().isEmpty());

    // Escape: the card goes, and nothing else.
    QCOMPARE(xdotool({u"key"_s, u"Escape"_s}), QString());
    QTRY_VERIFY(!panel.store.confirm());
    QTRY_COMPARE(focusedControl(), kill);
    QCOMPARE(panel.store.route(), Route::list());
    QCOMPARE(panel.closes, 0);

    // Cancel pressed from the keyboard.
    QCOMPARE(xdotool({u"key"_s, u"space"_s}), QString());
    QTRY_COMPARE(focusedControl(), u"Kill"_s);
    QCOMPARE(pressAndFollow(u"Tab"_s, 2), (QStringList{u"Force Kill (SIGKILL)"_s, u"Cancel"_s}));
    QCOMPARE(xdotool({u"key"_s, u"space"_s}), QString());
    QTRY_VERIFY(!panel.store.confirm());
    QTRY_COMPARE(focusedControl(), kill);

    // While the card shows, a stop of the listener turns its kill button into a spinner.
    QCOMPARE(xdotool({u"key"_s, u"space"_s}), QString());
    QTRY_COMPARE(focusedControl(), u"Kill"_s);
    panel.store.setKilling({l.postgres.id()});
    QCOMPARE(xdotool({u"key"_s, u"Escape"_s}), QString());
    QTRY_VERIFY(!panel.store.confirm());
    QTRY_COMPARE(focusedControl(), u"row :5432"_s);
}

// The focus ring of the painted controls as the X server shows the panel, in both
// appearances: the accent along the row's edge, where the row has no edge of its own.
void TestPopover::focusRingIsDrawnInTheTheme()
{
    if (!onXServer())
        return;
    Panel panel;
    Listeners l(panel.clock);
    QVERIFY(panel.show(l.all()));
    panel.fit();
    QTRY_VERIFY(panel.list()->searchField()->hasFocus());
    PortRowView *row = panel.row(l.postgres);
    // Halfway down the row's left edge, a point inside the ring's two points.
    const QPoint edge = row->mapTo(&panel.root, QPoint(1, row->height() / 2));
    const auto photograph = [&panel] {
        QCoreApplication::processEvents();
        return Hairlines::photograph(&panel.root);
    };
    QDir().mkpath(ViewShots::folder());
    for (const Scheme scheme : {Scheme::light, Scheme::dark}) {
        Views::Appearance::apply(scheme);
        const QString name = scheme == Scheme::dark ? u"dark"_s : u"light"_s;
        QVERIFY(tabTo(u"row :5432"_s));
        QImage focused;
        // The accent blends with the ground: more blue than red where the ring runs.
        QTRY_VERIFY((focused = photograph(),
                     focused.pixelColor(edge).blue() > focused.pixelColor(edge).red() + 40));
        QVERIFY(focused.save(ViewShots::folder() + u"/list-focus-row-%1.png"_s.arg(name)));
        QVERIFY(tabTo(u"Kill postgres (pid 812)"_s));
        QImage away;
        QTRY_VERIFY((away = photograph(),
                     away.pixelColor(edge).blue() <= away.pixelColor(edge).red() + 10));
        QVERIFY(away.save(ViewShots::folder() + u"/list-focus-button-%1.png"_s.arg(name)));
        panel.list()->searchField()->setFocus();
    }
}

void TestPopover::copyPIDLeavesThePidAndToasts()
{
    Panel panel;
    Listeners l(panel.clock);
    QVERIFY(panel.show(l.all()));
    RowContextMenu menu(panel.store, l.redis);
    QAction *copyPID = menu.actions().at(1);
    QCOMPARE(copyPID->text(), u"Copy PID"_s);
    copyPID->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), u"901"_s);
    QVERIFY(panel.store.toast());
    QCOMPARE(panel.list()->toastBar()->text(), u"Copied pid 901"_s);
    QVERIFY(panel.list()->toastBar()->isVisible());
    QVERIFY(!panel.list()->toastBar()->undoButton()->isVisible());
    // The store takes it away after its time.
    panel.clock.advance(2.7);
    QVERIFY(!panel.list()->toastBar()->isVisible());
}

void TestPopover::toastUndoClearsThenRuns()
{
    Panel panel;
    Listeners l(panel.clock);
    QVERIFY(panel.show(l.all()));
    bool clearedFirst = false;
    int undos = 0;
    panel.store.showToast(u"Hid :5432"_s, [&] {
        ++undos;
        clearedFirst = !panel.store.toast();
        panel.store.showToast(u"Shown again"_s); // the undo's own toast survives the press
    });
    ToastBar *bar = panel.list()->toastBar();
    QVERIFY(bar->isVisible());
    QVERIFY(bar->undoButton()->isVisible());
    QTest::mouseClick(bar->undoButton(), Qt::LeftButton);
    QCOMPARE(undos, 1);
    QVERIFY(clearedFirst);
    QVERIFY(panel.store.toast());
    QCOMPARE(bar->text(), u"Shown again"_s);
    QVERIFY(!bar->undoButton()->isVisible());
}

void TestPopover::actionsOutliveTheViewsTheyChange_data()
{
    QTest::addColumn<QString>("surface"); // "menu", "row" or "detail"
    QTest::addColumn<QString>("control");
    for (const char *entry :
         {"Open in Browser", "Copy URL", "Copy PID", "Reveal Project in File Manager",
          "Open Project in Editor", "Open Terminal Here", "Pin to Top", "Hide This Port…", "Kill",
          "Force Kill"})
        QTest::addRow("menu: %s", entry) << u"menu"_s << QString::fromUtf8(entry);
    for (const char *button : {"Open http://localhost:5173", "Kill node (pid 4242)"})
        QTest::addRow("row: %s", button) << u"row"_s << QString::fromUtf8(button);
    for (const char *button : {"Back to all ports", "Pin to top", "Open", "Copy URL", "Kill",
                               "Reveal in File Manager", "Open in Editor", "Terminal"})
        QTest::addRow("detail: %s", button) << u"detail"_s << QString::fromUtf8(button);
}

// Every action whose effect takes its listener out of the list (as hiding does, or a scan
// landing at that moment) runs to its end in a view that is still there: the row, its menu
// or the detail screen goes only once the click has been handled.
void TestPopover::actionsOutliveTheViewsTheyChange()
{
    QFETCH(QString, surface);
    QFETCH(QString, control);
    // No real editor, terminal or file manager is started; folders open through the test.
    const ScopedEnvironment dataDirs("XDG_DATA_DIRS",
                                     QFile::encodeName(m_home.filePath(u"none"_s)));
    const ScopedEnvironment path("PATH", QFile::encodeName(m_home.filePath(u"none"_s)));
    const ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    QDesktopServices::setUrlHandler(u"file"_s, &m_urls, "open");
    const auto unsetFiles = qScopeGuard([] { QDesktopServices::unsetUrlHandler(u"file"_s); });

    Panel panel;
    Listeners l(panel.clock);
    QVERIFY(panel.show(l.all()));

    QPointer<QWidget> carrier;
    QWidget *target = nullptr;
    QPoint at;
    if (surface == u"detail") {
        panel.store.setRoute(Route::detail(l.vite.id()));
        carrier = panel.root.detailScreen();
        QVERIFY(carrier);
        QTRY_VERIFY(carrier->isVisible());
        target = buttonNamed(*carrier, control);
    } else {
        carrier = panel.row(l.vite);
        QVERIFY(carrier);
        target = surface == u"row" ? buttonNamed(*carrier, control) : nullptr;
    }
    if (surface == u"menu") {
        RowContextMenu *menu = openContextMenu(panel.row(l.vite));
        QVERIFY(menu);
        QTRY_VERIFY(QTest::qWaitForWindowExposed(menu));
        for (QAction *action : menu->actions())
            if (action->text() == control)
                at = menu->actionGeometry(action).center();
        QVERIFY(!at.isNull());
        target = menu;
    }
    QVERIFY2(target, qPrintable(control));
    if (at.isNull())
        at = target->rect().center();

    // Any effect of the action publishes the list without the listener, at once.
    bool changed = false;
    const auto change = [&] {
        if (changed)
            return;
        changed = true;
        QList<ListeningPort> others = l.all();
        others.removeAll(l.vite);
        panel.publish(others);
    };
    m_urls.onOpen = change;
    const auto noHook = qScopeGuard([this] { m_urls.onOpen = nullptr; });
    for (auto signal :
         {&PortStore::toastChanged, &PortStore::confirmChanged, &PortStore::routeChanged})
        connect(&panel.store, signal, &panel.root, change);
    connect(&panel.settings, &AppSettings::dataChanged, &panel.root, change);

    bool clicking = true;
    bool goneWhileClicking = false;
    for (QWidget *watched : {carrier.data(), target})
        connect(watched, &QObject::destroyed, &panel.root,
                [&] { goneWhileClicking = goneWhileClicking || clicking; });
    QTest::mouseMove(target, at);
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    clicking = false;
    QVERIFY(!goneWhileClicking);

    // Opening a terminal reaches nothing here; every other action had its effect, and
    // the view of the listener that went goes after the click.
    if (control == u"Open Terminal Here" || control == u"Terminal")
        return;
    QVERIFY(changed);
    QTRY_VERIFY(!carrier);
    QVERIFY(!panel.row(l.vite));
    QVERIFY(!panel.root.detailScreen());
}

namespace {
QStringList loggedMessages;
void logMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    loggedMessages.append(message);
}
} // namespace

// A toast slides in and out within its own place above the footer, with nothing written to
// the output; once it has gone, the footer (Quit) stays where it was while the pointer is in
// the panel, so a late click meant for Undo lands on nothing.
void TestPopover::toastComesAndGoesInPlace()
{
    Views::Motion::setEnabled(true);
    loggedMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(logMessage);
    const auto restore = qScopeGuard([previous] {
        qInstallMessageHandler(previous);
        Views::Motion::setEnabled(false);
    });
    Panel panel;
    Listeners l(panel.clock);
    QVERIFY(panel.show(l.all()));
    panel.fit();
    ListScreen *list = panel.list();
    QAbstractButton *quit = list->quitButton();
    const QWidget *footer = quit->parentWidget();
    // Where the footer is in the panel, which follows its content's height (its top fixed).
    const auto footerTop = [&] {
        panel.fit();
        return footer->mapTo(&panel.root, QPoint(0, 0)).y();
    };
    ToastBar *bar = list->toastBar();
    const QWidget *place = bar->parentWidget();
    // However far the bar has slid, it is drawn within its place (which clips it), and the
    // place ends above the footer.
    const auto barClearOfFooter = [&] {
        return place->parentWidget() == footer->parentWidget() &&
               place->geometry().bottom() < footer->y();
    };

    panel.root.resize(PopoverRoot::panelWidth, 900); // room for the toast as it comes
    panel.store.showToast(u"Copied http://localhost:5173"_s);
    for (int frame = 0; frame < 4; ++frame) {
        QTest::qWait(16);
        QVERIFY(barClearOfFooter());
    }
    // A newer toast while the first still slides in takes its place.
    panel.store.showToast(u"Stopped storefront on :5173"_s, [] {});
    for (int frame = 0; frame < 6; ++frame) {
        QTest::qWait(16);
        QVERIFY(barClearOfFooter());
    }
    QTRY_VERIFY(bar->isVisible() && !bar->graphicsEffect()); // in place
    QVERIFY(barClearOfFooter());
    QCOMPARE(bar->text(), u"Stopped storefront on :5173"_s);
    const int withToast = footerTop();
    QTest::mouseMove(bar->undoButton());
    QTRY_VERIFY(list->underMouse());

    panel.store.setToast(std::nullopt); // its time is up
    QVERIFY(bar->isVisible());          // it leaves the way it came
    QCOMPARE(bar->text(), u"Stopped storefront on :5173"_s);
    QTRY_VERIFY(!bar->isVisible());
    QCOMPARE(footerTop(), withToast);
    // The late click meant for Undo finds the empty place, not Quit.
    QTest::mouseClick(const_cast<QWidget *>(place), Qt::LeftButton, Qt::NoModifier,
                      place->mapFromGlobal(QCursor::pos()));
    QCOMPARE(panel.quits, 0);

    // Once the pointer has left the list, the place closes.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(list, &leave);
    QTRY_VERIFY(footerTop() < withToast);
    QCOMPARE(loggedMessages, QStringList());
}

void TestPopover::emptyStates()
{
    Panel panel{SettingsData{}};
    QVERIFY(panel.show());
    // Before the first scan: the spinner, whatever else.
    QVERIFY(panel.list()->loadingSpinner()->isVisible());
    QVERIFY(!panel.list()->emptyState()->isVisible());
    ViewShots::save(&panel.root, u"list-loading"_s);

    Listeners l(panel.clock);
    panel.publish({l.postgres});
    EmptyState *empty = panel.list()->emptyState();
    QVERIFY(!empty->isVisible());
    QVERIFY(!panel.list()->loadingSpinner()->isVisible());

    // Projects only, none listening: the idle variant, with the offer to show system ports.
    panel.store.setSegment(Segment::projects);
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->title(), u"All quiet on localhost"_s);
    QVERIFY(empty->showSystemButton()->isVisible());
    panel.fit();
    // The text ends 18 points above the button, which ends 36 above the state's bottom.
    const auto explanationBottom = [empty] {
        for (auto *label : empty->findChildren<Views::ColorLabel *>())
            if (label->text() == empty->explanation())
                return label->geometry().bottom() + 1;
        return -1;
    };
    const QRect button(empty->showSystemButton()->mapTo(empty, QPoint(0, 0)),
                       empty->showSystemButton()->size());
    QCOMPARE(button.top() - explanationBottom(), 18);
    QCOMPARE(empty->height() - button.bottom() - 1, 36);
    ViewShots::save(&panel.root, u"list-empty"_s);

    // Blanks only are no search; a search keeps its blanks inside the quotes.
    panel.store.setQuery(u"  \t"_s);
    QVERIFY(!empty->isSearching());
    panel.store.setSegment(Segment::all);
    panel.store.setQuery(u" zzz "_s);
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->title(), u"Nothing matches “ zzz ”"_s);
    QCOMPARE(empty->explanation(), u"Try a port number, process name or folder."_s);
    QVERIFY(!empty->showSystemButton()->isVisible());
    panel.fit();
    // Without the button, its spacing goes too.
    QTRY_COMPARE(empty->height() - explanationBottom(), 36);
    ViewShots::save(&panel.root, u"list-no-match"_s);
    panel.store.setQuery(QString());
    QVERIFY(!empty->isVisible());

    // The button turns system listeners on; with them on there is no button.
    panel.store.setSegment(Segment::projects);
    QSignalSpy saved(&panel.settings, &AppSettings::dataChanged);
    QTest::mouseClick(empty->showSystemButton(), Qt::LeftButton);
    QCOMPARE(saved.size(), 1);
    QVERIFY(panel.settings.data().showSystem);
    QVERIFY(!empty->showSystemButton()->isVisible());
}

void TestPopover::heights()
{
    Panel panel;
    Listeners l(panel.clock);
    panel.publish({l.postgres});
    QVERIFY(panel.show());
    QCOMPARE(panel.root.width(), 392);
    // The list is as high as its section header, its row and the padding below them.
    PortRowView *row = panel.list()->rows().first();
    const int content = row->geometry().bottom() + 1 + 6;
    QCOMPARE(panel.list()->listHeight(), std::max(content, ListScreen::minimumListHeight));
    const int oneRow = panel.root.heightForWidth(392);
    QCOMPARE(panel.root.sizeHint(), QSize(392, oneRow));

    // Each row adds its height until the list stops at 440 and scrolls.
    panel.publish(l.all());
    QTRY_VERIFY(panel.root.heightForWidth(392) > oneRow); // the layouts settle in the event loop
    QVERIFY(panel.list()->listHeight() > ListScreen::minimumListHeight);
    QList<ListeningPort> many;
    for (int i = 0; i < 30; ++i)
        many.append(service(Port(20000 + i), 3000 + i, u"worker"_s, u"/usr/bin/worker"_s));
    panel.publish(many);
    QCOMPARE(panel.list()->listHeight(), ListScreen::maximumListHeight);
    panel.fit();
    ViewShots::save(&panel.root, u"list-scrolling"_s);

    // A confirmation gives the panel at least 420, and room for the card with its margin
    // below; cancelling gives the list's height back.
    panel.publish({l.postgres});
    QTRY_COMPARE(panel.root.heightForWidth(392), oneRow);
    QVERIFY(oneRow < PopoverRoot::minimumHeightWithCard);
    panel.store.setConfirm(KillRequest::single(l.postgres.id(), false));
    KillConfirmOverlay *overlay = panel.root.confirmationLayer();
    QCOMPARE(panel.root.heightForWidth(392),
             std::max(PopoverRoot::minimumHeightWithCard, overlay->requiredHeight()));
    panel.fit();
    QVERIFY(panel.root.height() - overlay->card()->geometry().bottom() - 1 >= 16);
    panel.store.escape();
    QCOMPARE(panel.root.heightForWidth(392), oneRow);
    // A project server's card says more: the panel grows past 420 for it.
    panel.publish({l.next});
    panel.store.setConfirm(KillRequest::single(l.next.id(), false));
    overlay = panel.root.confirmationLayer();
    QCOMPARE(panel.root.heightForWidth(392),
             std::max(PopoverRoot::minimumHeightWithCard, overlay->requiredHeight()));
    panel.fit();
    QCOMPARE(panel.root.height() - overlay->card()->geometry().bottom() - 1, 16);
    ViewShots::save(&panel.root, u"list-confirm"_s);
    panel.store.escape();
    panel.publish({l.postgres});
    QTRY_COMPARE(panel.root.heightForWidth(392), oneRow);

    // The detail screen takes the list's place at its own height, and gives it back.
    panel.store.setRoute(Route::detail(l.postgres.id()));
    QVERIFY(panel.root.detailScreen());
    QVERIFY(!panel.list()->isVisible());
    QTRY_COMPARE(panel.root.heightForWidth(392), 640);
    panel.fit();
    ViewShots::save(&panel.root, u"detail"_s);
    // The confirmation card lies over the whole panel.
    panel.store.setConfirm(KillRequest::single(l.postgres.id(), false));
    QVERIFY(panel.root.confirmationLayer());
    QCOMPARE(panel.root.confirmationLayer()->geometry(), panel.root.rect());
    ViewShots::save(&panel.root, u"detail-confirm"_s);
    panel.store.escape();
    QVERIFY(!panel.root.confirmationLayer());
    panel.store.escape();
    QVERIFY(!panel.root.detailScreen());
    QVERIFY(panel.list()->isVisible());

    // A detail route whose listener has gone shows the list, and the route stays.
    panel.store.setRoute(Route::detail(u"1:1:127.0.0.1"_s));
    QVERIFY(panel.list()->isVisible());
    QCOMPARE(panel.store.route(), Route::detail(u"1:1:127.0.0.1"_s));
}

void TestPopover::outsideTextIsShownAsText()
{
    Panel panel;
    const QString markup = u"<img src=x><b>x"_s;
    ListeningPort hostile = service(1025, 666, markup, u"/tmp/"_s + markup);
    hostile.workingDirectory = u"/tmp/<i>dir</i>"_s;
    hostile.protection =
        ProjectResolver::protection(u"systemd"_s, u"/usr/lib/systemd/systemd"_s, 1025);
    ListeningPort hostileProject = project(7001, 667, markup, u"<b>Vite</b>"_s);
    hostileProject.processName = markup;
    panel.settings.update([&](SettingsData &data) {
        data.hidden.clear();
        data.customNames.append(CustomName{QUuid::createUuid(), 7001, u"<u>named</u>"_s});
    });
    panel.publish({hostile, hostileProject});
    QVERIFY(panel.show());
    panel.fit();

    PortRowView *row = panel.row(hostile);
    QVERIFY(row);
    QVERIFY(labelTexts(row).contains(markup));
    // Drawn as its characters: as wide as those characters are in the label's font.
    for (auto *label : row->findChildren<Views::ColorLabel *>()) {
        if (label->text() == markup)
            QCOMPARE(label->sizeHint().width(),
                     int(std::ceil(Views::Fonts::Metrics(label->font()).advance(markup))));
    }
    const QString killHelp = row->findChildren<Views::HoverIconButton *>().last()->toolTip();
    QVERIFY(!killHelp.contains(u"<img"_s));
    QCOMPARE(row->findChildren<Views::HoverIconButton *>().first()->help(),
             u"Copy 127.0.0.1:1025"_s);
    PortRowView *named = panel.row(hostileProject);
    QVERIFY(labelTexts(named).contains(u"<u>named</u>"_s));
    QVERIFY(named->findChildren<Views::HoverIconButton *>().last()->toolTip().contains(
        u"Kill &lt;img src=x&gt;&lt;b&gt;x (pid 667)"_s));
    // No label of the panel reads markup.
    for (QLabel *label : panel.root.findChildren<QLabel *>())
        QCOMPARE(label->textFormat(), Qt::PlainText);
    ViewShots::save(&panel.root, u"list-outside-text"_s);
}

// A process can call itself anything: the row shows the name on one line, as written, and
// the kill button's text keeps its own words in their order.
void TestPopover::oddNamesReadAsWritten_data()
{
    OddNames::addRows();
}

void TestPopover::oddNamesReadAsWritten()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(QString, inSentence);
    Panel panel;
    const ListeningPort odd = service(4100, 26227, name, u"/usr/bin/odd"_s);
    ListeningPort container = project(4200, 26228, u"shop"_s, u"Vite"_s);
    container.project->root.clear();
    container.containerName = name;
    panel.publish({odd, container});
    QVERIFY(panel.show());
    panel.fit();

    PortRowView *row = panel.row(odd);
    QVERIFY(row);
    QCOMPARE(labelTexts(row).count(shown), 2); // the title and the process name
    const QString help = row->findChildren<Views::HoverIconButton *>().last()->help();
    QCOMPARE(help, u"Kill "_s + inSentence + u" (pid 26227)"_s);
    QCOMPARE(ReadingOrder::check(help, {u"Kill "_s, u" (pid 26227)"_s}), QString());
    // The check sees what an override does to a sentence it is not kept out of.
    QVERIFY(
        !ReadingOrder::check(u"Kill ab\u202Ecod.exe (pid 26227)"_s, {u" (pid 26227)"_s}).isEmpty());

    const QStringList texts = labelTexts(panel.row(container));
    QVERIFY2(texts.contains(u"container "_s + inSentence), qPrintable(texts.join(u" | "_s)));
    ViewShots::save(&panel.root,
                    u"list-odd-name-"_s +
                        QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
}

// A folder cut in the middle gives the width its cut leaves over back to the line, so the
// dot after it follows the text at the line's spacing.
void TestPopover::elidedFolderKeepsTheDotBesideIt()
{
    Panel panel;
    ListeningPort deep = project(8000, 6000, u"payments-gateway"_s, u"Django"_s);
    deep.processName = u"python3"_s;
    deep.project->root =
        QDir::homePath() + u"/work/clients/acme-corporation/backend/services/payments-gateway"_s;
    deep.startedAt = ago(panel.clock, 3 * 3600);
    panel.publish({deep});
    QVERIFY(panel.show());
    panel.fit();
    PortRowView *row = panel.row(deep);
    Views::ColorLabel *folder = nullptr;
    Views::ColorLabel *dot = nullptr;
    for (auto *label : row->findChildren<Views::ColorLabel *>()) {
        if (label->text().startsWith(u"~/work"_s))
            folder = label;
        else if (label->text() == u"·"_s)
            dot = label;
    }
    QVERIFY(folder && dot);
    const Views::Fonts::Metrics metrics(folder->font());
    QTRY_VERIFY(folder->width() < folder->sizeHint().width()); // it is cut
    const QString shown =
        metrics.elided(folder->text(), Qt::ElideMiddle, folder->contentsRect().width());
    QVERIFY(shown.contains(u"…"_s));
    const int textEnd = folder->x() + int(std::ceil(metrics.advance(shown)));
    QTRY_VERIFY2(dot->x() - textEnd <= 5 + 1, qPrintable(u"gap %1"_s.arg(dot->x() - textEnd)));
    ViewShots::save(&panel.root, u"list-long-folder"_s);
}

void TestPopover::accessibility_data()
{
    QTest::addColumn<bool>("confirming");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QStringList>("states"); // those set; a leading "!" for those not set
    QTest::addColumn<QString>("child");      // the name of an element it holds, if any
    QTest::newRow("selected segment")
        << false << u"All 6"_s << QAccessible::Button << QStringList{u"selected"_s} << QString();
    QTest::newRow("other segment") << false << u"Services 3"_s << QAccessible::Button
                                   << QStringList{u"!selected"_s} << QString();
    QTest::newRow("icon button by its tooltip")
        << false << u"Rescan (Ctrl+R)"_s << QAccessible::Button << QStringList() << QString();
    QTest::newRow("row holding its buttons")
        << false << u":5432 PostgreSQL 15"_s << QAccessible::ListItem << QStringList()
        << u"Kill postgres (pid 812)"_s;
    QTest::newRow("search field") << false << u"Filter by port, process or folder"_s
                                  << QAccessible::EditableText << QStringList() << QString();
    QTest::newRow("modal confirmation") << true << u"Kill confirmation"_s << QAccessible::Dialog
                                        << QStringList{u"modal"_s} << u"Cancel"_s;
}

// What assistive technologies read from the panel's real widgets.
void TestPopover::accessibility()
{
    QFETCH(bool, confirming);
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);
    QFETCH(QStringList, states);
    QFETCH(QString, child);
    Panel panel;
    Listeners l(panel.clock);
    QVERIFY(panel.show(l.all()));
    if (confirming)
        panel.store.setConfirm(KillRequest::single(l.postgres.id(), false));

    QAccessibleInterface *found = AccessibleTree::named(&panel.root, name);
    QVERIFY2(found, qPrintable(name));
    QCOMPARE(found->role(), role);
    QCOMPARE(AccessibleTree::unmetStates(found, states), QStringList());
    if (!child.isEmpty()) {
        const QList<QAccessibleInterface *> inside = AccessibleTree::below(found);
        QVERIFY(std::ranges::any_of(inside, [&](QAccessibleInterface *element) {
            return element != found && element->text(QAccessible::Name) == child;
        }));
    }
    // The panel's shortcuts (Find, Rescan, Settings, Quit, Back) are no elements: only the
    // visible buttons that carry the same actions are.
    const QList<QAccessibleInterface *> all =
        AccessibleTree::below(QAccessible::queryAccessibleInterface(&panel.root));
    for (const QString &hidden : {u"Find"_s, u"Rescan"_s, u"Settings"_s, u"Back"_s})
        QVERIFY(std::ranges::none_of(all, [&](QAccessibleInterface *element) {
            return element->text(QAccessible::Name) == hidden;
        }));
}

// The panel's screens in the states a reader meets them in.
enum class PanelState { list, detail, confirmation, toast, empty };

// Shows `panel` in `state`, with the listeners of `l`.
bool showIn(Panel &panel, const Listeners &l, PanelState state)
{
    if (!panel.show(state == PanelState::empty ? QList<ListeningPort>() : l.all()))
        return false;
    switch (state) {
    case PanelState::detail:
        panel.store.setRoute(Route::detail(l.vite.id()));
        break;
    case PanelState::confirmation:
        panel.store.setConfirm(KillRequest::single(l.postgres.id(), false));
        break;
    case PanelState::toast:
        panel.store.showToast(u"Stopped node on :5173"_s, [] {});
        break;
    case PanelState::list:
    case PanelState::empty:
        break;
    }
    QCoreApplication::processEvents();
    return true;
}

// Each drawn text of the panel as a reader finds it: its words as its name, its role, its
// description or its label where it has one.
void TestPopover::readableTexts_data()
{
    QTest::addColumn<PanelState>("state");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("description"); // null: not asked
    QTest::addColumn<QString>("label");       // null: none
    const auto text = [](const char *row, PanelState state, const QString &name,
                         const QString &label = QString()) {
        QTest::newRow(row) << state << name << QAccessible::StaticText << QString() << label;
    };
    using S = PanelState;
    text("panel title", S::list, u"Tide Warden"_s);
    text("section header", S::list, u"Projects"_s);
    text("keycap", S::list, u"Ctrl+F"_s);
    text("row's port", S::list, u":5173"_s);
    text("row's name", S::list, u"storefront"_s);
    text("framework badge", S::list, u"Vite"_s);
    text("exposure badge", S::list, u"all interfaces"_s);
    text("row's folder", S::list, u"~/projects/storefront"_s);
    text("service's pid", S::list, u"pid 812"_s);
    text("uptime", S::list, u"2h 14m"_s);
    QTest::newRow("icon button's plain description")
        << S::list << u"Rescan (Ctrl+R)"_s << QAccessible::Button << u"Rescan (Ctrl+R)"_s
        << QString();
    QTest::newRow("protection's lock")
        << S::list
        << u"System process: This belongs to the system and is restarted automatically."_s
        << QAccessible::Graphic << QString() << QString();
    text("detail header's port", S::detail, u":5173"_s);
    text("detail header's name", S::detail, u"storefront"_s);
    text("detail key", S::detail, u"Git branch"_s);
    text("detail value by its key", S::detail, u"main"_s, u"Git branch"_s);
    text("card title", S::confirmation, u"Kill \u201Cpostgres\u201D on port 5432?"_s);
    text("card's rich text", S::confirmation,
         u"This stops the PostgreSQL 15 (pid 812) and frees port 5432."_s);
    text("toast message", S::toast, u"Stopped node on :5173"_s);
    text("empty state", S::empty, u"All quiet on localhost"_s);
}

void TestPopover::readableTexts()
{
    QFETCH(PanelState, state);
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, description);
    QFETCH(QString, label);
    Panel panel;
    Listeners l(panel.clock);
    QVERIFY(showIn(panel, l, state));

    QAccessibleInterface *found = AccessibleTree::named(&panel.root, name);
    QVERIFY2(found, qPrintable(name));
    QCOMPARE(found->role(), role);
    if (!description.isNull())
        QCOMPARE(found->text(QAccessible::Description), description);
    QCOMPARE(AccessibleTree::labels(found), label.isNull() ? QStringList() : QStringList{label});
}

void TestPopover::nothingDrawnIsUnnamed_data()
{
    QTest::addColumn<PanelState>("state");
    QTest::newRow("list") << PanelState::list;
    QTest::newRow("detail") << PanelState::detail;
    QTest::newRow("confirmation") << PanelState::confirmation;
    QTest::newRow("toast") << PanelState::toast;
    QTest::newRow("empty") << PanelState::empty;
}

// Every visible element that holds nothing reads as something, and the decorations (tiles,
// symbols, hairlines, the window's outline) are no elements at all.
void TestPopover::nothingDrawnIsUnnamed()
{
    QFETCH(PanelState, state);
    Panel panel;
    Listeners l(panel.clock);
    QVERIFY(showIn(panel, l, state));
    // The outline the panel window lays over its content.
    new Views::WindowShape(14, Views::Theme::popoverFill, std::nullopt, &panel.root);

    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&panel.root);
    QCOMPARE(AccessibleTree::unnamedLeaves(root), QStringList());
    for (QAccessibleInterface *element : AccessibleTree::below(root)) {
        const QObject *object = element->object();
        QVERIFY2(!qobject_cast<const Views::IconTile *>(object) &&
                     !qobject_cast<const Views::CardDivider *>(object) &&
                     !qobject_cast<const Views::WindowShape *>(object),
                 object->metaObject()->className());
        if (const auto *symbol = qobject_cast<const Views::SymbolView *>(object))
            QVERIFY2(!symbol->accessibleName().isEmpty(), qPrintable(symbol->symbol()));
    }
}

void TestPopover::screens()
{
    Panel panel;
    Listeners l(panel.clock);
    ListeningPort inspector = project(9229, 4243, u"storefront"_s, u"Vite"_s);
    inspector.arguments = {u"/usr/bin/node"_s, u"--inspect"_s};
    inspector.startedAt = l.vite.startedAt;
    ListeningPort longFolder = project(8000, 6000, u"payments-gateway"_s, u"Django"_s);
    longFolder.processName = u"python3"_s;
    longFolder.project->root =
        QDir::homePath() + u"/work/clients/acme-corporation/backend/services/payments-gateway"_s;
    longFolder.startedAt = ago(panel.clock, 40);
    panel.publish(l.all() + QList<ListeningPort>{inspector, longFolder});
    panel.store.togglePin(l.astro);
    QVERIFY(panel.show());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(panel.row(l.postgres), &enter);
    panel.fit();
    QCOMPARE(ViewShots::save(&panel.root, u"list"_s).size(), 2);

    panel.store.showToast(u"Stopped storefront on :5173"_s, [] {});
    panel.fit();
    ViewShots::save(&panel.root, u"list-toast"_s);
}

QTEST_MAIN(TestPopover)
#include "tst_popover.moc"
