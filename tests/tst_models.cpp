/*
 * Checks what the plain data types work out from their fields: how text turns into a port number,
 * how a listener's id, port list, category and other rules follow from what it holds, and how
 * sockets are put into words. The tests build their values by hand and share no changing state, so
 * their order does not matter. Tables feed the number reader and the derived rules, and the last
 * test changes one field at a time to show that equality and hash take notice.
 */
#include "Listener.h"
#include "Models.h"
#include "PortNumber.h"
#include "ProjectResolver.h"

#include <QSet>
#include <QTest>

#include <functional>

using namespace TideWardenKit;
using namespace Qt::StringLiterals;

namespace {

ListeningPort listener(Port port, const QString &name = u"node"_s,
                       const QStringList &arguments = {})
{
    return Listener(port, 4242, name).arguments(arguments);
}

// Whether the socket is IPv6 and how far it is exposed are stated by the caller, not worked out
// from the address.
SocketInfo socket(Port port, const QString &address, bool ipv6, Exposure exposure)
{
    return SocketInfo{port, address, ipv6, exposure};
}

} // namespace

class ModelsTest : public QObject
{
    Q_OBJECT

private slots:
    // The one port reader: command lines, the settings forms and the search field differ
    // only in the blanks around typed text and in "-0".
    void portNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("trimBlanks");
        QTest::addColumn<bool>("minusBeforeZero");
        // Port 0 is a valid result in several rows, so "no port" needs a value outside 0 to 65535.
        QTest::addColumn<int>("port"); // -1: no port
        // The return type is spelled out because a lambda would otherwise return by value, and
        // QTestData cannot be copied.
        const auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
        row("digits") << u"5173"_s << false << false << 5173;
        row("leading zeros") << u"005173"_s << false << false << 5173;
        // Sixteen digits, yet a valid port: the value is limited, not the length of the text.
        row("many leading zeros") << u"0000000000065535"_s << false << false << 65535;
        row("plus") << u"+3000"_s << false << false << 3000;
        row("zero") << u"0"_s << false << false << 0;
        row("highest") << u"65535"_s << false << false << 65535;
        // Cut down to 16 bits this would become 0, which is a valid result, so the range has to be
        // checked on the wider number.
        row("above the highest") << u"65536"_s << false << false << -1;
        // Too large even for 64 bits, so overflow while reading must also end in "no port".
        row("far above") << u"99999999999999999999"_s << false << false << -1;
        row("empty") << QString() << false << false << -1;
        row("sign alone") << u"+"_s << false << false << -1;
        // The minus switch is on here, so the refusal is due to the second sign.
        row("two signs") << u"+-0"_s << false << true << -1;
        row("minus zero, not taken") << u"-0"_s << false << false << -1;
        row("minus zero") << u"-0"_s << false << true << 0;
        row("minus zeros") << u"-000"_s << false << true << 0;
        // The switch admits a minus before zero only.
        row("minus a port") << u"-5"_s << false << true << -1;
        row("blanks, not taken") << u" 3000\t"_s << false << false << -1;
        row("blanks") << u" 3000\t"_s << true << false << 3000;
        row("blank inside") << u"30 00"_s << true << false << -1;
        // Spaces and tabs count as blanks, a line break does not. QString::trimmed() would remove
        // it and wrongly accept this text.
        row("line break") << u"3000\n"_s << true << false << -1;
        row("blanks and minus zero") << u"\t-0 "_s << true << true << 0;
        // These are Arabic-Indic digits for 3000. QChar::isDigit() accepts them, so the reader has
        // to ask for 0 to 9 itself.
        row("other digits") << u"\u0663\u0660\u0660\u0660"_s << true << true << -1;
        row("exponent") << u"3e3"_s << true << true << -1;
        row("hexadecimal") << u"0x10"_s << true << true << -1;
    }
    void portNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, trimBlanks);
        QFETCH(bool, minusBeforeZero);
        QFETCH(int, port);
        const auto parsed = PortNumber::parse(text, {trimBlanks, minusBeforeZero});
        QCOMPARE(parsed ? int(*parsed) : -1, port);
    }

    // The id is pid, port and address joined by colons, built anew from the current fields on each
    // call. An IPv6 address gets no brackets, so "::1" after "812:5432:" gives three colons in a
    // row, and only the first two colons of an id separate its parts.
    void idKeepsTheAddressAsWritten()
    {
        ListeningPort l = listener(3000);
        QCOMPARE(l.id(), u"4242:3000:127.0.0.1"_s);
        l.pid = 812;
        l.port = 5432;
        l.address = u"::1"_s;
        QCOMPARE(l.id(), u"812:5432:::1"_s);
    }

    // The main port is listed even without sockets. With sockets, 3000 occurs twice but is
    // returned once, and 9229 moves from first to last.
    void allPortsIsSortedAndDistinct()
    {
        ListeningPort l = listener(3000);
        QCOMPARE(l.allPorts(), QList<Port>{3000});
        l.sockets = {socket(9229, u"127.0.0.1"_s, false, Exposure::loopback()),
                     socket(3000, u"::1"_s, true, Exposure::loopback()),
                     socket(3001, u"::"_s, true, Exposure::allInterfaces())};
        QCOMPARE(l.allPorts(), (QList<Port>{3000, 3001, 9229}));
    }

    // Three independent yes-or-no rules are read from port, name and arguments. Being an inspector
    // rules out HTTP, while being Docker does not. The plain literals fit the QString column
    // because QTestData converts them.
    void derivedRules_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("inspector");
        QTest::addColumn<bool>("likelyHTTP");
        QTest::addColumn<bool>("docker");

        const QStringList none;
        QTest::newRow("plain dev server") << 3000 << "node" << none << false << true << false;
        QTest::newRow("inspector port") << 9229 << "node" << none << true << false << false;
        // The switch counts although it carries a value, and it outweighs the ordinary port 3000.
        QTest::newRow("inspect switch on 3000")
            << 3000 << "node" << QStringList{u"node"_s, u"--inspect-brk=0"_s, u"app.js"_s} << true
            << false << false;
        // The switch has to start the argument; finding it further inside is not enough.
        QTest::newRow("inspect only inside an argument")
            << 3000 << "node" << QStringList{u"node"_s, u"x--inspect"_s} << false << true << false;
        QTest::newRow("inspect is case-sensitive")
            << 3000 << "node" << QStringList{u"--INSPECT"_s} << false << true << false;
        QTest::newRow("1025 is never HTTP") << 1025 << "python3" << none << false << false << false;
        QTest::newRow("postgres port") << 5432 << "anything" << none << false << false << false;
        // Here the name decides, whatever its case: 8080 is taken as HTTP in the Docker rows
        // below.
        QTest::newRow("redis on 8080") << 8080 << "Redis-Server" << none << false << false << false;
        QTest::newRow("beam") << 4000 << "beam.smp" << none << false << false << false;
        QTest::newRow("com.docker prefix")
            << 8080 << "com.docker.backend" << none << false << true << true;
        QTest::newRow("orbstack any case")
            << 8080 << "OrbStack Helper" << none << false << true << true;
        QTest::newRow("vpnkit") << 8080 << "vpnkit-bridge" << none << false << true << true;
        QTest::newRow("docker-proxy") << 8080 << "docker-proxy" << none << false << true << true;
        QTest::newRow("rootlesskit") << 8080 << "rootlesskit" << none << false << true << true;
        QTest::newRow("rootlessport") << 8080 << "rootlessport" << none << false << true << true;
        // The bare name is not on the list, so a search for "docker" anywhere in the name would be
        // too wide.
        QTest::newRow("plain docker") << 8080 << "docker" << none << false << true << false;
    }

    void derivedRules()
    {
        QFETCH(int, port);
        QFETCH(QString, name);
        QFETCH(QStringList, arguments);
        const ListeningPort l = listener(Port(port), name, arguments);
        QTEST(l.isInspector(), "inspector");
        QTEST(l.isLikelyHTTP(), "likelyHTTP");
        QTEST(l.isDocker(), "docker");
    }

    void categoryAndCanKill()
    {
        ListeningPort l = listener(3000);
        QCOMPARE(l.category(), PortCategory::service);
        QVERIFY(l.canKill());
        // Having a project is what turns a service into a project listener.
        l.project = Project{u"web"_s, u"/src/web"_s, {}, {}};
        QCOMPARE(l.category(), PortCategory::project);
        // Protection wins: the listener still has its project but can no longer be killed.
        l.protection = ProjectResolver::protection(u"launchd"_s, {}, 0);
        QVERIFY(!l.canKill());
    }

    void socketTexts()
    {
        // Brackets keep the colons of an IPv6 address apart from the one before the port.
        QCOMPARE(socket(80, u"::"_s, true, Exposure::allInterfaces()).display(), u"[::]:80"_s);
        QCOMPARE(socket(8080, u"0.0.0.0"_s, false, Exposure::allInterfaces()).display(),
                 u"0.0.0.0:8080"_s);
        QCOMPARE(socket(1, u"::1"_s, true, Exposure::loopback()).family(), u"TCP · IPv6"_s);
        QCOMPARE(socket(1, u"10.0.0.2"_s, false, Exposure::loopback()).family(), u"TCP · IPv4"_s);
        QCOMPARE(Exposure::loopback().label(), u"localhost"_s);
        QCOMPARE(Exposure::allInterfaces().label(), u"all interfaces"_s);
        QCOMPARE(Exposure::specific(u"192.168.1.5"_s).label(), u"192.168.1.5"_s);
    }

    // Equality and hashing cover every stored field: changing any one of them makes two
    // listeners unequal and changes the hash, and equal listeners hash alike.
    void equalityCoversEveryField()
    {
        ListeningPort base = listener(3000);
        // One change below adds a second to this time through the optional, so it must hold a
        // value.
        base.startedAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        const QList<std::function<void(ListeningPort &)>> changes = {
            [](ListeningPort &l) { l.port = 3001; },
            [](ListeningPort &l) { l.address = u"::1"_s; },
            [](ListeningPort &l) { l.exposure = Exposure::specific(u"127.0.0.1"_s); },
            [](ListeningPort &l) { l.pid = 1; },
            [](ListeningPort &l) { l.parentPID = 7; },
            [](ListeningPort &l) { l.parentName = u"zsh"_s; },
            [](ListeningPort &l) { l.userName = u"ann"_s; },
            [](ListeningPort &l) { l.processName = u"deno"_s; },
            [](ListeningPort &l) { l.executablePath = u"/usr/bin/node"_s; },
            [](ListeningPort &l) { l.arguments = {u"node"_s}; },
            [](ListeningPort &l) { l.workingDirectory = u"/tmp"_s; },
            [](ListeningPort &l) {
                l.project = Project{u"a"_s, u"/a"_s};
            },
            [](ListeningPort &l) { l.framework = u"Vite"_s; },
            [](ListeningPort &l) { l.frameworkVersion = u"5.0.0"_s; },
            [](ListeningPort &l) { l.detectedBy = u"package.json"_s; },
            [](ListeningPort &l) { l.startedAt = l.startedAt->addSecs(1); },
            [](ListeningPort &l) { l.protection = ProjectResolver::protection(u"init"_s, {}, 0); },
            [](ListeningPort &l) {
                // The socket has the listener's own port, so allPorts() stays the same. Only a
                // comparison of the sockets themselves sees the difference.
                l.sockets = {socket(3000, u"::1"_s, true, Exposure::loopback())};
            },
            [](ListeningPort &l) { l.containerName = u"db"_s; },
        };
        // A new field in ListeningPort needs an entry in the list and a higher number here; the
        // test cannot discover the field by itself.
        QCOMPARE(changes.size(), 19);
        QSet<ListeningPort> distinct{base};
        for (const auto &change : changes) {
            // Each change starts from a fresh copy, so it differs from the base in one field
            // alone.
            ListeningPort changed = base;
            change(changed);
            QVERIFY(changed != base);
            // Unequal values may share a hash in general. For these fixed values a difference
            // shows that the field is mixed in.
            QVERIFY(qHash(changed) != qHash(base));
            distinct.insert(changed);
        }
        // The base and its 19 variants: no two variants are equal to each other either.
        QCOMPARE(distinct.size(), 20);
        ListeningPort copy = base;
        QCOMPARE(copy, base);
        QCOMPARE(qHash(copy), qHash(base));
    }
};

// Nothing here draws, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(ModelsTest)
#include "tst_models.moc"
