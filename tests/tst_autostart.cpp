// The login item's autostart entry, and whether the program runs installed.

#include "Autostart.h"
#include "Installation.h"

#include <QtTest>

using namespace TideWarden::Platform;
using namespace Qt::StringLiterals;

class AutostartTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void execArgument_data();
    void execArgument();
    void entryWrittenRewrittenAndRemoved();
    void isEnabled_data();
    void isEnabled();
    void unwritableConfigFails_data();
    void unwritableConfigFails();
    void liesIn_data();
    void liesIn();

private:
    // init() runs before each test function and each data row, so each starts with an empty
    // folder. Assigning the new one deletes the one before.
    std::unique_ptr<QTemporaryDir> m_config;
};

void AutostartTest::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
    // Sends the entry into the temporary folder instead of the user's own autostart folder. It has
    // to be set before the first call into Autostart.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
}

// The expected values carry two layers: the quoting of the argument, then the escaping of the
// desktop file's string value. The C++ literal adds a third layer of backslashes on top.
void AutostartTest::execArgument_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("expected");
    // Without special characters the path stays unquoted.
    QTest::newRow("plain path") << u"/home/ann/.local/bin/tidewarden"_s
                                << u"/home/ann/.local/bin/tidewarden"_s;
    QTest::newRow("space") << u"/home/ann/my apps/bin/tidewarden"_s
                           << u"\"/home/ann/my apps/bin/tidewarden\""_s;
    // A quote in the path becomes \" as an argument, and the string value doubles that backslash,
    // so the file holds two backslashes and the quote. The dollar sign goes the same way.
    QTest::newRow("quote and dollar")
        << u"/opt/a\"b$c/tidewarden"_s << u"\"/opt/a\\\\\"b\\\\$c/tidewarden\""_s;
    QTest::newRow("backtick") << u"/opt/`x`/tidewarden"_s << u"\"/opt/\\\\`x\\\\`/tidewarden\""_s;
    // Quoted: \\ at the argument level, each of those escaped again in the string value.
    QTest::newRow("backslash") << u"/opt/a\\b/tidewarden"_s << u"\"/opt/a\\\\\\\\b/tidewarden\""_s;
    // A single percent sign would start a field code such as %f, so it is doubled. That alone does
    // not call for quotes.
    QTest::newRow("percent is no field code")
        << u"/opt/100%/tidewarden"_s << u"/opt/100%%/tidewarden"_s;
    // These characters need the quotes around the argument, but no backslash of their own.
    QTest::newRow("semicolon and hash")
        << u"/opt/a;b#c/tidewarden"_s << u"\"/opt/a;b#c/tidewarden\""_s;
    // The line break is escaped at the string value level only, as one backslash and an n; a raw
    // one would end the Exec line.
    QTest::newRow("newline") << u"/opt/a\nb/tidewarden"_s << u"\"/opt/a\\nb/tidewarden\""_s;
    QTest::newRow("non-ASCII") << u"/home/zoë/bin/tidewarden"_s << u"/home/zoë/bin/tidewarden"_s;
}

void AutostartTest::execArgument()
{
    QFETCH(QString, argument);
    QFETCH(QString, expected);
    QCOMPARE(Autostart::execArgument(argument), expected);
}

void AutostartTest::entryWrittenRewrittenAndRemoved()
{
    const QString path = m_config->path() + u"/autostart/tidewarden.desktop"_s;
    QCOMPARE(Autostart::entryPath(), path);

    // The space in the path makes the quotes in the Exec line below necessary.
    QVERIFY(Autostart::setEnabled(true, u"/opt/first place/tidewarden"_s));
    QFile entry(path);
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QByteArray first = entry.readAll();
    entry.close();
    QVERIFY(first.startsWith("[Desktop Entry]\n"));
    // The leading line break in the pattern proves that the key starts a line of its own.
    QVERIFY(first.contains("\nType=Application\n"));
    QVERIFY(first.contains("\nExec=\"/opt/first place/tidewarden\"\n"));

    // Enabling again with another path must replace the entry as a whole; the check for "first
    // place" would catch leftovers of the old path.
    QVERIFY(Autostart::setEnabled(true, u"/usr/bin/tidewarden"_s));
    // The same QFile is opened again by its path, so it reads the file that is there now and not
    // the one that was replaced.
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QByteArray second = entry.readAll();
    entry.close();
    QVERIFY(second.contains("\nExec=/usr/bin/tidewarden\n"));
    QVERIFY(!second.contains("first place"));
    // Written through a temporary file renamed into place: nothing else stays behind.
    QCOMPARE(QDir(m_config->path() + u"/autostart"_s).entryList(QDir::Files | QDir::Hidden),
             QStringList{u"tidewarden.desktop"_s});

    QVERIFY(Autostart::setEnabled(false, u"/usr/bin/tidewarden"_s));
    QVERIFY(!QFile::exists(path));
    // Removing a missing entry is no failure.
    QVERIFY(Autostart::setEnabled(false, u"/usr/bin/tidewarden"_s));
}

// Two values of `entry` are markers for isEnabled() and not file contents: an empty one lets the
// program write the entry, and "/" puts a folder in its place.
void AutostartTest::isEnabled_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("expected");
    QTest::newRow("written by the program") << QByteArray() << true;
    QTest::newRow("Hidden") << QByteArray("[Desktop Entry]\nExec=tw\nHidden=true\n") << false;
    QTest::newRow("GNOME switch off, spaced")
        << QByteArray("[Desktop Entry]\nExec=tw\nX-GNOME-Autostart-enabled = false\n") << false;
    // Keys count in the [Desktop Entry] group only, so Hidden=true under an action does not switch
    // the entry off.
    QTest::newRow("keys of another group")
        << QByteArray("[Desktop Entry]\nExec=tw\n[Desktop Action a]\nHidden=true\n") << true;
    QTest::newRow("commented out") << QByteArray("[Desktop Entry]\n#Hidden=true\n") << true;
    // Without the group header the file is no valid entry, even though its one key would not hide
    // it.
    QTest::newRow("no entry group") << QByteArray("Hidden=false\n") << false;
    QTest::newRow("folder in its place") << QByteArray("/") << false;
}

void AutostartTest::isEnabled()
{
    QFETCH(QByteArray, entry);
    QFETCH(bool, expected);
    // The config folder is new, so nothing may be enabled before the row's entry is put in place.
    QVERIFY(!Autostart::isEnabled());
    if (entry.isEmpty()) {
        QVERIFY(Autostart::setEnabled(true, u"/usr/bin/tidewarden"_s));
    } else if (entry == "/") {
        // mkpath() on the entry's own path creates a folder with the entry's name.
        QVERIFY(QDir().mkpath(Autostart::entryPath()));
    } else {
        // Opening a file does not create its parent folders. The QFile goes out of scope before
        // the check below, which flushes and closes the entry.
        QVERIFY(QDir().mkpath(QFileInfo(Autostart::entryPath()).path()));
        QFile file(Autostart::entryPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(entry);
    }
    QCOMPARE(Autostart::isEnabled(), expected);
}

void AutostartTest::unwritableConfigFails_data()
{
    QTest::addColumn<QString>("blocker");
    // The result expected from switching off, while switching on has to fail in each row.
    QTest::addColumn<bool>("removable");
    // Root writes into read-only folders, so these rows block the entry in ways that stop
    // root as well.
    QTest::newRow("read-only autostart folder") << u"read-only"_s << false;
    // With a file in the folder's place no entry can exist below it, so switching off finds
    // nothing to remove and succeeds.
    QTest::newRow("a file in the autostart folder's place") << u"autostart"_s << true;
    QTest::newRow("a folder in the entry's place") << u"autostart/tidewarden.desktop"_s << false;
}

void AutostartTest::unwritableConfigFails()
{
    QFETCH(QString, blocker);
    QFETCH(bool, removable);
    const QDir root(m_config->path());
    if (blocker == u"read-only"_s) {
        if (::geteuid() == 0)
            QSKIP("root writes into read-only folders");
        // The entry is written while the folder is still writable, so that switching off has a
        // file to remove. Removing a file needs write permission on its folder, hence the failure.
        QVERIFY(Autostart::setEnabled(true, u"/usr/bin/tidewarden"_s));
        QVERIFY(QFile::setPermissions(root.filePath(u"autostart"_s),
                                      QFile::ReadOwner | QFile::ExeOwner));
    } else if (blocker == u"autostart"_s) {
        QFile file(root.filePath(blocker));
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(root.mkpath(blocker));
        // The file inside keeps the folder from being empty, so it cannot be removed by a plain
        // rmdir either.
        QFile inside(root.filePath(blocker + u"/keep"_s));
        QVERIFY(inside.open(QIODevice::WriteOnly));
    }
    QVERIFY(!Autostart::setEnabled(true, u"/usr/bin/tidewarden"_s));
    QCOMPARE(Autostart::setEnabled(false, u"/usr/bin/tidewarden"_s), removable);
    // Gives the write permission back, without which the temporary folder could not delete the
    // entry inside.
    QFile::setPermissions(root.filePath(u"autostart"_s),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void AutostartTest::liesIn_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("expected");
    QTest::newRow("in the folder") << u"prefix/bin/tidewarden"_s << u"prefix/bin"_s << true;
    QTest::newRow("trailing slash") << u"prefix/bin/tidewarden"_s << u"prefix/bin/"_s << true;
    // linked-bin is a link to prefix/bin, so the comparison has to resolve the folder before it
    // can match.
    QTest::newRow("through a linked folder")
        << u"prefix/bin/tidewarden"_s << u"linked-bin"_s << true;
    // prefix/bin/link points to build/tidewarden. Where the target lies decides, not where the
    // link lies.
    QTest::newRow("linked executable elsewhere")
        << u"prefix/bin/link"_s << u"prefix/bin"_s << false;
    // The executable must lie directly in the folder; a deeper level does not count.
    QTest::newRow("in a subfolder") << u"prefix/bin/sub/tidewarden"_s << u"prefix/bin"_s << false;
    QTest::newRow("other folder") << u"build/tidewarden"_s << u"prefix/bin"_s << false;
    QTest::newRow("missing folder") << u"prefix/bin/tidewarden"_s << u"nowhere/bin"_s << false;
    QTest::newRow("missing executable") << u"prefix/bin/none"_s << u"prefix/bin"_s << false;
}

void AutostartTest::liesIn()
{
    QFETCH(QString, executable);
    QFETCH(QString, folder);
    QFETCH(bool, expected);
    const QDir root(m_config->path());
    // Creating prefix/bin/sub also creates prefix/bin on the way.
    for (const QString &sub : {u"prefix/bin/sub"_s, u"build"_s})
        QVERIFY(root.mkpath(sub));
    for (const QString &file :
         {u"prefix/bin/tidewarden"_s, u"prefix/bin/sub/tidewarden"_s, u"build/tidewarden"_s}) {
        QFile f(root.filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // QFile::link() takes the target first and the name of the link second. Both targets exist by
    // now, so the links can be resolved.
    QVERIFY(QFile::link(root.filePath(u"prefix/bin"_s), root.filePath(u"linked-bin"_s)));
    QVERIFY(QFile::link(root.filePath(u"build/tidewarden"_s), root.filePath(u"prefix/bin/link"_s)));
    QCOMPARE(Installation::liesIn(root.filePath(executable), root.filePath(folder)), expected);
}

QTEST_GUILESS_MAIN(AutostartTest)
#include "tst_autostart.moc"
