/*
 * Exercises the settings document on disk and the holder that keeps it in memory, by putting
 * chosen bytes or file-system entries at one path and checking what is loaded, saved, derived and
 * announced. Most tests follow the same route: prepare the entry at the storage path, build an
 * AppSettings from SettingsData::load(), change it through update(), then read the document back.
 * The path lies in a temporary configuration folder fixed before the first test, and its subfolder
 * is wiped before each test and each data row, so no row sees what another one left. Comparisons
 * mostly go through the JSON form, so a field that is lost or altered shows up as a differing
 * member.
 */
#include "AppSettings.h"

#include "JsonValues.h"
#include "PortScanner.h"
#include "ProcessKiller.h"
#include "ProjectResolver.h"
#include "ReadOnlyFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using namespace TideWarden;
using namespace Qt::StringLiterals;
using TideWardenKit::FilterRules;
using TideWardenKit::HiddenRule;
using TideWardenKit::KillOptions;
using TideWardenKit::ScanOptions;

using Change = std::function<void(SettingsData &)>;

// What the holder derives from one document.
struct Derived
{
    // Compared as a whole, so an expected record has to give the marker and folder lists in the
    // order in which they are derived.
    ScanOptions scan;
    KillOptions kill;
    // Compared member by member in compareDerived(), so a member added to the filter rules goes
    // unchecked until it gets a line there.
    FilterRules filter;
};

// Test-table columns travel as QVariant, so the types used with addColumn() and QFETCH need to be
// metatypes.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Derived)

namespace {

// What stands at the document's path when a test starts. The value "none" leaves the path empty,
// as on a first start.
enum class Stored { file, none, folder, fifo };

// Bytes that are not valid JSON, or whose top level is not an object, give an empty object, so a
// broken document fails the comparison that follows instead of stopping here.
QJsonObject parse(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

// A file that is missing or cannot be opened reads the same as an empty one. Tests for which the
// difference matters check existence or emptiness separately.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders too, so writing to "<path>/inside" turns the path itself into a
// folder. A failed QVERIFY returns from this helper alone: the failure is recorded, but the
// calling test runs on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The result of toJson() is dereferenced unchecked, which relies on default settings having a JSON
// form.
QJsonObject defaultsJson()
{
    return *SettingsData().toJson();
}

// The defaults with the given members replaced.
QJsonObject defaultsWith(const QJsonObject &changes)
{
    // insert() replaces a member that exists and adds one that does not. The second case matters
    // for optional fields such as "browserBundleID", which the defaults leave out.
    QJsonObject object = defaultsJson();
    for (auto member = changes.begin(); member != changes.end(); ++member)
        object.insert(member.key(), member.value());
    return object;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, with init() ahead of each test
// and each data row; a slot ending in "_data" fills the table for the test it is named after.
class SettingsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    // Set once in initTestCase() and read-only afterwards. Names for entries moved aside are
    // formed by appending to it, as in ".bad" or ".bad.1".
    QString m_path;

    // The checks sit in a helper, so a failing one ends the helper and not the test. That is
    // harmless as long as the call stays the last statement of its caller.
    static void compareDerived(const AppSettings &holder, const Derived &expected)
    {
        QCOMPARE(holder.scanOptions(), expected.scan);
        QCOMPARE(holder.killOptions(), expected.kill);
        const FilterRules filter = holder.filterRules();
        QCOMPARE(filter.showServices, expected.filter.showServices);
        QCOMPARE(filter.showSystem, expected.filter.showSystem);
        QCOMPARE(filter.portMin, expected.filter.portMin);
        QCOMPARE(filter.portMax, expected.filter.portMax);
        QCOMPARE(filter.hidden, expected.filter.hidden);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        // The variable and the application name must both be set before the storage path is asked
        // for, since the path is built from them. The comparison below proves that the tests work
        // inside the temporary folder and do not touch the settings of the user running them.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        QCoreApplication::setApplicationName(u"tidewarden"_s);
        m_path = SettingsData::storagePath();
        QCOMPARE(m_path, m_config.filePath(u"tidewarden/settings.v1.json"_s));
    }

    // Removes the whole folder, not just the document, so copies moved aside, links and FIFOs go
    // as well. Each test therefore starts without the folder and has to create it, or let a save
    // do so.
    void init() { QDir(m_config.filePath(u"tidewarden"_s)).removeRecursively(); }

    void defaultsHaveEveryField()
    {
        const QJsonObject json = defaultsJson();
        // 43 fields, of which four optional ones are without a value and left out.
        QCOMPARE(json.size(), 39);
        // Every member but the two built from the engine's lists, checked below.
        const QJsonObject expected = parse(R"({
            "launchAtLogin": true, "hotKey": {"keyCode": 35, "modifiers": 2304},
            "menuBarMode": "iconAndCount", "badgeOnConflict": true, "host": "localhost",
            "useHTTPS": true, "askBeforeKill": true, "skipConfirmForDevServers": false,
            "signal": "term", "forceKillAfter": 5, "killChildren": true, "refresh": "live",
            "onlyMine": true, "showServices": true, "showSystem": false, "mergeSockets": true,
            "portMin": 1024, "portMax": 65535, "customNames": [], "pinned": [],
            "projectFolders": [], "detectFromWorkingDirectory": true,
            "showFrameworkBadges": true, "dockerCompose": true, "showGitBranch": true,
            "watchedPorts": [3000, 5173, 8000, 8080], "notifyTaken": true,
            "notifyStart": false, "notifyStop": true, "notifyNewDev": false,
            "staleAfterHours": 8, "offerKillOnSleep": false, "notificationStyle": "banner",
            "playSound": false, "hasOnboarded": false, "checkUpdates": true,
            "betaUpdates": false})");
        // The 39 members are the 37 listed above plus "hidden" and "markers". Those two are
        // compared with the engine's own lists, so a change there needs no edit here.
        QJsonObject listed = json;
        listed.remove("hidden"_L1);
        listed.remove("markers"_L1);
        QCOMPARE(listed, expected);
        const QJsonArray markers = json.value("markers"_L1).toArray();
        QStringList markerNames;
        // Collects the names in stored order, because the comparison below covers order as well as
        // content. Each marker starts switched on except "deno.json".
        for (const QJsonValue marker : markers) {
            const QString name = marker["name"_L1].toString();
            markerNames.append(name);
            QCOMPARE(marker["enabled"_L1].toBool(), name != u"deno.json"_s);
        }
        QCOMPARE(markerNames, TideWardenKit::ProjectResolver::defaultMarkers());
        QJsonArray rules;
        for (const HiddenRule &rule : HiddenRule::defaults())
            rules.append(rule.toJson());
        QCOMPARE(json.value("hidden"_L1).toArray(), rules);
    }

    // An empty third column means that the load must give exactly the defaults, either because
    // nothing usable was there or because the content was refused.
    void load_data()
    {
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QJsonObject>("loaded"); // the members that differ from the defaults

        const QJsonObject defaults;
        // Deliberately left open: the row that uses it adds the closing brace, so the rule is
        // complete except for "isSystem".
        const QByteArray rule = R"({"id":"6F1C9A52-3B0D-4C8E-9F4A-2D7E5B1C0A93","lower":1,)"
                                R"("upper":2,"process":"","reason":"")";
        // Shorthand for the rows that store a regular file; the three rows below it with another
        // kind of entry, or none, are written out.
        const auto row = [](const char *name, const QByteArray &text, const QJsonObject &loaded) {
            QTest::newRow(name) << Stored::file << text << loaded;
        };
        QTest::newRow("no file") << Stored::none << QByteArray() << defaults;
        QTest::newRow("a folder in its place") << Stored::folder << QByteArray() << defaults;
        // Nobody writes into it: a read that waited for a writer would hang the start-up.
        QTest::newRow("a FIFO in its place") << Stored::fifo << QByteArray() << defaults;
        row("empty file", "", defaults);
        row("not JSON", "{\"refresh\": \"onOpen\"", defaults);
        row("an array", "[{\"refresh\":\"onOpen\"}]", defaults);
        row("a string", "\"onOpen\"", defaults);
        row("unknown case name", R"({"signal":"hup"})", defaults);
        // "Live" and "TERM" differ from the valid names "live" and "term" in case alone, and are
        // refused.
        row("case names are case-sensitive", R"({"refresh":"Live","signal":"TERM"})", defaults);
        row("one member", R"({"refresh":"onOpen"})", {{u"refresh"_s, u"onOpen"_s}});
        // An empty list is a value of its own and must not be taken for a missing one, or a user
        // who removed the last watched port would get the default four back.
        row("empty list kept", R"({"watchedPorts":[]})", {{u"watchedPorts"_s, QJsonArray()}});
        // 70000 does not fit a 16-bit port. The valid 3000 beside it is not kept on its own: the
        // result is the default list.
        row("port out of range", R"({"watchedPorts":[3000,70000]})", defaults);
        row("fraction", R"({"portMin":1.5})", defaults);
        // Unlike the watched ports, the two ends of the range are not checked on loading. They are
        // clamped later, when the filter rules are derived; see derivedRecords_data().
        row("range loads as stored", R"({"portMin":-5,"portMax":99999})",
            {{u"portMin"_s, -5}, {u"portMax"_s, 99999}});
        // 1e19 is above the largest signed 64-bit integer, about 9.22e18, so it has to be refused
        // before any conversion to an integer.
        row("beyond 64 bits", R"({"forceKillAfter":1e19})", defaults);
        row("wrong type", R"({"forceKillAfter":"5"})", defaults);
        row("null where not optional", R"({"playSound":null})", defaults);
        row("name without id", R"({"customNames":[{"port":3000,"name":"web"}]})", defaults);
        // QUuid::fromString() accepts braces by itself, so this row pins a stricter rule for the
        // stored form.
        row("name with a braced id",
            R"({"customNames":[{"id":"{6F1C9A52-3B0D-4C8E-9F4A-2D7E5B1C0A93}","port":1,"name":""}]})",
            defaults);
        // Lower case is accepted on reading, but the id comes back in upper case, the one form in
        // which ids are written.
        row("name with a lower-case id",
            R"({"customNames":[{"id":"6f1c9a52-3b0d-4c8e-9f4a-2d7e5b1c0a93","port":3000,"name":"web"}]})",
            {{u"customNames"_s,
              QJsonArray{QJsonObject{{u"id"_s, u"6F1C9A52-3B0D-4C8E-9F4A-2D7E5B1C0A93"_s},
                                     {u"port"_s, 3000},
                                     {u"name"_s, u"web"_s}}}}});
        row("rule without isSystem", "{\"hidden\":[" + rule + "}]}", defaults);
        row("marker without switch", R"({"markers":[{"name":"deno.json"}]})", defaults);
        // The stored list is not merged with the built-in markers: two entries go in and the same
        // two come out, in their order.
        row("markers replace the defaults whole",
            R"({"markers":[{"name":"a","enabled":true},{"name":"deno.json","enabled":false}]})",
            {{u"markers"_s,
              QJsonArray{QJsonObject{{u"name"_s, u"a"_s}, {u"enabled"_s, true}},
                         QJsonObject{{u"name"_s, u"deno.json"_s}, {u"enabled"_s, false}}}}});
        // For the shortcut, null is a value that means none, whereas a missing member means the
        // default shortcut. The two must stay distinct through loading and saving.
        row("no shortcut", R"({"hotKey":null})", {{u"hotKey"_s, QJsonValue::Null}});
        row("another shortcut", R"({"hotKey":{"keyCode":49,"modifiers":4096}})",
            {{u"hotKey"_s, QJsonObject{{u"keyCode"_s, 49}, {u"modifiers"_s, 4096}}}});
        row("shortcut missing a number", R"({"hotKey":{"keyCode":49}})", defaults);
        row("negative key code", R"({"hotKey":{"keyCode":-1,"modifiers":0}})", defaults);
        // For optional text, null counts as no value, so the member is absent from the result,
        // just as in the defaults. The empty text in the next row is a value and stays.
        row("null optional text", R"({"browserBundleID":null})", defaults);
        row("empty optional text", R"({"browserBundleID":""})", {{u"browserBundleID"_s, u""_s}});
        row("date", R"({"lastUpdateCheck":788918400.25})", {{u"lastUpdateCheck"_s, 788918400.25}});
        // The number has to come back unchanged, so it cannot pass through a type that rounds to
        // milliseconds; that would turn .1234567 into .123.
        row("date finer than milliseconds", R"({"lastUpdateCheck":700000000.1234567})",
            {{u"lastUpdateCheck"_s, 700000000.1234567}});
        // Far beyond what a 64-bit count of milliseconds can hold, yet still a valid number that
        // must survive loading.
        row("date before 2001", R"({"lastUpdateCheck":-1e300})", {{u"lastUpdateCheck"_s, -1e300}});
        row("date as text", R"({"lastUpdateCheck":"2026-01-01"})", defaults);
        row("unknown members ignored", R"({"refresh":"every2","futureSwitch":[1,2]})",
            {{u"refresh"_s, u"every2"_s}});
        // A document written with other built-in rules keeps them as they are.
        const QByteArray oldRules =
            R"([{"id":"0B1A0C2D-3E4F-4A5B-8C6D-7E8F9A0B1C2D","lower":5000,"upper":5000,)"
            R"("process":"ControlCenter","reason":"AirPlay Receiver","isSystem":true}])";
        row("stored built-in rules kept", R"({"hidden":)" + oldRules + "}",
            {{u"hidden"_s, QJsonDocument::fromJson(oldRules).array()}});
    }
    // Puts the entry in place, loads it and compares the JSON form of the result with the defaults
    // plus the row's differences.
    void load()
    {
        QFETCH(Stored, stored);
        QFETCH(QByteArray, text);
        QFETCH(QJsonObject, loaded);
        if (stored == Stored::file)
            writeAll(m_path, text);
        else if (stored == Stored::folder)
            QVERIFY(QDir().mkpath(m_path));
        else if (stored == Stored::fifo)
            QVERIFY(QDir().mkpath(QFileInfo(m_path).path()) &&
                    ::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0);

        QCOMPARE(*SettingsData::load().toJson(), defaultsWith(loaded));
        // Loading writes nothing.
        if (stored == Stored::file)
            QCOMPARE(readAll(m_path), text);
        // Loading alone moves nothing aside, even when the document was refused. That is left to
        // the first save, as the tests further down show.
        QVERIFY(!QFileInfo::exists(m_path + u".bad"_s));
    }

    void saveWritesTheJsonForm()
    {
        SettingsData data;
        // Without a shortcut the member has to be written as null. Leaving it out would bring the
        // default shortcut back at the next load.
        data.hotKey.reset();
        // The enumerator carries an underscore because "int" is a keyword; the stored name is
        // plain "int", as checked below.
        data.signal = KillSignal::int_;
        data.editorBundleID = u"code.desktop"_s;
        data.customNames = {
            {QUuid::fromString(u"6f1c9a52-3b0d-4c8e-9f4a-2d7e5b1c0a93"_s), 8080, u"api"_s}};
        data.lastUpdateCheck = 100.25;
        data.save();

        const QByteArray bytes = readAll(m_path);
        // The document is written in compact form: no line breaks, and no space after a colon.
        QVERIFY2(!bytes.contains('\n') && !bytes.contains(": "), bytes.constData());
        const QJsonObject json = parse(bytes);
        QVERIFY(json.contains("hotKey"_L1));
        QVERIFY(json.value("hotKey"_L1).isNull());
        for (const char *absent : {"browserBundleID", "terminalBundleID"})
            QVERIFY2(!json.contains(QLatin1String(absent)), absent);
        QCOMPARE(json.value("editorBundleID"_L1).toString(), u"code.desktop"_s);
        QCOMPARE(json.value("signal"_L1).toString(), u"int"_s);
        QCOMPARE(json.value("customNames"_L1)[0]["id"_L1].toString(),
                 u"6F1C9A52-3B0D-4C8E-9F4A-2D7E5B1C0A93"_s);
        QCOMPARE(json.value("hidden"_L1)[0]["id"_L1].toString(),
                 TideWardenKit::JsonValues::uuidText(HiddenRule::defaults()[0].id));
        QCOMPARE(json.value("lastUpdateCheck"_L1).toDouble(), 100.25);
        // Integers carry no fraction.
        QVERIFY(bytes.contains("\"portMin\":1024,") || bytes.endsWith("\"portMin\":1024}"));
        QVERIFY(bytes.contains("\"watchedPorts\":[3000,5173,8000,8080]"));
        // The 39 members of the defaults plus "editorBundleID" and "lastUpdateCheck", which have a
        // value here. "hotKey" still counts, since it is present as null.
        QCOMPARE(json.size(), 41);

        // And it loads back unchanged.
        QCOMPARE(*SettingsData::load().toJson(), json);
        QCOMPARE(SettingsData::load().hotKey, std::nullopt);
    }

    // The stored values differ from the defaults (update checks off, beta updates on, a single
    // marker), so a field that loading or saving forgot would fall back and be noticed.
    void saveKeepsStoredOnlyFieldsAndDropsUnknownMembers()
    {
        writeAll(
            m_path,
            R"({"futureSwitch":true,"checkUpdates":false,"betaUpdates":true,)"
            R"("lastUpdateCheck":700000000.1234567,"markers":[{"name":"mix.exs","enabled":true}]})");
        SettingsData::load().save();
        const QJsonObject json = parse(readAll(m_path));
        QVERIFY(!json.contains("futureSwitch"_L1));
        QCOMPARE(json.value("checkUpdates"_L1), QJsonValue(false));
        QCOMPARE(json.value("betaUpdates"_L1), QJsonValue(true));
        QCOMPARE(json.value("lastUpdateCheck"_L1), QJsonValue(700000000.1234567));
        QCOMPARE(json.value("markers"_L1).toArray(),
                 (QJsonArray{QJsonObject{{u"name"_s, u"mix.exs"_s}, {u"enabled"_s, true}}}));
    }

    // Covers both ways of being unloadable: cut-off JSON, and valid JSON whose "pinned" list holds
    // a number instead of text. The last row is the control, a good document of which no copy may
    // be made.
    void unloadableDocumentIsKeptBesideTheFirstSave_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("kept");
        QTest::newRow("not JSON") << QByteArray("{\"pinned\":[\"3000\"") << true;
        QTest::newRow("does not decode") << QByteArray(R"({"pinned":[3000]})") << true;
        QTest::newRow("loads") << QByteArray(R"({"pinned":["3000"]})") << false;
    }
    void unloadableDocumentIsKeptBesideTheFirstSave()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, kept);
        const QString copy = m_path + u".bad"_s;
        writeAll(m_path, stored);

        // The second argument switches saving on. For the unloadable rows the holder starts from
        // the defaults, so its first save would otherwise overwrite what the user had stored.
        AppSettings holder(SettingsData::load(), true);
        holder.update([](SettingsData &d) { d.playSound = true; });
        QCOMPARE(QFileInfo::exists(copy), kept);
        if (kept)
            QCOMPARE(readAll(copy), stored);
        QCOMPARE(SettingsData::load().playSound, true);

        // Later saves replace a readable document and leave the copy alone.
        writeAll(copy, "earlier");
        // By now the document is readable, so the copy must not be made again. The marker text
        // "earlier" would be gone if it were.
        holder.update([](SettingsData &d) { d.playSound = false; });
        QCOMPARE(readAll(copy), QByteArray("earlier"));
        QCOMPARE(SettingsData::load().playSound, false);
    }

    // Whatever stands in the document's place and is no loadable file would make every
    // save fail; it is moved aside like an unreadable document, and saving works again.
    void entryThatIsNoFileIsMovedAside_data()
    {
        QTest::addColumn<Stored>("stored");
        // Otherwise the name of a file to put into the folder, or empty for a bare folder or a
        // FIFO.
        QTest::addColumn<QString>("entry"); // "link" for a symbolic link to a folder
        QTest::newRow("empty folder") << Stored::folder << QString();
        QTest::newRow("folder with a file") << Stored::folder << u"inside"_s;
        QTest::newRow("link to a folder") << Stored::folder << u"link"_s;
        QTest::newRow("FIFO") << Stored::fifo << QString();
    }
    void entryThatIsNoFileIsMovedAside()
    {
        QFETCH(Stored, stored);
        QFETCH(QString, entry);
        const QString copy = m_path + u".bad"_s;
        const QString folder = QFileInfo(m_path).path();
        QVERIFY(QDir().mkpath(folder));
        if (stored == Stored::fifo) {
            QVERIFY(::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0);
        } else if (entry == u"link") {
            // The target sits beside the link in the same folder, so init() clears both.
            QVERIFY(QDir().mkpath(folder + u"/target"_s));
            QVERIFY(QFile::link(folder + u"/target"_s, m_path));
        } else {
            QVERIFY(QDir().mkpath(m_path));
            if (!entry.isEmpty())
                writeAll(m_path + u'/' + entry, "kept");
        }

        // The load must return although nobody writes to the FIFO, and the update must then get
        // the entry out of the way before it can store a file under that name.
        AppSettings holder(SettingsData::load(), true);
        holder.update([](SettingsData &d) { d.playSound = true; });
        // isFile() follows links, so on its own it would also accept a link leading to a file. The
        // second check demands that the link itself was replaced.
        QVERIFY(QFileInfo(m_path).isFile() && !QFileInfo(m_path).isSymLink());
        QCOMPARE(SettingsData::load().playSound, true);
        // Each kind of entry must arrive at the copy's name as it was: the FIFO is still no
        // regular file, the link still points to its target instead of having been followed, and a
        // folder keeps its content.
        if (stored == Stored::fifo)
            QVERIFY(QFileInfo(copy).exists() && !QFileInfo(copy).isFile());
        else if (entry == u"link")
            QCOMPARE(QFileInfo(copy).symLinkTarget(), folder + u"/target"_s);
        else if (!entry.isEmpty())
            QCOMPARE(readAll(copy + u'/' + entry), QByteArray("kept"));
        else
            QVERIFY(QFileInfo(copy).isDir());

        // The path now holds a normal file, so this save takes the ordinary way.
        holder.update([](SettingsData &d) { d.playSound = false; });
        QCOMPARE(SettingsData::load().playSound, false);
    }

    // What earlier failures left beside the document, a file or a folder, stays as it is:
    // the entry in the way goes to the first free name, and saving works again.
    void entryInTheWayGoesToAFreeName_data()
    {
        // Of the rows, just the "file" ones put down an unloadable document; the others make a
        // folder holding one file.
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<QStringList>("taken"); // a trailing "/" marks a folder
        QTest::addColumn<QString>("aside");
        QTest::newRow("unloadable file, a folder at .bad")
            << Stored::file << QStringList{u".bad/"_s} << u".bad.1"_s;
        QTest::newRow("folder, a file at .bad")
            << Stored::folder << QStringList{u".bad"_s} << u".bad.1"_s;
        QTest::newRow("folder, a folder at .bad")
            << Stored::folder << QStringList{u".bad/"_s} << u".bad.1"_s;
        // Shows that the search goes on past the first number: ".bad" is a file and ".bad.1" a
        // folder, so ".bad.2" is the first free name.
        QTest::newRow("unloadable file, .bad and .bad.1 taken")
            << Stored::file << QStringList{u".bad"_s, u".bad.1/"_s} << u".bad.2"_s;
    }
    void entryInTheWayGoesToAFreeName()
    {
        QFETCH(Stored, stored);
        QFETCH(QStringList, taken);
        QFETCH(QString, aside);
        const QByteArray unloadable = R"({"pinned":[3000]})";
        // The second branch never names the folder itself: writeAll() creates it as the parent of
        // "inside".
        if (stored == Stored::file)
            writeAll(m_path, unloadable);
        else
            writeAll(m_path + u"/inside"_s, "kept");
        // Maps a taken name to the file that stands for it. ".bad" is that file itself, while
        // ".bad/" becomes "earlier" inside a folder of that name. The same mapping serves for
        // writing and for checking afterwards.
        const auto earlier = [this](const QString &name) {
            return name.endsWith(u'/') ? m_path + name + u"earlier"_s : m_path + name;
        };
        for (const QString &name : taken)
            writeAll(earlier(name), "earlier");

        AppSettings holder(SettingsData::load(), true);
        // Watches the whole sequence, so a save that was refused at first and succeeded later
        // would also be caught by the count of 0 at the end.
        QSignalSpy refusals(&holder, &AppSettings::saveStateChanged);
        holder.update([](SettingsData &d) { d.playSound = true; });
        QVERIFY(QFileInfo(m_path).isFile());
        QCOMPARE(SettingsData::load().playSound, true);
        if (stored == Stored::file)
            QCOMPARE(readAll(m_path + aside), unloadable);
        else
            QCOMPARE(readAll(m_path + aside + u"/inside"_s), QByteArray("kept"));
        for (const QString &name : taken)
            QCOMPARE(readAll(earlier(name)), QByteArray("earlier"));

        holder.update([](SettingsData &d) { d.playSound = false; });
        QCOMPARE(SettingsData::load().playSound, false);
        QCOMPARE(refusals.count(), 0);
    }

    // A save that cannot be written must neither lose the change in memory nor damage the document
    // on disk, and the refusal is reported as a state that changes, not as an event per save.
    void saveIntoReadOnlyFolderKeepsPreviousDocument()
    {
        SettingsData previous;
        previous.refresh = RefreshMode::every10;
        previous.save();
        const QByteArray before = readAll(m_path);
        QVERIFY(!before.isEmpty());

        const QString folder = QFileInfo(m_path).path();
        // Where the folder cannot be made read-only the saves would succeed and the test would
        // prove nothing, so it is skipped.
        ReadOnlyFolder readOnly(folder);
        if (!readOnly.error().isEmpty())
            QSKIP(qPrintable(readOnly.error()));
        AppSettings holder(previous, true);
        QSignalSpy changed(&holder, &AppSettings::dataChanged);
        QSignalSpy refusals(&holder, &AppSettings::saveStateChanged);
        holder.update([](SettingsData &d) { d.refresh = RefreshMode::onOpen; });
        // Listeners hear of the change and data() returns it although it could not be saved.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(holder.data().refresh, RefreshMode::onOpen);
        QVERIFY(holder.savesRefused());
        // Announced once, not at every change that cannot be saved either.
        holder.update([](SettingsData &d) { d.playSound = true; });
        QCOMPARE(refusals.count(), 1);
        QVERIFY(holder.savesRefused());
        QCOMPARE(readAll(m_path), before);
        // Nothing but the document may remain. Hidden files are listed too, so a leftover
        // temporary file would show up.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"settings.v1.json"_s});

        // Writable again, the next change saves the whole document, the earlier changes
        // with it; a later refusal is announced again.
        QVERIFY(readOnly.setWritable(true));
        holder.update([](SettingsData &d) { d.showSystem = true; });
        // The signal marks each turn of the state: 1 when saving began to fail, 2 when it worked
        // again, 3 when the folder was locked once more. The refused save in between added
        // nothing.
        QCOMPARE(refusals.count(), 2);
        QVERIFY(!holder.savesRefused());
        const SettingsData saved = SettingsData::load();
        QCOMPARE(saved.refresh, RefreshMode::onOpen);
        QCOMPARE(saved.playSound, true);
        QCOMPARE(saved.showSystem, true);
        QVERIFY(readOnly.setWritable(false));
        holder.update([](SettingsData &d) { d.playSound = false; });
        QCOMPARE(refusals.count(), 3);
        QVERIFY(holder.savesRefused());
    }

    void derivedRecords_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<Derived>("expected");

        // Only the hidden rules are set in the filter; its switches and ports keep the values
        // FilterRules starts with. The "defaults" row therefore also demands that these agree with
        // the default settings.
        Derived base;
        base.scan = {true, {},  TideWardenKit::ProjectResolver::enabledDefaultMarkers(), true, true,
                     true, true};
        // The default "term" becomes signal 15, and the 5 seconds become a floating-point delay.
        base.kill = {15, 5.0, true};
        base.filter.hidden = HiddenRule::defaults();
        // Each call edits a fresh copy of the base, so a row states just what its change affects.
        // Capturing by reference is fine here because the lambda is used within this function
        // alone.
        const auto expect = [&](const std::function<void(Derived &)> &edit) {
            Derived d = base;
            edit(d);
            return d;
        };
        // One rule serves both the change and the expected record, so the two sides agree in its
        // id as well.
        const HiddenRule userRule = HiddenRule::create(3000, 3005, u"node"_s, u"mine"_s);

        QTest::newRow("defaults") << Change([](SettingsData &) {}) << base;
        // Each end is brought into 0 to 65535: -5 becomes 0 and 99999 becomes 65535.
        QTest::newRow("ports clamped") << Change([](SettingsData &d) {
            d.portMin = -5;
            d.portMax = 99999;
        }) << expect([](Derived &d) {
            d.filter.portMin = 0;
            d.filter.portMax = 65535;
        });
        // The ends are clamped separately and not swapped: 70000 becomes 65535 and -1 becomes 0,
        // which leaves a minimum above the maximum.
        QTest::newRow("ports clamped the other way") << Change([](SettingsData &d) {
            d.portMin = 70000;
            d.portMax = -1;
        }) << expect([](Derived &d) {
            d.filter.portMin = 65535;
            d.filter.portMax = 0;
        });
        QTest::newRow("range not put in order") << Change([](SettingsData &d) {
            d.portMin = 9000;
            d.portMax = 3000;
        }) << expect([](Derived &d) {
            d.filter.portMin = 9000;
            d.filter.portMax = 3000;
        });
        // A delay of 0 means no forced kill at all, so the optional is empty and does not hold
        // 0.0.
        QTest::newRow("interrupt without escalation") << Change([](SettingsData &d) {
            d.signal = KillSignal::int_;
            d.forceKillAfter = 0;
        }) << expect([](Derived &d) {
            d.kill.signal = 2;
            d.kill.forceAfter.reset();
        });
        // Only 0 switches the escalation off. A delay of -2 is handed on as -2.0, so whoever uses
        // the kill options has to cope with negative values.
        QTest::newRow("kill, negative delay passed on") << Change([](SettingsData &d) {
            d.signal = KillSignal::kill;
            d.forceKillAfter = -2;
        }) << expect([](Derived &d) {
            d.kill.signal = 9;
            d.kill.forceAfter = -2.0;
        });
        QTest::newRow("escalation after 10 s, without children") << Change([](SettingsData &d) {
            d.forceKillAfter = 10;
            d.killChildren = false;
        }) << expect([](Derived &d) {
            d.kill.forceAfter = 10.0;
            d.kill.includeChildren = false;
        });
        QTest::newRow("every marker off") << Change([](SettingsData &d) {
            for (MarkerFile &marker : d.markers)
                marker.enabled = false;
        }) << expect([](Derived &d) { d.scan.markers.clear(); });
        // The marker "b" is switched off and dropped, while "c" and "a" keep their stored order.
        // The folders are not sorted either.
        QTest::newRow("scan switches") << Change([](SettingsData &d) {
            d.onlyMine = false;
            d.projectFolders = {u"/srv/b"_s, u"/srv/a"_s};
            d.markers = {{u"c"_s, true}, {u"b"_s, false}, {u"a"_s, true}};
            d.detectFromWorkingDirectory = false;
            d.mergeSockets = false;
            d.showGitBranch = false;
            d.dockerCompose = false;
        }) << expect([](Derived &d) {
            d.scan = {false, {u"/srv/b"_s, u"/srv/a"_s}, {u"c"_s, u"a"_s}, false, false, false,
                      false};
        });
        // Captures by value, because the change is stored in the table and runs after this
        // function has returned; a reference to the rule would then dangle.
        QTest::newRow("filter switches and the user's rules") << Change([=](SettingsData &d) {
            d.showServices = false;
            d.showSystem = true;
            d.hidden = {userRule};
        }) << expect([=](Derived &d) {
            d.filter.showServices = false;
            d.filter.showSystem = true;
            d.filter.hidden = {userRule};
        });
    }
    void derivedRecords()
    {
        QFETCH(Change, change);
        QFETCH(Derived, expected);
        // Starts from the defaults with saving switched off, so the table tests the derivation
        // alone and leaves the disk out of it.
        AppSettings holder(SettingsData(), false);
        holder.update(change);
        compareDerived(holder, expected);
    }

    void everyWriteSavesAndNotifies()
    {
        AppSettings holder(SettingsData::load(), true);
        QVERIFY2(!QFileInfo::exists(m_path), "construction saves nothing");
        QSignalSpy changed(&holder, &AppSettings::dataChanged);
        // The document is saved before anyone hears of the change.
        QList<QList<quint16>> savedWhenNotified;
        // The slot runs directly inside the signal and reads the document from disk at that
        // moment. Had the holder announced the change before saving, the list would show the
        // previous state.
        connect(&holder, &AppSettings::dataChanged,
                [&] { savedWhenNotified.append(SettingsData::load().watchedPorts); });

        // Setting equal data still saves and notifies; there is no comparison with the old value.
        // The file did not exist before this line.
        holder.setData(holder.data());
        QVERIFY(QFileInfo::exists(m_path));
        holder.update([](SettingsData &d) { d.playSound = d.playSound; });
        holder.update([](SettingsData &d) { d.watchedPorts.append(1234); });
        holder.update(
            [](SettingsData &d) { std::sort(d.watchedPorts.begin(), d.watchedPorts.end()); });
        const HiddenRule rule = HiddenRule::create(4000, std::nullopt, {}, u"test"_s);
        holder.update([&](SettingsData &d) { d.hidden.append(rule); });

        // One setData() and four update() calls, two of which change nothing.
        QCOMPARE(changed.count(), 5);
        const QList<quint16> ports{3000, 5173, 8000, 8080};
        const QList<quint16> appended{3000, 5173, 8000, 8080, 1234};
        const QList<quint16> sorted{1234, 3000, 5173, 8000, 8080};
        // One entry per write, in order. The last repeats the sorted list because the fifth write
        // changed the hidden rules, not the ports.
        QCOMPARE(savedWhenNotified,
                 (QList<QList<quint16>>{ports, ports, appended, sorted, sorted}));
        QCOMPARE(SettingsData::load().hidden.last(), rule);
    }

    // With saving switched off, both ways of writing still change the data and notify. The
    // document is compared byte for byte, so even rewriting it with equal content would fail.
    void holderWithoutPersistenceLeavesTheDocumentAlone()
    {
        writeAll(m_path, R"({"refresh":"every2"})");
        AppSettings holder(SettingsData::load(), false);
        QSignalSpy changed(&holder, &AppSettings::dataChanged);
        holder.update([](SettingsData &d) { d.refresh = RefreshMode::onOpen; });
        holder.setData(SettingsData());
        QCOMPARE(changed.count(), 2);
        // setData() replaced the whole record, so the refresh mode is the default again and not
        // the one from the update before.
        QCOMPARE(holder.data().refresh, RefreshMode::live);
        QCOMPARE(readAll(m_path), QByteArray(R"({"refresh":"every2"})"));
    }
};

// Runs under a QCoreApplication, so these tests need no display or platform plugin.
QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
