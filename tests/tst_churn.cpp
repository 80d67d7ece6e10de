/*
 * Runs a full and an incremental scanner side by side for ten seconds while a helper process keeps
 * starting short-lived listeners, then compares what they saw with what the children recorded
 * about themselves. Three long-lived listeners must show up exactly once in each scan. Both
 * threads add to the same lists under one mutex. The records are read only after both threads and
 * the helper have ended, because children may write until then.
 */
#include "IncrementalScanner.h"
#include "PortScanner.h"
#include "ProcFs.h"
#include "TestProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace TideWardenKit;
using namespace Qt::StringLiterals;

namespace {

// What a short-lived child wrote down about itself.
struct Recorded
{
    // Clock ticks since boot, the unit that startOf() converts.
    quint64 startTicks = 0;
    QString name;
};

using PidPort = std::pair<Pid, Port>;

// Reads lines of the form "pid port ticks name", separated by single spaces. The key needs both
// numbers, since a pid may be used again during the run. A file that cannot be opened gives an
// empty hash, which the test's minimum number of children then rejects.
QHash<PidPort, Recorded> readRecords(const QString &path)
{
    QHash<PidPort, Recorded> records;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return records;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // Skips the empty piece after the last line break and any line without exactly four
        // fields.
        if (fields.size() == 4)
            records.insert({fields[0].toInt(), Port(fields[1].toUInt())},
                           {fields[2].toULongLong(), QString::fromUtf8(fields[3])});
    }
    return records;
}

// The integer division drops fractions of a second: at 100 ticks per second, 12345 ticks become
// 123 seconds after boot. The test compares for equality, so the scanners must round the same way.
QDateTime startOf(quint64 ticks)
{
    return QDateTime::fromSecsSinceEpoch(ProcFs::bootTimeSeconds() +
                                             qint64(ticks / quint64(ProcFs::clockTicksPerSecond())),
                                         Qt::UTC);
}

} // namespace

// Scans while processes come and go as fast as they can: a listener is never lost and
// never shown with another process's facts.
class ChurnTest : public QObject
{
    Q_OBJECT

private slots:
    void scansDuringChurn()
    {
        // Enough descriptors between them that every scan calls in its helper threads.
        std::vector<std::unique_ptr<TestProcess>> stable;
        for (int i = 0; i < 3; ++i) {
            stable.push_back(std::make_unique<TestProcess>(
                QStringList{u"descriptors"_s, u"1500"_s, u"listen"_s, u"127.0.0.1"_s, u"0"_s}));
            QVERIFY2(stable.back()->error().isEmpty(), qPrintable(stable.back()->error()));
        }
        QTemporaryDir folder;
        const QString recordPath = folder.filePath(u"children"_s);
        auto churner = std::make_unique<TestProcess>(QStringList{u"churn"_s, recordPath});
        QVERIFY2(churner->error().isEmpty(), qPrintable(churner->error()));
        const Pid churnerPid = Pid(churner->pid());

        ScanOptions options;
        options.dockerCompose = false;
        QMutex lock;
        // Every listener of a churned child, from every scan, with the scanner that gave it.
        QList<std::pair<ListeningPort, bool>> seen;
        QStringList missing;
        int scans = 0;
        // A full scanner and the application's incremental one at the same time.
        IncrementalScanner incremental;
        // Runs on two threads at once, one with each scanner, so `incremental` is used by a single
        // thread only.
        const auto scanUntil = [&](QDeadlineTimer deadline, bool full) {
            while (!deadline.hasExpired()) {
                // The scan happens before the lock is taken. Holding the lock here would make the
                // scanners take turns instead of overlapping.
                const QList<ListeningPort> listeners =
                    full ? PortScanner::scan(options) : incremental.scan(options);
                const QMutexLocker locker(&lock);
                ++scans;
                for (const auto &process : stable) {
                    const auto found = std::count_if(
                        listeners.begin(), listeners.end(), [&](const ListeningPort &l) {
                            return l.pid == process->pid() && l.port == process->ports().value(0);
                        });
                    // Zero means that the listener was lost, two that it was reported twice. The
                    // failure is collected because a QVERIFY here would leave only the lambda, not
                    // the test.
                    if (found != 1)
                        missing.append(
                            u"scan %1: %2 listeners of pid %3"_s.arg(scans).arg(found).arg(
                                process->pid()));
                }
                for (const ListeningPort &listener : listeners) {
                    // Picks out the churned children by their parent; other listeners of the
                    // machine have no record to compare with.
                    if (listener.parentPID == churnerPid)
                        seen.append({listener, full});
                }
            }
        };
        const QDeadlineTimer deadline(10'000);
        // Both loops get the same deadline, and a scan already under way when it passes is still
        // finished and counted.
        std::thread second(scanUntil, deadline, false);
        scanUntil(deadline, true);
        // From here on one thread is left, so the lists are read without the lock.
        second.join();
        churner.reset(); // every child has exited and written its record once this returns

        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
        const QHash<PidPort, Recorded> records = readRecords(recordPath);
        // Guards against a run with too little churn to prove anything.
        QVERIFY2(records.size() > 100, qPrintable(u"%1 children"_s.arg(records.size())));
        // Some of them were caught listening, so the checks below see real cases.
        QVERIFY(!seen.isEmpty());
        for (const auto &[listener, full] : seen) {
            const QString scanner = full ? u"full scan"_s : u"incremental scan"_s;
            const auto record = records.constFind({listener.pid, listener.port});
            QVERIFY2(record != records.constEnd(),
                     qPrintable(u"%1: pid %2 never listened on %3"_s.arg(scanner)
                                    .arg(listener.pid)
                                    .arg(listener.port)));
            // A reused pid would show here as the start time or name of another process. A
            // listener without a start time fails too, because an empty optional equals no date.
            QVERIFY2(
                listener.startedAt == startOf(record->startTicks) &&
                    listener.processName == record->name,
                qPrintable(u"%1: pid %2 on %3 shown as \"%4\" started %5, not \"%6\" "
                           u"started %7"_s.arg(scanner)
                               .arg(listener.pid)
                               .arg(listener.port)
                               .arg(listener.processName,
                                    listener.startedAt.value_or(QDateTime()).toString(Qt::ISODate),
                                    record->name,
                                    startOf(record->startTicks).toString(Qt::ISODate))));
        }
        qInfo("%d scans, %d children, %lld of their listeners seen", scans, int(records.size()),
              static_cast<long long>(seen.size()));
    }
};

QTEST_GUILESS_MAIN(ChurnTest)
#include "tst_churn.moc"
