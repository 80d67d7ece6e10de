// The tray icon's picture and text, and where the panel opens: pure functions.

#include "PanelPlacement.h"
#include "StatusItemController.h"

#include <QApplication>
#include <QPainter>
#include <QtTest>

using namespace TideWarden;
using namespace TideWarden::Shell;
using namespace Qt::StringLiterals;

// Checks the pure parts of the tray shell through Qt Test tables: where the panel's top left
// corner goes, what count, tool tip and key sequence come out of a title or a shortcut, and how
// the icon is drawn. The placement and text tests compare one call with an expected value. The
// icon test inspects pixels, saves each picture and appends it to a list that the tests share. The
// clean-up slot, run last, lays that list out as one contact sheet.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

QString picturesFolder()
{
    // SCREENS_DIR has to be defined as a string literal, since QStringLiteral builds its data at
    // compile time.
    return QStringLiteral(SCREENS_DIR);
}

} // namespace

class StatusItemTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs slots by name: a slot ending in _data fills the table, and its partner then
    // runs once for each row.
    void placement_data();
    void placement();
    void iconCount_data();
    void iconCount();
    void toolTip();
    void keySequence_data();
    void keySequence();
    void iconImage_data();
    void iconImage();
    void cleanupTestCase();

private:
    // Every icon written, for one picture of them all at their real size.
    QList<QImage> m_sheet;
};

void StatusItemTest::cleanupTestCase()
{
    // Nothing was collected when iconImage did not run, for example when only another test was
    // chosen on the command line.
    if (m_sheet.isEmpty())
        return;
    // Ten pictures a row: each variant on the dark and the light bar, at both ratios.
    constexpr int perRow = 10;
    // The largest icon, 32 at ratio 2, spans pixels 8 to 71 of its picture, so it stands whole in
    // its cell.
    constexpr int cell = 72;
    // The row count is rounded up: 80 pictures give 89 / 10 = 8 rows, and one more would give 9.
    QImage sheet(perRow * cell, int((m_sheet.size() + perRow - 1) / perRow) * cell,
                 QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (qsizetype i = 0; i < m_sheet.size(); ++i) {
        painter.drawImage(QPoint(int(i % perRow) * cell, int(i / perRow) * cell), m_sheet[i]);
    }
    painter.end();
    // The folder exists by now: iconImage creates it before it appends its first picture.
    sheet.save(picturesFolder() + u"/trayicon-all.png"_s);
}

void StatusItemTest::placement_data()
{
    QTest::addColumn<QRect>("icon");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("panel");
    QTest::addColumn<std::optional<int>>("shownTop");
    QTest::addColumn<QPoint>("expected");
    const QRect screen(0, 0, 1280, 800);
    const QSize panel(392, 300);
    // Empty means that the panel is only now opening. Rows that pass a number instead stand for a
    // panel already on screen with its top at that y.
    const std::optional<int> opening;
    // The icon's middle is 600 + 12 = 612, less half the panel's 392 gives 416; the top is the
    // icon's lower edge 24 plus a gap of 6.
    QTest::newRow("centred under an icon mid-screen")
        << QRect(600, 0, 24, 24) << QPoint() << screen << panel << opening << QPoint(416, 30);
    QTest::newRow("icon at the right edge") << QRect(1256, 0, 24, 24) << QPoint() << screen << panel
                                            << opening << QPoint(1280 - 392 - 8, 30);
    QTest::newRow("icon at the left edge")
        << QRect(0, 0, 24, 24) << QPoint() << screen << panel << opening << QPoint(8, 30);
    QTest::newRow("exactly at the left margin")
        << QRect(200, 0, 12, 24) << QPoint() << screen << panel << opening << QPoint(10, 30);
    QTest::newRow("panel under a top bar of another screen")
        << QRect(1900, 28, 24, 24) << QPoint() << QRect(1280, 28, 1920, 1052) << panel << opening
        << QPoint(1716, 58);
    QTest::newRow("under an icon the shown top does not count")
        << QRect(600, 0, 24, 24) << QPoint() << screen << panel << std::optional(200)
        << QPoint(416, 30);
    QTest::newRow("no icon: at the pointer")
        << QRect() << QPoint(700, 300) << screen << panel << opening << QPoint(504, 306);
    QTest::newRow("no icon, pointer at the right edge")
        << QRect() << QPoint(1279, 10) << screen << panel << opening << QPoint(880, 16);
    // The right bound is 320 - 392 - 8 = -80 and the left one 8. Both cannot hold, and the right
    // one is applied last.
    QTest::newRow("screen narrower than the panel: right bound wins")
        << QRect(300, 0, 24, 24) << QPoint() << QRect(0, 0, 320, 480) << panel << opening
        << QPoint(320 - 392 - 8, 30);
    // Below the icon the panel would start at 776 + 24 + 6 = 806, off the screen, so it stands 6
    // above the icon instead.
    QTest::newRow("tray at the bottom: above the icon")
        << QRect(1256, 776, 24, 24) << QPoint() << screen << panel << opening
        << QPoint(880, 776 - 6 - 300);
    QTest::newRow("small screen, icon at the top: the top margin wins")
        << QRect(600, 0, 24, 24) << QPoint() << QRect(0, 0, 1280, 200) << panel << opening
        << QPoint(416, 8);
    // Below the pointer it would span 386 to 886, past the limit of 792. It slides up to 292 and
    // so covers the pointer's height, where an icon would have made it flip above.
    QTest::newRow("pointer low on a top-tray screen: pushed up, not above")
        << QRect() << QPoint(640, 380) << screen << QSize(392, 500) << opening
        << QPoint(444, 800 - 8 - 500);
    QTest::newRow("pointer at the bottom: 8 above the screen's edge")
        << QRect() << QPoint(700, 790) << screen << panel << opening << QPoint(504, 492);
    QTest::newRow("pointer under a bar: 8 below the available top")
        << QRect() << QPoint(700, 10) << QRect(0, 27, 1280, 773) << panel << opening
        << QPoint(504, 35);
    // A fresh placement would give 800 - 8 - 120 = 672; the shown top of 492 still fits and is
    // kept.
    QTest::newRow("shown at the pointer, the content shrinks: the top stays")
        << QRect() << QPoint(700, 790) << screen << QSize(392, 120) << std::optional(492)
        << QPoint(504, 492);
    // From 492 a height of 400 would reach 892, so the top rises by just the 100 that pass 792.
    QTest::newRow("shown at the pointer, the content grows: up as far as needed")
        << QRect() << QPoint(700, 790) << screen << QSize(392, 400) << std::optional(492)
        << QPoint(504, 392);
    QTest::newRow("shown at the pointer, taller than the screen: the top margin wins")
        << QRect() << QPoint(700, 790) << screen << QSize(392, 900) << std::optional(392)
        << QPoint(504, 8);
}

void StatusItemTest::placement()
{
    QFETCH(QRect, icon);
    QFETCH(QPoint, pointer);
    QFETCH(QRect, available);
    QFETCH(QSize, panel);
    QFETCH(std::optional<int>, shownTop);
    QFETCH(QPoint, expected);
    QCOMPARE(PanelPlacement::topLeft(icon, pointer, available, panel, shownTop), expected);
}

void StatusItemTest::iconCount_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("count");
    QTest::newRow("none") << QString() << QString();
    QTest::newRow("count") << u"12"_s << u"12"_s;
    QTest::newRow("large count") << u"150"_s << u"99+"_s;
    // A title that lists ports is no number, so the icon carries no count; the ports appear in the
    // tool tip.
    QTest::newRow("watched ports") << u":3000 :5173"_s << QString();
}

void StatusItemTest::iconCount()
{
    QFETCH(QString, title);
    QFETCH(QString, count);
    QCOMPARE(StatusItemController::iconCount(title), count);
}

void StatusItemTest::toolTip()
{
    // Without a title the name stands alone, with no dash after it.
    QCOMPARE(StatusItemController::toolTip(QString()), u"Tide Warden"_s);
    QCOMPARE(StatusItemController::toolTip(u":3000 :5173"_s), u"Tide Warden — :3000 :5173"_s);
}

void StatusItemTest::keySequence_data()
{
    QTest::addColumn<std::optional<HotKeyCombo>>("combo");
    QTest::addColumn<QString>("expected");
    QTest::newRow("default") << std::optional(HotKeyCombo::defaultShortcut()) << u"Ctrl+Alt+P"_s;
    QTest::newRow("none") << std::optional<HotKeyCombo>() << QString();
    // Key code 0 is a real key, which is why "no shortcut" is an empty optional and not a zero.
    // Control comes out as Meta, in Qt's own order of modifiers.
    QTest::newRow("shift and super")
        << std::optional(HotKeyCombo{0 /* A */, HotKeyCombo::shift | HotKeyCombo::control})
        << u"Meta+Shift+A"_s;
    // An unknown key must empty the whole sequence, not leave a lone modifier.
    QTest::newRow("no such key") << std::optional(HotKeyCombo{0xFFFF, HotKeyCombo::command})
                                 << QString();
}

void StatusItemTest::keySequence()
{
    QFETCH(std::optional<HotKeyCombo>, combo);
    QFETCH(QString, expected);
    // PortableText is the same in every locale, so the expected strings hold on any machine.
    QCOMPARE(StatusItemController::keySequence(combo).toString(QKeySequence::PortableText),
             expected);
}

void StatusItemTest::iconImage_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("badge");
    // Four sizes, two ratios and five variants make 40 rows. Their order shapes the contact sheet:
    // five variants on two bars fill one line of ten.
    for (const int size : {16, 22, 24, 32}) {
        for (const qreal ratio : {1.0, 2.0}) {
            const auto row = [&](const char *variant, const QString &count, bool badge) {
                // The tag, such as 16-at-1x-mark, becomes part of a file name in iconImage, so it
                // must be unique and fit for one.
                QTest::addRow("%d-at-%gx-%s", size, ratio, variant)
                    << size << ratio << count << badge;
            };
            row("mark", QString(), false);
            row("badge", QString(), true);
            row("count-1", u"1"_s, false);
            row("count-12-badge", u"12"_s, true);
            row("count-99plus-badge", u"99+"_s, true);
        }
    }
}

// Every variant at every tray size: opaque to its corners (a tray without a transparent
// visual shows its socket's background in a transparent pixel), the mark in mint, the
// count in white, whole and clear of the dot, the dot in amber at the top right. Each is
// written over a dark and a light bar into the build folder's pictures.
void StatusItemTest::iconImage()
{
    QFETCH(int, size);
    QFETCH(qreal, ratio);
    QFETCH(QString, count);
    QFETCH(bool, badge);
    const QImage image = StatusItemController::iconImage(size, ratio, count, badge);
    // The image is measured in device pixels: size 22 at ratio 2 is 44 by 44.
    QCOMPARE(image.size(), QSize(size, size) * ratio);
    QCOMPARE(image.devicePixelRatio(), ratio);

    QDir().mkpath(picturesFolder());
    for (const QColor bar : {QColor(0x1E1E1E), QColor(0xE8E8E8)}) {
        // Leaves a margin of 4 points on each side: 16 at ratio 1 gives 24 pixels, 32 at ratio 2
        // gives 80.
        QImage onBar(image.size() + QSize(8, 8) * ratio, QImage::Format_ARGB32);
        onBar.fill(bar);
        // A copy, so that the original keeps its ratio for the checks below.
        QImage devicePixels = image;
        devicePixels.setDevicePixelRatio(1); // the bar is drawn in device pixels too
        // The temporary painter ends with this statement, before the picture is saved.
        QPainter(&onBar).drawImage(QPoint(4, 4) * ratio, devicePixels);
        const QString path = u"%1/trayicon-%2-on-%3.png"_s.arg(
            picturesFolder(), QString::fromLatin1(QTest::currentDataTag()),
            bar.lightness() < 128 ? u"dark"_s : u"light"_s);
        QVERIFY(onBar.save(path));
        m_sheet.append(onBar);
    }

    const auto isMint = [](QColor c) { return c.green() > 110 && c.green() > c.red() + 40; };
    const auto isWhite = [](QColor c) { return std::min({c.red(), c.green(), c.blue()}) > 200; };
    // No pixel counts as both amber and mint: with red above 200, mint would need green above 240,
    // and amber stops below 190.
    const auto isAmber = [](QColor c) {
        return c.red() > 200 && c.green() > 130 && c.green() < 190 && c.blue() < 60;
    };
    const QRectF badgeRect = StatusItemController::badgeRect(size);
    // badgeRect is in points; this is the smallest whole-pixel rectangle around it in the image.
    const QRect dot = QRectF(badgeRect.topLeft() * ratio, badgeRect.size() * ratio).toAlignedRect();
    // Widened by one pixel plus one point, so 2 pixels at ratio 1 and 3 at ratio 2, to take in the
    // dot's rim and its smoothed edge.
    const QRect dotAndRim = dot.adjusted(-1 - ratio, -1 - ratio, 1 + ratio, 1 + ratio);
    // The least share checked below is, for 16 at ratio 1, 256 / 5 = 51 pixels for the mark alone
    // and 256 / 20 = 12 above a count.
    int mint = 0;
    // Starts null; uniting it with each white pixel grows it into the count's bounding box.
    QRect text;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            QVERIFY2(pixel.alpha() == 255, qPrintable(u"pixel %1,%2 not opaque"_s.arg(x).arg(y)));
            mint += isMint(pixel) ? 1 : 0;
            // With a badge, light pixels around the dot are left out, as they would stretch the
            // box upwards.
            if (isWhite(pixel) && !(badge && dotAndRim.contains(x, y)))
                text |= QRect(x, y, 1, 1);
        }
    }
    // The mark's strokes cover a good share of its band.
    // The mark's strokes cover a good share of the tile, or of its band above the count.
    QVERIFY2(mint >= image.width() * image.height() / (count.isEmpty() ? 5 : 20),
             qPrintable(QString::number(mint)));
    if (count.isEmpty()) {
        QVERIFY(text.isEmpty());
    } else {
        // Whole (not cut at the edges), below the mark, tall enough to read.
        QVERIFY(!text.isEmpty());
        // The outermost columns must stay free of white, or a digit may have been cut off.
        QVERIFY(text.left() > 0 && text.right() < image.width() - 1);
        QVERIFY(text.top() > image.height() * 0.4);
        QVERIFY2(text.height() >= 5 * ratio, qPrintable(QString::number(text.height())));
    }
    // Works both ways: amber with a badge, and no amber in that spot without one.
    QCOMPARE(isAmber(image.pixelColor(dot.center())), badge);
    if (badge) {
        QVERIFY(image.rect().contains(dot));
        QVERIFY(dot.left() > image.width() / 2 && dot.bottom() < image.height() / 2);
    }
}

// Supplies main with an application object, which drawing text needs. The moc file included after
// it holds the meta-object through which Qt Test finds the slots.
QTEST_MAIN(StatusItemTest)
#include "tst_statusitem.moc"
