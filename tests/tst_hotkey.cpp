#include "DesktopSession.h"
#include "HotKey.h"
#include "KeyboardTable.h"
#include "LaunchedApp.h"
#include "PopoverPanel.h"
#include "StatusItemController.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QRasterWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtGui/qguiapplication_platform.h>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>

using namespace Qt::StringLiterals;
using TideWarden::GlobalHotKey;
using TideWarden::HotKeyCombo;
namespace Keyboard = TideWarden::Platform::Keyboard;

namespace {

// Set in the environment of a child run of this program that only probes the hot key on
// the platform the child was given.
constexpr char probeVariable[] = "TW_HOTKEY_PROBE";

// Caps Lock is Lock and Num Lock Mod2 in the X server's keymap.
constexpr quint16 lockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                    XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

constexpr HotKeyCombo ctrlAltP = HotKeyCombo::defaultShortcut();
constexpr HotKeyCombo ctrlShiftK{40, HotKeyCombo::command | HotKeyCombo::shift};
constexpr HotKeyCombo superF5{96, HotKeyCombo::control};

// Another client of the same X server: it types through XTest, as a person at the keyboard
// would, and can hold grabs of its own.
class XClient
{
public:
    XClient() : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_symbols = xcb_key_symbols_alloc(m_connection);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~XClient()
    {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }

    bool isConnected() const { return !xcb_connection_has_error(m_connection); }

    xcb_keycode_t keycode(quint32 keysym) const
    {
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
        const xcb_keycode_t first = codes ? codes[0] : XCB_NO_SYMBOL;
        std::free(codes);
        return first;
    }

    // Holds the modifier keys down, taps the key, lets the modifiers go. With `holdMs`, the
    // key stays down that long, for the server's key repeat.
    void type(quint32 keysym, const QList<quint32> &modifierKeysyms = {}, int holdMs = 0)
    {
        for (const quint32 modifier : modifierKeysyms)
            fake(XCB_KEY_PRESS, keycode(modifier));
        fake(XCB_KEY_PRESS, keycode(keysym));
        if (holdMs > 0) {
            xcb_flush(m_connection);
            QTest::qWait(holdMs);
        }
        fake(XCB_KEY_RELEASE, keycode(keysym));
        for (const quint32 modifier : modifierKeysyms)
            fake(XCB_KEY_RELEASE, keycode(modifier));
        xcb_flush(m_connection);
    }

    void type(HotKeyCombo combo, int holdMs = 0)
    {
        type(keysym(combo), modifierKeysyms(combo), holdMs);
    }

    // The combination pressed and held until release(): its key goes up wherever the
    // keyboard's focus or grab is by then.
    void press(HotKeyCombo combo)
    {
        for (const quint32 modifier : modifierKeysyms(combo))
            fake(XCB_KEY_PRESS, keycode(modifier));
        fake(XCB_KEY_PRESS, keycode(keysym(combo)));
        xcb_flush(m_connection);
    }
    void release(HotKeyCombo combo)
    {
        fake(XCB_KEY_RELEASE, keycode(keysym(combo)));
        for (const quint32 modifier : modifierKeysyms(combo))
            fake(XCB_KEY_RELEASE, keycode(modifier));
        xcb_flush(m_connection);
    }

    // A checked grab on the root window, as the program under test makes one.
    bool grab(HotKeyCombo combo, quint16 extraModifiers = 0)
    {
        const auto key = Keyboard::x11Key(combo.keyCode, combo.modifiers);
        const auto cookie =
            xcb_grab_key_checked(m_connection, false, m_root, key->mask | extraModifiers,
                                 keycode(key->keysym), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t *error = xcb_request_check(m_connection, cookie);
        std::free(error);
        return error == nullptr;
    }

    void ungrabAll()
    {
        xcb_ungrab_key(m_connection, XCB_GRAB_ANY, m_root, XCB_MOD_MASK_ANY);
        roundTrip(m_connection);
    }

    // The key presses that reached this client's grabs since the last reset.
    int keyPresses()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & ~0x80) == XCB_KEY_PRESS)
                ++m_keyPresses;
            std::free(event);
        }
        return m_keyPresses;
    }
    void resetKeyPresses()
    {
        keyPresses();
        m_keyPresses = 0;
    }

    // The server serves its clients in any order: a round trip on the program's own
    // connection makes sure that what it sent has been done before this client goes on.
    static void syncWithProgram()
    {
        roundTrip(qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection());
    }

private:
    static quint32 keysym(HotKeyCombo combo) { return Keyboard::x11Key(combo.keyCode, 0)->keysym; }
    static QList<quint32> modifierKeysyms(HotKeyCombo combo)
    {
        QList<quint32> modifiers;
        if (combo.modifiers & HotKeyCombo::command)
            modifiers.append(XK_Control_L);
        if (combo.modifiers & HotKeyCombo::option)
            modifiers.append(XK_Alt_L);
        if (combo.modifiers & HotKeyCombo::shift)
            modifiers.append(XK_Shift_L);
        if (combo.modifiers & HotKeyCombo::control)
            modifiers.append(XK_Super_L);
        return modifiers;
    }

    static void roundTrip(xcb_connection_t *connection)
    {
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }

    // Each press comes a millisecond after what went before, as no hand is faster: a key
    // released and pressed at the same server time is the server's own key repeat.
    void fake(quint8 type, xcb_keycode_t code)
    {
        const quint32 delayMs = type == XCB_KEY_PRESS ? 1 : 0;
        xcb_test_fake_input(m_connection, type, code, delayMs, XCB_NONE, 0, 0, 0);
    }

    xcb_connection_t *m_connection;
    xcb_key_symbols_t *m_symbols = nullptr;
    xcb_window_t m_root = XCB_NONE;
    int m_keyPresses = 0;
};

// A focused window that records the key presses Qt reports to it.
class KeyWindow : public QRasterWindow
{
public:
    QList<QKeyCombination> presses;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        presses.append(QKeyCombination(event->modifiers(), Qt::Key(event->key())));
    }
};

} // namespace

Q_DECLARE_METATYPE(HotKeyCombo)

class HotKeyTest : public QObject
{
    Q_OBJECT

    XClient m_typist;
    int m_presses = 0;
    bool m_onGuiThread = true;

    void countPresses(GlobalHotKey &hotKey)
    {
        hotKey.onPress = [this] {
            ++m_presses;
            m_onGuiThread =
                m_onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        };
    }

    // An X server handles its clients' requests in order, so once a later press has come
    // through, an earlier one that should have done nothing had its chance to be counted.
    void typeThenMark(HotKeyCombo combo, GlobalHotKey &marker, HotKeyCombo markerCombo)
    {
        bool marked = false;
        marker.onPress = [&marked] { marked = true; };
        m_typist.type(combo);
        m_typist.type(markerCombo);
        QTRY_VERIFY(marked);
    }

    // The shortcut held until the panel has answered it, the way a hand lets go only after
    // the panel has appeared (and taken the keyboard) or gone.
    void pressUntilPanelIs(const TideWarden::Shell::StatusItemController &tray, bool shown)
    {
        m_typist.press(ctrlAltP);
        const bool answered = QTest::qWaitFor([&] { return tray.isPanelVisible() == shown; }) &&
                              (!shown || QTest::qWaitForWindowExposed(tray.panel()));
        m_typist.release(ctrlAltP);
        QVERIFY2(answered, shown ? "the panel did not open" : "the panel did not close");
    }

private slots:
    void init()
    {
        QVERIFY(m_typist.isConnected());
        m_presses = 0;
        m_onGuiThread = true;
    }
    void cleanup()
    {
        m_typist.ungrabAll();
        m_typist.resetKeyPresses();
    }

    void pressReachesOnPressWithAnyLock_data()
    {
        QTest::addColumn<QList<quint32>>("locks");
        QTest::newRow("no lock") << QList<quint32>{};
        QTest::newRow("Caps Lock") << QList<quint32>{XK_Caps_Lock};
        QTest::newRow("Num Lock") << QList<quint32>{XK_Num_Lock};
        QTest::newRow("both locks") << QList<quint32>{XK_Caps_Lock, XK_Num_Lock};
    }
    void pressReachesOnPressWithAnyLock()
    {
        QFETCH(QList<quint32>, locks);
        GlobalHotKey hotKey;
        countPresses(hotKey);
        hotKey.register_(ctrlAltP);
        QVERIFY(hotKey.isRegistered());

        for (const quint32 lock : locks)
            m_typist.type(lock);
        m_typist.type(ctrlAltP);
        QTRY_COMPARE(m_presses, 1);
        QVERIFY(m_onGuiThread);
        for (const quint32 lock : locks)
            m_typist.type(lock);

        m_typist.type(ctrlAltP);
        QTRY_COMPARE(m_presses, 2);
    }

    // Only the combination itself counts: the key with other modifiers is not taken.
    void otherModifiersDoNotFire()
    {
        GlobalHotKey hotKey, marker;
        countPresses(hotKey);
        hotKey.register_(ctrlAltP);
        marker.register_(superF5);
        typeThenMark({35, HotKeyCombo::command}, marker, superF5);
        typeThenMark({35, HotKeyCombo::command | HotKeyCombo::option | HotKeyCombo::shift}, marker,
                     superF5);
        QCOMPARE(m_presses, 0);
    }

    void registeringAgainReplacesTheShortcut()
    {
        GlobalHotKey hotKey, marker;
        countPresses(hotKey);
        marker.register_(superF5);
        hotKey.register_(ctrlAltP);
        hotKey.register_(ctrlShiftK);
        typeThenMark(ctrlAltP, marker, superF5);
        QCOMPARE(m_presses, 0);
        m_typist.type(ctrlShiftK);
        QTRY_COMPARE(m_presses, 1);

        // The same shortcut twice is one registration, which fires once per press.
        hotKey.register_(ctrlShiftK);
        QVERIFY(hotKey.isRegistered());
        m_typist.type(ctrlShiftK);
        typeThenMark(ctrlShiftK, marker, superF5);
        QCOMPARE(m_presses, 3);
    }

    void registeringNoneReleasesTheGrab()
    {
        GlobalHotKey hotKey;
        countPresses(hotKey);
        hotKey.register_(ctrlAltP);
        QVERIFY(!m_typist.grab(ctrlAltP));
        hotKey.register_(std::nullopt);
        QVERIFY(!hotKey.isRegistered());
        XClient::syncWithProgram();

        // Every variant is free again: another client gets them, and the presses.
        for (const quint16 locks : lockVariants)
            QVERIFY(m_typist.grab(ctrlAltP, locks));
        m_typist.type(ctrlAltP);
        QTRY_COMPARE(m_typist.keyPresses(), 1);
        QCOMPARE(m_presses, 0);
    }

    void destroyingReleasesTheGrab()
    {
        {
            GlobalHotKey hotKey;
            hotKey.register_(ctrlAltP);
            QVERIFY(hotKey.isRegistered());
        }
        XClient::syncWithProgram();
        QVERIFY(m_typist.grab(ctrlAltP));
    }

    void heldKeyFiresOnce()
    {
        GlobalHotKey hotKey, marker;
        countPresses(hotKey);
        marker.register_(superF5);
        hotKey.register_(ctrlAltP);
        // The server repeats a held key after 660 ms, every 40 ms; the outcome to check is
        // that nothing more happens, which no condition to wait for can tell.
        m_typist.type(ctrlAltP, 1500);
        typeThenMark(ctrlAltP, marker, superF5);
        QCOMPARE(m_presses, 2);
    }

    // Every press toggles the panel, whether its key went up inside the panel, which holds
    // the keyboard while it is shown, or elsewhere.
    void everyPressTogglesThePanel()
    {
        const QTemporaryDir config;
        const auto app = launchedApp(config);
        const TideWarden::Shell::StatusItemController &tray = *app->statusController();
        for (int press = 0; press < 6; ++press) {
            const bool shown = press % 2 == 0;
            pressUntilPanelIs(tray, shown);
            QVERIFY2(!QTest::currentTestFailed(),
                     qPrintable(u"press %1 of 6 was lost"_s.arg(press + 1)));
        }
        // Closed with Escape, the panel opens at the next press.
        pressUntilPanelIs(tray, true);
        m_typist.type(XK_Escape);
        QTRY_VERIFY(!tray.isPanelVisible());
        pressUntilPanelIs(tray, true);
    }

    // A key held down toggles the panel once: the server's repeats that reach the panel
    // opened by the press must not close it, nor those that follow a press that closed it
    // open it again.
    void heldKeyTogglesThePanelOnce()
    {
        const QTemporaryDir config;
        const auto app = launchedApp(config);
        const TideWarden::Shell::StatusItemController &tray = *app->statusController();
        QSignalSpy visibility(app->store(), &TideWarden::PortStore::panelVisibleChanged);
        for (const bool shown : {true, false}) {
            m_typist.press(ctrlAltP);
            // As in heldKeyFiresOnce: the repeats come after 660 ms, every 40 ms.
            QTest::qWait(1500);
            m_typist.release(ctrlAltP);
            QCOMPARE(tray.isPanelVisible(), shown);
        }
        pressUntilPanelIs(tray, true);
        QCOMPARE(visibility.count(), 3);
    }

    void pressWithoutOnPressDoesNothing()
    {
        GlobalHotKey hotKey, marker;
        marker.register_(superF5);
        hotKey.register_(ctrlAltP);
        typeThenMark(ctrlAltP, marker, superF5);
        QVERIFY(hotKey.isRegistered());
    }

    // A combination that another client holds, even in one lock variant only, leaves the
    // hot key unregistered, with none of its variants taken from the keyboard.
    void combinationHeldElsewhereStaysUnregistered_data()
    {
        QTest::addColumn<quint16>("heldVariant");
        QTest::newRow("plain") << quint16(0);
        QTest::newRow("with Num Lock only") << quint16(XCB_MOD_MASK_2);
    }
    void combinationHeldElsewhereStaysUnregistered()
    {
        QFETCH(quint16, heldVariant);
        QVERIFY(m_typist.grab(ctrlAltP, heldVariant));
        GlobalHotKey hotKey, marker;
        countPresses(hotKey);
        marker.register_(superF5);
        hotKey.register_(ctrlAltP);
        QVERIFY(!hotKey.isRegistered());
        XClient::syncWithProgram();

        for (const quint16 locks : lockVariants) {
            if (locks != heldVariant)
                QVERIFY(m_typist.grab(ctrlAltP, locks));
        }
        typeThenMark(ctrlAltP, marker, superF5);
        QCOMPARE(m_presses, 0);
        QTRY_COMPARE(m_typist.keyPresses(), 1);

        // Once the other client lets go, the next registration succeeds.
        m_typist.ungrabAll();
        hotKey.register_(ctrlAltP);
        QVERIFY(hotKey.isRegistered());
        m_typist.type(ctrlAltP);
        QTRY_COMPARE(m_presses, 1);
    }

    void keyOutsideThePcKeyboardStaysUnregistered()
    {
        GlobalHotKey hotKey;
        hotKey.register_(HotKeyCombo{10, HotKeyCombo::command});
        QVERIFY(!hotKey.isRegistered());
    }

    // Every key of the table, typed on the X server, comes back through Qt's key events as
    // its own stored code: the keysym column and the Qt column describe the same key.
    void everyTableKeyRoundTripsThroughQt()
    {
        KeyWindow window;
        window.resize(200, 100);
        window.show();
        window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        m_typist.type(XK_Num_Lock); // the keypad keys report digits with Num Lock on
        QTRY_COMPARE(window.presses.size(), 1);
        window.presses.clear();

        QList<quint32> expected;
        for (const Keyboard::Key &key : Keyboard::keys()) {
            m_typist.type(key.keysym);
            // Qt reports the keypad's = without the keypad flag, so a recorder takes it
            // for the main =; a stored keypad = is still grabbed as that key.
            expected.append(key.keysym == XK_KP_Equal ? 24 : key.macKeyCode);
            if (key.keysym == XK_Num_Lock) { // back on
                m_typist.type(key.keysym);
                expected.append(key.macKeyCode);
            }
            if (key.shiftedQtKey != Qt::Key_unknown) {
                m_typist.type(key.keysym, {XK_Shift_L});
                expected.append(key.macKeyCode);
            }
        }
        const auto nonModifierPresses = [&window] {
            return std::ranges::count_if(
                window.presses, [](QKeyCombination press) { return press.key() != Qt::Key_Shift; });
        };
        QTRY_COMPARE(nonModifierPresses(), expected.size());
        qsizetype next = 0;
        for (const QKeyCombination press : std::as_const(window.presses)) {
            if (press.key() == Qt::Key_Shift)
                continue;
            const QString row = QKeySequence(press).toString();
            QVERIFY2(Keyboard::macKeyCode(press.key(), press.keyboardModifiers()) == expected[next],
                     qPrintable(u"Qt reported "_s + row + u" for key code "_s +
                                QString::number(expected[next])));
            ++next;
        }
        m_typist.type(XK_Num_Lock);
    }

    void otherPlatformsStayUnregistered_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::newRow("offscreen") << u"offscreen"_s;
        QTest::newRow("minimal") << u"minimal"_s;
    }
    void otherPlatformsStayUnregistered()
    {
        QFETCH(QString, platform);
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, platform);
        environment.insert(QString::fromLatin1(probeVariable), u"1"_s);
        probe.setProcessEnvironment(environment);
        probe.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(probe.waitForFinished(30'000));
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), u"unregistered"_s);
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(probeVariable)) {
        QGuiApplication app(argc, argv);
        GlobalHotKey hotKey;
        hotKey.register_(ctrlAltP);
        std::puts(hotKey.isRegistered() ? "registered" : "unregistered");
        return 0;
    }
    // The desktop of the test: its own X server, and its own session bus for what Qt's
    // xcb platform asks of the session.
    XServer server;
    PrivateBus bus;
    for (const QString &error : {server.error(), bus.error()}) {
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    HotKeyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hotkey.moc"
