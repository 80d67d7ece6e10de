// The tidewarden executable on a Wayland desktop: weston nested in Xvfb, as a Wayland
// client and as an X client of weston's XWayland, driven by real pointer and key events
// that go through weston (xdotool on the Xvfb that holds weston's output). What weston
// has on the screen comes from its debug protocol. Skips when weston cannot start.

#include "AppProcess.h"
#include "DesktopSession.h"
#include "NestedWeston.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QtTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

const QString panelTitle = u"Tide Warden"_s;
const QString settingsTitle = u"General"_s;

QString clickAt(const QPoint &point)
{
    return xdotool({u"mousemove"_s, QString::number(point.x()), QString::number(point.y()),
                    u"click"_s, u"1"_s});
}

const QString otherTitle = u"Wayland Terminal"_s;

} // namespace

class WaylandTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startWithoutTrayWarnsOfNothing_data();
    void startWithoutTrayWarnsOfNothing();
    void waylandPanelOpensOverTheFocusedWindow();
    void xwaylandPanelTakesTheKeyboard();

public:
    enum class Desktop { wayland, xwayland, x11 };
    Q_ENUM(Desktop)

private:
    // The executable's environment on one desktop, in `home`.
    QProcessEnvironment environment(const AppHome &home, Desktop desktop) const;
    bool isShown(const QString &title) const { return !m_weston->window(title).label.isEmpty(); }
    // Another program's window: a Wayland terminal.
    std::unique_ptr<BackgroundProgram> otherProgram() const;
    // A second start with `env` once the first has taken its bus name: true when it ended
    // well and the panel shows.
    bool secondStartShowsThePanel(const QProcessEnvironment &env) const;
    // Another program opens a window, which takes the focus: empty when the panel then goes,
    // else what went wrong.
    QString otherProgramHidesThePanel() const;

    std::unique_ptr<NestedWeston> m_weston;
    QString m_hostDisplay;
};

void WaylandTest::initTestCase()
{
    m_hostDisplay = qEnvironmentVariable("DISPLAY");
    m_weston = std::make_unique<NestedWeston>();
    if (!m_weston->error().isEmpty())
        QSKIP(qPrintable(u"weston cannot start here (scripts/install-deps.sh installs it): "_s +
                         m_weston->error()));
}

QProcessEnvironment WaylandTest::environment(const AppHome &home, Desktop desktop) const
{
    QProcessEnvironment environment =
        home.environment(desktop == Desktop::wayland ? u"wayland"_s : u"xcb"_s);
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    if (desktop != Desktop::x11)
        environment.insert(u"WAYLAND_DISPLAY"_s, m_weston->socket());
    if (desktop == Desktop::xwayland)
        environment.insert(u"DISPLAY"_s, m_weston->xwaylandDisplay());
    if (desktop == Desktop::x11)
        environment.insert(u"DISPLAY"_s, m_hostDisplay);
    return environment;
}

std::unique_ptr<BackgroundProgram> WaylandTest::otherProgram() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"WAYLAND_DISPLAY"_s, m_weston->socket());
    return std::make_unique<BackgroundProgram>(u"weston-terminal"_s, QStringList(), env);
}

bool WaylandTest::secondStartShowsThePanel(const QProcessEnvironment &env) const
{
    return QTest::qWaitFor(
               [] {
                   return QDBusConnection::sessionBus().interface()->isServiceRegistered(
                       u"org.tidewarden.TideWarden"_s);
               },
               20'000) &&
           AppProcess(env).run({}, 30'000) == 0 &&
           QTest::qWaitFor([this] { return isShown(panelTitle); }, 20'000);
}

QString WaylandTest::otherProgramHidesThePanel() const
{
    const auto other = otherProgram();
    if (!other->error().isEmpty())
        return other->error();
    if (!QTest::qWaitFor([this] { return isShown(otherTitle); }, 20'000))
        return u"the other program's window did not show"_s;
    if (!QTest::qWaitFor([this] { return !isShown(panelTitle); }, 10'000))
        return u"the panel stayed over the other program's window"_s;
    return {};
}

// Where no tray runs the icon stays away, and so does Qt's warning of a tray it cannot
// follow there: a start, a panel shown and an end print nothing of the kind.
void WaylandTest::startWithoutTrayWarnsOfNothing_data()
{
    QTest::addColumn<Desktop>("desktop");
    QTest::newRow("Wayland") << Desktop::wayland;
    QTest::newRow("XWayland") << Desktop::xwayland;
    QTest::newRow("X11 without a tray") << Desktop::x11;
}

void WaylandTest::startWithoutTrayWarnsOfNothing()
{
    QFETCH(Desktop, desktop);
    AppHome home;
    QVERIFY2(home.error().isEmpty(), qPrintable(home.error()));
    QVERIFY(home.skipWelcome());
    const QProcessEnvironment env = environment(home, desktop);
    AppProcess app(env);
    QCOMPARE(app.start(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(
                                 u"org.tidewarden.TideWarden"_s),
                             20'000);
    AppProcess again(env);
    QCOMPARE(again.run({}, 30'000), 0);
    if (desktop == Desktop::x11) {
        QTRY_VERIFY_WITH_TIMEOUT(
            !visibleWindowIds(u"--name"_s, u"^%1$"_s.arg(panelTitle)).isEmpty(), 20'000);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(isShown(panelTitle), 20'000);
    }
    QCOMPARE(app.stopWith(SIGTERM, 10'000), 0);
    const QString output = app.standardError();
    QVERIFY2(!output.contains(u"QObject::connect"_s), qPrintable(output));
    QVERIFY2(!output.contains(u"systemTrayWindowChanged"_s), qPrintable(output));
}

// With the settings window focused and clicked, a second start shows the panel, which
// stays and takes the keyboard; another program that takes the focus hides it.
void WaylandTest::waylandPanelOpensOverTheFocusedWindow()
{
    AppHome home;
    QVERIFY2(home.error().isEmpty(), qPrintable(home.error()));
    QVERIFY(home.skipWelcome());
    const QProcessEnvironment env = environment(home, Desktop::wayland);
    AppProcess app(env);
    QCOMPARE(app.start(), QString());
    QVERIFY(secondStartShowsThePanel(env));

    // The panel's Ctrl+, opens the settings, which take the focus, and the panel goes. Keys
    // that reach the panel before Qt has taken in the compositor's activation miss the
    // window's shortcuts, so on a loaded machine the first press may go to the search field.
    const bool settingsShown = QTest::qWaitFor(
        [this] {
            return xdotool({u"key"_s, u"ctrl+comma"_s}).isEmpty() &&
                   QTest::qWaitFor([this] { return isShown(settingsTitle); }, 5'000);
        },
        20'000);
    QVERIFY(settingsShown);
    QTRY_VERIFY_WITH_TIMEOUT(!isShown(panelTitle), 10'000);
    // A click on the settings window's title bar: the latest input is the settings'.
    const QRect settings = m_weston->window(settingsTitle).geometry;
    QCOMPARE(clickAt(settings.topLeft() + QPoint(settings.width() / 2, 12)), QString());

    QVERIFY(secondStartShowsThePanel(env));
    // Still there a while later: the compositor did not dismiss it.
    QTest::qWait(1500);
    QVERIFY(isShown(panelTitle));
    // It has the keyboard.
    QCOMPARE(xdotool({u"key"_s, u"Escape"_s}), QString());
    QTRY_VERIFY_WITH_TIMEOUT(!isShown(panelTitle), 10'000);

    QVERIFY(secondStartShowsThePanel(env));
    QCOMPARE(otherProgramHidesThePanel(), QString());
    QCOMPARE(app.stopWith(SIGTERM, 10'000), 0);
}

// On XWayland the panel gets the keyboard: what is typed goes into its search field (the
// first Escape clears the search, the second hides the panel), and a Wayland program
// that takes the focus hides it.
void WaylandTest::xwaylandPanelTakesTheKeyboard()
{
    AppHome home;
    QVERIFY2(home.error().isEmpty(), qPrintable(home.error()));
    QVERIFY(home.skipWelcome());
    const QProcessEnvironment env = environment(home, Desktop::xwayland);
    AppProcess app(env);
    QCOMPARE(app.start(), QString());
    QVERIFY(secondStartShowsThePanel(env));

    QCOMPARE(xdotool({u"type"_s, u"--delay"_s, u"50"_s, u"zzz"_s}), QString());
    QCOMPARE(xdotool({u"key"_s, u"Escape"_s}), QString());
    QTest::qWait(1000);
    QVERIFY2(isShown(panelTitle), "the first Escape found no search to clear");
    QCOMPARE(xdotool({u"key"_s, u"Escape"_s}), QString());
    QTRY_VERIFY_WITH_TIMEOUT(!isShown(panelTitle), 10'000);

    QVERIFY(secondStartShowsThePanel(env));
    QCOMPARE(otherProgramHidesThePanel(), QString());
    QCOMPARE(app.stopWith(SIGTERM, 10'000), 0);
}

int main(int argc, char **argv)
{
    ProgramDesktop desktop;
    QCoreApplication app(argc, argv);
    WaylandTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wayland.moc"
