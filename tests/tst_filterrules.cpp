/*
 * Checks which listening ports a filter shows or hides, and how hide rules survive the trip to
 * JSON and back. Small helpers build listeners, filters and a valid JSON rule, so that a test row
 * states only what differs from a plain case. Where a test has a twin ending in _data, the twin
 * fills a table and Qt Test runs the test once per row. The rows for visibility are numbered by
 * the stage they exercise: services, system processes, hide rules, then port range.
 */
#include "FilterRules.h"
#include "Listener.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace TideWardenKit;
using namespace Qt::StringLiterals;

namespace {

ListeningPort listener(const QString &processName, Port port, bool withProject = false)
{
    Listener l(port, 0, processName);
    // The project is optional because having one changes the outcome: it lets a listener through
    // when services are switched off.
    if (withProject)
        l.project(u"shop"_s, u"/home/me/shop"_s);
    return l;
}

ListeningPort protectedListener(Port port)
{
    return Listener(listener(u"sshd"_s, port))
        .executable(u"/usr/lib/systemd/systemd-resolved"_s)
        .systemProtected();
}

FilterRules rules(std::initializer_list<HiddenRule> userRules = {}, bool showSystem = false)
{
    FilterRules filter;
    filter.showSystem = showSystem;
    // Appends instead of assigning, because a new filter already holds the built-in rules. Rows
    // that call rules() with no arguments still rely on the KDE Connect rule being there.
    filter.hidden.append(QList<HiddenRule>(userRules));
    return filter;
}

// The error rows break one key of this object at a time, so it must stay valid itself;
// jsonRoundTrip decodes it unchanged. The "extra" key shows that unknown keys are tolerated.
QJsonObject validRuleObject()
{
    return QJsonDocument::fromJson(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","lower":3000,
        "upper":3005,"process":"node","reason":"mine","isSystem":false,"extra":1})")
        .object();
}

} // namespace

// Qt Test finds the tests through the private slots, so a new test must go in that section. The
// Q_OBJECT class lives in a .cpp file, which is why the .moc include at the bottom is needed.
class FilterRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        const QList<HiddenRule> &rules = HiddenRule::defaults();
        QCOMPARE(rules.size(), 2);
        // Compares addresses, not contents: repeated calls must return the same list. Rule
        // equality includes the id, so a list rebuilt with fresh ids would also fail the
        // comparison with FilterRules().hidden below.
        QCOMPARE(&rules, &HiddenRule::defaults());
        QStringList described;
        for (const HiddenRule &rule : rules) {
            QVERIFY(rule.isSystem);
            described << rule.portLabel() + u' ' + rule.process + u' ' + rule.reason;
        }
        // Linux's printing service and the phone link; nothing of the other system's.
        QCOMPARE(described, (QStringList{u"631 cupsd Printing"_s,
                                         u"1714\u20131764 kdeconnectd KDE Connect"_s}));
        QVERIFY(rules[0].id != rules[1].id);
        QVERIFY(FilterRules().hidden == rules);
        QVERIFY(FilterRules::systemNames().contains(u"systemd"_s));
        QVERIFY(FilterRules::systemNames().contains(u"identityservicesd"_s));
        // The lookup finds no capitalised form here, whereas the process text of a rule ignores
        // case.
        QVERIFY(!FilterRules::systemNames().contains(u"Cupsd"_s));
    }

    void portLabel_data()
    {
        QTest::addColumn<HiddenRule>("rule");
        QTest::addColumn<QString>("label");
        QTest::newRow("single") << HiddenRule::create(631, {}, {}, {}) << u"631"_s;
        QTest::newRow("range") << HiddenRule::create(49152, 65535, {}, {}) << u"49152–65535"_s;
        // A reversed range is neither swapped nor refused; the label shows the ports as given.
        QTest::newRow("reversed keeps order")
            << HiddenRule::create(9000, 8000, {}, {}) << u"9000–8000"_s;
        // Equal ends collapse to one number, so 0 to 0 reads "0" and port 0 is not taken for a
        // missing value.
        QTest::newRow("zero") << HiddenRule::create(0, 0, {}, {}) << u"0"_s;
    }

    void portLabel()
    {
        QFETCH(HiddenRule, rule);
        QTEST(rule.portLabel(), "label");
    }

    // A rule matches when the port lies within both ends, inclusive, and its process text occurs
    // anywhere in the process name, whatever the case. Empty process text matches any process.
    void matches_data()
    {
        QTest::addColumn<HiddenRule>("rule");
        QTest::addColumn<ListeningPort>("listener");
        QTest::addColumn<bool>("matches");
        const auto node3000 = listener(u"node"_s, 3000);
        QTest::newRow("any process") << HiddenRule::create(3000, {}, {}, {}) << node3000 << true;
        QTest::newRow("upper inclusive")
            << HiddenRule::create(2000, 3000, {}, {}) << node3000 << true;
        QTest::newRow("lower inclusive")
            << HiddenRule::create(3000, 4000, {}, {}) << node3000 << true;
        QTest::newRow("below") << HiddenRule::create(3001, 4000, {}, {}) << node3000 << false;
        QTest::newRow("above") << HiddenRule::create(1000, 2999, {}, {}) << node3000 << false;
        QTest::newRow("upper-case part")
            << HiddenRule::create(3000, {}, u"NODE"_s, {}) << node3000 << true;
        QTest::newRow("part of name")
            << HiddenRule::create(3000, {}, u"od"_s, {}) << listener(u"Node"_s, 3000) << true;
        QTest::newRow("other process")
            << HiddenRule::create(3000, {}, u"deno"_s, {}) << node3000 << false;
        // No port can be at least 4000 and at most 2000, so 3000 does not match although it lies
        // between the two numbers.
        QTest::newRow("reversed range hides nothing")
            << HiddenRule::create(4000, 2000, {}, {}) << node3000 << false;
        // matches() looks past isSystem. Leaving out system rules when showSystem is on is up to
        // isVisible().
        QTest::newRow("system flag ignored")
            << HiddenRule::create(3000, {}, {}, {}, true) << node3000 << true;
    }

    void matches()
    {
        QFETCH(HiddenRule, rule);
        // QFETCH looks the column up by this variable's name, so the two must stay equal. Inside
        // this method the variable hides the listener() helper.
        QFETCH(ListeningPort, listener);
        QTEST(rule.matches(listener), "matches");
    }

    void isVisible_data()
    {
        QTest::addColumn<FilterRules>("filter");
        QTest::addColumn<ListeningPort>("listener");
        QTest::addColumn<bool>("visible");

        FilterRules noServices;
        noServices.showServices = false;
        QTest::newRow("1: service hidden without services")
            << noServices << listener(u"redis-server"_s, 6379) << false;
        QTest::newRow("1: project passes")
            << noServices << listener(u"com.docker.backend"_s, 8080, true) << true;
        // With system processes shown and the minimum port at 1, only the services switch is left
        // to hide cupsd on 631. The last CUPS row with everything shown proves the same listener
        // visible once services are on.
        FilterRules noServicesWithSystem = noServices;
        noServicesWithSystem.showSystem = true;
        noServicesWithSystem.portMin = 1;
        QTest::newRow("1: before system switch")
            << noServicesWithSystem << listener(u"cupsd"_s, 631) << false;

        QTest::newRow("2: system name") << rules() << listener(u"systemd"_s, 5355) << false;
        // Port 5000 is outside the 1714–1764 rule, so it is the exact process name that hides this
        // one.
        QTest::newRow("2: phone link outside its rule's ports")
            << rules() << listener(u"kdeconnectd"_s, 5000) << false;
        // System names must match whole: "systemd-resolved" contains "systemd" but stays visible.
        QTest::newRow("2: system name whole and exact")
            << rules() << listener(u"systemd-resolved"_s, 5355) << true;
        QTest::newRow("2: protection") << rules() << protectedListener(8000) << false;
        // A project gets a listener past the services stage, but does not outweigh system
        // protection.
        QTest::newRow("2: protection even with a project") << rules() << [] {
            auto l = protectedListener(8000);
            l.project = Project{u"p"_s, u"/p"_s};
            return l;
        }() << false;
        FilterRules shownSystem = rules({}, true);
        QTest::newRow("2: shown system") << shownSystem << protectedListener(8000) << true;

        // The "-helper" suffix keeps the name out of the exact system list, while the rule still
        // finds "kdeconnectd" within it. The result therefore depends on the rule and its ports
        // alone.
        QTest::newRow("3: KDE Connect rule")
            << rules() << listener(u"kdeconnectd-helper"_s, 1714) << false;
        QTest::newRow("3: KDE Connect rule names a process")
            << rules() << listener(u"node"_s, 1714) << true;
        QTest::newRow("3: KDE Connect range, upper end")
            << rules() << listener(u"kdeconnectd-helper"_s, 1764) << false;
        QTest::newRow("3: above the range")
            << rules() << listener(u"kdeconnectd-helper"_s, 1765) << true;
        // showSystem disables rules flagged isSystem. The user rule on port 5000 below still hides
        // its listener with the same switch on.
        QTest::newRow("3: system rules off with showSystem")
            << shownSystem << listener(u"kdeconnectd-helper"_s, 1764) << true;
        QTest::newRow("3: user rule")
            << rules({HiddenRule::create(3000, {}, {}, {})}) << listener(u"node"_s, 3000) << false;
        QTest::newRow("3: user rule with showSystem")
            << rules({HiddenRule::create(5000, {}, {}, {})}, true) << listener(u"node"_s, 5000)
            << false;
        QTest::newRow("3: user rule by process, capitals")
            << rules({HiddenRule::create(3000, {}, u"NODE"_s, {})}) << listener(u"node"_s, 3000)
            << false;
        QTest::newRow("3: reversed rule hides nothing")
            << rules({HiddenRule::create(4000, 2000, {}, {})}) << listener(u"node"_s, 3000) << true;
        QTest::newRow("3: rule before range")
            << rules({HiddenRule::create(80, {}, {}, {})}) << listener(u"nginx"_s, 80) << false;

        QTest::newRow("4: below portMin") << rules() << listener(u"nginx"_s, 80) << false;
        // 1024 is the lowest port these rows show to pass the default minimum; 80 does not. Rows
        // meant for other stages should use ports inside the range, or set portMin themselves.
        QTest::newRow("4: portMin inclusive") << rules() << listener(u"node"_s, 1024) << true;
        FilterRules narrow;
        narrow.portMin = 3000;
        narrow.portMax = 3999;
        QTest::newRow("4: portMax inclusive") << narrow << listener(u"node"_s, 3999) << true;
        QTest::newRow("4: above portMax") << narrow << listener(u"node"_s, 4000) << false;
        FilterRules reversed;
        reversed.portMin = 5000;
        reversed.portMax = 4000;
        // The limits are not swapped: 4500 would have to be at least 5000 and at most 4000, so
        // nothing is visible.
        QTest::newRow("4: portMin above portMax") << reversed << listener(u"node"_s, 4500) << false;
        FilterRules everything = shownSystem;
        everything.portMin = 1;
        QTest::newRow("4: CUPS with everything shown")
            << everything << listener(u"cupsd"_s, 631) << true;
        QTest::newRow("2: CUPS by default") << rules() << listener(u"cupsd"_s, 631) << false;
    }

    void isVisible()
    {
        QFETCH(FilterRules, filter);
        QFETCH(ListeningPort, listener);
        QTEST(filter.isVisible(listener), "visible");
    }

    void jsonRoundTrip()
    {
        HiddenRule rule = HiddenRule::create(49152, 65535, u"rapportd"_s, u"Continuity ✓"_s, true);
        const QJsonObject json = rule.toJson();
        // QJsonObject returns its keys sorted, so this list is alphabetical whatever order
        // toJson() writes them in. It also fails if a key is added.
        QCOMPARE(json.keys(), (QStringList{u"id"_s, u"isSystem"_s, u"lower"_s, u"process"_s,
                                           u"reason"_s, u"upper"_s}));
        const QString idText = json[u"id"_s].toString();
        QCOMPARE(idText, idText.toUpper());
        // 32 hex digits and 4 hyphens make 36; QUuid's default text adds braces and would give 38.
        QCOMPARE(idText.size(), 36);
        // Goes through real JSON text, so the non-ASCII reason is also tested through UTF-8.
        const QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
        QString error;
        const auto decoded = HiddenRule::fromJson(QJsonDocument::fromJson(text).object(), &error);
        // QVERIFY2 leaves the test on failure, so the result is only dereferenced below when it
        // holds a rule.
        QVERIFY2(decoded, qPrintable(error));
        QCOMPARE(*decoded, rule);

        const auto stored = HiddenRule::fromJson(validRuleObject());
        QVERIFY(stored);
        // The stored id is in capitals and this one in small letters; they are equal because ids
        // are compared as UUIDs, not as text.
        QCOMPARE(stored->id, QUuid::fromString(u"6f9619ff-8b86-d011-b42d-00c04fc964ff"_s));
        QCOMPARE(stored->portLabel(), u"3000–3005"_s);
        HiddenRule otherId = *stored;
        otherId.id = QUuid::createUuid();
        QVERIFY(otherId != *stored);
    }

    void jsonDecodingErrors_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("error");
        // Both lambdas change a fresh copy of the valid object, so rows cannot affect one another.
        const auto with = [](const char *key, const QJsonValue &value) {
            QJsonObject object = validRuleObject();
            object[QLatin1String(key)] = value;
            return QJsonValue(object);
        };
        const auto without = [](const char *key) {
            QJsonObject object = validRuleObject();
            object.remove(QLatin1String(key));
            return QJsonValue(object);
        };
        QTest::newRow("not an object") << QJsonValue(QJsonArray{1}) << u"not a JSON object"_s;
        for (const char *key : {"id", "lower", "upper", "process", "reason", "isSystem"})
            QTest::addRow("missing %s", key)
                << without(key) << u"missing key \"%1\""_s.arg(QLatin1String(key));
        QTest::newRow("id not text") << with("id", 7) << u"\"id\" is not a UUID"_s;
        QTest::newRow("id garbage") << with("id", u"not-a-uuid"_s) << u"\"id\" is not a UUID"_s;
        // QUuid itself can parse the braced form, so the decoder has to be stricter than a plain
        // QUuid conversion.
        QTest::newRow("id braced")
            << with("id", u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}"_s) << u"\"id\" is not a UUID"_s;
        QTest::newRow("id bad digit")
            << with("id", u"6F9619FF-8B86-D011-B42D-00C04FC964FG"_s) << u"\"id\" is not a UUID"_s;
        QTest::newRow("id null") << with("id", QJsonValue::Null) << u"\"id\" is not a UUID"_s;
        // -1 and 65536 lie just outside 0–65535. They must be refused, not wrapped into a valid
        // port, and give the same message as fractions and text.
        QTest::newRow("lower negative") << with("lower", -1) << u"\"lower\" is not an integer"_s;
        QTest::newRow("upper too big") << with("upper", 65536) << u"\"upper\" is not an integer"_s;
        QTest::newRow("lower fraction") << with("lower", 80.5) << u"\"lower\" is not an integer"_s;
        QTest::newRow("upper text") << with("upper", u"80"_s) << u"\"upper\" is not an integer"_s;
        // Null is not taken as empty text, though an empty string is accepted in jsonBoundaries.
        QTest::newRow("process null")
            << with("process", QJsonValue::Null) << u"\"process\" is not a string"_s;
        QTest::newRow("reason number") << with("reason", 1) << u"\"reason\" is not a string"_s;
        QTest::newRow("isSystem number")
            << with("isSystem", 0) << u"\"isSystem\" is not a boolean"_s;
        // With "lower" missing and "reason" a number, the message must name "lower".
        QJsonObject twoFaults = without("lower").toObject();
        twoFaults[u"reason"_s] = 1;
        QTest::newRow("first fault reported")
            << QJsonValue(twoFaults) << u"missing key \"lower\""_s;
    }

    void jsonDecodingErrors()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, error);
        QString message;
        QVERIFY(!HiddenRule::fromJson(value, &message));
        // Only part of the message is compared, so the decoder may put other words around it.
        QVERIFY2(message.contains(error), qPrintable(message));
        QVERIFY(!HiddenRule::fromJson(value)); // no error text wanted
    }

    // The extremes that must still decode: both end ports, empty texts and an all-zero id, which
    // is kept as a null UUID instead of being refused or replaced.
    void jsonBoundaries()
    {
        QJsonObject object = validRuleObject();
        object[u"lower"_s] = 0;
        object[u"upper"_s] = 65535;
        object[u"process"_s] = u""_s;
        object[u"reason"_s] = u""_s;
        object[u"id"_s] = u"00000000-0000-0000-0000-000000000000"_s;
        const auto rule = HiddenRule::fromJson(object);
        QVERIFY(rule);
        QCOMPARE(rule->lower, Port(0));
        QCOMPARE(rule->upper, Port(65535));
        QVERIFY(rule->id.isNull());
    }
};

// Runs the tests without creating an application object, so code that needs one or an event loop
// cannot be tested here as it stands.
QTEST_APPLESS_MAIN(FilterRulesTest)
#include "tst_filterrules.moc"
