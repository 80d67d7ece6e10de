/*
 * Feeds recorded /proc text and raw address bytes to the ProcFs and SocketDiag parsers and
 * compares what they return, so the results don't depend on the processes or sockets of the host.
 * QtTest pairs a slot with the _data() function of the same name: that function fills a table, and
 * the slot then runs once per row, fetching its columns by name. Slots without a table hold their
 * input inline. Rows share no state, so a changed parser shows up as the named row that broke.
 */
#include "ProcFs.h"
#include "SocketDiag.h"

#include <QTest>

#include <arpa/inet.h>

using namespace TideWardenKit;
using namespace Qt::StringLiterals;

// Makes Exposure known to the Qt metatype system, so that addresses_data() can have a column of it
// and addresses() can compare against that column.
Q_DECLARE_METATYPE(Exposure)

class ProcFsTest : public QObject
{
    Q_OBJECT

private slots:
    void statLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QChar>("state");
        QTest::addColumn<int>("ppid");
        QTest::addColumn<quint64>("utime");
        QTest::addColumn<quint64>("stime");
        QTest::addColumn<quint64>("start");

        // Fields 14 (utime) to 25.
        const QByteArray tail = " 17 4 0 0 20 0 1 0 987654 123 45 18446744073709551615";
        // The part before the tail must hold exactly fields 1 to 13, or the tail shifts. Here
        // utime is 17, stime 4 and field 22, the start time, 987654. The closing
        // 18446744073709551615 is the largest unsigned 64-bit number, a value that a signed parse
        // could not hold.
        QTest::newRow("plain") << QByteArray("812 (postgres) S 1 812 812 0 -1 4194560 1 2 3 4") +
                                      tail
                               << true << QChar(u'S') << 1 << quint64(17) << quint64(4)
                               << quint64(987654);
        // A process name may hold spaces and parentheses, so fields can only be counted from the
        // last ')'. Cutting at the first one would take "b)" for the state instead of R.
        QTest::newRow("name with spaces and parens")
            << QByteArray("99 (a) b) (c d) R 42 1 1 0 -1 0 0 0 0 0") + tail << true << QChar(u'R')
            << 42 << quint64(17) << quint64(4) << quint64(987654);
        QTest::newRow("zombie") << QByteArray("7 (x) Z 3 1 1 0 -1 0 0 0 0 0") + tail << true
                                << QChar(u'Z') << 3 << quint64(17) << quint64(4) << quint64(987654);
        // This line ends at field 20, two before the start time. Its utime 5 and stime 6 are
        // readable, yet the whole line is refused rather than returned half filled.
        QTest::newRow("truncated before start time")
            << QByteArray("7 (x) S 3 1 1 0 -1 0 0 0 0 0 5 6 0 0 20 0 1") << false << QChar() << 0
            << quint64(0) << quint64(0) << quint64(0);
        QTest::newRow("no closing paren") << QByteArray("7 (x S 3") << false << QChar() << 0
                                          << quint64(0) << quint64(0) << quint64(0);
        // "3x" starts with a digit, so a number parse that stops at the first bad character would
        // return 3; the row demands that the whole field is numeric.
        QTest::newRow("garbage in ppid")
            << QByteArray("7 (x) S 3x 1 1 0 -1 0 0 0 0 0") + tail << false << QChar() << 0
            << quint64(0) << quint64(0) << quint64(0);
    }

    void statLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, valid);
        // The view borrows the bytes of line, which lives until the slot returns. The length is
        // passed along, so no terminating NUL is relied on.
        const auto fields =
            ProcFs::parseStat(std::string_view(line.constData(), size_t(line.size())));
        QCOMPARE(fields.has_value(), valid);
        // Rows for refused lines carry placeholder values only, and fields is empty for them, so
        // it must not be dereferenced below.
        if (!valid)
            return;
        // QTEST needs the exact type of the column, hence the conversions to QChar and int here
        // and on the next check.
        QTEST(QChar(QLatin1Char(fields->state)), "state");
        QTEST(int(fields->parentPID), "ppid");
        QTEST(fields->userTicks, "utime");
        QTEST(fields->systemTicks, "stime");
        QTEST(fields->startTicks, "start");
    }

    void effectiveUid()
    {
        const std::string_view status = "Name:\tbash\nUmask:\t0022\nState:\tS (sleeping)\n"
                                        "Uid:\t1000\t1001\t1002\t1003\nGid:\t5\t5\t5\t5\n";
        // The Uid line lists the real, effective, saved and file system ids in that order; four
        // different numbers prove that the second, 1001, is taken. The Umask line before it also
        // begins with U and must not match.
        QCOMPARE(ProcFs::parseEffectiveUid(status), std::optional<Uid>(1001));
        QCOMPARE(ProcFs::parseEffectiveUid("Name:\tx\nGid:\t1\t1\n"), std::nullopt);
        // A Uid line with only the real id gives no result; 1000 is not used in place of the
        // missing effective id.
        QCOMPARE(ProcFs::parseEffectiveUid("Name:\tx\nUid:\t1000\n"), std::nullopt);
    }

    void commandLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("arguments");
        // The explicit length keeps the embedded NULs, at which a plain literal would end: 5 + 10
        // + 7 + 5 = 27 bytes. The literal is split before 3000 because "\03000" would be read as
        // an octal escape.
        QTest::newRow("usual") << QByteArray("node\0server.js\0--port\0"
                                             "3000\0",
                                             27)
                               << QStringList{u"node"_s, u"server.js"_s, u"--port"_s, u"3000"_s};
        QTest::newRow("empty argument after argv0")
            << QByteArray("prog\0\0last\0", 11) << QStringList{u"prog"_s, u""_s, u"last"_s};
        // A NUL ends an argument rather than separating two. So these 6 bytes give "prog" and one
        // empty argument: dropping empty pieces would lose the second, and a plain split would add
        // a third.
        QTest::newRow("trailing empty argument")
            << QByteArray("prog\0\0", 6) << QStringList{u"prog"_s, u""_s};
        // A process can overwrite its argument area with a title. Without any NUL the whole text
        // is one argument, and its spaces do not split it.
        QTest::newRow("rewritten title without NUL")
            << QByteArray("nginx: master process") << QStringList{u"nginx: master process"_s};
        QTest::newRow("empty") << QByteArray() << QStringList();
        QTest::newRow("invalid UTF-8 is repaired")
            << QByteArray("a\xff\0", 3) << QStringList{u"a\uFFFD"_s};
    }

    void commandLines()
    {
        QFETCH(QByteArray, bytes);
        QTEST(ProcFs::parseCmdline(bytes), "arguments");
    }

    void environments()
    {
        // Five entries in 34 bytes: the first '=' ends the name, an entry without '=' is dropped,
        // an empty value is kept, and the later of two entries for A replaces "b=c".
        const QByteArray bytes("A=b=c\0NOEQUALS\0EMPTY=\0A=later\0B=2\0", 34);
        const QHash<QString, QString> environment = ProcFs::parseEnviron(bytes);
        const QHash<QString, QString> expected{
            {u"A"_s, u"later"_s}, {u"EMPTY"_s, u""_s}, {u"B"_s, u"2"_s}};
        QCOMPARE(environment, expected);
        // The last entry counts even when no NUL follows it.
        QCOMPARE(ProcFs::parseEnviron(QByteArray("X=y=z", 5)).value(u"X"_s), u"y=z"_s);
    }

    void names_data()
    {
        QTest::addColumn<QByteArray>("comm");
        QTest::addColumn<QString>("exe");
        QTest::addColumn<QString>("argv0");
        QTest::addColumn<QString>("name");
        QTest::newRow("short") << QByteArray("node") << u"/usr/bin/node"_s << u"node"_s
                               << u"node"_s;
        // The kernel keeps at most 15 bytes of a name, and "com.docker.back" has exactly 15, so it
        // may be cut. The file name of the executable begins with it and supplies the rest.
        QTest::newRow("cut, from exe")
            << QByteArray("com.docker.back") << u"/x/com.docker.backend"_s << u"backend"_s
            << u"com.docker.backend"_s;
        QTest::newRow("cut, from argv0")
            << QByteArray("postgres-worker") << u"/usr/bin/other"_s
            << u"/opt/postgres-worker-pool"_s << u"postgres-worker-pool"_s;
        QTest::newRow("cut, nothing matches")
            << QByteArray("abcdefghijklmno") << u"/bin/x"_s << u"y"_s << u"abcdefghijklmno"_s;
        // With 14 bytes the name is below the limit and therefore complete, even though the
        // executable's name happens to begin with the same letters.
        QTest::newRow("14 bytes is not cut")
            << QByteArray("abcdefghijklmn") << u"/bin/abcdefghijklmnop"_s << u""_s
            << u"abcdefghijklmn"_s;
        // Seven two-byte letters and the first byte of the eighth.
        const QString cyrillic = u"разработка"_s;
        // The cut counts bytes, not letters: 15 bytes end in the middle of the eighth letter. The
        // match has to be made on bytes, since decoding first would put a replacement character
        // where the real letter belongs.
        QTest::newRow("cut inside a character")
            << cyrillic.toUtf8().first(15) << u"/usr/bin/"_s + cyrillic << u""_s << cyrillic;
        // With nothing to complete it, the seven whole letters remain and the stray byte becomes
        // U+FFFD.
        QTest::newRow("cut inside a character, nothing matches")
            << cyrillic.toUtf8().first(15) << u"/bin/x"_s << u""_s << u"разрабо\uFFFD"_s;
    }

    void names()
    {
        QFETCH(QByteArray, comm);
        QFETCH(QString, exe);
        QFETCH(QString, argv0);
        QTEST(ProcFs::completeName(comm, exe, argv0), "name");
    }

    void deletedExecutable()
    {
        // Linux appends " (deleted)" to the exe link of a process whose binary was removed or
        // replaced; a path without that suffix passes through unchanged.
        QCOMPARE(ProcFs::stripDeleted(u"/usr/bin/node (deleted)"_s), u"/usr/bin/node"_s);
        QCOMPARE(ProcFs::stripDeleted(u"/usr/bin/node"_s), u"/usr/bin/node"_s);
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Exposure>("exposure");
        QTest::addColumn<bool>("ipv6");
        QTest::newRow("v4 wildcard")
            << u"0.0.0.0"_s << u"0.0.0.0"_s << Exposure::allInterfaces() << false;
        QTest::newRow("v4 loopback")
            << u"127.0.0.1"_s << u"127.0.0.1"_s << Exposure::loopback() << false;
        QTest::newRow("v4 loopback range")
            << u"127.8.9.1"_s << u"127.8.9.1"_s << Exposure::loopback() << false;
        QTest::newRow("v4 specific") << u"192.168.1.5"_s << u"192.168.1.5"_s
                                     << Exposure::specific(u"192.168.1.5"_s) << false;
        QTest::newRow("v6 wildcard") << u"::"_s << u"::"_s << Exposure::allInterfaces() << true;
        QTest::newRow("v6 loopback") << u"::1"_s << u"::1"_s << Exposure::loopback() << true;
        QTest::newRow("v4-mapped is specific") << u"::ffff:127.0.0.1"_s << u"::ffff:127.0.0.1"_s
                                               << Exposure::specific(u"::ffff:127.0.0.1"_s) << true;
        QTest::newRow("v6 compressed")
            << u"fe80:0:0:0:0:0:0:1"_s << u"fe80::1"_s << Exposure::specific(u"fe80::1"_s) << true;
    }

    void addresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, ipv6);
        // Sixteen bytes fit either family; IPv4 fills the first four. inet_pton writes network
        // byte order and returns 1 only for an address it could parse, so a mistyped row fails
        // here rather than in the decoder.
        unsigned char bytes[16] = {};
        const int family = ipv6 ? AF_INET6 : AF_INET;
        QCOMPARE(inet_pton(family, address.toLatin1().constData(), bytes), 1);
        const SocketDiag::DecodedAddress decoded = SocketDiag::decodeAddress(family, bytes);
        QTEST(decoded.text, "text");
        QTEST(decoded.exposure, "exposure");
        QCOMPARE(decoded.isIPv6, ipv6);
    }

    // The fallback table when netlink is refused: only LISTEN rows with a port and inode.
    void procNetTcpTables()
    {
        // One recorded line of the table a line.
        // clang-format off
        const QByteArray tcp =
            "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
            "   0: 0100007F:0BB8 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 5001 1 0 100 0 0 10 0\n"
            "   1: 00000000:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 5002 1 0 100 0 0 10 0\n"
            "   2: 0100007F:0BB8 0100007F:D431 01 00000000:00000000 00:00000000 00000000  1000        0 5003 1 0 100 0 0 10 0\n"
            "   3: 0100007F:0000 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 5004 1\n"
            "   4: garbage\n";
        // clang-format on
        SocketDiag::ListeningSockets sockets;
        // Rows 2 to 4 must be dropped: state 01 is an established connection and not 0A for
        // LISTEN, port 0000 is no port, and the last line has no fields to read.
        SocketDiag::parseProcNetTcp(tcp, false, sockets);
        QCOMPARE(sockets.size(), 2);
        // The key is the inode. The address is a 32-bit word printed by a little-endian host, so
        // 0100007F reads backwards as 7F 00 00 01, or 127.0.0.1. The port is plain hexadecimal:
        // 0BB8 is 3000.
        QCOMPARE(sockets.value(5001),
                 (SocketInfo{3000, u"127.0.0.1"_s, false, Exposure::loopback()}));
        QCOMPARE(sockets.value(5002),
                 (SocketInfo{8080, u"0.0.0.0"_s, false, Exposure::allInterfaces()}));

        // An IPv6 address is four such words, each reversed on its own: the last one, 01000000,
        // becomes 00 00 00 01, which gives ::1. Reversing all 16 bytes at once would give a
        // different address.
        const QByteArray tcp6 =
            "  sl  local_address                         remote_address                        st "
            "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
            "   0: 00000000000000000000000001000000:1538 00000000000000000000000000000000:0000 0A "
            "00000000:00000000 00:00000000 00000000   0        0 6001 1 0 100 0 0 10 0\n"
            "   1: 00000000000000000000000000000000:0050 00000000000000000000000000000000:0000 0A "
            "00000000:00000000 00:00000000 00000000   0        0 6002 1 0 100 0 0 10 0\n";
        // The second call adds to the same table and keeps the two IPv4 entries, hence four
        // afterwards.
        SocketDiag::parseProcNetTcp(tcp6, true, sockets);
        QCOMPARE(sockets.size(), 4);
        QCOMPARE(sockets.value(6001), (SocketInfo{5432, u"::1"_s, true, Exposure::loopback()}));
        QCOMPARE(sockets.value(6002), (SocketInfo{80, u"::"_s, true, Exposure::allInterfaces()}));
    }
};

// The tests need no display. The .moc include below must stay, because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(ProcFsTest)
#include "tst_procfs.moc"
