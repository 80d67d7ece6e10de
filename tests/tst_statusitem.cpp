// The tray icon's picture and text, and where the panel opens: pure functions.

#include "PanelPlacement.h"
#include "StatusItemController.h"

#include <QApplication>
#include <QtTest>

using namespace TideWarden;
using namespace Qt::StringLiterals;

class StatusItemTest : public QObject
{
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void iconCount_data();
    void iconCount();
    void toolTip();
    void keySequence_data();
    void keySequence();
    void iconImage_data();
    void iconImage();
};

void StatusItemTest::placement_data()
{
    QTest::addColumn<QRect>("icon");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("panel");
    QTest::addColumn<QPoint>("expected");
    const QRect screen(0, 0, 1280, 800);
    const QSize panel(392, 300);
    QTest::newRow("centred under an icon mid-screen")
        << QRect(600, 0, 24, 24) << QPoint() << screen << panel << QPoint(416, 30);
    QTest::newRow("icon at the right edge")
        << QRect(1256, 0, 24, 24) << QPoint() << screen << panel << QPoint(1280 - 392 - 8, 30);
    QTest::newRow("icon at the left edge")
        << QRect(0, 0, 24, 24) << QPoint() << screen << panel << QPoint(8, 30);
    QTest::newRow("exactly at the left margin")
        << QRect(200, 0, 12, 24) << QPoint() << screen << panel << QPoint(10, 30);
    QTest::newRow("panel under a top bar of another screen")
        << QRect(1900, 28, 24, 24) << QPoint() << QRect(1280, 28, 1920, 1052) << panel
        << QPoint(1716, 58);
    QTest::newRow("no icon: at the pointer")
        << QRect() << QPoint(700, 300) << screen << panel << QPoint(504, 306);
    QTest::newRow("no icon, pointer at the right edge")
        << QRect() << QPoint(1279, 10) << screen << panel << QPoint(880, 16);
    QTest::newRow("screen narrower than the panel: right bound wins")
        << QRect(300, 0, 24, 24) << QPoint() << QRect(0, 0, 320, 480) << panel
        << QPoint(320 - 392 - 8, 30);
    QTest::newRow("tray at the bottom: above the icon")
        << QRect(1256, 776, 24, 24) << QPoint() << screen << panel << QPoint(880, 776 - 6 - 300);
    QTest::newRow("small screen, icon at the top: top edge kept")
        << QRect(600, 0, 24, 24) << QPoint() << QRect(0, 0, 1280, 200) << panel << QPoint(416, 0);
    QTest::newRow("pointer low on a top-tray screen: pushed up, not above")
        << QRect() << QPoint(640, 380) << screen << QSize(392, 500) << QPoint(444, 300);
}

void StatusItemTest::placement()
{
    QFETCH(QRect, icon);
    QFETCH(QPoint, pointer);
    QFETCH(QRect, available);
    QFETCH(QSize, panel);
    QFETCH(QPoint, expected);
    QCOMPARE(PanelPlacement::topLeft(icon, pointer, available, panel), expected);
}

void StatusItemTest::iconCount_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("count");
    QTest::newRow("none") << QString() << QString();
    QTest::newRow("count") << u"12"_s << u"12"_s;
    QTest::newRow("large count") << u"150"_s << u"99+"_s;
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
    QCOMPARE(StatusItemController::toolTip(QString()), u"Tide Warden"_s);
    QCOMPARE(StatusItemController::toolTip(u":3000 :5173"_s), u"Tide Warden — :3000 :5173"_s);
}

void StatusItemTest::keySequence_data()
{
    QTest::addColumn<std::optional<HotKeyCombo>>("combo");
    QTest::addColumn<QString>("expected");
    QTest::newRow("default") << std::optional(HotKeyCombo::defaultShortcut()) << u"Ctrl+Alt+P"_s;
    QTest::newRow("none") << std::optional<HotKeyCombo>() << QString();
    QTest::newRow("shift and super")
        << std::optional(HotKeyCombo{0 /* A */, HotKeyCombo::shift | HotKeyCombo::control})
        << u"Meta+Shift+A"_s;
    QTest::newRow("no such key") << std::optional(HotKeyCombo{0xFFFF, HotKeyCombo::command})
                                 << QString();
}

void StatusItemTest::keySequence()
{
    QFETCH(std::optional<HotKeyCombo>, combo);
    QFETCH(QString, expected);
    QCOMPARE(StatusItemController::keySequence(combo).toString(QKeySequence::PortableText),
             expected);
}

void StatusItemTest::iconImage_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("badge");
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("mark only") << QString() << false << 1.0;
    QTest::newRow("badge") << QString() << true << 1.0;
    QTest::newRow("count") << u"7"_s << false << 1.0;
    QTest::newRow("count and badge, high density") << u"12"_s << true << 2.0;
}

void StatusItemTest::iconImage()
{
    QFETCH(QString, count);
    QFETCH(bool, badge);
    QFETCH(qreal, ratio);
    const int size = 22;
    const QImage image = StatusItemController::iconImage(size, ratio, count, badge);
    image.save(u"%1/trayicon-%2.png"_s
                   .arg(QDir::currentPath(), QString::fromLatin1(QTest::currentDataTag()))
                   .replace(u' ', u'-'));
    QCOMPARE(image.size(), QSize(size, size) * ratio);
    QCOMPARE(image.devicePixelRatio(), ratio);

    // The dot's centre, 3.5 pixels in from the top right corner.
    const QColor dot = image.pixelColor(QPoint(int((size - 4) * ratio), int(4 * ratio)));
    const bool amber = dot.red() > 200 && dot.green() > 130 && dot.green() < 190 && dot.blue() < 40;
    QCOMPARE(amber, badge);
    // The count stands on a near-black plate, darker than any part of the mark.
    const QColor plate = image.pixelColor(QPoint(int((size - 2) * ratio), int((size - 5) * ratio)));
    const bool onPlate =
        plate.alpha() > 200 && std::max({plate.red(), plate.green(), plate.blue()}) < 35;
    QCOMPARE(onPlate, !count.isEmpty());
    // The mark itself fills the middle.
    QVERIFY(image.pixelColor(image.width() / 2, image.height() / 2).alpha() > 0);
}

QTEST_MAIN(StatusItemTest)
#include "tst_statusitem.moc"
