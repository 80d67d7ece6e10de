/*
 * Writes small .desktop files into two temporary data folders and checks which file a lookup by id
 * returns, which applications the catalogue reports as installed and which notification settings
 * entry is chosen. The XDG variables are set once, before the first lookup, and both folders are
 * emptied before each data row, so a row sees just the entries it wrote itself. Programs named by
 * TryExec lie in a separate bin folder, because they are written while the table is built and must
 * outlive that emptying.
 */
#include "DesktopEntries.h"
#include "SettingsTypes.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using TideWarden::AppChoice;
namespace AppCatalog = TideWarden::AppCatalog;
namespace DesktopEntries = TideWarden::Platform::DesktopEntries;

// Entries are written into a user data folder and a system data folder, which the XDG
// variables point at, so the machine's own applications never take part.
class DesktopEntriesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;

    QString applications(const QString &dataDir) const
    {
        return m_root.filePath(dataDir + u"/applications"_s);
    }

    // The relative path may contain subfolders, so the parent of the final path is created rather
    // than the applications folder alone. A failed QVERIFY in here marks the test as failed but
    // returns from this helper only; the caller carries on.
    void writeEntry(const QString &dataDir, const QString &relativePath, const QByteArray &body)
    {
        const QString path = applications(dataDir) + u'/' + relativePath;
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(body);
    }

    // Returns the absolute path, ready to be put into a TryExec line. QVERIFY leaves a function
    // with a plain return, so it does not fit in one that returns a value.
    QString writeProgram(const QString &name, QFile::Permissions permissions)
    {
        const QString path = m_root.filePath(u"bin/"_s + name);
        QDir().mkpath(m_root.filePath(u"bin"_s));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\n");
        file.close();
        // Set after writing, because the permissions used here give the owner no write access and
        // would keep an ordinary user from opening the file for writing.
        file.setPermissions(permissions);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        qputenv("XDG_DATA_HOME", m_root.filePath(u"user"_s).toUtf8());
        qputenv("XDG_DATA_DIRS", m_root.filePath(u"system"_s).toUtf8());
        // The rows of locate depend on this order, the user folder before the system folder. If it
        // fails here, Qt Test runs none of the test functions, so the machine's real entries are
        // not searched by mistake.
        QCOMPARE(QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation),
                 (QStringList{applications(u"user"_s), applications(u"system"_s)}));
    }

    // Qt Test calls this before each row, and catalogKeepsTableOrderAndAsksAgain calls it by hand
    // to uninstall everything halfway through.
    void init()
    {
        for (const QString &dataDir : {u"user"_s, u"system"_s})
            QDir(m_root.filePath(dataDir)).removeRecursively();
    }

    void locate_data()
    {
        const QString executable = writeProgram(u"present"_s, QFile::ReadOwner | QFile::ExeOwner);
        const QString notExecutable = writeProgram(u"plain"_s, QFile::ReadOwner);
        // The Exec program is not one this test writes, yet "system entry" expects a hit: presence
        // is decided by Hidden and TryExec, not by Exec.
        const QByteArray entry = "[Desktop Entry]\nType=Application\nName=App\nExec=app %U\n";

        QTest::addColumn<QString>("userEntry");   // empty: none in the user folder
        QTest::addColumn<QString>("systemEntry"); // empty: none in the system folder
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("found"); // relative to the data folders; empty: absent

        // The return type is spelled out because a lambda would otherwise deduce a QTestData by
        // value, and that type cannot be copied.
        const auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
        const QString plain = QString::fromUtf8(entry);
        row("system entry") << u""_s << plain << u"app.desktop"_s
                            << u"system/applications/app.desktop"_s;
        row("user entry first") << plain << plain << u"app.desktop"_s
                                << u"user/applications/app.desktop"_s;
        row("no entry") << u""_s << u""_s << u"app.desktop"_s << u""_s;
        row("another id") << u""_s << plain << u"other.desktop"_s << u""_s;
        row("hidden") << u""_s << plain + u"Hidden=true\n"_s << u"app.desktop"_s << u""_s;
        row("hidden with blanks") << u""_s << plain + u"Hidden = true\n"_s << u"app.desktop"_s
                                  << u""_s;
        // The first file found for an id decides. A hidden one in the user folder ends the search
        // instead of letting it go on to the system folder, which is how a user removes a system
        // entry.
        row("hidden user entry masks the system one")
            << plain + u"Hidden=true\n"_s << plain << u"app.desktop"_s << u""_s;
        row("visible user entry over a hidden system one")
            << plain << plain + u"Hidden=true\n"_s << u"app.desktop"_s
            << u"user/applications/app.desktop"_s;
        row("Hidden=false") << u""_s << plain + u"Hidden=false\n"_s << u"app.desktop"_s
                            << u"system/applications/app.desktop"_s;
        // Only keys of the [Desktop Entry] group count, so a reader that ignored group headers
        // would wrongly drop this entry.
        row("Hidden in an action group only")
            << u""_s << plain + u"[Desktop Action new]\nHidden=true\n"_s << u"app.desktop"_s
            << u"system/applications/app.desktop"_s;
        row("TryExec executable") << u""_s << plain + u"TryExec="_s + executable + u'\n'
                                  << u"app.desktop"_s << u"system/applications/app.desktop"_s;
        row("TryExec not executable")
            << u""_s << plain + u"TryExec="_s + notExecutable + u'\n' << u"app.desktop"_s << u""_s;
        row("TryExec missing") << u""_s << plain + u"TryExec=/nonexistent/tw-app\n"_s
                               << u"app.desktop"_s << u""_s;
        // A TryExec without a slash is looked up on the PATH the test was started with, where sh
        // is expected to exist.
        row("TryExec found on PATH") << u""_s << plain + u"TryExec=sh\n"_s << u"app.desktop"_s
                                     << u"system/applications/app.desktop"_s;
        row("TryExec not on PATH")
            << u""_s << plain + u"TryExec=tw-no-such-program\n"_s << u"app.desktop"_s << u""_s;
        row("no Desktop Entry group")
            << u""_s << u"[Something Else]\nName=App\n"_s << u"app.desktop"_s << u""_s;
        // A subfolder becomes part of the id with a dash in place of the slash: vendor/app.desktop
        // has the id vendor-app.desktop. The entry column holds a path here instead of a body,
        // which place() recognises by its ending.
        row("id of a subfolder entry")
            << u""_s << u"vendor/app.desktop"_s << u"vendor-app.desktop"_s
            << u"system/applications/vendor/app.desktop"_s;
        // Joined to the applications folder, this id would lead back to the existing app.desktop,
        // so the row fails if an id is used as a path unchecked.
        row("path in the id") << u""_s << plain << u"../applications/app.desktop"_s << u""_s;
    }
    void locate()
    {
        QFETCH(QString, userEntry);
        QFETCH(QString, systemEntry);
        QFETCH(QString, id);
        QFETCH(QString, found);
        const QByteArray body = "[Desktop Entry]\nName=App\n";
        // An entry column naming a .desktop path places a plain entry at that path.
        const auto place = [&](const QString &dataDir, const QString &entry) {
            if (entry.endsWith(u".desktop"_s))
                writeEntry(dataDir, entry, body);
            else if (!entry.isEmpty())
                writeEntry(dataDir, u"app.desktop"_s, entry.toUtf8());
        };
        place(u"user"_s, userEntry);
        place(u"system"_s, systemEntry);

        const auto path = DesktopEntries::locate(id);
        QCOMPARE(path, found.isEmpty() ? std::nullopt : std::optional(m_root.filePath(found)));
        // Both functions must agree on the same files, so each row also covers isInstalled.
        QCOMPARE(DesktopEntries::isInstalled(id), !found.isEmpty());
    }

    // The Xfce entry is written first but expected second. The expected names also differ from the
    // Name=Terminal in the files, so they must come from the catalogue.
    void catalogKeepsTableOrderAndAsksAgain()
    {
        const QByteArray entry = "[Desktop Entry]\nName=Terminal\n";
        writeEntry(u"system"_s, u"xfce4-terminal.desktop"_s, entry);
        writeEntry(u"system"_s, u"com.mitchellh.ghostty.desktop"_s, entry);
        QCOMPARE(AppCatalog::installed(AppCatalog::terminals()),
                 (QList<AppChoice>{{u"com.mitchellh.ghostty.desktop"_s, u"Ghostty"_s},
                                   {u"xfce4-terminal.desktop"_s, u"Xfce Terminal"_s}}));

        // The second query has to notice that the files changed, so a list remembered from the
        // first one would fail.
        init();
        writeEntry(u"user"_s, u"org.gnome.Terminal.desktop"_s, entry);
        QCOMPARE(AppCatalog::installed(AppCatalog::terminals()),
                 (QList<AppChoice>{{u"org.gnome.Terminal.desktop"_s, u"Terminal"_s}}));
        QCOMPARE(AppCatalog::installed(AppCatalog::browsers()), QList<AppChoice>());
    }

    // The current desktop's own notification settings, else the first installed.
    void notificationSettings_data()
    {
        QTest::addColumn<QByteArray>("desktops");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("entry");
        const QStringList both{u"gnome-notifications-panel.desktop"_s,
                               u"xfce4-notifyd-config.desktop"_s};
        QTest::newRow("the desktop's own") << QByteArray("XFCE") << both << both[1];
        // The variable is a list separated by colons. Here "ubuntu" matches neither entry, and
        // "xfce" must match although the case differs from the row above.
        QTest::newRow("named second, any case") << QByteArray("ubuntu:xfce") << both << both[1];
        QTest::newRow("another desktop: the first") << QByteArray("LXQt") << both << both[0];
        // The named desktop has settings of its own, but its entry is not among those written, so
        // the choice falls back to the first installed one.
        QTest::newRow("own one not installed") << QByteArray("KDE") << both << both[0];
        QTest::newRow("none installed") << QByteArray("GNOME") << QStringList() << QString();
    }
    void notificationSettings()
    {
        QFETCH(QByteArray, desktops);
        QFETCH(QStringList, installed);
        QFETCH(QString, entry);
        for (const QString &id : installed)
            writeEntry(u"system"_s, id, "[Desktop Entry]\nName=Notifications\nExec=true\n");
        qputenv("XDG_CURRENT_DESKTOP", desktops);
        const auto found = DesktopEntries::notificationSettings();
        // Unset before the comparison, because a failing QCOMPARE leaves the function at once and
        // the variable would stay set for whatever runs next.
        qunsetenv("XDG_CURRENT_DESKTOP");
        QCOMPARE(found.value_or(QString()), entry);
    }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(DesktopEntriesTest)
#include "tst_desktopentries.moc"
