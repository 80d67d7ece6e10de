/*
 * Checks that BoundedFile returns bytes only for a regular file of at most projectFileLimit bytes,
 * and text only for valid UTF-8. Each row describes one entry, which writeTree() puts into a fresh
 * temporary folder before it is read. Whatever cannot be read within these rules has to come back
 * as an empty optional.
 */
#include "BoundedFile.h"
#include "ProjectTree.h"

#include <QTemporaryDir>
#include <QTest>

using namespace TideWardenKit;
using namespace Qt::StringLiterals;

// Whatever lies at a project file's name, the read answers at once and never holds more
// than the limit in memory: these rows hang or exhaust memory with an unbounded reader.
class BoundedFileTest : public QObject
{
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("present");
        QTest::addColumn<qsizetype>("size");

        const qsizetype limit = BoundedFile::projectFileLimit;
        QTest::newRow("small file") << QByteArray("{}") << true << qsizetype(2);
        QTest::newRow("empty file") << QByteArray() << true << qsizetype(0);
        // The limit is inclusive: this size is still read, and one byte more gives nothing at all,
        // not a shortened text.
        QTest::newRow("exactly the limit") << QByteArray(limit, ' ') << true << limit;
        QTest::newRow("one byte over") << QByteArray(limit + 1, ' ') << false << qsizetype(0);
        // The target holds the six bytes "target", so a size of 6 shows that the link was
        // followed.
        QTest::newRow("link to a regular file")
            << QByteArray("@link {root}/target") << true << qsizetype(6);
        // Opening a FIFO for reading normally blocks until a writer appears.
        QTest::newRow("FIFO without a writer") << QByteArray("@fifo") << false << qsizetype(0);
        QTest::newRow("link to /dev/zero")
            << QByteArray("@link /dev/zero") << false << qsizetype(0);
        // Sparse, so it takes up hardly any disk space; its size does not fit into a signed 32-bit
        // number.
        QTest::newRow("3 GB sparse file")
            << QByteArray("@size 3000000000") << false << qsizetype(0);
        QTest::newRow("dangling link")
            << QByteArray("@link {root}/nothing") << false << qsizetype(0);
    }

    void read()
    {
        QFETCH(QByteArray, entry);
        QFETCH(bool, present);
        QTemporaryDir root;
        // An empty text from writeTree() means that the tree was built.
        QCOMPARE(writeTree(root.path(), {{u"target"_s, "target"}, {u"package.json"_s, entry}}),
                 QString());
        const auto bytes = BoundedFile::read(root.filePath(u"package.json"_s));
        QCOMPARE(bytes.has_value(), present);
        // The size column is compared only for rows that expect content.
        if (present)
            QTEST(bytes->size(), "size");
    }

    void folderIsAbsent()
    {
        QTemporaryDir root;
        QVERIFY(!BoundedFile::read(root.path()));
        QVERIFY(!BoundedFile::read(root.filePath(u"missing"_s)));
    }

    void text_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("present");
        QTest::newRow("ASCII") << QByteArray("ref: refs/heads/main\n") << true;
        QTest::newRow("UTF-8") << QByteArray("{\"name\": \"caf\xc3\xa9\"}") << true;
        QTest::newRow("stray continuation byte") << QByteArray("{\"name\": \"caf\xa9\"}") << false;
        // These two bytes spell "/" in a longer form than necessary, which UTF-8 forbids.
        QTest::newRow("overlong encoding") << QByteArray("\xc0\xaf") << false;
        // The byte c3 announces a second byte that never comes.
        QTest::newRow("cut inside the last character") << QByteArray("caf\xc3") << false;
    }

    void text()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir root;
        QCOMPARE(writeTree(root.path(), {{u"file"_s, bytes}}), QString());
        const auto text = BoundedFile::readText(root.filePath(u"file"_s));
        QTEST(text.has_value(), "present");
        // Converting back must give the same bytes, so no character was dropped or replaced on the
        // way.
        if (text)
            QCOMPARE(text->toUtf8(), bytes);
    }
};

QTEST_GUILESS_MAIN(BoundedFileTest)
#include "tst_boundedfile.moc"
