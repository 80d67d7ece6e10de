// The actions on one listener: its address, the clipboard, hiding and pinning, and its
// project folder opened in a browser, an editor or a terminal started from desktop entries
// in a temporary XDG data folder, or with the default handler the test sets.

#include "LaunchRecorder.h"
#include "Listener.h"
#include "PortStore.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace TideWarden;
using TideWardenKit::HiddenRule;
using TideWardenKit::ListeningPort;
using TideWardenKit::Port;

namespace {

ListeningPort listener(Port port, const QString &processName = u"node"_s,
                       const std::optional<QString> &root = std::nullopt,
                       const std::optional<QString> &workingDirectory = std::nullopt)
{
    Listener l(port, 4242, processName);
    if (workingDirectory)
        l.workingDirectory(*workingDirectory);
    if (root)
        l.project(u"app"_s, *root, u"package.json"_s);
    return l;
}

// A store engine whose scans return `listeners`, and which finds no conflicts.
PortStore::Engine scanning(const QList<ListeningPort> &listeners)
{
    PortStore::Engine engine;
    // The list is captured by value, so the engine can outlive the caller's list. Repeated scans
    // return the same listeners, which means that a change after a second refresh must come from
    // the disk.
    engine.scan = [listeners](const TideWardenKit::ScanOptions &) { return listeners; };
    engine.conflicts = [](const QSet<Port> &, const QList<ListeningPort> &, double) {
        return QList<TideWardenKit::PortConflict>{};
    };
    return engine;
}

// Refreshes the store and waits until the scan's result has been applied.
bool published(PortStore &store)
{
    // qWaitFor keeps the event loop running while it polls the future, so work queued to this
    // thread can finish. It gives up after its default timeout and returns false, which is why
    // callers wrap this in QVERIFY.
    const QFuture<void> done = store.refresh();
    return QTest::qWaitFor([&done] { return done.isFinished(); });
}

} // namespace

// Stands in for the desktop's default handler.
class DefaultHandler : public QObject
{
    Q_OBJECT

public:
    // Addresses in order of arrival. Tests compare the whole list, so a second or unwanted opening
    // fails them as well; init() empties it between rows.
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this slot by name, so the name must match the string "open" given in
    // initTestCase(), and it must stay a slot taking one QUrl.
    void open(const QUrl &url) { opened.append(url); }
};

class PortStoreActionsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    DefaultHandler m_handler;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<PortStore> m_store;

    // Where a started recorder leaves its trace. As the terminal test shows, the first item is the
    // folder the program was started in and its arguments follow, so tests interested in the
    // arguments alone skip it with mid(1).
    QString record() const { return m_root.filePath(u"record"_s); }
    // Kept outside applications(), because init() deletes that folder and the recorder is written
    // just once, in initTestCase().
    QString recorder() const { return m_root.filePath(u"bin/recorder"_s); }
    // Desktop entries are looked up in the "applications" folder below XDG_DATA_HOME, which
    // initTestCase() sets to "data" in the temporary folder. The two paths must be changed
    // together.
    QString applications() const { return m_root.filePath(u"data/applications"_s); }

    // Installs a minimal desktop entry. The exec text is written as it stands, so the caller adds
    // field codes such as %u or %F itself. A failing QVERIFY in here records the failure but
    // returns only from this helper, and the calling test goes on.
    void writeEntry(const QString &id, const QString &exec, bool hidden = false)
    {
        QVERIFY(QDir().mkpath(applications()));
        QFile file(applications() + u'/' + id);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((u"[Desktop Entry]\nType=Application\nName=App\nExec="_s + exec + u'\n' +
                    (hidden ? u"Hidden=true\n"_s : QString()))
                       .toUtf8());
    }

    // Installs an entry for each id of `installed` whose launch the recorder records with the
    // id as the first argument and `fieldCodes` after it, and chooses `chosen` in `choice`
    // (nothing when empty).
    void offerApps(const QStringList &installed, const QString &fieldCodes,
                   std::optional<QString> SettingsData::*choice, const QString &chosen)
    {
        for (const QString &id : installed)
            writeEntry(id, recorder() + u' ' + id + fieldCodes);
        if (!chosen.isEmpty())
            m_settings->update([&](SettingsData &data) { data.*choice = chosen; });
    }

    // Creates a folder below "folders" with empty files in it and returns its path. A folder that
    // already exists keeps its contents, so rows that need different files must use different
    // names.
    QString makeFolder(const QString &name, const QStringList &files = {})
    {
        const QString folder = m_root.filePath(u"folders/"_s + name);
        QDir().mkpath(folder);
        for (const QString &file : files) {
            // The parent is made first, so "certs/localhost-key.pem" gets its "certs" folder. A
            // name ending in a slash gives a folder alone: for "src/" the path is ".../src",
            // mkpath creates it, and opening it as a file then fails without effect.
            QDir().mkpath(QFileInfo(folder + u'/' + file).path());
            QFile(folder + u'/' + file).open(QIODevice::WriteOnly);
        }
        return folder;
    }

    // Gives an empty text when no toast is shown, so a missing toast fails the comparison instead
    // of being dereferenced.
    QString toastText() const { return m_store->toast() ? m_store->toast()->text : QString(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // Both variables must be set before a test looks for an entry. "none" is a folder that is
        // not created here; leaving XDG_DATA_DIRS unset would bring in the system's default
        // folders, and rows such as "none installed" would depend on the machine.
        qputenv("XDG_DATA_HOME", m_root.filePath(u"data"_s).toUtf8());
        qputenv("XDG_DATA_DIRS", m_root.filePath(u"none"_s).toUtf8());
        // The recorder's writer returns an error text, empty on success, which is shown if the
        // check fails.
        const QString error = writeLaunchRecorder(recorder(), record());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Web addresses and project folders (as file: URLs) both end up in m_handler, so a
        // fallback to the default handler can be checked without opening anything on the desktop.
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_handler, "open");
    }

    void cleanupTestCase()
    {
        // The registrations are global to the process and refer to m_handler, so they are taken
        // back before the test object goes.
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    // Qt Test runs this before each test function and again before each data row. New settings
    // keep a chosen host, editor or pin from reaching the next row, and removing the entries
    // leaves just those the row installs.
    void init()
    {
        m_settings = std::make_unique<AppSettings>(SettingsData(), false);
        m_store = std::make_unique<PortStore>(*m_settings);
        m_handler.opened.clear();
        QDir(applications()).removeRecursively();
        // A record left by an earlier row would look like a launch; "no terminal at all" checks
        // that this file does not exist.
        QFile::remove(record());
    }

    void url_data()
    {
        QTest::addColumn<bool>("useHTTPS");
        QTest::addColumn<bool>("loopbackIP");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("root"); // "-": no project; "": an empty root
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("expected");

        // The return type has to be spelled out: a plain lambda would return QTestData by value,
        // and that type cannot be copied.
        const auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
        const QStringList none;
        row("8443, https off") << false << false << 8443 << u"-"_s << none
                               << u"http://localhost:8443"_s;
        row("8443, https on") << true << false << 8443 << u"-"_s << none
                              << u"https://localhost:8443"_s;
        // With the setting on, 443 and 8443 get https without any project or key. The port stays
        // in the text even where it is the scheme's default, hence ":443" here and ":80" below.
        row("443") << true << false << 443 << u"-"_s << none << u"https://localhost:443"_s;
        row("443, https off") << false << false << 443 << u"-"_s << none
                              << u"http://localhost:443"_s;
        row("80") << true << false << 80 << u"-"_s << none << u"http://localhost:80"_s;
        row("loopback host") << true << true << 3000 << u"-"_s << none
                             << u"http://127.0.0.1:3000"_s;
        row("localhost-key.pem") << true << false << 5173 << u"vite"_s
                                 << QStringList{u"localhost-key.pem"_s}
                                 << u"https://localhost:5173"_s;
        // Scheme and host are decided separately: the file in the root brings https, while the
        // host setting brings 127.0.0.1.
        row("localhost.pem") << true << true << 5173 << u"vite"_s << QStringList{u"localhost.pem"_s}
                             << u"https://127.0.0.1:5173"_s;
        // A file whose name starts with a dot counts too, so a listing that leaves out hidden
        // files would fail this row.
        row("hidden key") << true << false << 5173 << u"vite"_s << QStringList{u".dev-key.pem"_s}
                          << u"https://localhost:5173"_s;
        // A .pem file alone is not enough; its name decides. The rows below add that case matters
        // and that subfolders are not searched.
        row("cert.pem only") << true << false << 5173 << u"vite"_s << QStringList{u"cert.pem"_s}
                             << u"http://localhost:5173"_s;
        row("names are case-sensitive")
            << true << false << 5173 << u"vite"_s
            << QStringList{u"Localhost.pem"_s, u"dev-KEY.pem"_s} << u"http://localhost:5173"_s;
        row("key one level down") << true << false << 5173 << u"vite"_s
                                  << QStringList{u"certs/localhost-key.pem"_s}
                                  << u"http://localhost:5173"_s;
        row("key, https off") << false << false << 5173 << u"vite"_s
                              << QStringList{u"localhost-key.pem"_s} << u"http://localhost:5173"_s;
        // A root that cannot be read counts as one without a key: the address is still given, with
        // http.
        row("root cannot be listed")
            << true << false << 5173 << u"/nonexistent/tw"_s << none << u"http://localhost:5173"_s;
        // The current folder holds a key; an empty root must not stand for it.
        row("empty root") << true << false << 5173 << u""_s << none << u"http://localhost:5173"_s;
    }
    void url()
    {
        QFETCH(bool, useHTTPS);
        QFETCH(bool, loopbackIP);
        QFETCH(int, port);
        QFETCH(QString, root);
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        // Settings are changed before the store is built and scans, so scan and address see the
        // same values.
        m_settings->update([&](SettingsData &data) {
            data.useHTTPS = useHTTPS;
            data.host = loopbackIP ? AddressHost::loopbackIP : AddressHost::localhost;
        });
        const QString current = QDir::currentPath();
        // The current folder is given a key on purpose. Were an empty root resolved against it,
        // the "empty root" row would yield https and fail.
        QVERIFY(QDir::setCurrent(makeFolder(u"current"_s, {u"localhost-key.pem"_s})));
        std::optional<QString> projectRoot;
        // "-" leaves the optional unset, "vite" makes a folder named after the row, so that no row
        // finds another's key files, and anything else, such as "" or "/nonexistent/tw", is used
        // literally.
        if (root != u"-")
            projectRoot = root == u"vite"
                              ? makeFolder(QString::fromUtf8(QTest::currentDataTag()), files)
                              : root;
        // The project folder is looked at with the scan that publishes the listener.
        const ListeningPort shown = listener(Port(port), u"node"_s, projectRoot);
        PortStore store(*m_settings, scanning({shown}));
        QVERIFY(published(store));
        // The scan is over, so the folder can be put back; asking for the address no longer
        // depends on it.
        QDir::setCurrent(current);
        const auto address = store.url(shown);
        QVERIFY(address);
        QCOMPARE(address->toString(), expected);
    }

    // Typing in the search field reads every row's address again: no address waits on the
    // disk. The certificate seen is the one the last scan found, until the next scan.
    void urlFollowsTheScanNotTheDisk()
    {
        const QString root = makeFolder(u"scanned"_s, {u"localhost-key.pem"_s});
        const ListeningPort vite = listener(5173, u"node"_s, root);
        PortStore store(*m_settings, scanning({vite}));
        QVERIFY(published(store));
        QCOMPARE(store.url(vite)->toString(), u"https://localhost:5173"_s);

        // The key is gone from the disk, yet the next line still expects https, because no scan
        // has run since.
        QVERIFY(QFile::remove(root + u"/localhost-key.pem"_s));
        QCOMPARE(store.url(vite)->toString(), u"https://localhost:5173"_s);
        // The spy is created after the first scan has been published, so the one signal expected
        // below belongs to the second scan alone.
        QSignalSpy changes(&store, &PortStore::portsChanged);
        QVERIFY(published(store));
        QCOMPARE(store.url(vite)->toString(), u"http://localhost:5173"_s);
        // The same listeners, another address: the rows are told.
        QCOMPARE(changes.size(), 1);
    }

    void copyPutsTextOnTheClipboard_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("process");
        QTest::addColumn<bool>("loopbackIP");
        QTest::addColumn<QString>("text");

        const auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
        row("URL of a web server")
            << u"url"_s << 3000 << u"node"_s << false << u"http://localhost:3000"_s;
        row("URL by loopback IP") << u"url"_s << 3000 << u"node"_s << true
                                  << u"http://127.0.0.1:3000"_s;
        // A database has no page to browse, so copying its URL gives the plain address and port
        // without a scheme.
        row("URL of a database") << u"url"_s << 5432 << u"postgres"_s << false
                                 << u"127.0.0.1:5432"_s;
        row("address") << u"address"_s << 3000 << u"node"_s << false << u"127.0.0.1:3000"_s;
        row("address by loopback IP")
            << u"address"_s << 8080 << u"node"_s << true << u"127.0.0.1:8080"_s;
        row("pid") << u"pid"_s << 3000 << u"node"_s << false << u"4242"_s;
    }
    void copyPutsTextOnTheClipboard()
    {
        QFETCH(QString, action);
        QFETCH(int, port);
        QFETCH(QString, process);
        QFETCH(bool, loopbackIP);
        QFETCH(QString, text);
        m_settings->update([&](SettingsData &data) {
            data.host = loopbackIP ? AddressHost::loopbackIP : AddressHost::localhost;
        });
        // The clipboard is not reset by init(). This marker keeps a copy that does nothing from
        // passing on text left by an earlier row.
        QGuiApplication::clipboard()->setText(u"before"_s);
        const ListeningPort target = listener(Port(port), process);
        if (action == u"url")
            m_store->copyURL(target);
        else if (action == u"address")
            m_store->copyAddress(target);
        else
            m_store->copyPID(target);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        QCOMPARE(toastText(), (action == u"pid" ? u"Copied pid "_s : u"Copied "_s) + text);
        // Copying changes nothing that could be taken back, so its toast carries no undo, unlike
        // the one from hide().
        QVERIFY(!m_store->toast()->undo);
    }

    void hideAddsARuleUntilUndo_data()
    {
        QTest::addColumn<QString>("route"); // list, this or other
        QTest::addColumn<bool>("toList");
        // Hiding the listener whose detail screen is open must lead back to the list, since that
        // row is gone. A detail screen of another listener stays open.
        QTest::newRow("from the list") << u"list"_s << true;
        QTest::newRow("from its detail screen") << u"this"_s << true;
        QTest::newRow("from another detail screen") << u"other"_s << false;
    }
    void hideAddsARuleUntilUndo()
    {
        QFETCH(QString, route);
        QFETCH(bool, toList);
        const ListeningPort node = listener(3000, u"node"_s);
        // Shares port 3000 with node but has another process name, while "other" shares the name
        // but not the port. Both must stay visible, so a rule that matched on port or process
        // alone would fail.
        ListeningPort python = listener(3000, u"python3"_s);
        python.pid = 77;
        const ListeningPort other = listener(3001, u"node"_s);
        m_store->setPorts({node, python, other});
        if (route != u"list")
            m_store->setRoute(Route::detail(route == u"this" ? node.id() : other.id()));
        // Default settings may already contain rules, so the test compares with this copy rather
        // than with an empty list.
        const QList<HiddenRule> rulesBefore = m_settings->data().hidden;

        m_store->hide(node);
        // The new rule is expected at the end of the list. It covers the single port as the range
        // 3000 to 3000, and is marked as not belonging to the system.
        const HiddenRule rule = m_settings->data().hidden.last();
        QCOMPARE(m_settings->data().hidden.size(), rulesBefore.size() + 1);
        QCOMPARE(rule.lower, Port(3000));
        QCOMPARE(rule.upper, Port(3000));
        QCOMPARE(rule.process, u"node"_s);
        QCOMPARE(rule.reason, u"Hidden by you"_s);
        QVERIFY(!rule.isSystem);
        QCOMPARE(m_store->visible(), (QList<ListeningPort>{python, other}));
        QCOMPARE(toastText(), u"Hid :3000"_s);
        QCOMPARE(m_store->route().isList(), toList);

        // Undo must bring back the exact earlier rules, and with them the hidden row in its old
        // position. The route is not checked after this.
        m_store->toast()->undo();
        QCOMPARE(m_settings->data().hidden, rulesBefore);
        QCOMPARE(m_store->visible(), (QList<ListeningPort>{node, python, other}));
    }

    void undoOfHideOutlivesNoStore()
    {
        m_store->hide(listener(3000));
        // The callable is copied out because the toast belongs to the store, which is destroyed
        // two lines below.
        const auto undo = m_store->toast()->undo;
        // Taken after hide(), so it includes the new rule. Calling undo once the store is gone
        // must do nothing, which leaves that rule in place.
        const auto rules = m_settings->data().hidden;
        m_store.reset();
        undo();
        QCOMPARE(m_settings->data().hidden, rules);
    }

    void togglePin_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("pins") << QStringList{} << QStringList{u"3000"_s};
        QTest::newRow("appends") << QStringList{u"5173"_s} << QStringList{u"5173"_s, u"3000"_s};
        QTest::newRow("unpins") << QStringList{u"5173"_s, u"3000"_s} << QStringList{u"5173"_s};
        // Unpinning removes one match, not all: "3000, 8080, 3000" becomes "8080, 3000", and port
        // 3000 is still pinned by the second item.
        QTest::newRow("first occurrence only")
            << QStringList{u"3000"_s, u"8080"_s, u"3000"_s} << QStringList{u"8080"_s, u"3000"_s};
    }
    void togglePin()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        m_settings->update([&](SettingsData &data) { data.pinned = before; });
        m_store->togglePin(listener(3000));
        QCOMPARE(m_settings->data().pinned, after);
    }

    void projectFolderIsAnExistingDirectory_data()
    {
        QTest::addColumn<QString>("root");             // "-": no project
        QTest::addColumn<QString>("workingDirectory"); // "-": none
        QTest::addColumn<QString>("folder");           // empty: none
        // Placeholders for folders that the test function creates; its resolve() puts in the real
        // paths, for the inputs and the expected folder alike.
        const QString app = u"{app}"_s;
        const QString cwd = u"{cwd}"_s;
        const auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
        row("project root") << app << cwd << app;
        row("empty root: working directory") << u""_s << cwd << cwd;
        row("no project: working directory") << u"-"_s << cwd << cwd;
        row("empty working directory") << u"-"_s << u""_s << u""_s;
        row("neither") << u"-"_s << u"-"_s << u""_s;
        row("empty root, no working directory") << u""_s << u"-"_s << u""_s;
        // A root that is set but missing does not fall back to the working directory, although
        // that one exists here. The fallback is for an empty root or no project.
        row("root that has gone") << u"{gone}"_s << cwd << u""_s;
        // "src" does exist below the folder the test makes current, so this row fails if a
        // relative path is accepted.
        row("relative working directory") << u"-"_s << u"src"_s << u""_s;
        row("a file, not a folder") << u"{file}"_s << u"-"_s << u""_s;
    }
    void projectFolderIsAnExistingDirectory()
    {
        QFETCH(QString, root);
        QFETCH(QString, workingDirectory);
        QFETCH(QString, folder);
        // The name holds a space, a semicolon and "$(x)", which a shell would interpret; the
        // folder must reach the handler unchanged.
        const QString app = makeFolder(u"my app; $(x)"_s);
        const QString cwd = makeFolder(u"cwd"_s, {u"src/"_s});
        // The text is taken by value because replace() edits it in place. Values without a
        // placeholder, such as "" or "src", come out as they went in.
        const auto resolve = [&](QString text) {
            return text.replace(u"{app}"_s, app)
                .replace(u"{cwd}"_s, cwd)
                .replace(u"{gone}"_s, m_root.filePath(u"gone"_s))
                .replace(u"{file}"_s, app + u"/package.json"_s);
        };
        QFile(app + u"/package.json"_s).open(QIODevice::WriteOnly);
        const QString current = QDir::currentPath();
        QDir::setCurrent(cwd); // a relative path must not name the program's own folder
        const ListeningPort target = listener(
            3000, u"node"_s, root == u"-" ? std::nullopt : std::optional(resolve(root)),
            workingDirectory == u"-" ? std::nullopt : std::optional(resolve(workingDirectory)));
        // The question and the action must agree: where canOpenProject() says no, openInEditor()
        // must open nothing at all.
        QCOMPARE(m_store->canOpenProject(target), !folder.isEmpty());
        // Without an editor, the default handler shows the folder.
        m_store->openInEditor(target);
        QDir::setCurrent(current);
        QCOMPARE(m_handler.opened, folder.isEmpty()
                                       ? QList<QUrl>()
                                       : QList<QUrl>{QUrl::fromLocalFile(resolve(folder))});
    }

    void openUsesTheChosenBrowser_data()
    {
        QTest::addColumn<QString>("browser"); // empty: none chosen
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("launched");
        QTest::newRow("chosen and installed") << u"firefox.desktop"_s << true << false << true;
        // An entry with Hidden=true counts as not installed, so the address goes to the default
        // handler, as it does when the entry is missing.
        QTest::newRow("chosen, hidden") << u"firefox.desktop"_s << true << true << false;
        QTest::newRow("chosen, missing") << u"firefox.desktop"_s << false << false << false;
        // Firefox is installed in this row but not chosen, and must not be picked by itself.
        // Editors and terminals differ here: without a choice they are looked up in a catalogue.
        QTest::newRow("none chosen") << u""_s << true << false << false;
    }
    void openUsesTheChosenBrowser()
    {
        QFETCH(QString, browser);
        QFETCH(bool, installed);
        QFETCH(bool, hidden);
        QFETCH(bool, launched);
        if (installed)
            writeEntry(u"firefox.desktop"_s, recorder() + u" --new-tab %u"_s, hidden);
        m_settings->update([&](SettingsData &data) {
            data.host = AddressHost::loopbackIP;
            // Left untouched when none is chosen, so the row tests the setting's default value.
            if (!browser.isEmpty())
                data.browserBundleID = browser;
        });
        m_store->open(listener(5173));
        const QUrl address(u"http://127.0.0.1:5173"_s);
        if (launched) {
            // %u in the entry is replaced by the address, which must arrive as one argument after
            // "--new-tab". The default handler must then stay unused, or the page would open
            // twice.
            QCOMPARE(takeLaunchRecord(record()).mid(1),
                     (QStringList{u"--new-tab"_s, address.toString()}));
            QVERIFY(m_handler.opened.isEmpty());
        } else {
            QCOMPARE(m_handler.opened, QList<QUrl>{address});
        }
    }

    void openInEditorFindsAnEditor_data()
    {
        QTest::addColumn<QString>("editor"); // empty: none chosen
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("launched"); // the entry that ran; empty: default handler
        QTest::newRow("chosen") << u"cursor.desktop"_s
                                << QStringList{u"code.desktop"_s, u"cursor.desktop"_s}
                                << u"cursor.desktop"_s;
        QTest::newRow("chosen, missing: default handler")
            << u"cursor.desktop"_s << QStringList{u"code.desktop"_s} << u""_s;
        QTest::newRow("none chosen: first of the catalogue")
            << u""_s << QStringList{u"sublime_text.desktop"_s, u"dev.zed.Zed.desktop"_s}
            << u"dev.zed.Zed.desktop"_s;
        QTest::newRow("none chosen, none installed") << u""_s << QStringList{} << u""_s;
    }
    void openInEditorFindsAnEditor()
    {
        QFETCH(QString, editor);
        QFETCH(QStringList, installed);
        QFETCH(QString, launched);
        offerApps(installed, u" %F"_s, &SettingsData::editorBundleID, editor);
        const QString folder = makeFolder(u"-n \"quoted\" 'x' ; rm"_s);
        m_store->openInEditor(listener(3000, u"node"_s, folder));
        if (launched.isEmpty()) {
            QCOMPARE(m_handler.opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
        } else {
            QCOMPARE(takeLaunchRecord(record()).mid(1), (QStringList{launched, folder}));
            QVERIFY(m_handler.opened.isEmpty());
        }
    }

    void openTerminalFindsATerminal_data()
    {
        QTest::addColumn<QString>("terminal"); // empty: none chosen
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("launched"); // the entry or program that ran; empty: none
        QTest::newRow("chosen") << u"org.kde.konsole.desktop"_s
                                << QStringList{u"org.gnome.Terminal.desktop"_s,
                                               u"org.kde.konsole.desktop"_s}
                                << u"org.kde.konsole.desktop"_s;
        QTest::newRow("chosen, missing: first of the catalogue")
            << u"org.kde.konsole.desktop"_s
            << QStringList{u"xfce4-terminal.desktop"_s, u"org.gnome.Console.desktop"_s}
            << u"org.gnome.Console.desktop"_s;
        QTest::newRow("none installed: the system's terminal")
            << u""_s << QStringList{} << u"x-terminal-emulator"_s;
        QTest::newRow("no terminal at all") << u""_s << QStringList{} << u""_s;
    }
    void openTerminalFindsATerminal()
    {
        QFETCH(QString, terminal);
        QFETCH(QStringList, installed);
        QFETCH(QString, launched);
        offerApps(installed, QString(), &SettingsData::terminalBundleID, terminal);
        const QString bin = m_root.filePath(u"alternatives"_s);
        if (launched == u"x-terminal-emulator") {
            QVERIFY(writeLaunchRecorder(bin + u"/x-terminal-emulator"_s, record()).isEmpty());
        } else {
            QFile::remove(bin + u"/x-terminal-emulator"_s);
        }
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin));
        const QString folder = makeFolder(u"project $(id) & more"_s);
        m_store->openTerminal(listener(3000, u"node"_s, std::nullopt, folder));
        qputenv("PATH", path);
        if (launched.isEmpty())
            QVERIFY(!QFile::exists(record()));
        else if (launched == u"x-terminal-emulator")
            QCOMPARE(takeLaunchRecord(record()), QStringList{folder});
        else
            QCOMPARE(takeLaunchRecord(record()), (QStringList{folder, launched}));
        QVERIFY(m_handler.opened.isEmpty());
    }
};

int main(int argc, char **argv)
{
    // Must come before the application object, which loads its platform plugin while being
    // constructed. With "offscreen" the test, clipboard included, runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    PortStoreActionsTest test;
    // The result is nonzero when tests fail, so it serves as the exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_portstoreactions.moc"
