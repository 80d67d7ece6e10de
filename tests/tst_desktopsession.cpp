// The private bus and X server that the desktop tests run against.

#include "DesktopSession.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QtTest>

using namespace Qt::StringLiterals;

class DesktopSessionTest : public QObject
{
    Q_OBJECT

private slots:
    void busIsPrivateAndOpen_data();
    void busIsPrivateAndOpen();
    void busVariableRestored();
    void xServerAnswers();
};

void DesktopSessionTest::busIsPrivateAndOpen_data()
{
    QTest::addColumn<PrivateBus::Kind>("kind");
    QTest::addColumn<QByteArray>("variable");
    QTest::newRow("session") << PrivateBus::Kind::Session << QByteArray("DBUS_SESSION_BUS_ADDRESS");
    QTest::newRow("system") << PrivateBus::Kind::System << QByteArray("DBUS_SYSTEM_BUS_ADDRESS");
}

void DesktopSessionTest::busIsPrivateAndOpen()
{
    QFETCH(PrivateBus::Kind, kind);
    QFETCH(QByteArray, variable);
    PrivateBus bus(kind);
    QVERIFY2(bus.error().isEmpty(), qPrintable(bus.error()));
    // PrivateBus writes its address into the variable that belongs to its kind, so code that looks
    // up the session or system bus there finds this one.
    QCOMPARE(qgetenv(variable.constData()), bus.address().toUtf8());

    // Any client may own a well-known name there, and another sees it owned.
    QDBusConnection owner = QDBusConnection::connectToBus(bus.address(), u"owner"_s);
    // Separate connection names give separate connections, so the watcher learns of the owner
    // through the bus itself.
    QDBusConnection watcher = QDBusConnection::connectToBus(bus.address(), u"watcher"_s);
    QVERIFY(owner.isConnected());
    QVERIFY(owner.registerService(u"org.freedesktop.Notifications"_s));
    QCOMPARE(watcher.interface()->serviceOwner(u"org.freedesktop.Notifications"_s).value(),
             owner.baseService());
    // Qt keeps named connections in a process-wide table, and connectToBus hands back an existing
    // one. Left in place, they would give the second row connections to the first row's bus.
    QDBusConnection::disconnectFromBus(u"owner"_s);
    QDBusConnection::disconnectFromBus(u"watcher"_s);
}

void DesktopSessionTest::busVariableRestored()
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    {
        // The inner scope ends the bus's life before the comparison below; its destructor is what
        // puts the old address back.
        PrivateBus bus;
        QVERIFY2(bus.error().isEmpty(), qPrintable(bus.error()));
        QVERIFY(qgetenv("DBUS_SESSION_BUS_ADDRESS") != "unix:path=/nonexistent");
    }
    QCOMPARE(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray("unix:path=/nonexistent"));
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

void DesktopSessionTest::xServerAnswers()
{
    XServer first;
    XServer second;
    QVERIFY2(first.error().isEmpty(), qPrintable(first.error()));
    QVERIFY2(second.error().isEmpty(), qPrintable(second.error()));
    QVERIFY(first.display() != second.display());
    // DISPLAY follows the newer server, so the first is reached by naming its display, as the
    // -display argument does.
    QCOMPARE(qgetenv("DISPLAY"), second.display().toUtf8());

    QProcess info;
    info.start(u"xdpyinfo"_s, {u"-display"_s, first.display()});
    QVERIFY(info.waitForFinished(10'000));
    QCOMPARE(info.exitCode(), 0);
    QVERIFY(info.readAllStandardOutput().contains("dimensions:    1280x800 pixels"));
}

// A QCoreApplication needs no display, which lets the test start before its own X servers exist.
QTEST_GUILESS_MAIN(DesktopSessionTest)
#include "tst_desktopsession.moc"
