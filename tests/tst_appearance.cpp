// The light or dark appearance followed from the desktop's colour-scheme preference, with a
// stand-in for the desktop portal (this machine has none) on a private session bus.

#include "Appearance.h"
#include "ColorSchemeWatcher.h"
#include "DesktopSession.h"
#include "LaunchedApp.h"
#include "PopoverPanel.h"
#include "StatusItemController.h"
#include "ViewShots.h"
#include "WindowManager.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QPalette>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using TideWarden::Platform::ColorScheme;
using TideWarden::Platform::ColorSchemeWatcher;
using TideWarden::Views::Scheme;
namespace Appearance = TideWarden::Views::Appearance;

Q_DECLARE_METATYPE(TideWarden::Platform::ColorScheme)

namespace {

const QString portalPath = u"/org/freedesktop/portal/desktop"_s;
const QString settingsInterface = u"org.freedesktop.portal.Settings"_s;

// Answers Read() for the appearance namespace as the desktop portal does (the value wrapped in
// one variant more than in the signal) and sends SettingChanged when told.
class PortalStandIn : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit PortalStandIn(const QDBusConnection &connection) : m_connection(connection) {}

    uint colorScheme = 0;
    int reads = 0;

    void change(const QString &nameSpace, const QString &key, uint value)
    {
        if (key == u"color-scheme"_s && nameSpace == u"org.freedesktop.appearance"_s)
            colorScheme = value;
        QDBusMessage signal =
            QDBusMessage::createSignal(portalPath, settingsInterface, u"SettingChanged"_s);
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        m_connection.send(signal);
    }

public slots:
    QDBusVariant Read(const QString &nameSpace, const QString &key, const QDBusMessage &message)
    {
        ++reads;
        if (nameSpace != u"org.freedesktop.appearance"_s || key != u"color-scheme"_s) {
            m_connection.send(message.createErrorReply(u"org.freedesktop.portal.Error.NotFound"_s,
                                                       u"Requested setting not found"_s));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)));
    }

private:
    QDBusConnection m_connection;
};

// How light a window looks as drawn now: the mean lightness of its pixels, 0 to 255.
int lightness(QWidget *window)
{
    const QImage image = window->grab().toImage();
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += image.pixelColor(x, y).lightness();
    return image.isNull() ? -1 : int(sum / (qint64(image.width()) * image.height()));
}

// Writes what `window` shows into the build folder's pictures as NAME-SCHEME.png.
void keepPicture(QWidget *window, const QString &name, Scheme scheme)
{
    QDir().mkpath(ViewShots::folder());
    window->grab().save(u"%1/%2-%3.png"_s.arg(ViewShots::folder(), name,
                                              scheme == Scheme::dark ? u"dark"_s : u"light"_s));
}

} // namespace

class TestAppearance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void watcherReadsThenFollowsTheSetting();
    void runningAppFollowsTheDesktop();
    void interfaceFollowsTheDesktop();

private:
    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<PortalStandIn> m_portal;
};

void TestAppearance::initTestCase()
{
    qRegisterMetaType<ColorScheme>();
    m_bus = std::make_unique<PrivateBus>();
    QVERIFY2(m_bus->error().isEmpty(), qPrintable(m_bus->error()));
    QDBusConnection connection = QDBusConnection::connectToBus(m_bus->address(), u"portal"_s);
    QVERIFY(connection.isConnected());
    m_portal = std::make_unique<PortalStandIn>(connection);
    QVERIFY(connection.registerObject(portalPath, m_portal.get(), QDBusConnection::ExportAllSlots));
    QVERIFY(connection.registerService(u"org.freedesktop.portal.Desktop"_s));
}

void TestAppearance::cleanupTestCase()
{
    m_portal.reset();
    QDBusConnection::disconnectFromBus(u"portal"_s);
}

void TestAppearance::watcherReadsThenFollowsTheSetting()
{
    m_portal->colorScheme = 1;
    ColorSchemeWatcher watcher;
    QSignalSpy changes(&watcher, &ColorSchemeWatcher::changed);
    QTRY_COMPARE(changes.size(), 1);
    QCOMPARE(changes.takeFirst().at(0).value<ColorScheme>(), ColorScheme::preferDark);

    m_portal->change(u"org.freedesktop.appearance"_s, u"color-scheme"_s, 2);
    QTRY_COMPARE(changes.size(), 1);
    QCOMPARE(changes.takeFirst().at(0).value<ColorScheme>(), ColorScheme::preferLight);

    // Other settings are not the appearance; a value the portal may add later is no preference.
    m_portal->change(u"org.freedesktop.appearance"_s, u"accent-color"_s, 1);
    m_portal->change(u"org.gnome.desktop.interface"_s, u"color-scheme"_s, 1);
    m_portal->change(u"org.freedesktop.appearance"_s, u"color-scheme"_s, 7);
    QTRY_COMPARE(changes.size(), 1);
    QCOMPARE(changes.takeFirst().at(0).value<ColorScheme>(), ColorScheme::noPreference);
    QCOMPARE(m_portal->reads, 1);
}

void TestAppearance::runningAppFollowsTheDesktop()
{
    QTemporaryDir config;
    QVERIFY(config.isValid());
    // The desktop prefers dark before the application starts.
    m_portal->colorScheme = 1;
    const auto app = launchedApp(config);
    QWidget *panel = app->statusController()->panel();
    app->statusController()->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    app->windows()->showSettings();
    QWidget *settings = app->windows()->settingsWindow();
    QVERIFY(QTest::qWaitForWindowExposed(settings));

    // Each change of the desktop's preference recolours the open windows at once.
    for (const auto &[value, scheme] :
         {std::pair(1u, Scheme::dark), std::pair(2u, Scheme::light), std::pair(1u, Scheme::dark),
          std::pair(2u, Scheme::light)}) {
        if (value != m_portal->colorScheme)
            m_portal->change(u"org.freedesktop.appearance"_s, u"color-scheme"_s, value);
        for (QWidget *window : {panel, settings}) {
            if (scheme == Scheme::dark)
                QTRY_VERIFY2(lightness(window) < 100, qPrintable(window->objectName()));
            else
                QTRY_VERIFY2(lightness(window) > 160, qPrintable(window->objectName()));
        }
        keepPicture(panel, u"app-panel"_s, scheme);
        keepPicture(settings, u"app-settings"_s, scheme);
    }
}

void TestAppearance::interfaceFollowsTheDesktop()
{
    // The offscreen desktop palette is light, which is the guess without a preference.
    QVERIFY(QGuiApplication::palette().color(QPalette::Window).lightness() > 128);
    // The application above follows the desktop already; another call changes nothing.
    Appearance::followDesktop();
    m_portal->change(u"org.freedesktop.appearance"_s, u"color-scheme"_s, 1);
    QTRY_COMPARE(Appearance::current(), Scheme::dark);
    QVERIFY(QApplication::palette().color(QPalette::Window).lightness() < 128);

    m_portal->change(u"org.freedesktop.appearance"_s, u"color-scheme"_s, 2);
    QTRY_COMPARE(Appearance::current(), Scheme::light);
    m_portal->change(u"org.freedesktop.appearance"_s, u"color-scheme"_s, 1);
    QTRY_COMPARE(Appearance::current(), Scheme::dark);
    // No preference: back to what the desktop palette said before ours replaced it.
    m_portal->change(u"org.freedesktop.appearance"_s, u"color-scheme"_s, 0);
    QTRY_COMPARE(Appearance::current(), Scheme::light);

    // "--dark" holds whatever the desktop says afterwards.
    Appearance::forceDark();
    QCOMPARE(Appearance::current(), Scheme::dark);
    m_portal->change(u"org.freedesktop.appearance"_s, u"color-scheme"_s, 2);
    m_portal->change(u"org.freedesktop.appearance"_s, u"color-scheme"_s, 1);
    QSignalSpy probe(m_portal.get(), &QObject::destroyed); // only to turn the event loop
    QTest::qWait(0);
    QTRY_COMPARE(m_portal->colorScheme, 1u);
    QCOMPARE(Appearance::current(), Scheme::dark);
}

QTEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
