// Showing a folder in the file manager, against a stand-in FileManager1 service on a
// private session bus, and the fallback to the folder's default handler without one.

#include "DesktopSession.h"
#include "FileManager.h"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Records what a file manager would be asked to show.
class StandInFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QStringList> shown;

public slots:
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        shown.append(uris);
    }
};

// Stands in for the desktop's default handler of file URLs.
class FolderOpener : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};

class RevealTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrivateBus> m_bus;
    QTemporaryDir m_root;
    FolderOpener m_opener;

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_bus = std::make_unique<PrivateBus>();
        QVERIFY2(m_bus->error().isEmpty(), qPrintable(m_bus->error()));
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        QDesktopServices::setUrlHandler(u"file"_s, &m_opener, "open");
    }

    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(u"file"_s); }

    void showItemsGetsTheFolderElseTheFolderOpens()
    {
        const QString shownFolder = m_root.filePath(u"my project \"one\" #1"_s);
        const QString openedFolder = m_root.filePath(u"project two"_s);

        StandInFileManager fileManager;
        {
            QDBusConnection service =
                QDBusConnection::connectToBus(m_bus->address(), u"file-manager"_s);
            QVERIFY(service.registerObject(u"/org/freedesktop/FileManager1"_s, &fileManager,
                                           QDBusConnection::ExportAllSlots));
            QVERIFY(service.registerService(u"org.freedesktop.FileManager1"_s));
        }
        TideWarden::Platform::FileManager::reveal(shownFolder);
        QTRY_COMPARE(
            fileManager.shown,
            (QList<QStringList>{{QUrl::fromLocalFile(shownFolder).toString(QUrl::FullyEncoded)}}));
        QVERIFY(QDBusConnection(u"file-manager"_s)
                    .unregisterService(u"org.freedesktop.FileManager1"_s));
        QDBusConnection::disconnectFromBus(u"file-manager"_s);

        // Replies come back in order, so once the second one has been handled the first
        // has too: only the folder nobody could show was opened.
        TideWarden::Platform::FileManager::reveal(openedFolder);
        QTRY_COMPARE(m_opener.opened, QList<QUrl>{QUrl::fromLocalFile(openedFolder)});
        QCOMPARE(fileManager.shown.size(), 1);
    }
};

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    RevealTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reveal.moc"
