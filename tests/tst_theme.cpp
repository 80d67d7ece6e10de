/*
 * Checks the colours, fonts and symbols of the views, both as values and as drawn pixels. A colour
 * carries a light and a dark value; it is resolved either for a scheme passed in or for the
 * current one, which Appearance::apply sets for the whole application. That setting outlasts a
 * test, so a test that depends on it applies the scheme it needs first. The font and symbol tests
 * also draw into images, because a correct size or name does not prove what reaches the screen.
 */
#include "Fonts.h"
#include "Icons.h"
#include "Theme.h"

#include <QApplication>
#include <QDirIterator>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;

using namespace TideWarden::Views;

namespace {

QColor rgba(quint32 rgb, qreal alpha)
{
    // fromRgb ignores the top byte and returns an opaque colour, so the alpha has to be set
    // afterwards.
    QColor color = QColor::fromRgb(rgb);
    color.setAlphaF(float(alpha));
    return color;
}

// Compares colours to the 8-bit precision the painter draws with.
bool sameColor(const QColor &a, const QColor &b)
{
    // QColor keeps more than 8 bits a channel, so its own comparison could tell apart two colours
    // that draw the same.
    return a.rgba() == b.rgba();
}

// A widget that counts how often it was painted.
class PaintCounter : public QWidget
{
public:
    // The test sets this back to 0 to count only what follows.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

} // namespace

class TestTheme : public QObject
{
    Q_OBJECT

private slots:
    void colorResolves_data();
    void colorResolves();
    void frameworkStyle_data();
    void frameworkStyle();
    void appearanceRepaintsEveryWidget();
    void fontsKeepFractionalSizes();
    void fontsUseTheBundledFaces();
    void symbolsTintToTheColourPassed();
    void everySymbolTheViewsNameIsBundled();
};

void TestTheme::colorResolves_data()
{
    QTest::addColumn<Color>("color");
    QTest::addColumn<QColor>("light");
    QTest::addColumn<QColor>("dark");

    // The two opacities belong to light and dark in that order: light stays opaque, dark gets
    // half.
    QTest::newRow("dynamic, own dark opacity")
        << Color::dynamic(0x00FF00, 0xFF0000, 1, 0.5) << rgba(0x00FF00, 1) << rgba(0xFF0000, 0.5);
    // Without opacities both values are opaque.
    QTest::newRow("dynamic, one opacity")
        << Color::dynamic(0x00FF00, 0xFF0000) << rgba(0x00FF00, 1) << rgba(0xFF0000, 1);
    QTest::newRow("fixed") << Color::fixed(0x12253F) << rgba(0x12253F, 1) << rgba(0x12253F, 1);
    QTest::newRow("the top byte is ignored")
        << Color::fixed(0xFF12253F) << rgba(0x12253F, 1) << rgba(0x12253F, 1);
    QTest::newRow("popoverFill is translucent in both")
        << Theme::popoverFill << rgba(0xF8F8FA, 0.94) << rgba(0x2A2A2E, 0.94);
    QTest::newRow("danger lightens in dark")
        << Theme::danger << rgba(0xC4000F, 1) << rgba(0xFF6B6B, 1);
    QTest::newRow("dangerFill is fixed")
        << Theme::dangerFill << rgba(0xD70015, 1) << rgba(0xD70015, 1);
    // The hairline is 12 % of an ink that is itself 85 % opaque, so its alpha is 0.102, on black
    // in light and on white in dark.
    QTest::newRow("hairline follows the ink")
        << Theme::hairline << rgba(0x000000, 0.85 * 0.12) << rgba(0xFFFFFF, 0.85 * 0.12);
    // The factor scales each scheme's own opacity and does not replace it: 0.5 * 0.5 = 0.25 in
    // light and 0.8 * 0.5 = 0.4 in dark.
    QTest::newRow("opacity multiplies both")
        << Color::dynamic(0x102030, 0x405060, 0.5, 0.8).opacity(0.5) << rgba(0x102030, 0.25)
        << rgba(0x405060, 0.4);
    QTest::newRow("Docker badge fill")
        << FrameworkStyle::of(u"Docker"_s).bg << rgba(0xE2EEFD, 1) << rgba(0x6CB2FF, 0.13);
}

void TestTheme::colorResolves()
{
    QFETCH(Color, color);
    QFETCH(QColor, light);
    QFETCH(QColor, dark);
    QVERIFY2(sameColor(color.resolve(Scheme::light), light),
             qPrintable(color.resolve(Scheme::light).name(QColor::HexArgb)));
    QVERIFY2(sameColor(color.resolve(Scheme::dark), dark),
             qPrintable(color.resolve(Scheme::dark).name(QColor::HexArgb)));

    // resolved() follows the current appearance.
    Appearance::apply(Scheme::dark);
    QVERIFY(sameColor(color.resolved(), dark));
    Appearance::apply(Scheme::light);
    QVERIFY(sameColor(color.resolved(), light));
}

// Names are matched exactly: another case, a version or a trailing blank gives the grey fallback.
// The dark fill has no column, because the test derives it from the dark text colour.
void TestTheme::frameworkStyle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint32>("fgLight");
    QTest::addColumn<quint32>("fgDark");
    QTest::addColumn<quint32>("bgLight");

    const quint32 purple[] = {0x5326B8, 0xB79BFF, 0xEEE8FE};
    const quint32 grey[] = {0x3A3A3C, 0xC7C7CC, 0xECECF0};
    // Taking the array by reference lets a row pass either a shared palette or a list written in
    // place, in the order light text, dark text, light fill.
    const auto row = [](const char *tag, const QString &name, const quint32(&style)[3]) {
        QTest::newRow(tag) << name << style[0] << style[1] << style[2];
    };
    row("Next.js", u"Next.js"_s, {0x1D1D1F, 0xF5F5F7, 0xE6E6EB});
    row("Vite", u"Vite"_s, purple);
    row("Tauri, last of purple", u"Tauri"_s, purple);
    row("React Router, with a blank", u"React Router"_s, purple);
    row("Laravel", u"Laravel"_s, {0xA8200D, 0xFF8A7A, 0xFDE9E7});
    row("Sinatra", u"Sinatra"_s, {0xA8200D, 0xFF8A7A, 0xFDE9E7});
    row("Astro is orange", u"Astro"_s, {0x94400A, 0xFFB366, 0xFFEEDD});
    row("Cloudflare", u"Cloudflare"_s, {0x94400A, 0xFFB366, 0xFFEEDD});
    row("Docker", u"Docker"_s, {0x0A56A8, 0x6CB2FF, 0xE2EEFD});
    row("MongoDB", u"MongoDB"_s, {0x0A56A8, 0x6CB2FF, 0xE2EEFD});
    row("Inspector", u"Inspector"_s, {0x1E6B34, 0x6FD08A, 0xE4F4E8});
    row("Deno", u"Deno"_s, {0x1E6B34, 0x6FD08A, 0xE4F4E8});
    row("brew", u"brew"_s, {0x6B4E16, 0xD9B56A, 0xF3EEE4});
    row("lower-case next.js", u"next.js"_s, grey);
    row("lower-case vite", u"vite"_s, grey);
    // Only the lower-case spelling has a style of its own, the reverse of names such as Vite,
    // where lower case falls back to grey.
    row("Brew is not brew", u"Brew"_s, grey);
    row("empty", QString(), grey);
    row("with a version", u"Vite 5.2"_s, grey);
    row("trailing blank", u"Vite "_s, grey);
    row("daemon", u"daemon"_s, grey);
}

void TestTheme::frameworkStyle()
{
    QFETCH(QString, name);
    QFETCH(quint32, fgLight);
    QFETCH(quint32, fgDark);
    QFETCH(quint32, bgLight);
    const FrameworkStyle style = FrameworkStyle::of(name);
    QCOMPARE(style.fg.resolve(Scheme::light).rgba(), rgba(fgLight, 1).rgba());
    QCOMPARE(style.fg.resolve(Scheme::dark).rgba(), rgba(fgDark, 1).rgba());
    QCOMPARE(style.bg.resolve(Scheme::light).rgba(), rgba(bgLight, 1).rgba());
    // In dark the fill is the text colour at 13 % over whatever lies behind.
    QCOMPARE(style.bg.resolve(Scheme::dark).rgba(), rgba(fgDark, 0.13).rgba());
}

void TestTheme::appearanceRepaintsEveryWidget()
{
    // Starting from light makes the later switch to dark a real change, whatever an earlier test
    // left behind.
    Appearance::apply(Scheme::light);
    PaintCounter widget;
    widget.resize(40, 40);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // The first paint must be over before the counter is cleared, or it could pass for the repaint
    // that the switch has to cause.
    QTRY_VERIFY(widget.paints > 0);

    widget.paints = 0;
    Appearance::apply(Scheme::dark);
    QCOMPARE(Appearance::current(), Scheme::dark);
    // The test itself never asks the widget to update, so the paint has to follow from the switch.
    QTRY_VERIFY(widget.paints > 0);
    // Menus, fields and tooltips take their colours from the application palette.
    QCOMPARE(QApplication::palette().color(QPalette::Window).lightness() < 128, true);
    QCOMPARE(QApplication::palette().color(QPalette::Text), Theme::text.resolve(Scheme::dark));
    // The cast gives null if the application's style is not a proxy. The proxy must wrap Fusion,
    // which draws from the palette.
    const auto *style = qobject_cast<const QProxyStyle *>(QApplication::style());
    QVERIFY(style);
    QCOMPARE(style->baseStyle()->name().toLower(), u"fusion"_s);

    // Switching back shows that the palette follows in both directions, and leaves later tests in
    // light.
    Appearance::apply(Scheme::light);
    QCOMPARE(QApplication::palette().color(QPalette::Text), Theme::text.resolve(Scheme::light));
    QVERIFY(QApplication::palette().color(QPalette::Window).lightness() > 200);
}

// Fractional sizes must survive both in measured text and in drawn text, since either could be
// rounded separately.
void TestTheme::fontsKeepFractionalSizes()
{
    // One unit is one device-independent pixel at the 96 dpi Qt works in.
    QCOMPARE(QFontInfo(Fonts::ui(13)).pixelSize(), 13);
    QCOMPARE(QFontInfo(Fonts::mono(20)).pixelSize(), 20);
    // QFontInfo::pixelSize() returns a whole number and would hide the half, so the size is read
    // through Fonts.
    QCOMPARE(Fonts::size(Fonts::ui(10.5)), 10.5);
    // 10.5 is neither 10 nor 11: its text is wider than at 10 and narrower than at 11.
    const QString sample = u"all interfaces 0123456789"_s;
    const qreal at10 = Fonts::Metrics(Fonts::ui(10)).advance(sample);
    const qreal at105 = Fonts::Metrics(Fonts::ui(10.5)).advance(sample);
    const qreal at11 = Fonts::Metrics(Fonts::ui(11)).advance(sample);
    // Both comparisons are strict: a size rounded to 10 or to 11 would make two of the widths
    // equal.
    QVERIFY2(at10 < at105 && at105 < at11,
             qPrintable(u"%1 %2 %3"_s.arg(at10).arg(at105).arg(at11)));
    QVERIFY(Fonts::Metrics(Fonts::ui(12.5)).height() > Fonts::Metrics(Fonts::ui(12)).height());

    // Drawn, too: the ink of a 10.5 text ends between that of 10 and of 11.
    const auto inkWidth = [&sample](qreal size) {
        // The image must be wider than the sample at every size tried. Text cut off at the edge
        // would end in the same column each time.
        QImage image(300, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        Fonts::draw(painter, QRectF(0, 0, 300, 30), Qt::AlignLeft | Qt::AlignVCenter, sample,
                    Fonts::ui(size));
        painter.end();
        // Finds the rightmost column with a pixel darker than mid-grey, so faint smoothing at the
        // end of the text does not count.
        int right = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    right = std::max(right, x);
        return right;
    };
    QVERIFY(inkWidth(10) < inkWidth(10.5));
    QVERIFY(inkWidth(10.5) < inkWidth(11));
}

void TestTheme::fontsUseTheBundledFaces()
{
    // QFontInfo reports the font that was really matched, not the one asked for, so a bundled face
    // that failed to load shows up here as a substitute.
    QCOMPARE(QFontInfo(Fonts::ui(13)).family(), u"Inter"_s);
    QCOMPARE(QFontInfo(Fonts::mono(12)).family(), u"JetBrains Mono"_s);
    QVERIFY(QFontInfo(Fonts::mono(12)).fixedPitch());
    // The weights come from real faces, not from emboldening.
    QCOMPARE(QFontInfo(Fonts::ui(13, Fonts::medium)).styleName(), u"Medium"_s);
    QCOMPARE(QFontInfo(Fonts::ui(13, Fonts::semibold)).weight(), int(QFont::DemiBold));
    // The heavier face has wider letters of its own, so equal widths would mean that the regular
    // face was measured twice.
    QVERIFY(QFontMetricsF(Fonts::ui(13, Fonts::semibold)).horizontalAdvance(u"Tide"_s) >
            QFontMetricsF(Fonts::ui(13)).horizontalAdvance(u"Tide"_s));
}

void TestTheme::symbolsTintToTheColourPassed()
{
    // Two tints of the same symbol and size: a fixed colour, or a picture kept from the first
    // round, would fail in the second.
    for (const QColor &tint : {QColor(0xC4000F), QColor(0x6EE7B7)}) {
        const QImage image = Icons::pixmap(u"checkmark"_s, 24, tint, 2).toImage();
        QCOMPARE(image.size(), QSize(48, 48));
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Partly transparent edge pixels are passed over, since their colour can be off by
                // rounding. Only fully opaque ones must match the tint exactly.
                if (pixel.alpha() < 255)
                    continue;
                ++inked;
                QCOMPARE(pixel.rgb(), tint.rgb());
            }
        }
        // An empty picture would pass the loop without a single comparison, so a minimum of opaque
        // pixels is required.
        QVERIFY(inked > 40);
        // The corners of a checkmark stay empty.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    }
}

// A symbol that a view starts to use has to be added to this list by hand, or its absence goes
// unnoticed here.
void TestTheme::everySymbolTheViewsNameIsBundled()
{
    const char *const names[] = {"dot.radiowaves.left.and.right",
                                 "arrow.clockwise",
                                 "slider.horizontal.3",
                                 "magnifyingglass",
                                 "pin",
                                 "pin.fill",
                                 "arrow.up.right",
                                 "doc.on.doc",
                                 "xmark.circle",
                                 "xmark.circle.fill",
                                 "xmark",
                                 "lock.fill",
                                 "checkmark",
                                 "chevron.left",
                                 "exclamationmark",
                                 "gearshape",
                                 "list.bullet",
                                 "folder",
                                 "folder.fill",
                                 "bell",
                                 "info.circle",
                                 "bolt",
                                 "plus",
                                 "minus",
                                 "chevron.left.forwardslash.chevron.right",
                                 "terminal"};
    // The check stops at the first symbol not found and prints its name.
    for (const char *name : names)
        QVERIFY2(Icons::exists(QLatin1String(name)), name);
    // A name that is not bundled must be refused, otherwise an exists() that accepts everything
    // would pass the loop above.
    QVERIFY(!Icons::exists(u"gearshape.2"_s));
    QVERIFY(QFile::exists(Icons::markPath()));
}

// The widget, palette and style checks need a full QApplication, which this macro creates.
QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
