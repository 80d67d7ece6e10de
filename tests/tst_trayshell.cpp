// The tray icon and its panel on a real X server with a real tray host (trayer), driven
// by real pointer and key events (xdotool).

#include "DesktopSession.h"

#include "AppSettings.h"
#include "PanelPlacement.h"
#include "PopoverPanel.h"
#include "PortStore.h"
#include "StatusItemController.h"

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QtTest>

using namespace TideWarden;
using namespace Qt::StringLiterals;

namespace {

// Runs xdotool with `arguments`; empty when it succeeded.
QString xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(u"xdotool"_s, arguments);
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        return u"xdotool %1 failed: %2"_s.arg(arguments.join(u' '),
                                              QString::fromLocal8Bit(tool.readAllStandardError()));
    return {};
}

QString clickAt(const QPoint &point, int button = 1)
{
    return xdotool({u"mousemove"_s, QString::number(point.x()), QString::number(point.y()),
                    u"click"_s, QString::number(button)});
}

PortStore::Engine emptyMachine()
{
    PortStore::Engine engine;
    engine.scan = [](const TideWardenKit::ScanOptions &) {
        return QList<TideWardenKit::ListeningPort>();
    };
    engine.conflicts = [](const QSet<TideWardenKit::Port> &,
                          const QList<TideWardenKit::ListeningPort> &,
                          double) { return QList<TideWardenKit::PortConflict>(); };
    return engine;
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
    void clickTogglesPanelUnderIcon();
    void escapeHidesPanel();
    void clickElsewhereHidesPanel();
    void contextMenuEntries();
    void panelFollowsContentHeight();

private:
    QPoint iconCentre() const { return m_controller->trayIcon()->geometry().center(); }
    void openPanel();

    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<PortStore> m_store;
    std::unique_ptr<StatusItemController> m_controller;
    ResizableContent *m_content = nullptr;
    QList<std::optional<SettingsTab>> m_settingsRequests;
};

// One icon for all cases: a new icon per case would make trayer move its icons about.
void TrayShellTest::initTestCase()
{
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
    m_settings = std::make_unique<AppSettings>(SettingsData(), /*persist=*/false);
    m_store = std::make_unique<PortStore>(*m_settings, emptyMachine());
    m_content = new ResizableContent;
    m_controller = std::make_unique<StatusItemController>(
        *m_store, *m_settings,
        [this](std::optional<SettingsTab> tab) { m_settingsRequests.append(tab); }, m_content);
    // Until the tray host has embedded it, the icon stands at the screen's origin; trayer
    // sits at the top right.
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
    QTest::qWait(200);
    QCOMPARE(m_controller->panel()->height(), 200);
}

int main(int argc, char **argv)
{
    XServer display;
    if (!display.error().isEmpty())
        qFatal("%s", qPrintable(display.error()));
    PrivateBus bus;
    if (!bus.error().isEmpty())
        qFatal("%s", qPrintable(bus.error()));
    BackgroundProgram trayer(u"trayer"_s, {u"--edge"_s, u"top"_s, u"--align"_s, u"right"_s,
                                           u"--widthtype"_s, u"request"_s, u"--height"_s, u"24"_s});
    if (!trayer.error().isEmpty())
        qFatal("%s", qPrintable(trayer.error()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TrayShellTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_trayshell.moc"
