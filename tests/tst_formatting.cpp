/*
 * Checks the text shown for uptimes, byte counts, service names, badges and strings from outside,
 * which has to be the same under two locales. main runs one class twice in a single process, as a
 * plain and as a German object; initTestCase switches the C library and Qt to German for the
 * latter, and cleanupTestCase puts both on the C locale. Most slots read rows from their _data
 * namesakes; the last two work on a huge string and on the running system's boot time, which needs
 * /proc.
 */
#include "Formatting.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>

using namespace TideWardenKit;
using namespace Qt::StringLiterals;

// Every table runs twice: in the C locale and under a German locale (C library and Qt),
// whose decimal separator is a comma.
class FormattingTest : public QObject
{
    Q_OBJECT

public:
    explicit FormattingTest(bool german) : m_german(german) {}

private slots:
    void initTestCase()
    {
        // The plain object leaves the locale alone: a C++ program starts in the "C" locale, and
        // main creates no QCoreApplication, which on Unix would apply the locale of the
        // environment to the C library.
        if (!m_german)
            return;
        // The machine need not have German compiled; build it from the locale sources.
        QVERIFY(m_locales.isValid());
        QProcess localedef;
        localedef.start(u"localedef"_s, {u"-i"_s, u"de_DE"_s, u"-f"_s, u"UTF-8"_s,
                                         m_locales.filePath(u"de_DE.utf8"_s)});
        QVERIFY2(localedef.waitForFinished(60000) && localedef.exitCode() == 0,
                 localedef.readAllStandardError().constData());
        // setlocale searches LOCPATH, so it must be set first. glibc normalises the codeset, which
        // is how "de_DE.UTF-8" finds the directory named de_DE.utf8.
        qputenv("LOCPATH", QFile::encodeName(m_locales.path()));
        QVERIFY(std::setlocale(LC_ALL, "de_DE.UTF-8"));
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Proves that the comma is in force in both libraries. Without these checks the German run
        // could silently repeat the plain one.
        QCOMPARE(std::localeconv()->decimal_point, ",");
        QCOMPARE(QLocale().toString(1.5), u"1,5"_s);
    }

    // Both locale settings belong to the process, not to the object, and main runs another object
    // in the same process. Left in place, German would leak into it.
    void cleanupTestCase()
    {
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale::c());
    }

    void uptime_data()
    {
        QTest::addColumn<qint64>("milliseconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0LL << u"<1m"_s;
        QTest::newRow("59 s") << 59'000LL << u"<1m"_s;
        QTest::newRow("59.9 s truncates") << 59'900LL << u"<1m"_s;
        QTest::newRow("in the future") << -5'000LL << u"<1m"_s;
        QTest::newRow("far in the future") << -90'061'000LL << u"<1m"_s;
        QTest::newRow("60 s") << 60'000LL << u"1m"_s;
        QTest::newRow("125 s") << 125'000LL << u"2m"_s;
        QTest::newRow("3599 s") << 3'599'000LL << u"59m"_s;
        // From an hour on two units are shown: hours with two-digit minutes, then days with
        // unpadded hours. Smaller parts are cut, not rounded: 90061 s is one day, one hour and 61
        // s, and gives "1d 1h".
        QTest::newRow("3600 s") << 3'600'000LL << u"1h 00m"_s;
        QTest::newRow("3660 s") << 3'660'000LL << u"1h 01m"_s;
        QTest::newRow("19800 s") << 19'800'000LL << u"5h 30m"_s;
        QTest::newRow("86399 s") << 86'399'000LL << u"23h 59m"_s;
        QTest::newRow("86400 s") << 86'400'000LL << u"1d 0h"_s;
        QTest::newRow("90061 s") << 90'061'000LL << u"1d 1h"_s;
        QTest::newRow("400 days 23 h") << (400 * 86'400 + 23 * 3600 + 59) * 1000LL << u"400d 23h"_s;
    }

    void uptime()
    {
        QFETCH(qint64, milliseconds);
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
        QTEST(Format::uptime(now.addMSecs(-milliseconds), now), "text");
    }

    // Instants further apart than a signed 64-bit count of milliseconds can hold.
    void uptimeOfExtremeInstants_data()
    {
        QTest::addColumn<qint64>("since"); // milliseconds since 1970
        QTest::addColumn<qint64>("now");
        QTest::addColumn<QString>("text");
        // The two instants are 10^19 ms apart, above the qint64 limit of about 9.22 × 10^18, so a
        // plain subtraction would overflow. 10^19 ms are 10^16 s, which is 115740740740 days and
        // 64000 s, and 64000 s hold 17 whole hours.
        constexpr qint64 far = 5'000'000'000'000'000'000;
        QTest::newRow("long ago") << -far << far << u"115740740740d 17h"_s;
        QTest::newRow("far in the future") << far << -far << u"<1m"_s;
        QTest::newRow("same instant") << far << far << u"<1m"_s;
    }

    void uptimeOfExtremeInstants()
    {
        QFETCH(qint64, since);
        QFETCH(qint64, now);
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(since, Qt::UTC);
        const QDateTime end = QDateTime::fromMSecsSinceEpoch(now, Qt::UTC);
        QVERIFY(start.isValid() && end.isValid());
        QTEST(Format::uptime(start, end), "text");
    }

    void bytes_data()
    {
        QTest::addColumn<quint64>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0ULL << u"0 MB"_s;
        // A megabyte is 1048576 bytes here, and ties go to the even neighbour: 0.5 gives 0, 1.5
        // gives 2 and 2.5 gives 2. These values are exact in binary, so the rows do not hinge on
        // representation error.
        QTest::newRow("half a megabyte rounds to even") << 524'288ULL << u"0 MB"_s;
        QTest::newRow("1.5 MB rounds to even") << 1'572'864ULL << u"2 MB"_s;
        QTest::newRow("2.5 MB rounds to even") << 2'621'440ULL << u"2 MB"_s;
        QTest::newRow("150 MB") << 157'286'400ULL << u"150 MB"_s;
        QTest::newRow("just under 1023.5 MB") << 1'073'217'535ULL << u"1023 MB"_s;
        // The unit follows the rounded value: 1023.5 MB would read "1024 MB".
        QTest::newRow("1023.5 MB rounds to 1024") << 1'073'217'536ULL << u"1.0 GB"_s;
        QTest::newRow("just under 1024 MB") << 1'073'741'823ULL << u"1.0 GB"_s;
        QTest::newRow("1 GB") << 1'073'741'824ULL << u"1.0 GB"_s;
        QTest::newRow("1.25 GB rounds to even") << 1'342'177'280ULL << u"1.2 GB"_s;
        QTest::newRow("1.5 GB") << 1'610'612'736ULL << u"1.5 GB"_s;
        // 2^64 - 1 bytes divided by 2^30 is just under 17179869184. The digits are not grouped,
        // and the separator is a dot in the German run too.
        QTest::newRow("largest") << ~0ULL << u"17179869184.0 GB"_s;
    }

    void bytes()
    {
        QFETCH(quint64, count);
        QTEST(Format::bytes(count), "text");
    }

    void serviceName_data()
    {
        QTest::addColumn<QString>("processName");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        const auto row = [](const char *tag, const QString &process, const QString &path,
                            const QString &name) { QTest::newRow(tag) << process << path << name; };
        row("mixed case", u"Redis-Server"_s, {}, u"Redis"_s);
        row("part of a known name", u"redis"_s, {}, u"redis"_s);
        row("unknown keeps case", u"Node"_s, {}, u"Node"_s);
        row("mysqld", u"mysqld"_s, {}, u"MySQL"_s);
        row("mongod", u"mongod"_s, {}, u"MongoDB"_s);
        row("ollama", u"ollama"_s, {}, u"Ollama"_s);
        row("memcached", u"memcached"_s, {}, u"Memcached"_s);
        row("ControlCenter", u"ControlCenter"_s, {}, u"AirPlay Receiver"_s);
        row("rapportd", u"rapportd"_s, {}, u"Continuity"_s);
        row("cupsd", u"cupsd"_s, {}, u"CUPS"_s);
        row("mailpit", u"mailpit"_s, {}, u"Mailpit"_s);
        row("Docker Desktop", u"com.docker.backend"_s, {}, u"Docker Desktop"_s);
        row("postgres unversioned", u"postgres"_s, u"/usr/local/bin/postgres"_s, u"PostgreSQL"_s);
        row("postgres Homebrew", u"POSTGRES"_s, u"/opt/homebrew/opt/postgresql@16/bin/postgres"_s,
            u"PostgreSQL 16"_s);
        row("postgres Debian", u"postgres"_s, u"/usr/lib/postgresql/15/bin/postgres"_s,
            u"PostgreSQL 15"_s);
        // Two path forms give a version, postgresql@16 and /postgresql/15/. This path has both,
        // and the one further left wins, hence 14.
        row("postgres first match", u"postgres"_s,
            u"/opt/postgresql@14/usr/lib/postgresql/15/bin/postgres"_s, u"PostgreSQL 14"_s);
        // In this form digits must fill the whole path segment: "15beta" gives the bare name, not
        // version 15.
        row("postgres Debian form needs digits", u"postgres"_s,
            u"/usr/lib/postgresql/15beta/bin/postgres"_s, u"PostgreSQL"_s);
        row("postgres case-sensitive path", u"postgres"_s, u"/usr/lib/PostgreSQL/15/bin/postgres"_s,
            u"PostgreSQL"_s);
        row("postgres path on another name", u"postmaster"_s,
            u"/usr/lib/postgresql/15/bin/postmaster"_s, u"postmaster"_s);
    }

    void serviceName()
    {
        QFETCH(QString, processName);
        QFETCH(QString, path);
        QTEST(Format::serviceName(processName, path), "name");
    }

    void serviceBadge_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("badge");
        const QString home = QDir::homePath();
        // /opt/homebrew also lies under /opt, where another path below gives "App", so the brew
        // locations have to take precedence over the general /opt case.
        QTest::newRow("Homebrew") << u"/opt/homebrew/bin/redis-server"_s << u"brew"_s;
        QTest::newRow("Cellar") << u"/usr/local/Cellar/redis/bin/redis-server"_s << u"brew"_s;
        QTest::newRow("Homebrew opt") << u"/usr/local/opt/redis/bin/redis-server"_s << u"brew"_s;
        QTest::newRow("linuxbrew") << u"/home/linuxbrew/.linuxbrew/bin/redis-server"_s << u"brew"_s;
        QTest::newRow("linuxbrew at home") << home + u"/.linuxbrew/bin/redis-server"_s << u"brew"_s;
        QTest::newRow("local build") << u"/usr/local/bin/redis-server"_s << u"daemon"_s;
        QTest::newRow("application bundle")
            << u"/Applications/Docker.app/Contents/MacOS/com.docker.backend"_s << u"App"_s;
        QTest::newRow("snap") << u"/snap/redis/123/bin/redis-server"_s << u"App"_s;
        QTest::newRow("flatpak system") << u"/var/lib/flatpak/app/org.x/files/bin/x"_s << u"App"_s;
        QTest::newRow("flatpak user")
            << home + u"/.local/share/flatpak/app/org.x/bin/x"_s << u"App"_s;
        QTest::newRow("inside a flatpak") << u"/app/bin/x"_s << u"App"_s;
        QTest::newRow("/opt") << u"/opt/google/chrome/chrome"_s << u"App"_s;
        QTest::newRow("AppImage") << u"/tmp/.mount_Cursor1a2b/usr/bin/cursor"_s << u"App"_s;
        QTest::newRow("system daemon") << u"/usr/sbin/cupsd"_s << u"daemon"_s;
        QTest::newRow("snapd is no snap") << u"/usr/lib/snapd/snapd"_s << u"daemon"_s;
        QTest::newRow("case-sensitive") << u"/OPT/homebrew/bin/x"_s << u"daemon"_s;
        QTest::newRow("empty") << QString() << u"daemon"_s;
    }

    void serviceBadge()
    {
        QFETCH(QString, path);
        QTEST(Format::serviceBadge(path), "badge");
    }

    // line is the expected result of oneLine, inSentence that of isolated, which adds U+2068 and
    // U+2069 around text with right-to-left characters. Without them such text could reorder the
    // words of the sentence around it.
    void outsideText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("inSentence");
        QTest::newRow("plain") << u"node"_s << u"node"_s << u"node"_s;
        QTest::newRow("markup and placeholders stay text")
            << u"<b>x</b>%1"_s << u"<b>x</b>%1"_s << u"<b>x</b>%1"_s;
        QTest::newRow("line breaks become spaces")
            << u"a\nb\r\nc\rd\u2028e\u2029f"_s << u"a b c d e f"_s << u"a b c d e f"_s;
        QTest::newRow("tabs and other controls too")
            << u"a\tb\u0000c\u0085d\u007Fe"_s << u"a b c d e"_s << u"a b c d e"_s;
        QTest::newRow("overrides and isolates are dropped")
            << u"ab\u202Ecod.exe"_s << u"abcod.exe"_s << u"abcod.exe"_s;
        // U+2069 and U+202B are dropped from the input. Left in, the U+2069 would close the
        // isolate that isolated opens, and the Hebrew letter would stand outside it.
        QTest::newRow("a closing isolate cannot escape")
            << u"x\u2069\u202B\u05D0"_s << u"x\u05D0"_s << u"\u2068x\u05D0\u2069"_s;
        QTest::newRow("Hebrew is isolated") << u"\u05E9\u05E8\u05EA"_s << u"\u05E9\u05E8\u05EA"_s
                                            << u"\u2068\u05E9\u05E8\u05EA\u2069"_s;
        QTest::newRow("Arabic is isolated")
            << u"\u062E\u0627\u062F\u0645 1"_s << u"\u062E\u0627\u062F\u0645 1"_s
            << u"\u2068\u062E\u0627\u062F\u0645 1\u2069"_s;
        QTest::newRow("a right-to-left mark is isolated")
            << u"a\u200F"_s << u"a\u200F"_s << u"\u2068a\u200F\u2069"_s;
        QTest::newRow("empty") << QString() << QString() << QString();
    }

    void outsideText()
    {
        QFETCH(QString, text);
        QTEST(Format::oneLine(text), "line");
        QTEST(Format::isolated(text), "inSentence");
    }

    void outsideTextIsCapped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short enough") << u"abcdef"_s << qsizetype(6) << u"abcdef"_s;
        // The ellipsis counts towards the length: three units of head, one for U+2026 and two of
        // tail make six.
        QTest::newRow("both ends kept") << u"abcdefgh"_s << qsizetype(6) << u"abc\u2026gh"_s;
        // U+1F600 is the pair D83D DE00: a cut never leaves half of it.
        QTest::newRow("surrogate pair at the head")
            << u"ab\U0001F600cdefgh"_s << qsizetype(6) << u"ab\u2026gh"_s;
        // The last two units would be DE00 and "h"; the lone half is dropped, so the result has
        // five units. This is why the slot checks for at most length and not for exactly length.
        QTest::newRow("surrogate pair at the tail")
            << u"abcdefg\U0001F600h"_s << qsizetype(6) << u"abc\u2026h"_s;
    }

    void outsideTextIsCapped()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, length);
        QTEST(Format::capped(text, length), "shown");
        QVERIFY(Format::capped(text, length).size() <= length);
    }

    void longOutsideTextIsCutBeforeItIsCleaned()
    {
        const QString huge = u"a"_s.repeated(1024 * 1024) + u"\nend"_s;
        const QString line = Format::oneLine(huge);
        // The line is exactly shownLength long, and the end of the input survives with its line
        // break turned into a space. As it holds no right-to-left text, isolated returns the same.
        QCOMPARE(line.size(), Format::shownLength);
        QVERIFY(line.startsWith(u"aaa"_s));
        QVERIFY(line.endsWith(u"a end"_s));
        QCOMPARE(Format::isolated(huge), line);
    }

    void bootTimeAgreesWithUptime()
    {
        QFile uptimeFile(u"/proc/uptime"_s);
        QVERIFY(uptimeFile.open(QIODevice::ReadOnly));
        const double upSeconds = uptimeFile.readLine().split(' ').value(0).toDouble();
        QVERIFY(upSeconds > 0);
        const QDateTime expected =
            QDateTime::currentDateTimeUtc().addMSecs(-qint64(upSeconds * 1000));
        QVERIFY2(qAbs(Format::bootTime().secsTo(expected)) <= 5,
                 qPrintable(Format::bootTime().toString(Qt::ISODate)));
        // Repeated calls must give the same instant to the millisecond; a result that shifts with
        // the clock between calls would fail here.
        QCOMPARE(Format::bootTime(), Format::bootTime());
    }

private:
    bool m_german;
    QTemporaryDir m_locales;
};

int main(int argc, char **argv)
{
    FormattingTest plain(false);
    FormattingTest german(true);
    // Unlike ||, the | makes both runs happen whatever the first returns, and the exit code is
    // non-zero if either has failures. C++ does not fix which operand is evaluated first, so
    // neither run may rely on going before the other.
    return QTest::qExec(&plain, argc, argv) | QTest::qExec(&german, argc, argv);
}

#include "tst_formatting.moc"
