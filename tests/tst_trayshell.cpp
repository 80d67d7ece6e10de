// The tray icon and its panel on a real X server with a real tray host (trayer), driven
// by real pointer and key events (xdotool).

#include "DesktopSession.h"
#include "FixedStore.h"
#include "LaunchedApp.h"
#include "Listener.h"
#include "TestProcess.h"

#include "AppDelegate.h"
#include "AppSettings.h"
#include "Appearance.h"
#include "ContentFit.h"
#include "Hover.h"
#include "HoverIconButton.h"
#include "ListScreen.h"
#include "PaintedButton.h"
#include "PanelPlacement.h"
#include "PopoverPanel.h"
#include "PopoverRoot.h"
#include "PortRowView.h"
#include "PortStore.h"
#include "RowContextMenu.h"
#include "SettingsTables.h"
#include "StatusItemController.h"
#include "TextToolButton.h"
#include "ToastBar.h"

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace TideWarden;
using namespace TideWarden::Shell;
using namespace Qt::StringLiterals;

namespace {

QString clickAt(const QPoint &point, int button = 1)
{
    return xdotool({u"mousemove"_s, QString::number(point.x()), QString::number(point.y()),
                    u"click"_s, QString::number(button)});
}

// A content view whose wanted height a test sets.
class ResizableContent : public QWidget
{
public:
    QSize sizeHint() const override { return {PopoverPanel::panelWidth, m_height}; }
    void setWantedHeight(int height)
    {
        m_height = height;
        updateGeometry();
    }

private:
    int m_height = 300;
};

// Where the test's trayer stands: "top" (the default), "bottom", "none" for a desktop
// without a tray host, or "sni" for a StatusNotifierItem host in its place. Child runs of
// this program take it from the environment.
constexpr char trayEdgeVariable[] = "TW_TRAY_EDGE";

QString trayEdge()
{
    const QString edge = qEnvironmentVariable(trayEdgeVariable);
    return edge.isEmpty() ? u"top"_s : edge;
}

bool hasXEmbedTray()
{
    return trayEdge() == u"top"_s || trayEdge() == u"bottom"_s;
}

// The height of the test's trayer, whose sockets are two pixels less.
constexpr char trayHeightVariable[] = "TW_TRAY_HEIGHT";

QString trayHeight()
{
    const QString height = qEnvironmentVariable(trayHeightVariable);
    return height.isEmpty() ? u"24"_s : height;
}

// The window's geometry as the X server has it mapped, from xwininfo.
QRect mappedGeometry(WId window)
{
    QProcess tool;
    tool.start(u"xwininfo"_s, {u"-id"_s, QString::number(window)});
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        return {};
    const auto value =
        [output = QString::fromLocal8Bit(tool.readAllStandardOutput())](const QString &name) {
            const QRegularExpression line(u"^\\s*"_s + QRegularExpression::escape(name) +
                                              u":\\s*(-?\\d+)"_s,
                                          QRegularExpression::MultilineOption);
            return line.match(output).captured(1).toInt();
        };
    return {value(u"Absolute upper-left X"_s), value(u"Absolute upper-left Y"_s), value(u"Width"_s),
            value(u"Height"_s)};
}

QRect mappedGeometry(const QWidget *window)
{
    return mappedGeometry(window->winId());
}

QString describe(const QRect &rect)
{
    return u"%1,%2 %3x%4"_s.arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// Plays the watcher of a StatusNotifierItem host on the test's bus and records the items that
// register with it.
class Watcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_items;
    }
    // The bus name and object path of the first item that registered; empty before.
    std::pair<QString, QString> firstItem() const
    {
        const QMutexLocker lock(&m_mutex);
        if (m_items.isEmpty())
            return {};
        // An item names its service, or its path on the connection it called from.
        if (m_items.first().startsWith(u'/'))
            return {m_senders.first(), m_items.first()};
        return {m_items.first(), u"/StatusNotifierItem"_s};
    }

public slots:
    void RegisterStatusNotifierItem(const QString &service, const QDBusMessage &message)
    {
        const QMutexLocker lock(&m_mutex);
        m_items.append(service);
        m_senders.append(message.service());
    }
    void RegisterStatusNotifierHost(const QString &) {}

private:
    mutable QMutex m_mutex;
    QStringList m_items;
    QStringList m_senders;
};

// The watcher on a connection and a thread of its own: the tray icon asks it synchronously
// from the GUI thread.
class WatcherStandIn
{
public:
    explicit WatcherStandIn(const QString &address) : m_client(address)
    {
        m_client.bus().registerObject(u"/StatusNotifierWatcher"_s, m_watcher,
                                      QDBusConnection::ExportAllContents);
        m_thread.start();
        m_watcher->moveToThread(&m_thread);
        m_client.bus().registerService(u"org.kde.StatusNotifierWatcher"_s);
    }
    ~WatcherStandIn()
    {
        m_client.bus().unregisterObject(u"/StatusNotifierWatcher"_s);
        // Gone on its own thread, which deletes it as it ends, while the connection lives.
        m_watcher->deleteLater();
        m_thread.quit();
        m_thread.wait();
    }
    WatcherStandIn(const WatcherStandIn &) = delete;
    WatcherStandIn &operator=(const WatcherStandIn &) = delete;

    const Watcher &watcher() const { return *m_watcher; }

private:
    BusClient m_client;
    QThread m_thread;
    Watcher *m_watcher = new Watcher;
};

// The stand-in of the "sni" runs.
const WatcherStandIn *statusNotifierWatcher = nullptr;

// Records the actions that a notification server reports as invoked.
class ActionRecorder : public QObject
{
    Q_OBJECT

public:
    QStringList keys;

public slots:
    void record(uint, const QString &key) { keys.append(key); }
};

// Plays a compositing manager: owns the selection _NET_WM_CM_S0 while it lives, on a
// connection of its own, as a compositor that starts does.
class CompositorStandIn
{
public:
    CompositorStandIn() : m_connection(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const char name[] = "_NET_WM_CM_S0";
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, false, sizeof name - 1, name), nullptr);
        xcb_set_selection_owner(m_connection, m_window, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        xcb_flush(m_connection);
    }
    // The compositor stops: its window, and so its selection, goes.
    ~CompositorStandIn()
    {
        xcb_destroy_window(m_connection, m_window);
        xcb_flush(m_connection);
        xcb_disconnect(m_connection);
    }
    CompositorStandIn(const CompositorStandIn &) = delete;
    CompositorStandIn &operator=(const CompositorStandIn &) = delete;

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_window;
};

// The application as a user starts it, on this desktop, over what `engine` scans.
class LaunchedApp
{
public:
    explicit LaunchedApp(PortStore::Engine engine, SettingsData data = {})
        : m_app(launchedApp(m_config, std::move(engine), std::move(data)))
    {
    }

    AppDelegate &app() const { return *m_app; }
    StatusItemController &tray() const { return *m_app->statusController(); }
    PortStore &store() const { return *m_app->store(); }
    PopoverPanel *panel() const { return tray().panel(); }
    Popover::ListScreen *list() const
    {
        return panel()->findChild<Popover::PopoverRoot *>()->listScreen();
    }

private:
    QTemporaryDir m_config;
    std::unique_ptr<AppDelegate> m_app;
};

// `count` databases, which speak no HTTP, so each row has a copy button.
QList<TideWardenKit::ListeningPort> services(int count)
{
    QList<TideWardenKit::ListeningPort> listeners;
    for (int i = 0; i < count; ++i)
        listeners.append(Listener(TideWardenKit::Port(5432 + i), 4000 + i, u"postgres%1"_s.arg(i)));
    return listeners;
}

// The panel as the X server shows it, with whatever lies over it; a null image while the
// server has the window at another place or size than the application has.
QImage photograph(const QWidget *window)
{
    const QRect mapped = mappedGeometry(window);
    if (mapped != window->geometry())
        return {};
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, mapped.x(), mapped.y(), mapped.width(), mapped.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Whether the panel has taken its content's height and the X server shows it so.
bool settled(const PopoverPanel *panel)
{
    return panel->height() ==
               ContentFit::fittingHeight(panel->content(), PopoverPanel::panelWidth) &&
           mappedGeometry(panel) == panel->geometry();
}

QString savePhoto(const QImage &photo, const QString &name)
{
    QDir().mkpath(QStringLiteral(SCREENS_DIR));
    const QString path = QStringLiteral(SCREENS_DIR "/") + name + u".png"_s;
    return photo.save(path) ? QString() : u"cannot write "_s + path;
}

// `widget`'s rectangle in the coordinates of its window.
QRect inWindow(const QWidget *widget)
{
    return {widget->mapTo(widget->window(), QPoint()), widget->size()};
}

// Empty when the toast bar shows whole in `photo` of the panel, above the footer: within its
// rounded ends the photograph holds exactly the pixels the bar paints, its text and Undo.
QString toastShownWhole(const QImage &photo, Popover::ListScreen *list)
{
    Popover::ToastBar *bar = list->toastBar();
    const QRect place = inWindow(bar);
    const int footerTop = inWindow(list->quitButton()->parentWidget()).y();
    if (photo.isNull())
        return u"no photograph"_s;
    const QString where = u"bar at %1 in a %2 x %3 photograph, footer at %4"_s.arg(describe(place))
                              .arg(photo.width())
                              .arg(photo.height())
                              .arg(footerTop);
    if (!bar->isVisible() || !photo.rect().contains(place) || place.bottom() >= footerTop)
        return where;
    const QImage painted = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage shown = photo.copy(place);
    constexpr int ends = 10; // beyond the corners' radius
    int differing = 0;
    for (int y = 0; y < place.height(); ++y) {
        for (int x = ends; x < place.width() - ends; ++x) {
            const QColor a = painted.pixelColor(x, y), b = shown.pixelColor(x, y);
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                    std::abs(a.blue() - b.blue()) >
                6)
                ++differing;
        }
    }
    return differing == 0 ? QString() : u"%1: %2 pixels differ"_s.arg(where).arg(differing);
}

QAction *actionTitled(const QMenu &menu, const QString &title)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

// The controls of the panel that light up under the pointer.
QList<QWidget *> hoverLitControls(const QWidget *panel)
{
    QList<QWidget *> controls;
    for (QWidget *widget : panel->findChildren<QWidget *>()) {
        if (qobject_cast<Popover::PortRowView *>(widget) ||
            qobject_cast<Views::PaintedButton *>(widget))
            controls.append(widget);
    }
    return controls;
}

bool reportsHover(const QWidget *control)
{
    if (const auto *row = qobject_cast<const Popover::PortRowView *>(control))
        return row->isHovering();
    return qobject_cast<const Views::PaintedButton *>(control)->isHovering();
}

QString controlName(const QWidget *control)
{
    const auto *button = qobject_cast<const QAbstractButton *>(control);
    return u"%1 \"%2\""_s.arg(QLatin1StringView(control->metaObject()->className()),
                              button ? button->text() + button->accessibleName()
                                     : control->accessibleName());
}

// Where a control's hover fill shows and nothing else is drawn: the middle of its top line.
QPoint hoverProbe(const QWidget *control)
{
    return control->mapTo(control->window(), QPoint(control->width() / 2, 1));
}

// What each visible control paints at its probe while none is lit.
QHash<const QWidget *, QRgb> restingLook(QWidget *panel)
{
    const QImage painted = panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QHash<const QWidget *, QRgb> look;
    for (const QWidget *control : hoverLitControls(panel)) {
        if (control->isVisible())
            look.insert(control, painted.pixel(hoverProbe(control)));
    }
    return look;
}

// The controls that report or paint hover while the pointer is not over them.
QStringList falselyLit(const QWidget *panel, const QHash<const QWidget *, QRgb> &resting)
{
    const QPoint pointer = QCursor::pos();
    const QImage photo = photograph(panel);
    if (photo.isNull())
        return {u"no photograph"_s};
    const QList<QWidget *> controls = hoverLitControls(panel);
    const auto underPointer = [&](const QWidget *control) {
        const QRect onScreen(control->mapToGlobal(QPoint()), control->size());
        return control->isVisible() && onScreen.contains(pointer) &&
               QApplication::topLevelAt(pointer) == panel;
    };
    QStringList lit;
    for (const QWidget *control : controls) {
        if (!control->isVisible() || underPointer(control))
            continue;
        if (reportsHover(control))
            lit.append(controlName(control) + u" reports hover"_s);
        // Only where no other window (a tooltip) lies over the probe, and no control around
        // this one is lit by right.
        const QPoint probe = hoverProbe(control);
        const bool inLitControl = std::ranges::any_of(controls, [&](const QWidget *around) {
            return around->isAncestorOf(control) && underPointer(around);
        });
        if (resting.contains(control) && !inLitControl &&
            QApplication::topLevelAt(panel->mapToGlobal(probe)) == panel &&
            photo.pixel(probe) != resting.value(control))
            lit.append(controlName(control) + u" paints hover"_s);
    }
    return lit;
}

} // namespace

class TrayShellTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void iconIsEmbedded();
    void iconOnTheBar();
    void iconAtTheSocketsOwnSize_data();
    void iconAtTheSocketsOwnSize();
    void iconTilesForAStatusNotifierHost();
    void clickOnAStatusNotifierIconClosesThePanel();
    void clickTogglesPanelUnderIcon();
    void escapeHidesPanel();
    void clickElsewhereHidesPanel();
    void panelShownAgainAtOnceStaysOpen();
    void focusToAnotherProgramHidesPanel();
    void noticeOverPanelTakesItsClick();
    void panelIsAnAccessibleWindowOfTheApplication();
    void panelStaysOutOfTheTaskbar();
    void contextMenuEntries();
    void rightClickKeepsPanel();
    void panelFollowsContentHeight();
    void panelStaysOnScreen();
    void realPanelStaysOnScreen();
    void panelStaysOnScreenWithEveryTray_data();
    void panelStaysOnScreenWithEveryTray();
    void panelCornersFollowTheCompositor();
    void toastShowsWholeAboveTheFooter_data();
    void toastShowsWholeAboveTheFooter();
    void toastPlaceClosesWithItsPurpose();
    void panelAtThePointerKeepsItsTop();
    void hoverEndsWhereThePointerIsNot();

private:
    void rerunWithStatusNotifierHost();
    QPoint iconCentre() const { return m_controller->trayIcon()->geometry().center(); }
    void openPanel();
    // Opens the app's panel at `pointer`, by the hot key's path.
    void openAtPointer(const LaunchedApp &app, const QPoint &pointer);

    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<PortStore> m_store;
    std::unique_ptr<StatusItemController> m_controller;
    ResizableContent *m_content = nullptr;
    QList<std::optional<SettingsTab>> m_settingsRequests;
};

// One icon for all cases: a new icon per case would make trayer move its icons about.
void TrayShellTest::initTestCase()
{
    const bool hasTray = hasXEmbedTray();
    if (hasTray)
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
    m_settings = std::make_unique<AppSettings>(SettingsData(), /*persist=*/false);
    m_store = std::make_unique<PortStore>(*m_settings, emptyMachine());
    m_content = new ResizableContent;
    m_controller = std::make_unique<StatusItemController>(
        *m_store, *m_settings,
        [this](std::optional<SettingsTab> tab) { m_settingsRequests.append(tab); }, m_content);
    // Until the tray host has embedded it, the icon stands at the screen's origin; trayer
    // sits at the right.
    if (hasTray)
        QTRY_VERIFY_WITH_TIMEOUT(m_controller->trayIcon()->geometry().x() > 0, 10000);
}

void TrayShellTest::init()
{
    m_settingsRequests.clear();
}

void TrayShellTest::cleanup()
{
    m_controller->hide();
    QTRY_VERIFY(!m_controller->isPanelVisible());
    QTRY_VERIFY(!m_controller->menu()->isVisible());
}

void TrayShellTest::cleanupTestCase()
{
    m_controller.reset();
    m_store.reset();
    m_settings.reset();
}

void TrayShellTest::openPanel()
{
    QCOMPARE(clickAt(iconCentre()), QString());
    QTRY_VERIFY(m_controller->isPanelVisible());
    QVERIFY(QTest::qWaitForWindowExposed(m_controller->panel()));
    QVERIFY(m_store->panelVisible());
}

void TrayShellTest::openAtPointer(const LaunchedApp &app, const QPoint &pointer)
{
    QCOMPARE(xdotool({u"mousemove"_s, QString::number(pointer.x()), QString::number(pointer.y())}),
             QString());
    QTRY_COMPARE(QCursor::pos(), pointer);
    QVERIFY(!app.tray().isPanelVisible());
    app.app().togglePanel();
    QTRY_VERIFY(app.tray().isPanelVisible());
    QVERIFY(QTest::qWaitForWindowExposed(app.panel()));
    QTRY_VERIFY(settled(app.panel()));
}

void TrayShellTest::iconIsEmbedded()
{
    const QRect icon = m_controller->trayIcon()->geometry();
    // trayer sits at the top right of the screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QVERIFY2(
        screen.contains(icon),
        qPrintable(
            u"%1,%2 %3x%4"_s.arg(icon.x()).arg(icon.y()).arg(icon.width()).arg(icon.height())));
    QVERIFY(icon.width() >= 16 && icon.height() >= 16);
    QVERIFY(icon.x() > screen.width() / 2);
    QCOMPARE(m_controller->trayIcon()->toolTip(), u"Tide Warden"_s);
}

// On trayer, which offers no transparent visual, the icon shows no background of the
// host's in its corners: what the tray shows there is the icon's own tile.
void TrayShellTest::iconOnTheBar()
{
    const QRect icon = m_controller->trayIcon()->geometry();
    const QImage drawn = StatusItemController::iconImage(icon.width(), 1, QString(), false);
    const auto corners = [](const QImage &image) {
        const int right = image.width() - 1, bottom = image.height() - 1;
        return QList<QColor>{image.pixelColor(0, 0), image.pixelColor(right, 0),
                             image.pixelColor(0, bottom), image.pixelColor(right, bottom)};
    };
    QImage shown;
    QTRY_VERIFY_WITH_TIMEOUT(
        (shown = QGuiApplication::primaryScreen()
                     ->grabWindow(0, icon.x(), icon.y(), icon.width(), icon.height())
                     .toImage()
                     .convertToFormat(QImage::Format_RGB32),
         corners(shown) == corners(drawn.convertToFormat(QImage::Format_RGB32))),
        10000);
    QDir().mkpath(QStringLiteral(SCREENS_DIR));
    QVERIFY(shown.save(QStringLiteral(SCREENS_DIR "/trayicon-on-trayer.png")));
}

// The icon drawn for the socket the tray gives it, pixel for pixel, at every scale: trayer's
// 22-pixel bar gives a 20-pixel socket, its 33- and 44-pixel bars 31 and 42 pixels, seen at
// 1.5 and 2. Each is a child run of this program with its own trayer and scale.
void TrayShellTest::iconAtTheSocketsOwnSize_data()
{
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QString>("barHeight");
    QTest::newRow("20 px at 1") << u"1"_s << u"22"_s;
    QTest::newRow("31 px at 1.5") << u"1.5"_s << u"33"_s;
    QTest::newRow("42 px at 2") << u"2"_s << u"44"_s;
}

void TrayShellTest::iconAtTheSocketsOwnSize()
{
    QFETCH(QString, scale);
    QFETCH(QString, barHeight);
    if (qEnvironmentVariableIsSet(trayHeightVariable)) {
        const int socket = barHeight.toInt() - 2;
        if (socket != trayHeight().toInt() - 2)
            QSKIP("another size's run");
        const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
        QCOMPARE(ratio, scale.toDouble());
        // The icon's own window, which the tray embeds into its socket.
        QWidget *embedded = nullptr;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->inherits("QSystemTrayIconSys"))
                embedded = window;
        QVERIFY(embedded);
        // trayer's sockets are a little wider than high: the tile stands in their middle.
        QTRY_COMPARE_WITH_TIMEOUT(mappedGeometry(embedded).height(), socket, 10000);
        const QRect tile((mappedGeometry(embedded).width() - socket) / 2, 0, socket, socket);
        const QImage expected = StatusItemController::iconImage(socket, 1, QString(), false)
                                    .convertToFormat(QImage::Format_RGB32);
        const auto photograph = [&] {
            return QGuiApplication::primaryScreen()
                ->grabWindow(embedded->winId())
                .toImage()
                .copy(tile)
                .convertToFormat(QImage::Format_RGB32);
        };
        QImage shown;
        QTRY_VERIFY_WITH_TIMEOUT((shown = photograph(), shown == expected), 10000);
        QDir().mkpath(QStringLiteral(SCREENS_DIR));
        QVERIFY(shown.save(
            u"%1/trayicon-socket-%2px.png"_s.arg(QStringLiteral(SCREENS_DIR)).arg(socket)));
        return;
    }
    QProcessEnvironment environment;
    environment.insert(QString::fromLatin1(trayHeightVariable), barHeight);
    environment.insert(u"QT_SCALE_FACTOR"_s, scale);
    const QString failure =
        rerunHere({u"iconAtTheSocketsOwnSize:"_s + QString::fromLatin1(QTest::currentDataTag())},
                  environment);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// Runs the current test function in a child run of this program with the stand-in host.
void TrayShellTest::rerunWithStatusNotifierHost()
{
    QProcessEnvironment environment;
    environment.insert(QString::fromLatin1(trayEdgeVariable), u"sni"_s);
    const QString failure =
        rerunHere({QString::fromLatin1(QTest::currentTestFunction())}, environment);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// A StatusNotifierItem host is sent the icon as a list of pictures to choose from, and
// scales the one it picks: the list holds the tiles of trayer's sizes at 1, 1.5 and 2,
// each drawn at its own size. A child run of this program with the stand-in host.
void TrayShellTest::iconTilesForAStatusNotifierHost()
{
    if (trayEdge() != u"sni"_s)
        return rerunWithStatusNotifierHost();
    QTRY_VERIFY_WITH_TIMEOUT(!statusNotifierWatcher->watcher().firstItem().first.isEmpty(), 10000);
    const auto [service, path] = statusNotifierWatcher->watcher().firstItem();
    BusClient reader(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, path, u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    get << u"org.kde.StatusNotifierItem"_s << u"IconPixmap"_s;
    // The item answers on this thread: a blocking call would wait for itself.
    const QDBusPendingCall pending = reader.bus().asyncCall(get);
    QTRY_VERIFY_WITH_TIMEOUT(pending.isFinished(), 10000);
    const QDBusMessage reply = pending.reply();
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));

    // An array of (width, height, ARGB32 pixels in network byte order).
    QMap<int, QImage> tiles;
    const auto pixmaps = qvariant_cast<QDBusArgument>(
        qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant());
    pixmaps.beginArray();
    while (!pixmaps.atEnd()) {
        int width = 0, height = 0;
        QByteArray data;
        pixmaps.beginStructure();
        pixmaps >> width >> height >> data;
        pixmaps.endStructure();
        QVERIFY(data.size() == qsizetype(width) * height * 4);
        QImage tile(width, height, QImage::Format_ARGB32);
        for (int i = 0; i < width * height; ++i)
            tile.setPixel(i % width, i / width, qFromBigEndian<quint32>(data.constData() + 4 * i));
        tiles.insert(width, tile);
    }
    pixmaps.endArray();
    for (const int side : {20, 31, 42}) {
        QVERIFY2(tiles.contains(side), qPrintable(QString::number(side)));
        QCOMPARE(tiles.value(side), StatusItemController::iconImage(side, 1, QString(), false)
                                        .convertToFormat(QImage::Format_ARGB32));
    }
}

// A StatusNotifierItem host is another program: a click on its icon presses into its
// window, then activates the item on the release. The click that closes the panel does
// not open it again.
void TrayShellTest::clickOnAStatusNotifierIconClosesThePanel()
{
    if (trayEdge() != u"sni"_s)
        return rerunWithStatusNotifierHost();
    QTRY_VERIFY_WITH_TIMEOUT(!statusNotifierWatcher->watcher().firstItem().first.isEmpty(), 10000);
    const auto [service, path] = statusNotifierWatcher->watcher().firstItem();
    BusClient host(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    // The host's bar at the top of the screen, a window of its own connection.
    xcb_connection_t *bar = xcb_connect(nullptr, nullptr);
    const auto closeBar = qScopeGuard([bar] { xcb_disconnect(bar); });
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(bar)).data;
    const xcb_window_t window = xcb_generate_id(bar);
    const quint32 overrideRedirect = 1;
    xcb_create_window(bar, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1280, 24, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                      &overrideRedirect);
    xcb_map_window(bar, window);
    xcb_flush(bar);
    const QPoint icon(1200, 12);
    const auto click = [&] {
        QCOMPARE(clickAt(icon), QString());
        QDBusMessage activate = QDBusMessage::createMethodCall(
            service, path, u"org.kde.StatusNotifierItem"_s, u"Activate"_s);
        activate << icon.x() << icon.y();
        // The item answers on this thread: a blocking call would wait for itself.
        const QDBusPendingCall pending = host.bus().asyncCall(activate);
        QTRY_VERIFY_WITH_TIMEOUT(pending.isFinished(), 10000);
    };

    click();
    QTRY_VERIFY(m_controller->isPanelVisible());
    QVERIFY(QTest::qWaitForWindowExposed(m_controller->panel()));
    QVERIFY(!m_controller->panel()->geometry().contains(icon));
    click();
    QVERIFY(!m_controller->isPanelVisible());
    QVERIFY(!m_store->panelVisible());
    // And the next click opens it again.
    click();
    QTRY_VERIFY(m_controller->isPanelVisible());
}

void TrayShellTest::clickTogglesPanelUnderIcon()
{
    openPanel();
    const QRect icon = m_controller->trayIcon()->geometry();
    const QRect panel = m_controller->panel()->geometry();
    QCOMPARE(panel.width(), 392);
    QCOMPARE(panel.y(), icon.y() + icon.height() + 6);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(panel.topLeft(), PanelPlacement::topLeft(icon, QPoint(), available, panel.size()));
    QVERIFY(panel.x() >= available.x() + 8);
    QVERIFY(panel.x() + panel.width() <= available.x() + available.width() - 8);

    // The click that closes the panel does not open it again.
    QSignalSpy visibility(m_store.get(), &PortStore::panelVisibleChanged);
    QCOMPARE(clickAt(iconCentre()), QString());
    QTRY_VERIFY(!m_controller->isPanelVisible());
    QVERIFY(!m_store->panelVisible());
    QVERIFY(!visibility.wait(500));
    QVERIFY(!m_controller->isPanelVisible());

    // The next click opens it again.
    openPanel();
}

void TrayShellTest::escapeHidesPanel()
{
    openPanel();
    QCOMPARE(xdotool({u"key"_s, u"Escape"_s}), QString());
    QTRY_VERIFY(!m_controller->isPanelVisible());
    QVERIFY(!m_store->panelVisible());
}

void TrayShellTest::clickElsewhereHidesPanel()
{
    openPanel();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(clickAt(available.bottomLeft() + QPoint(50, -50)), QString());
    QTRY_VERIFY(!m_controller->isPanelVisible());
    QVERIFY(!m_store->panelVisible());
}

// Hiding the panel costs the application the focus, which X reports a moment later, and
// Qt waits a little for a focus-in before it calls the application inactive. A panel
// shown again within that moment, on a machine too busy to read its focus-in before the
// wait runs out, meets that late report first; it stays open all the same.
void TrayShellTest::panelShownAgainAtOnceStaysOpen()
{
    openPanel();
    const QWindow *window = m_controller->panel()->windowHandle();
    QTRY_VERIFY(QGuiApplication::focusWindow() == window);
    QCOMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
    bool wentInactive = false;
    const auto watch = connect(
        qApp, &QGuiApplication::applicationStateChanged, this,
        [&](Qt::ApplicationState state) { wentInactive |= state == Qt::ApplicationInactive; });

    m_controller->hide();
    // Takes in the focus-out of the hiding: Qt now waits for a focus-in.
    QGuiApplication::sync();
    m_controller->show();
    // The server has handled the showing and sent its focus-in; the GUI thread stalls
    // past Qt's wait before it reads it, as on a loaded machine.
    xcb_connection_t *connection =
        qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    QThread::msleep(500);

    const bool lateReport = QTest::qWaitFor([&] { return wentInactive; }, 2000);
    disconnect(watch);
    if (!lateReport)
        QSKIP("the focus-in was read before the wait ran out: no late report to meet");
    // The late report and the focus-in are read together, and the panel has the focus.
    QTRY_VERIFY(QGuiApplication::applicationState() == Qt::ApplicationActive &&
                QGuiApplication::focusWindow() == window);
    QCoreApplication::sendPostedEvents();
    QVERIFY(m_controller->isPanelVisible());
    QVERIFY(m_store->panelVisible());
}

// Another program's window that takes the focus closes the panel.
void TrayShellTest::focusToAnotherProgramHidesPanel()
{
    openPanel();
    QTRY_VERIFY(QGuiApplication::focusWindow() == m_controller->panel()->windowHandle());
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
    const xcb_window_t window = xcb_generate_id(other);
    xcb_create_window(other, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 50, 50, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(other, window);
    xcb_set_input_focus(other, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    xcb_flush(other);

    QTRY_VERIFY(!m_controller->isPanelVisible());
    QVERIFY(!m_store->panelVisible());
    QCOMPARE(QGuiApplication::applicationState(), Qt::ApplicationInactive);
    xcb_disconnect(other);
}

// A real notification server's notice that stands over the open panel (dunst at the top
// right, where the panel hangs under a top tray) gets a click on it: its action reaches
// the program that posted it, and the panel, whose program was not clicked, hides.
void TrayShellTest::noticeOverPanelTakesItsClick()
{
    if (trayEdge() != u"top"_s)
        QSKIP("needs the panel under a tray at the top");
    const QString dunst = QStandardPaths::findExecutable(u"dunst"_s);
    QVERIFY2(!dunst.isEmpty(), "dunst is not installed (scripts/install-deps.sh installs it)");
    const QTemporaryDir config;
    QFile dunstrc(config.filePath(u"dunstrc"_s));
    QVERIFY(dunstrc.open(QIODevice::WriteOnly));
    dunstrc.write("[global]\n    origin = top-right\n    offset = 10x40\n    width = 300\n"
                  "    height = 150\n    mouse_left_click = do_action, close_current\n");
    dunstrc.close();
    BackgroundProgram server(dunst, {u"-config"_s, dunstrc.fileName()});
    QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));

    openPanel();
    // The program that posts the notice, with a connection of its own.
    BusClient poster(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    ActionRecorder invoked;
    QVERIFY(poster.bus().connect(u"org.freedesktop.Notifications"_s,
                                 u"/org/freedesktop/Notifications"_s,
                                 u"org.freedesktop.Notifications"_s, u"ActionInvoked"_s, &invoked,
                                 SLOT(record(uint, QString))));
    QDBusMessage notify = QDBusMessage::createMethodCall(
        u"org.freedesktop.Notifications"_s, u"/org/freedesktop/Notifications"_s,
        u"org.freedesktop.Notifications"_s, u"Notify"_s);
    notify << u"recorder"_s << 0u << QString() << u"Port 3000 is free"_s
           << u"A click here runs the default action."_s << QStringList{u"default"_s, u"Open"_s}
           << QVariantMap() << 0;
    QDBusMessage reply;
    QTRY_VERIFY_WITH_TIMEOUT(
        (reply = poster.bus().call(notify)).type() == QDBusMessage::ReplyMessage, 10000);

    QStringList found;
    QTRY_VERIFY_WITH_TIMEOUT(!(found = visibleWindowIds(u"--classname"_s, u"Dunst"_s)).isEmpty(),
                             10000);
    const QRect notice = mappedGeometry(found.first().toULong());
    const QRect panel = m_controller->panel()->geometry();
    const QRect both = notice.intersected(panel);
    QVERIFY2(!both.isEmpty(),
             qPrintable(u"notice %1, panel %2"_s.arg(describe(notice), describe(panel))));
    QVERIFY(m_controller->isPanelVisible());

    QCOMPARE(clickAt(both.center()), QString());
    QTRY_COMPARE_WITH_TIMEOUT(invoked.keys, QStringList{u"default"_s}, 10000);
    QTRY_VERIFY(!m_controller->isPanelVisible());
    QVERIFY(!m_store->panelVisible());
}

// Screen readers find the open panel among the application's windows.
void TrayShellTest::panelIsAnAccessibleWindowOfTheApplication()
{
    openPanel();
    QAccessibleInterface *application = QAccessible::queryAccessibleInterface(qApp);
    QVERIFY(application);
    QList<QObject *> windows;
    for (int i = 0; i < application->childCount(); ++i) {
        if (QAccessibleInterface *child = application->child(i))
            windows.append(child->object());
    }
    QVERIFY(windows.contains(m_controller->panel()));
    QAccessibleInterface *panel = QAccessible::queryAccessibleInterface(m_controller->panel());
    QCOMPARE(panel->parent(), application);
    QCOMPARE(panel->text(QAccessible::Name), u"Tide Warden"_s);
}

// A window that the window manager manages (no override-redirect), above the others, with
// no entry in taskbars and pagers at every opening (a window manager forgets the state of
// a hidden window), and transient for no window (XWayland's window manager in weston
// shows nothing of a window transient for one it does not know).
void TrayShellTest::panelStaysOutOfTheTaskbar()
{
    for (int opening = 0; opening < 2; ++opening) {
        openPanel();
        const QString id = QString::number(m_controller->panel()->winId());
        QProcess xprop;
        xprop.start(u"xprop"_s, {u"-id"_s, id, u"_NET_WM_STATE"_s, u"WM_TRANSIENT_FOR"_s});
        QVERIFY(xprop.waitForFinished(10000));
        const QString properties = QString::fromLocal8Bit(xprop.readAllStandardOutput());
        for (const QString &state : {u"_NET_WM_STATE_SKIP_TASKBAR"_s, u"_NET_WM_STATE_SKIP_PAGER"_s,
                                     u"_NET_WM_STATE_ABOVE"_s})
            QVERIFY2(properties.contains(state), qPrintable(properties));
        QVERIFY2(properties.contains(u"WM_TRANSIENT_FOR:  not found"_s), qPrintable(properties));
        QProcess xwininfo;
        xwininfo.start(u"xwininfo"_s, {u"-id"_s, id});
        QVERIFY(xwininfo.waitForFinished(10000));
        QVERIFY(xwininfo.readAllStandardOutput().contains("Override Redirect State: no"));
        m_controller->hide();
        QTRY_VERIFY(!m_controller->isPanelVisible());
    }
}

void TrayShellTest::contextMenuEntries()
{
    QCOMPARE(clickAt(iconCentre(), 3), QString());
    QMenu *menu = m_controller->menu();
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(!m_controller->isPanelVisible());

    QStringList entries;
    QStringList shortcuts;
    for (const QAction *action : menu->actions()) {
        entries.append(action->isSeparator() ? u"-"_s : action->text());
        shortcuts.append(action->shortcut().toString(QKeySequence::PortableText));
    }
    QCOMPARE(entries, (QStringList{u"Rescan Ports"_s, u"Settings…"_s, u"Check for Updates…"_s,
                                   u"-"_s, u"Quit Tide Warden"_s}));
    QCOMPARE(shortcuts, (QStringList{u"Ctrl+R"_s, u"Ctrl+,"_s, QString(), QString(), u"Ctrl+Q"_s}));

    // "Settings…" opens the settings on their last tab.
    const QRect entry = menu->actionGeometry(menu->actions().at(1));
    QCOMPARE(clickAt(menu->mapToGlobal(entry.center())), QString());
    QTRY_COMPARE(m_settingsRequests.size(), 1);
    QCOMPARE(m_settingsRequests.first(), std::optional<SettingsTab>());
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY(!m_controller->isPanelVisible());

    // A left click still toggles the panel afterwards.
    openPanel();
}

// A right click on the icon while the panel is open shows the menu and leaves the panel
// as it is, whether the menu is then dismissed or used.
void TrayShellTest::rightClickKeepsPanel()
{
    openPanel();
    QMenu *menu = m_controller->menu();
    QCOMPARE(clickAt(iconCentre(), 3), QString());
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(m_controller->isPanelVisible());
    const QRect entry = menu->actionGeometry(menu->actions().at(1));
    QCOMPARE(clickAt(menu->mapToGlobal(entry.center())), QString());
    QTRY_COMPARE(m_settingsRequests.size(), 1);
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY(m_controller->isPanelVisible());

    QCOMPARE(clickAt(iconCentre(), 3), QString());
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(xdotool({u"key"_s, u"Escape"_s}), QString());
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY(m_controller->isPanelVisible());

    // The next left click on the icon still closes the panel.
    QCOMPARE(clickAt(iconCentre()), QString());
    QTRY_VERIFY(!m_controller->isPanelVisible());
}

void TrayShellTest::panelFollowsContentHeight()
{
    openPanel();
    const QPoint top = m_controller->panel()->geometry().topLeft();
    for (const int height : {480, 200}) {
        m_content->setWantedHeight(height);
        QTRY_COMPARE(m_controller->panel()->height(), height);
        QCOMPARE(m_controller->panel()->geometry().topLeft(), top);
        QCOMPARE(m_controller->panel()->width(), 392);
    }
    // While content is first laid out it may ask for almost nothing: ignored.
    m_content->setWantedHeight(8);
    // The layout request goes through in one pass and the fit it queues in the next.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(m_controller->panel()->height(), 200);
}

// The panel lies within the screen however tall its content grows, from the moment it
// is mapped: hung below a tray at the top, standing above a tray at the bottom, and at
// the pointer without a tray. The content grows as the panel opens, as the list does when
// the rescan that opening starts brings its rows, then takes the detail screen's height,
// shrinks and grows again.
void TrayShellTest::panelStaysOnScreen()
{
    const QString edge = trayEdge();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    m_content->setWantedHeight(300);
    const auto growOnOpening =
        connect(m_store.get(), &PortStore::panelVisibleChanged, this, [this] {
            if (m_store->panelVisible())
                m_content->setWantedHeight(560);
        });
    const QRect icon = m_controller->trayIcon()->geometry();
    if (edge == u"none"_s) {
        QCOMPARE(xdotool({u"mousemove"_s, u"700"_s, u"400"_s}), QString());
        QTRY_COMPARE(QCursor::pos(), QPoint(700, 400));
        m_controller->toggle(); // the hot key's path
    } else {
        QCOMPARE(clickAt(iconCentre()), QString());
    }
    QTRY_VERIFY(m_controller->isPanelVisible());
    QVERIFY(QTest::qWaitForWindowExposed(m_controller->panel()));
    disconnect(growOnOpening);

    for (const int height : {560, 640, 200, 700}) {
        m_content->setWantedHeight(height);
        QRect mapped;
        QTRY_COMPARE((mapped = mappedGeometry(m_controller->panel())).height(), height);
        const QString where =
            u"%1 high: mapped at %2 on %3"_s.arg(height).arg(describe(mapped), describe(available));
        QVERIFY2(available.contains(mapped), qPrintable(where));
        QCOMPARE(mapped.width(), PopoverPanel::panelWidth);
        if (edge == u"top"_s)
            QVERIFY2(mapped.y() == icon.y() + icon.height() + 6, qPrintable(where));
        else if (edge == u"bottom"_s)
            QVERIFY2(mapped.y() + mapped.height() == icon.y() - 6, qPrintable(where));
    }
    m_content->setWantedHeight(300);
}

// The application's own panel with its real screens, on the desktops where a panel that
// keeps its top edge runs off the screen: a tray at the bottom, and none. It opens on the
// empty list, gets rows from the next scan, shows a detail screen and the confirmation
// card, and goes back to the list.
void TrayShellTest::realPanelStaysOnScreen()
{
    const QString edge = trayEdge();
    if (edge == u"top"_s)
        QSKIP("runs in the desktops of panelStaysOnScreenWithEveryTray");
    auto machine = std::make_shared<QList<TideWardenKit::ListeningPort>>();
    PortStore::Engine engine = emptyMachine();
    engine.scan = [machine](const TideWardenKit::ScanOptions &) { return *machine; };
    const LaunchedApp app(engine);
    StatusItemController &tray = app.tray();
    PortStore &store = app.store();
    QWidget *panel = tray.panel();

    if (edge == u"none"_s) {
        openAtPointer(app, QPoint(700, 400));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(tray.trayIcon()->geometry().x() > 0, 10000);
        QCOMPARE(clickAt(tray.trayIcon()->geometry().center()), QString());
    }
    QTRY_VERIFY(tray.isPanelVisible());
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const auto verifyOnScreen = [&](const char *screen) {
        QRect mapped;
        QTRY_COMPARE((mapped = mappedGeometry(panel)), panel->geometry());
        QVERIFY2(available.contains(mapped),
                 qPrintable(u"%1: mapped at %2 on %3"_s.arg(
                     QLatin1StringView(screen), describe(mapped), describe(available))));
    };
    verifyOnScreen("empty list");

    for (int i = 0; i < 12; ++i) {
        TideWardenKit::ListeningPort listener;
        listener.port = TideWardenKit::Port(3000 + i);
        listener.address = u"127.0.0.1"_s;
        listener.pid = 4000 + i;
        listener.processName = u"node"_s;
        listener.project = TideWardenKit::Project{u"app%1"_s.arg(i), u"/srv/app%1"_s.arg(i),
                                                  u"package.json"_s, std::nullopt};
        machine->append(listener);
    }
    const int emptyHeight = panel->height();
    store.refresh();
    QTRY_VERIFY(panel->height() > emptyHeight);
    verifyOnScreen("list with rows");

    const int listHeight = panel->height();
    const QString first = machine->first().id();
    store.setRoute(Route::detail(first));
    QTRY_VERIFY(panel->height() != listHeight);
    verifyOnScreen("detail");
    store.setConfirm(KillRequest::single(first, false));
    verifyOnScreen("confirmation card");
    store.setConfirm(std::nullopt);
    store.setRoute(Route::list());
    verifyOnScreen("list again");
    tray.hide();
}

// The same in a desktop of its own for each other place of the tray: a child run of this
// program with its own X server and trayer.
void TrayShellTest::panelStaysOnScreenWithEveryTray_data()
{
    QTest::addColumn<QString>("edge");
    QTest::addColumn<QStringList>("functions");
    const QStringList onScreen{u"panelStaysOnScreen"_s, u"realPanelStaysOnScreen"_s};
    QTest::newRow("tray at the bottom") << u"bottom"_s << onScreen;
    QTest::newRow("no tray") << u"none"_s
                             << onScreen + QStringList{u"toastShowsWholeAboveTheFooter"_s,
                                                       u"toastPlaceClosesWithItsPurpose"_s,
                                                       u"panelAtThePointerKeepsItsTop"_s,
                                                       u"hoverEndsWhereThePointerIsNot"_s};
}

void TrayShellTest::panelStaysOnScreenWithEveryTray()
{
    if (trayEdge() != u"top"_s)
        QSKIP("the child run itself");
    QFETCH(QString, edge);
    QFETCH(QStringList, functions);
    QProcessEnvironment environment;
    environment.insert(QString::fromLatin1(trayEdgeVariable), edge);
    const QString failure = rerunHere(functions, environment, 90000);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// The panel with the real popover in it: round, translucent corners where a compositor
// runs, square and opaque ones where none does (a transparent pixel would show black).
void TrayShellTest::panelCornersFollowTheCompositor()
{
    PopoverPanel panel(new Popover::PopoverRoot(*m_store, /*chrome=*/false));
    panel.resize(PopoverPanel::panelWidth, 400);
    // The settings' add form opens in a popover of the same kind.
    QWidget anchor;
    SettingsWindow::EntryPopover popover(
        {{u"Port"_s, u"3000"_s}}, [](const QStringList &) { return true; }, &anchor);
    popover.adjustSize();
    // Just inside the 0.5-point edge.
    const auto corner = [](QWidget &window) { return window.grab().toImage().pixelColor(1, 1); };
    const auto inside = [&panel] { return panel.grab().toImage().pixelColor(20, 200); };

    // Xvfb alone: nobody composites.
    QCOMPARE(corner(panel), QColor(0xF8F8FA));
    QCOMPARE(inside(), QColor(0xF8F8FA));
    QCOMPARE(corner(popover), QColor(0xF6F6F8));
    {
        CompositorStandIn compositor;
        QTRY_COMPARE(corner(panel).alpha(), 0);
        QCOMPARE(inside().alpha(), 240); // the popover's fill, 94 % opaque
        QCOMPARE(inside().rgb(), QColor(0xF8F8FA).rgb());
        // Along the rounded edge the corner fades: neither cut away nor the full fill.
        const int edge = panel.grab().toImage().pixelColor(3, 3).alpha();
        QVERIFY2(edge < 240, qPrintable(QString::number(edge)));
        QCOMPARE(corner(popover).alpha(), 0);
    }
    QTRY_COMPARE(corner(panel), QColor(0xF8F8FA));
    QCOMPARE(corner(popover), QColor(0xF6F6F8));
}

// The toast that a kill of a real listener posts, photographed on the mapped panel while it
// stands: whole, text and Undo, between the list and the footer, in both appearances.
void TrayShellTest::toastShowsWholeAboveTheFooter_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TrayShellTest::toastShowsWholeAboveTheFooter()
{
    if (trayEdge() != u"none"_s)
        QSKIP("runs in the desktop without a tray of panelStaysOnScreenWithEveryTray");
    QFETCH(bool, dark);
    const QTemporaryDir project;
    QFile manifest(project.filePath(u"package.json"_s));
    QVERIFY(manifest.open(QIODevice::WriteOnly));
    manifest.write(R"({"name": "web-app", "scripts": {"dev": "vite"}})");
    manifest.close();
    const TestProcess server({u"listen"_s, u"127.0.0.1"_s, u"0"_s}, project.path());
    QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
    SettingsData data;
    data.skipConfirmForDevServers = true;
    const LaunchedApp app(ownChildren(), data);
    Views::Appearance::apply(dark ? Views::Scheme::dark : Views::Scheme::light);
    const auto light = qScopeGuard([] { Views::Appearance::apply(Views::Scheme::light); });
    openAtPointer(app, QPoint(640, 120));
    if (QTest::currentTestFailed())
        return;

    Popover::ListScreen *list = app.list();
    Popover::PortRowView *row = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (row = list->rows().isEmpty() ? nullptr : list->rows().first()) != nullptr, 10000);
    QCOMPARE(row->listener().pid, server.pid());
    QTRY_VERIFY(settled(app.panel()));
    QAbstractButton *kill = nullptr;
    for (auto *button : row->findChildren<Views::HoverIconButton *>()) {
        if (button->isDanger())
            kill = button;
    }
    QVERIFY(kill);
    QCOMPARE(clickAt(kill->mapToGlobal(kill->rect().center())), QString());
    // The pointer goes, and no tooltip lies over the toast.
    QCOMPARE(xdotool({u"mousemove"_s, u"100"_s, u"60"_s}), QString());
    const QString stopped = u"Stopped tw_test_process on :%1"_s.arg(server.ports().first());
    const auto toastText = [&] {
        return app.store().toast() ? app.store().toast()->text : QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(toastText(), stopped, 20000);
    QElapsedTimer shown;
    shown.start();
    // The bar slides in for 200 ms; after that it stands still until its 6 s are up.
    for (const int at : {400, 1000, 1600}) {
        QTest::qWait(int(std::max<qint64>(0, at - shown.elapsed())));
        QVERIFY(app.store().toast());
        const QImage photo = photograph(app.panel());
        const QString name = u"panel-toast-%1ms-%2"_s.arg(at).arg(dark ? u"dark"_s : u"light"_s);
        QCOMPARE(savePhoto(photo, name), QString());
        const QString fault = toastShownWhole(photo, list);
        QVERIFY2(fault.isEmpty(), qPrintable(u"%1 ms: "_s.arg(at) + fault));
    }
}

// The place a toast leaves behind while the pointer is on the panel, so that a late click
// meant for Undo does not land on Quit, closes when the pointer leaves the panel, and is
// not there when the panel opens again after it was hidden with the pointer on it.
void TrayShellTest::toastPlaceClosesWithItsPurpose()
{
    if (trayEdge() != u"none"_s)
        QSKIP("runs in the desktop without a tray of panelStaysOnScreenWithEveryTray");
    const LaunchedApp app(machineWith(services(3)));
    openAtPointer(app, QPoint(640, 120));
    if (QTest::currentTestFailed())
        return;
    Popover::ListScreen *list = app.list();
    QTRY_COMPARE(list->rows().size(), 3);
    QTRY_VERIFY(settled(app.panel()));
    const int bare = app.panel()->height();
    const QAbstractButton *quit = list->quitButton();
    Popover::ToastBar *bar = list->toastBar();

    // "Copy URL" in the menu of a row right-clicked `at` (in the row) posts a toast.
    const auto copyURL = [&](const QPoint &at) {
        Popover::PortRowView *row = list->rows().first();
        QCOMPARE(clickAt(row->mapToGlobal(at), 3), QString());
        Popover::RowContextMenu *menu = nullptr;
        QTRY_VERIFY((menu = row->contextMenu()) != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QAction *entry = actionTitled(*menu, u"Copy URL"_s);
        QVERIFY(entry);
        QCOMPARE(clickAt(menu->mapToGlobal(menu->actionGeometry(entry).center())), QString());
        QTRY_VERIFY(app.store().toast());
        QTRY_VERIFY(bar->isVisible() && !bar->graphicsEffect());
        QTRY_VERIFY(settled(app.panel()));
        QVERIFY(app.panel()->height() > bare);
    };
    // The pointer then rests on the toast.
    const auto copyURLAndStay = [&] {
        copyURL(QPoint(40, 20));
        const QPoint onBar = bar->mapToGlobal(QPoint(20, 10));
        QCOMPARE(xdotool({u"mousemove"_s, QString::number(onBar.x()), QString::number(onBar.y())}),
                 QString());
        QTRY_VERIFY(Views::Hover::pointerIsOver(list));
    };

    copyURLAndStay();
    if (QTest::currentTestFailed())
        return;
    const int withToast = app.panel()->height();
    const int quitTop = quit->mapToGlobal(QPoint()).y();
    QTRY_VERIFY_WITH_TIMEOUT(!app.store().toast(), 10000); // its time is up
    QTRY_VERIFY(!bar->isVisible());
    QCOMPARE(app.panel()->height(), withToast);
    QCOMPARE(quit->mapToGlobal(QPoint()).y(), quitTop);
    QCOMPARE(savePhoto(photograph(app.panel()), u"panel-toast-place-kept"_s), QString());

    // The pointer leaves the panel: the place closes.
    QCOMPARE(xdotool({u"mousemove"_s, u"100"_s, u"60"_s}), QString());
    QTRY_VERIFY(settled(app.panel()) && app.panel()->height() == bare);
    QCOMPARE(savePhoto(photograph(app.panel()), u"panel-toast-place-closed"_s), QString());

    // Chosen from a menu entry outside the panel, which took the pointer's way out: once the
    // toast's time is up, no place stays.
    copyURL(QPoint(list->rows().first()->width() - 70, 20));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!app.panel()->geometry().contains(QCursor::pos()));
    QTRY_VERIFY_WITH_TIMEOUT(!app.store().toast(), 10000);
    QTRY_VERIFY(!bar->isVisible());
    QTRY_VERIFY(settled(app.panel()) && app.panel()->height() == bare);

    // Hidden with the pointer on it, while the toast still shows: it opens without the place.
    app.app().togglePanel();
    QTRY_VERIFY(!app.tray().isPanelVisible());
    openAtPointer(app, QPoint(640, 120));
    if (QTest::currentTestFailed())
        return;
    copyURLAndStay();
    if (QTest::currentTestFailed())
        return;
    app.app().togglePanel();
    QTRY_VERIFY(!app.tray().isPanelVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!app.store().toast(), 10000);
    openAtPointer(app, QPoint(640, 120));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(app.panel()->height(), bare);
    QCOMPARE(mappedGeometry(app.panel()).height(), bare);
}

// At the pointer, low on the screen: the panel stands 8 pixels inside the screen and keeps
// its top edge while typing into the search shrinks the list, so the field under the cursor
// stays where it is; when the list grows back, the top moves up only as far as it must.
void TrayShellTest::panelAtThePointerKeepsItsTop()
{
    if (trayEdge() != u"none"_s)
        QSKIP("runs in the desktop without a tray of panelStaysOnScreenWithEveryTray");
    const LaunchedApp app(machineWith(services(8)));
    openAtPointer(app, QPoint(640, 780));
    if (QTest::currentTestFailed())
        return;
    Popover::ListScreen *list = app.list();
    QTRY_COMPARE(list->rows().size(), 8);
    QTRY_VERIFY(settled(app.panel()));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect inside = available.marginsRemoved(QMargins(8, 8, 8, 8));
    const QLineEdit *field = list->searchField();
    const auto fieldTop = [&] { return mappedGeometry(app.panel()).y() + inWindow(field).y(); };
    QRect mapped = mappedGeometry(app.panel());
    QVERIFY2(inside.contains(mapped), qPrintable(describe(mapped)));
    const int opened = fieldTop();
    const int full = mapped.height();

    QTRY_VERIFY(field->hasFocus() && QGuiApplication::focusWindow() == app.panel()->windowHandle());
    QCOMPARE(xdotool({u"type"_s, u"5433"_s}), QString());
    QTRY_COMPARE(list->rows().size(), 1);
    QTRY_VERIFY(settled(app.panel()) && (mapped = mappedGeometry(app.panel())).height() < full);
    QVERIFY2(inside.contains(mapped), qPrintable(describe(mapped)));
    QCOMPARE(fieldTop(), opened);

    QCOMPARE(xdotool({u"key"_s, u"BackSpace"_s, u"BackSpace"_s, u"BackSpace"_s, u"BackSpace"_s}),
             QString());
    QTRY_COMPARE(list->rows().size(), 8);
    QTRY_VERIFY(settled(app.panel()) && (mapped = mappedGeometry(app.panel())).height() == full);
    QVERIFY2(inside.contains(mapped), qPrintable(describe(mapped)));
    QCOMPARE(fieldTop(), opened);
}

// No control of the panel reports or paints hover once the pointer is elsewhere: after a
// row's context menu took the pointer, when the panel hides (and when it opens again), and
// when a toast moves the panel, and with it the rows, under a pointer that stands still.
void TrayShellTest::hoverEndsWhereThePointerIsNot()
{
    if (trayEdge() != u"none"_s)
        QSKIP("runs in the desktop without a tray of panelStaysOnScreenWithEveryTray");
    const LaunchedApp app(machineWith(services(6)));
    QWidget *panel = app.panel();
    openAtPointer(app, QPoint(640, 100)); // the pointer stands just above the panel
    if (QTest::currentTestFailed())
        return;
    Popover::ListScreen *list = app.list();
    QTRY_COMPARE(list->rows().size(), 6);
    QTRY_VERIFY(settled(app.panel()));
    QTRY_VERIFY(falselyLit(panel, {}).isEmpty());
    const QHash<const QWidget *, QRgb> resting = restingLook(panel);
    const auto moveTo = [](const QPoint &point) {
        return xdotool({u"mousemove"_s, QString::number(point.x()), QString::number(point.y())});
    };
    const auto centre = [](const QWidget *widget) {
        return widget->mapToGlobal(widget->rect().center());
    };

    // A lit row paints its fill: the photograph tells hover apart.
    Popover::PortRowView *first = list->rows().at(0);
    QCOMPARE(moveTo(centre(first)), QString());
    QTRY_VERIFY(first->isHovering());
    QImage photo;
    QTRY_VERIFY(!(photo = photograph(panel)).isNull() &&
                photo.pixel(hoverProbe(first)) != resting.value(first));

    // The row's menu takes the pointer, and Escape closes it.
    QCOMPARE(clickAt(centre(first), 3), QString());
    Popover::RowContextMenu *menu = nullptr;
    QTRY_VERIFY((menu = first->contextMenu()) != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QCOMPARE(moveTo(centre(menu)), QString());
    QTRY_VERIFY(menu->activeAction());
    QCOMPARE(xdotool({u"key"_s, u"Escape"_s}), QString());
    QTRY_VERIFY(!first->contextMenu());
    QTRY_VERIFY2_WITH_TIMEOUT(falselyLit(panel, resting).isEmpty(),
                              qPrintable(falselyLit(panel, resting).join(u", "_s)), 20000);

    // Hidden with a row lit: nothing is lit from that moment, nor when it opens again.
    Popover::PortRowView *second = list->rows().at(1);
    QCOMPARE(moveTo(centre(second)), QString());
    QTRY_VERIFY(second->isHovering());
    app.app().togglePanel();
    QVERIFY(!app.tray().isPanelVisible());
    for (const QWidget *control : hoverLitControls(panel))
        QVERIFY2(!reportsHover(control), qPrintable(controlName(control)));
    openAtPointer(app, QPoint(640, 100));
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY2_WITH_TIMEOUT(falselyLit(panel, resting).isEmpty(),
                              qPrintable(falselyLit(panel, resting).join(u", "_s)), 20000);
    app.app().togglePanel();
    QTRY_VERIFY(!app.tray().isPanelVisible());

    // Opened low, a panel that grows moves up: the toast of a row's copy button makes it
    // taller, so it moves up under the pointer, and the rows with it.
    openAtPointer(app, QPoint(640, 760));
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE(list->rows().size(), 6);
    QTRY_VERIFY(settled(app.panel()));
    Popover::PortRowView *last = list->rows().last();
    QAbstractButton *copy = nullptr;
    for (auto *button : last->findChildren<Views::HoverIconButton *>()) {
        if (!button->isDanger())
            copy = button;
    }
    QVERIFY(copy);
    QCOMPARE(moveTo(centre(copy)), QString());
    QTRY_VERIFY(last->isHovering() && reportsHover(copy));
    const int top = panel->y();
    QCOMPARE(xdotool({u"click"_s, u"1"_s}), QString());
    QTRY_VERIFY(app.store().toast());
    QTRY_VERIFY(panel->y() < top && settled(app.panel()));
    QTRY_VERIFY2_WITH_TIMEOUT(falselyLit(panel, resting).isEmpty(),
                              qPrintable(falselyLit(panel, resting).join(u", "_s)), 20000);
}

int main(int argc, char **argv)
{
    ProgramDesktop desktop;
    std::unique_ptr<BackgroundProgram> trayer;
    if (hasXEmbedTray()) {
        trayer = std::make_unique<BackgroundProgram>(
            u"trayer"_s, QStringList{u"--edge"_s, trayEdge(), u"--align"_s, u"right"_s,
                                     u"--widthtype"_s, u"request"_s, u"--height"_s, trayHeight()});
        if (!trayer->error().isEmpty())
            qFatal("%s", qPrintable(trayer->error()));
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    // Before the tray icon looks for a host.
    std::unique_ptr<WatcherStandIn> watcher;
    if (trayEdge() == u"sni"_s)
        watcher = std::make_unique<WatcherStandIn>(desktop.bus.address());
    statusNotifierWatcher = watcher.get();
    TrayShellTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_trayshell.moc"
