/*
 * Checks a process sampler's memory and CPU figures against values read separately from /proc.
 * Each data row starts a child, samples it twice about a second apart, and compares the second CPU
 * share with the ticks the child used in that time. A share needs an earlier sample to measure
 * from, so the first sample, and the first after a reset, must carry none. A process that has
 * ended must give no sample at all.
 */
#include "StatsSampler.h"
#include "TestProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <unistd.h>

using namespace TideWardenKit;
using namespace Qt::StringLiterals;

namespace {

// VmRSS of the status file, in bytes: the same figure from another file.
quint64 statusResidentBytes(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const auto match =
        QRegularExpression(u"VmRSS:\\s+(\\d+) kB"_s).match(QString::fromLatin1(status.readAll()));
    // Without a VmRSS line the capture is empty and the result is 0, the same as for an unreadable
    // file.
    return match.captured(1).toULongLong() * 1024;
}

// User plus system time of the process in seconds, from its stat file (fields 14 and 15),
// read independently of the sampler.
double cpuSeconds(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may itself hold blanks or brackets, so the split starts
    // after the last one. The list then begins at field 3, which puts fields 14 and 15 at indexes
    // 11 and 12.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return double(fields.value(11).toULongLong() + fields.value(12).toULongLong()) /
           double(sysconf(_SC_CLK_TCK));
}

} // namespace

class StatsSamplerTest : public QObject
{
    Q_OBJECT

private slots:
    void share_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<double>("minPercent");
        QTest::addColumn<double>("maxPercent");
        // A busy thread gets less than a core on a loaded machine; what it got is checked
        // against the stat file below.
        QTest::newRow("one core busy") << QStringList{u"busy"_s} << 0.5 << 130.0;
        QTest::newRow("idle") << QStringList{} << 0.0 << 5.0;
    }

    void share()
    {
        QFETCH(QStringList, steps);
        QFETCH(double, minPercent);
        QFETCH(double, maxPercent);
        TestProcess child(steps);
        QVERIFY2(child.error().isEmpty(), qPrintable(child.error()));
        const Pid pid = Pid(child.pid());
        StatsSampler sampler;

        const auto first = sampler.sample(pid);
        QVERIFY(first);
        QVERIFY(!first->cpuPercent);
        const quint64 resident = statusResidentBytes(pid);
        QVERIFY(first->memoryBytes > 0);
        // The two figures are read at different moments, so a tenth of difference is allowed. A
        // status reading of 0 leaves no tolerance and fails.
        QVERIFY2(qAbs(qint64(first->memoryBytes) - qint64(resident)) <= qint64(resident / 10),
                 qPrintable(u"%1 against %2"_s.arg(first->memoryBytes).arg(resident)));

        QElapsedTimer elapsed;
        elapsed.start();
        const double before = cpuSeconds(pid);
        QThread::msleep(1000);
        const double after = cpuSeconds(pid);
        // Seconds over milliseconds, as a percentage: 0.9 s of CPU in 1000 ms gives 90. The
        // measured time is used because a sleep may overrun.
        const double expected = (after - before) * 100'000.0 / double(elapsed.elapsed());
        const auto second = sampler.sample(pid);
        QVERIFY(second && second->cpuPercent);
        QVERIFY2(*second->cpuPercent >= minPercent && *second->cpuPercent <= maxPercent,
                 qPrintable(QString::number(*second->cpuPercent)));
        QVERIFY2(qAbs(*second->cpuPercent - expected) <= 15.0,
                 qPrintable(
                     u"%1 against %2 from the stat file"_s.arg(*second->cpuPercent).arg(expected)));

        sampler.reset();
        const auto afterReset = sampler.sample(pid);
        QVERIFY(afterReset);
        QVERIFY(!afterReset->cpuPercent);
    }

    void goneProcess()
    {
        qint64 gone = 0;
        {
            TestProcess child(QStringList{});
            QVERIFY2(child.error().isEmpty(), qPrintable(child.error()));
            // The pid is kept past the block, at whose end the child object is destroyed.
            gone = child.pid();
        }
        StatsSampler sampler;
        QVERIFY(!sampler.sample(Pid(gone)));
    }
};

QTEST_GUILESS_MAIN(StatsSamplerTest)
#include "tst_statssampler.moc"
