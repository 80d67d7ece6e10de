// The snapshot mode as a user runs it: the executable in a home folder of the test's own,
// with no display and no session bus, writing its PNG files into a temporary folder.

#include "AppProcess.h"
#include "AppSettings.h"
#include "Appearance.h"
#include "DemoData.h"
#include "PortStore.h"
#include "SettingsTabs.h"
#include "SettingsView.h"
#include "Snapshot.h"

#include <QDirIterator>
#include <QImageReader>
#include <QLabel>
#include <QSet>
#include <QVBoxLayout>
#include <QtTest>

#include <unistd.h>

using namespace TideWarden;
using namespace Qt::StringLiterals;

namespace {

// Runs the executable with --snapshot and checks what it leaves behind: the PNG files, the exit
// code and the text on both output streams. initTestCase makes one light and one dark run, and
// tests that need nothing special read those two folders and outcomes. Tests that need another
// environment, folder or failure start a run in a home of their own. shotFiles is the one list of
// expected files and widths, from which the data rows, folder listings and failure checks are
// taken. A few tests call Snapshot inside this process instead.
const QColor backdrop(0xD3DAE3);
constexpr int inset = 24;
// 392 + 2 * 24 = 440 pixels at scale factor 1: the backdrop shows on both sides of the panel.
constexpr int panelWidth = 392 + 2 * inset;

// The files of a run in the order they are written, with the width of their view: the
// panel's, the welcome window's, and one of the settings window per tab, named by the tab's
// stored name.
const QList<std::pair<QString, int>> &shotFiles()
{
    // Built once, on the first call, and handed out by reference, so the loops over it below do
    // not copy it.
    static const QList<std::pair<QString, int>> files = [] {
        QList<std::pair<QString, int>> files{
            {u"1-list.png"_s, panelWidth},
            {u"1b-list-toast.png"_s, panelWidth},
            {u"1c-list-search.png"_s, panelWidth},
            {u"2-detail.png"_s, panelWidth},
            {u"3-kill-confirm.png"_s, panelWidth},
            {u"4-empty.png"_s, panelWidth},
            {u"5-welcome.png"_s, 560},
        };
        // A tab added to tabPages() adds its expected file here by itself; a run that does not
        // draw it then fails the tests.
        for (const SettingsWindow::TabPage &page : SettingsWindow::tabPages())
            files.append({u"6-settings-%1.png"_s.arg(rawValue(page.tab)), 620});
        return files;
    }();
    return files;
}

QStringList shotNames()
{
    QStringList names;
    for (const auto &[name, width] : shotFiles())
        names.append(name);
    return names;
}

// Looks at the first character only: "1b-list-toast.png" counts through its '1', "5-welcome.png"
// does not. The name must not be empty, and a name starting with "10" would count as a panel too.
bool isPanelShot(const QString &name)
{
    return name.at(0) >= u'1' && name.at(0) <= u'4';
}

struct Outcome
{
    // Stays -1 when the process crashed or had to be killed, so a comparison with 0 or 1 fails in
    // both cases.
    int exitCode = -1;
    QString standardOutput;
    QString standardError;
};

// The executable's environment: the home folder's, with no display, no session bus and no
// platform chosen, so that the snapshot mode has to pick the offscreen platform itself.
QProcessEnvironment headless(const AppHome &home)
{
    QProcessEnvironment environment = home.environment();
    // The scale factor goes too, because the expected widths are in unscaled pixels: an inherited
    // factor of 2 would turn 440 into 880. A test that wants a factor inserts it after this call.
    for (const QString &name : {u"QT_QPA_PLATFORM"_s, u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s,
                                u"DBUS_SESSION_BUS_ADDRESS"_s, u"QT_SCALE_FACTOR"_s})
        environment.remove(name);
    environment.insert(u"XDG_CACHE_HOME"_s, home.path() + u"/cache"_s);
    return environment;
}

// Runs `tidewarden arguments…` to its end. As root, without the capabilities that pass over
// file permissions, so that a read-only folder stays read-only.
Outcome runTideWarden(const QStringList &arguments, const QProcessEnvironment &environment,
                      const QString &workingDirectory = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // An empty path leaves the process in the test's own working directory; it matters only when
    // the snapshot folder is given as a relative path.
    process.setWorkingDirectory(workingDirectory);
    if (::geteuid() == 0)
        process.start(u"setpriv"_s,
                      QStringList{u"--bounding-set"_s, u"-dac_override,-dac_read_search"_s,
                                  u"--inh-caps"_s, u"-all"_s, u"--"_s,
                                  QStringLiteral(TIDEWARDEN_PATH)} +
                          arguments);
    else
        process.start(QStringLiteral(TIDEWARDEN_PATH), arguments);
    Outcome outcome;
    if (!process.waitForFinished(60'000)) {
        process.kill();
        // Waits for the kill to take effect, so that the QProcess is not destroyed while its
        // process still runs.
        process.waitForFinished(-1);
        outcome.standardError = u"did not end within a minute"_s;
        return outcome;
    }
    // An exit code means something only after a normal exit.
    if (process.exitStatus() == QProcess::NormalExit)
        outcome.exitCode = process.exitCode();
    outcome.standardOutput = QString::fromLocal8Bit(process.readAllStandardOutput());
    outcome.standardError += QString::fromLocal8Bit(process.readAllStandardError());
    return outcome;
}

// Writes to error only when reading fails and leaves it alone otherwise. A caller can therefore
// read several images with one string and check it once at the end.
QImage readPng(const QString &path, QString *error)
{
    QImageReader reader(path, "png");
    reader.setDecideFormatFromContent(false);
    QImage image = reader.read();
    if (image.isNull())
        *error = u"%1: %2"_s.arg(path, reader.errorString());
    return image;
}

// The number of distinct colours, counted up to `enough`.
int colourCount(const QImage &image, int enough)
{
    // Samples every second pixel in both directions, a quarter of the image, and stops early. The
    // result never exceeds `enough`, so callers compare for equality: with 32, a picture of 500
    // sampled colours gives 32 and a flat one gives 1.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            colours.insert(image.pixel(x, y));
            if (colours.size() >= enough)
                return enough;
        }
    }
    return int(colours.size());
}

QStringList filesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Sorted again with the plain string order, the one the expected names are sorted with; the
    // order entryList gives by default may differ.
    names.sort();
    return names;
}

} // namespace

// Qt Test runs initTestCase first, and the slots after it rely on the folders and outcomes it
// stores. Those are shared, so a test that changes files has to work in a folder of its own.
class SnapshotTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void darkSwitch_data();
    void darkSwitch();

    void renderDrawsTheViewAtItsFittingSize();
    void renderReplacesAFileAndReportsAFailure();

    void runWritesEveryShot_data();
    void runWritesEveryShot();
    void runWritesOnlyTheShots();
    void darkDiffersFromLight_data();
    void darkDiffersFromLight();
    void scaleFactorMultipliesThePixels();
    void darkSwitchAsTheFolderName();
    void aboutShowsAReleaseBuild();
    void runningTwiceOverwrites();
    void failuresAreNamed_data();
    void failuresAreNamed();

private:
    AppHome m_home;
    QString m_light;
    QString m_dark;
    Outcome m_lightRun;
    Outcome m_darkRun;
};

void SnapshotTest::initTestCase()
{
    // A failure here makes Qt Test skip all the other tests, since none could use the home folder.
    QVERIFY2(m_home.error().isEmpty(), qPrintable(m_home.error()));
    m_light = m_home.path() + u"/shots/light"_s;
    m_dark = m_home.path() + u"/shots/dark"_s;
    // The outcomes are stored unchecked; runWritesEveryShot compares them, so a failed run is
    // reported there along with its error text.
    m_lightRun = runTideWarden({u"--snapshot"_s, m_light}, headless(m_home));
    m_darkRun = runTideWarden({u"--snapshot"_s, m_dark, u"--dark"_s}, headless(m_home));
}

void SnapshotTest::darkSwitch_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("dark");
    const QString program = u"/usr/bin/tidewarden"_s;
    QTest::newRow("absent") << QStringList{program, u"--snapshot"_s, u"shots"_s} << false;
    QTest::newRow("after the folder")
        << QStringList{program, u"--snapshot"_s, u"shots"_s, u"--dark"_s} << true;
    QTest::newRow("before the switch")
        << QStringList{program, u"--dark"_s, u"--snapshot"_s, u"shots"_s} << true;
    QTest::newRow("the folder itself")
        << QStringList{program, u"--snapshot"_s, u"--dark"_s} << true;
    // The list is searched from its first entry, so even a program path of "--dark" counts.
    QTest::newRow("the program path") << QStringList{u"--dark"_s} << true;
    // Only the exact, case-sensitive argument counts, not a form with a value or a single dash.
    QTest::newRow("not exactly") << QStringList{program, u"--dark=1"_s, u"--Dark"_s, u"-dark"_s}
                                 << false;
}

void SnapshotTest::darkSwitch()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, dark);
    QCOMPARE(Snapshot::wantsDark(arguments), dark);
}

void SnapshotTest::renderDrawsTheViewAtItsFittingSize()
{
    // A wrapping text at a fixed width: the height follows from the width.
    QWidget view;
    view.setFixedWidth(160);
    view.setAutoFillBackground(true);
    view.setPalette(QPalette(Qt::white));
    auto *layout = new QVBoxLayout(&view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *text = new QLabel(u"words "_s.repeated(40), &view);
    text->setWordWrap(true);
    layout->addWidget(text);

    QTemporaryDir folder;
    const QString path = folder.filePath(u"view.png"_s);
    // An empty string from render means success; otherwise it holds the reason.
    QCOMPARE(Snapshot::render(view, path), QString());
    QString error;
    const QImage image = readPng(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(image.width(), 160);
    // Every line of the text fits: the label is as tall as the wrapped text needs.
    QCOMPARE(text->height(), text->heightForWidth(160));
    // More than five lines high, which shows that the text really wrapped and the height was not
    // taken from a single line.
    QVERIFY(text->height() > 5 * text->fontMetrics().height());
    QCOMPARE(image.height(), text->height());
    // Background and text alone could be two colours; the third comes from the smoothed edges of
    // the letters.
    QVERIFY(colourCount(image, 3) == 3);
}

void SnapshotTest::renderReplacesAFileAndReportsAFailure()
{
    QWidget view;
    view.setFixedSize(30, 20);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"view.png"_s);
    // The old content is no image, so reading back a picture of 30 by 20 proves that it was
    // replaced.
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("not an image");
    old.close();
    QCOMPARE(Snapshot::render(view, path), QString());
    QString error;
    QCOMPARE(readPng(path, &error).size(), QSize(30, 20));

    // The parent folder does not exist, and render is expected to report that and not create it.
    const QString missing = folder.filePath(u"missing/view.png"_s);
    QVERIFY(!Snapshot::render(view, missing).isEmpty());
    QVERIFY(!QFile::exists(missing));
}

void SnapshotTest::runWritesEveryShot_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    for (const auto &[name, width] : shotFiles())
        QTest::newRow(qPrintable(name)) << name << width;
}

void SnapshotTest::runWritesEveryShot()
{
    QFETCH(QString, name);
    QFETCH(int, width);
    // Compared first, because its text explains a failed run better than the exit code does.
    QCOMPARE(m_lightRun.standardError, QString());
    QCOMPARE(m_lightRun.exitCode, 0);
    QCOMPARE(m_lightRun.standardOutput, u"Snapshots written to %1\n"_s.arg(m_light));
    QCOMPARE(m_darkRun.exitCode, 0);

    for (const QString &folder : {m_light, m_dark}) {
        QString error;
        const QImage image = readPng(folder + u'/' + name, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(image.width(), width);
        QVERIFY2(image.height() > 100, qPrintable(QString::number(image.height())));
        QVERIFY2(colourCount(image, 32) == 32, "the image is nearly blank");
        if (isPanelShot(name)) {
            // The backdrop around the panel, and the panel's clipped top-left corner.
            QCOMPARE(image.pixelColor(0, 0), backdrop);
            QCOMPARE(image.pixelColor(width - 1, image.height() - 1), backdrop);
            // Pixel (24, 24) is the corner of the panel's rectangle and must still show the
            // backdrop, while (38, 38) must not. A square corner fails the first check, a missing
            // panel the second.
            QCOMPARE(image.pixelColor(inset, inset), backdrop);
            QVERIFY(image.pixelColor(inset + 14, inset + 14) != backdrop);
        }
    }
}

void SnapshotTest::runWritesOnlyTheShots()
{
    QStringList expected = shotNames();
    expected.sort();
    QCOMPARE(filesIn(m_light), expected);
    QCOMPARE(filesIn(m_dark), expected);
    // The settings were never saved: the configuration folder is as empty as it started.
    QDirIterator config(m_home.configHome(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
    // The condition in the message keeps next() from being called on an iterator that has no entry
    // left.
    QVERIFY2(!config.hasNext(), qPrintable(config.hasNext() ? config.next() : QString()));
}

void SnapshotTest::darkDiffersFromLight_data()
{
    QTest::addColumn<QString>("name");
    for (const auto &[name, width] : shotFiles())
        QTest::newRow(qPrintable(name)) << name;
}

// The panel's own background, just inside its top edge: light in one set, dark in the other.
void SnapshotTest::darkDiffersFromLight()
{
    QFETCH(QString, name);
    QString error;
    const QImage lightImage = readPng(m_light + u'/' + name, &error);
    const QImage darkImage = readPng(m_dark + u'/' + name, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Point (224, 27) lies 3 pixels below the panel's top edge. The welcome and settings pictures
    // are wider than the panel's, so the same point falls inside them too.
    const QPoint point(inset + 200, inset + 3);
    // Lightness runs from 0 to 255; the gap between 80 and 200 makes a medium grey fail in both
    // sets.
    QVERIFY(lightImage.pixelColor(point).lightness() > 200);
    QVERIFY(darkImage.pixelColor(point).lightness() < 80);
}

void SnapshotTest::scaleFactorMultipliesThePixels()
{
    AppHome home;
    QProcessEnvironment environment = headless(home);
    environment.insert(u"QT_SCALE_FACTOR"_s, u"2"_s);
    const QString folder = home.path() + u"/shots"_s;
    const Outcome outcome = runTideWarden({u"--snapshot"_s, folder}, environment);
    QCOMPARE(outcome.exitCode, 0);
    for (const auto &[name, width] : shotFiles()) {
        QString error;
        const QImage twice = readPng(folder + u'/' + name, &error);
        const QImage once = readPng(m_light + u'/' + name, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Both dimensions must double exactly, for example 440 to 880 in width, so the factor may
        // not change the layout.
        QCOMPARE(twice.size(), once.size() * 2);
    }
}

// "--snapshot --dark": the folder is named "--dark", relative to the working folder, and
// since "--dark" is among the arguments the shots are dark.
// The About picture is the tab as a release build draws it, with its automatic-check switch
// on and enabled, not the test build's.
void SnapshotTest::aboutShowsAReleaseBuild()
{
    // The view is drawn in this process, so it needs the scheme of the light run it is compared
    // with.
    Views::Appearance::apply(Views::Scheme::light);
    AppSettings settings(SettingsData(), false);
    const std::unique_ptr<PortStore> store = Snapshot::DemoData::store(settings);
    SettingsNav nav;
    nav.setTab(SettingsTab::about);
    QTemporaryDir folder;
    // Each call overwrites the same file, which works because the earlier picture is already in
    // memory. If render fails, its message survives a successful read of the older file, and a
    // null image is returned.
    const auto drawn = [&](bool release) {
        SettingsWindow::SettingsView view(
            nav, settings, *store,
            SettingsWindow::UpdateControls{release, [] { return true; }, [](bool) {}, [] {}});
        const QString path = folder.filePath(u"about.png"_s);
        QString error = Snapshot::render(view, path);
        const QImage image = readPng(path, &error);
        return error.isEmpty() ? image : QImage();
    };
    QString error;
    const QImage shot = readPng(m_light + u"/6-settings-about.png"_s, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QImage release = drawn(true);
    QVERIFY(!release.isNull());
    // If the two builds looked alike, the comparison after this one could not tell which of them
    // the run had drawn.
    QVERIFY(drawn(false) != release);
    // QImage treats images of different formats as unequal, so the formats are matched first and
    // only the pixels decide.
    QCOMPARE(shot.convertToFormat(release.format()), release);
}

void SnapshotTest::darkSwitchAsTheFolderName()
{
    AppHome home;
    // The working directory is the test's home, so the relative folder "--dark" is created there.
    const Outcome outcome =
        runTideWarden({u"--snapshot"_s, u"--dark"_s}, headless(home), home.path());
    QCOMPARE(outcome.exitCode, 0);
    QCOMPARE(outcome.standardOutput, u"Snapshots written to --dark\n"_s);
    QString error;
    const QImage list = readPng(home.path() + u"/--dark/1-list.png"_s, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(list.pixelColor(inset + 200, inset + 3).lightness() < 80);
}

void SnapshotTest::runningTwiceOverwrites()
{
    AppHome home;
    // A folder path ending in "/": the doubled slash in the file paths does no harm.
    const QString folder = home.path() + u"/shots/"_s;
    QVERIFY(QDir().mkpath(folder));
    for (const QString &name : shotNames()) {
        QFile stale(folder + name);
        // The file is closed, and its text written out, at the end of each turn, before the first
        // run starts. That run replaces text, the second replaces real pictures.
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
    }
    for (int run = 0; run < 2; ++run) {
        const Outcome outcome = runTideWarden({u"--snapshot"_s, folder}, headless(home));
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.standardOutput, u"Snapshots written to %1\n"_s.arg(folder));
        for (const QString &name : shotNames()) {
            QString error;
            QVERIFY2(!readPng(folder + name, &error).isNull(), qPrintable(error));
        }
        // The same number of files as before: no temporary or backup files are left beside the
        // shots.
        QCOMPARE(filesIn(folder).size(), shotNames().size());
    }
}

void SnapshotTest::failuresAreNamed_data()
{
    // The setup text selects the branch in failuresAreNamed; the second column lists the files
    // that must be reported, and the others must still be written.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("failed");
    QTest::newRow("folder under a file") << u"under a file"_s << shotNames();
    QTest::newRow("read-only folder") << u"read-only"_s << shotNames();
    QTest::newRow("one file in the way")
        << u"folder in the way"_s << QStringList{u"2-detail.png"_s};
}

void SnapshotTest::failuresAreNamed()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, failed);
    AppHome home;
    QString folder = home.path() + u"/shots"_s;
    if (setup == u"under a file"_s) {
        // An ordinary file takes the folder's name, so no folder can be created beneath it.
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
        folder += u"/inside"_s;
    } else if (setup == u"read-only"_s) {
        QVERIFY(QDir().mkpath(folder));
        // The owner may still list and enter the folder, but not create files in it.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    } else {
        // A folder bearing the picture's own name blocks that one file and leaves the rest
        // writable.
        QVERIFY(QDir().mkpath(folder + u'/' + failed.first()));
    }

    const Outcome outcome = runTideWarden({u"--snapshot"_s, folder}, headless(home));
    // Gives write permission back so that the home can be removed. It comes before the comparisons
    // because a failing one returns from the function at once. The result is ignored, since under
    // a file the path does not exist.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(outcome.exitCode, 1);
    QCOMPARE(outcome.standardOutput, QString());
    const QString prefix = u"Snapshots not written to %1: "_s.arg(folder);
    QVERIFY2(outcome.standardError.startsWith(prefix), qPrintable(outcome.standardError));
    // Together with the check for the final newline, this means exactly one line, however many
    // files failed.
    QCOMPARE(outcome.standardError.count(u'\n'), 1);
    QVERIFY(outcome.standardError.endsWith(u'\n'));
    // Every failed file is named, with a reason in brackets; no written one is.
    const QString line = outcome.standardError.mid(prefix.size());
    for (const QString &name : shotNames()) {
        // Checks both directions: a failed file missing from the line is an error, and so is a
        // written file named in it.
        QCOMPARE(line.contains(name), failed.contains(name));
        if (!failed.contains(name)) {
            QString error;
            QVERIFY2(!readPng(folder + u'/' + name, &error).isNull(), qPrintable(error));
        }
    }
    QVERIFY2(line.contains(u" ("_s) && line.trimmed().endsWith(u')'), qPrintable(line));
}

// Creates the application object that the widgets drawn inside this process need.
QTEST_MAIN(SnapshotTest)
#include "tst_snapshot.moc"
