// The notifications client and the sleep signal against stand-ins for the notification
// server and logind, each on a private bus of the test's own.

#include "DesktopNotifications.h"
#include "SleepSignal.h"

#include "DesktopSession.h"
#include "NotificationServerStandIn.h"

#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QUuid>
#include <QtTest>

using namespace Qt::StringLiterals;
using TideWarden::Platform::DesktopNotifications;
using TideWarden::Platform::Notification;
using TideWarden::Platform::SleepSignal;

namespace {

// The body holds all three characters that markup needs escaped, and one label holds an ampersand
// to show that labels are passed on unescaped.
const Notification conflictLike{
    .title = u"Port 3000 is already in use"_s,
    .body = u"node from ~/a&b <x> is holding it."_s,
    .actions = {{u"kill-free"_s, u"Kill & free port"_s}, {u"default"_s, u"Open :3000"_s}},
};

} // namespace

// Each test builds its own bus first and the servers and clients after it. Locals are destroyed in
// reverse order, so the bus outlives the connections made to it.
class DesktopNotificationsTest : public QObject
{
    Q_OBJECT

private slots:
    void notifyCarriesWhatTheServerCanShow_data();
    void notifyCarriesWhatTheServerCanShow();
    void noticesWaitForTheCapabilities();
    void signalsAreBelievedOnlyFromTheServer_data();
    void signalsAreBelievedOnlyFromTheServer();
    void aNewServerIsAskedAgainAndAnnounced();
    void withoutServerNoticesAreDropped_data();
    void withoutServerNoticesAreDropped();
    void sleepIsBelievedOnlyFromLogind();
};

void DesktopNotificationsTest::notifyCarriesWhatTheServerCanShow_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<bool>("critical");
    QTest::addColumn<bool>("playSound");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("body");

    // On the wire the actions are one flat list of key and label in turn, so two actions make four
    // strings.
    const QStringList actions{u"kill-free"_s, u"Kill & free port"_s, u"default"_s, u"Open :3000"_s};
    const QString plain = conflictLike.body;
    const QString escaped = u"node from ~/a&amp;b &lt;x&gt; is holding it."_s;
    QTest::newRow("actions, markup, alert, sound")
        << QStringList{u"actions"_s, u"body"_s, u"body-markup"_s} << true << true << actions
        << escaped;
    // Without body-markup the server would show entities literally, so the text has to arrive
    // unescaped.
    QTest::newRow("actions, plain body, banner, silent")
        << QStringList{u"actions"_s, u"body"_s} << false << false << actions << plain;
    // A server that did not announce actions gets an empty list, even though the notice has two.
    QTest::newRow("no actions, markup")
        << QStringList{u"body"_s, u"body-markup"_s} << false << true << QStringList() << escaped;
    QTest::newRow("nothing announced") << QStringList() << true << false << QStringList() << plain;
}

void DesktopNotificationsTest::notifyCarriesWhatTheServerCanShow()
{
    QFETCH(QStringList, capabilities);
    QFETCH(bool, critical);
    QFETCH(bool, playSound);
    QFETCH(QStringList, actions);
    QFETCH(QString, body);

    PrivateBus bus;
    QVERIFY2(bus.error().isEmpty(), qPrintable(bus.error()));
    NotificationServerStandIn server(bus.address(), capabilities);
    QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
    BusClient client(bus.address());
    DesktopNotifications notifications(client.bus());

    Notification notification = conflictLike;
    notification.critical = critical;
    notification.playSound = playSound;
    // Stays empty until the callback delivers the id; the QTRY macro below runs the event loop
    // until then.
    std::optional<quint32> postedId;
    notifications.notify(notification, [&](quint32 id) { postedId = id; });
    QTRY_VERIFY(postedId.has_value());

    QCOMPARE(server.received().size(), 1);
    const auto &received = server.received().first();
    QCOMPARE(*postedId, received.id);
    QCOMPARE(received.appName, u"Tide Warden"_s);
    // Zero asks for a new notification instead of replacing one already shown.
    QCOMPARE(received.replacesId, 0u);
    QCOMPARE(received.title, notification.title); // titles are never markup
    QCOMPARE(received.body, body);
    QCOMPARE(received.actions, actions);
    // Minus one leaves the display time to the server.
    QCOMPARE(received.expiry, -1);

    // The expected map is built in full and compared as a whole, so a hint too many fails just
    // like a missing one.
    QVariantMap hints{{u"desktop-entry"_s, u"tidewarden"_s}};
    if (critical)
        hints.insert(u"urgency"_s, QVariant::fromValue(uchar(2)));
    // One of the two sound hints is expected in either case: silence is requested explicitly, not
    // by leaving the sound name out.
    if (playSound)
        hints.insert(u"sound-name"_s, u"message-new-instant"_s);
    else
        hints.insert(u"suppress-sound"_s, true);
    QCOMPARE(received.hints, hints);
    // Checked separately because QVariant compares numbers by value, so an int 2 would have passed
    // the comparison of the maps.
    if (critical) // a byte on the wire, as the protocol wants
        QCOMPARE(received.hints.value(u"urgency"_s).metaType(), QMetaType::fromType<uchar>());
}

// A notice posted before the server has said what it can show still gets its actions.
void DesktopNotificationsTest::noticesWaitForTheCapabilities()
{
    PrivateBus bus;
    QVERIFY2(bus.error().isEmpty(), qPrintable(bus.error()));
    NotificationServerStandIn server(bus.address(), {u"actions"_s});
    BusClient client(bus.address());
    DesktopNotifications notifications(client.bus());
    int posted = 0;
    // Both notices are posted before the event loop has run, so no answer about the capabilities
    // can have been read yet.
    notifications.notify(conflictLike, [&](quint32) { ++posted; });
    notifications.notify(conflictLike, [&](quint32) { ++posted; });
    QTRY_COMPARE(posted, 2);
    // One question serves both waiting notices.
    QCOMPARE(server.capabilityQuestions(), 1);
    for (const auto &received : server.received())
        QCOMPARE(received.actions.size(), 4);
}

void DesktopNotificationsTest::signalsAreBelievedOnlyFromTheServer_data()
{
    QTest::addColumn<bool>("directed");
    QTest::newRow("broadcast") << false;
    // The bus delivers a signal addressed to one connection even when no match rule asks for it,
    // so naming the sender in a match rule does not cover this row.
    QTest::newRow("sent to the client alone") << true;
}

void DesktopNotificationsTest::signalsAreBelievedOnlyFromTheServer()
{
    QFETCH(bool, directed);
    PrivateBus bus;
    QVERIFY2(bus.error().isEmpty(), qPrintable(bus.error()));
    NotificationServerStandIn server(bus.address(), {u"actions"_s});
    BusClient client(bus.address());
    DesktopNotifications notifications(client.bus());
    QSignalSpy invoked(&notifications, &DesktopNotifications::actionInvoked);
    QSignalSpy closed(&notifications, &DesktopNotifications::closed);
    std::optional<quint32> id;
    notifications.notify(conflictLike, [&](quint32 posted) { id = posted; });
    QTRY_VERIFY(id.has_value());

    BusClient forger(bus.address());
    // The forged signal names a different action than the server's own, so the key that gets
    // reported tells which of the two was believed.
    forger.bus().send(NotificationServerStandIn::actionInvokedSignal(
        *id, u"kill-free"_s, directed ? client.bus().baseService() : QString()));
    forger.flush();
    // The server's own signal comes after the forged one and is the only one reported.
    server.invokeAction(*id, u"default"_s);
    QTRY_COMPARE(invoked.size(), 1);
    QCOMPARE(invoked.first().at(0).toUInt(), *id);
    QCOMPARE(invoked.first().at(1).toString(), u"default"_s);

    auto forgedClose =
        QDBusMessage::createSignal(u"/org/freedesktop/Notifications"_s,
                                   DesktopNotifications::serviceName, u"NotificationClosed"_s);
    // The forged signal carries the posted id and the server closes the next one, so the id
    // reported shows who was heard. It also means a closing is passed on for an id this client
    // never posted.
    forgedClose << *id << 2u;
    forger.bus().send(forgedClose);
    forger.flush();
    server.close(*id + 1);
    QTRY_COMPARE(closed.size(), 1);
    QCOMPARE(closed.first().at(0).toUInt(), *id + 1);
}

void DesktopNotificationsTest::aNewServerIsAskedAgainAndAnnounced()
{
    PrivateBus bus;
    QVERIFY2(bus.error().isEmpty(), qPrintable(bus.error()));
    BusClient client(bus.address());
    DesktopNotifications notifications(client.bus());
    // Watched before any server exists, so the arrival of the first one is counted too.
    QSignalSpy changed(&notifications, &DesktopNotifications::serverChanged);
    {
        // The braces end this server's life: its destruction is the departure that the next count
        // waits for.
        NotificationServerStandIn first(bus.address(), {u"actions"_s});
        QTRY_COMPARE(first.capabilityQuestions(), 1);
        QCOMPARE(changed.size(), 1);
    }
    QTRY_COMPARE(changed.size(), 2); // the server left

    NotificationServerStandIn second(bus.address(), {});
    QTRY_COMPARE(second.capabilityQuestions(), 1);
    // Three changes by now: the first server came, it left, the second came.
    QCOMPARE(changed.size(), 3);
    bool posted = false;
    notifications.notify(conflictLike, [&](quint32) { posted = true; });
    QTRY_VERIFY(posted);
    // The second server announced no actions, so the notice carries none.
    QCOMPARE(second.received().first().actions, QStringList());
}

// Notices posted while no server runs are dropped, not shown by the next server to come.
void DesktopNotificationsTest::withoutServerNoticesAreDropped_data()
{
    QTest::addColumn<bool>("refusalRead");
    QTest::newRow("refusal read before the server comes") << true;
    // The bus has refused the question, but the refusal is still on its way in when the
    // server comes and the next notice is posted, as on a busy machine.
    QTest::newRow("refusal still unread") << false;
}

void DesktopNotificationsTest::withoutServerNoticesAreDropped()
{
    QFETCH(bool, refusalRead);
    PrivateBus bus;
    QVERIFY2(bus.error().isEmpty(), qPrintable(bus.error()));
    BusClient client(bus.address());
    DesktopNotifications notifications(client.bus());
    bool early = false;
    // Posted while the name has no owner, so this callback must never run.
    notifications.notify(conflictLike, [&](quint32) { early = true; });
    // The bus has refused the question for the capabilities.
    if (refusalRead)
        client.settle();
    else
        client.flush();

    // Announces no capabilities, but it is a working server: only the notice posted after its
    // arrival may reach it.
    NotificationServerStandIn server(bus.address(), {});
    bool late = false;
    notifications.notify(conflictLike, [&](quint32) { late = true; });
    QTRY_VERIFY(late);
    QVERIFY(!early);
    // Counts what arrived as well, since a late delivery of the first notice could otherwise go
    // unseen if just its callback were missing.
    QCOMPARE(server.received().size(), 1);
}

void DesktopNotificationsTest::sleepIsBelievedOnlyFromLogind()
{
    PrivateBus bus(PrivateBus::Kind::System);
    QVERIFY2(bus.error().isEmpty(), qPrintable(bus.error()));
    BusClient logind(bus.address());
    // Owning this name is what makes the connection count as logind; the forger further down sends
    // the same signal without it.
    QVERIFY(logind.bus().registerService(u"org.freedesktop.login1"_s));
    BusClient client(bus.address());
    SleepSignal sleep(client.bus());
    QSignalSpy aboutToSleep(&sleep, &SleepSignal::aboutToSleep);

    // Builds a new message for each call. True announces that the machine is about to sleep, false
    // that it has woken.
    const auto prepare = [](bool starting) {
        auto signal =
            QDBusMessage::createSignal(u"/org/freedesktop/login1"_s,
                                       u"org.freedesktop.login1.Manager"_s, u"PrepareForSleep"_s);
        signal << starting;
        return signal;
    };
    client.settle(); // the owner is known once the answers so far are in
    logind.bus().send(prepare(true));
    QTRY_COMPARE(aboutToSleep.size(), 1);
    // Starts the count again, so that the check at the end covers the next three signals only.
    aboutToSleep.clear();

    BusClient forger(bus.address());
    forger.bus().send(prepare(true));
    // The signals come from different connections, whose order on the bus is not fixed by the
    // order of the calls. Flushing after each send keeps them in sequence.
    forger.flush();
    logind.bus().send(prepare(false)); // waking up
    logind.flush();
    logind.bus().send(prepare(true));
    logind.flush();
    // Everything sent has to be read before counting, or a wrongly accepted signal could still
    // arrive after the check.
    client.settle();
    // Of the three signals just the last one counts. Believing the forger or reporting the waking
    // would give two.
    QCOMPARE(aboutToSleep.size(), 1);
}

QTEST_GUILESS_MAIN(DesktopNotificationsTest)
#include "tst_desktopnotifications.moc"
