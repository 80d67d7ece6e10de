/*
 * Builds widgets from the shared views, renders them to images and checks pixels, sizes, text and
 * clicks against expected values. The free helpers make a picture comparable: they flatten it onto
 * white, find its commonest colour, search for a near match or measure the columns that hold ink.
 * Qt Test calls the private slots; one whose name ends in _data fills a table, and its namesake
 * runs once per row and reads the values with QFETCH. Hovering is simulated with events sent
 * straight to the widget, so the real pointer plays no part. Geometry that a layout or a window
 * settles is read after the window has been exposed.
 */
#include "Badge.h"
#include "CardDivider.h"
#include "ColorLabel.h"
#include "Fonts.h"
#include "HoverIconButton.h"
#include "IconTile.h"
#include "InfoCard.h"
#include "KVRow.h"
#include "Kbd.h"
#include "Motion.h"
#include "ScrollArea.h"
#include "SectionLabel.h"
#include "Style.h"
#include "TextToolButton.h"
#include "Theme.h"
#include "ViewShots.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEnterEvent>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>

using namespace TideWarden::Views;
using namespace Qt::StringLiterals;

namespace {

// The colour most pixels of the image have.
QRgb dominant(const QImage &image)
{
    // Colours are counted by exact value, so antialiased edge pixels split into many small counts
    // and a flat fill wins easily.
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    // An empty image leaves this at 0, which is transparent black. On a tie the winner depends on
    // the hash's iteration order, so callers need a picture with one clear main colour.
    QRgb best = 0;
    int bestCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    }
    return best;
}

// Whether some pixel is within `tolerance` of `color` in each channel (opaque pixels only).
bool hasPixelNear(const QImage &image, const QColor &color, int tolerance = 24)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Translucent pixels are skipped whatever their colour. A picture with a see-through
            // fill or text therefore has to go through onWhite() first, or the search may find
            // nothing.
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 255 && std::abs(pixel.red() - color.red()) <= tolerance &&
                std::abs(pixel.green() - color.green()) <= tolerance &&
                std::abs(pixel.blue() - color.blue()) <= tolerance)
                return true;
        }
    }
    return false;
}

// The image drawn over opaque white, so translucent fills become comparable colours.
QImage onWhite(const QImage &image)
{
    // RGB32 carries no alpha, so each pixel reads back as opaque, which hasPixelNear() requires.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    // The painter is a temporary that ends with this statement, so painting is finished before the
    // image is returned.
    QPainter(&flat).drawImage(0, 0, image);
    return flat;
}

// Blends `top` onto `below` by the alpha of `top`; `below` counts as opaque and so does the
// result. For example, red 154 at 13 % over white gives 154 * 0.13 + 255 * 0.87, about 242.
QColor over(const QColor &top, const QColor &below)
{
    const qreal a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)),
                            float(top.greenF() * a + below.greenF() * (1 - a)),
                            float(top.blueF() * a + below.blueF() * (1 - a)));
}

// The small default tolerance absorbs rounding when a translucent colour is blended by the painter
// on one side and by over() on the other. Alpha is not compared.
bool near(QRgb a, const QColor &b, int tolerance = 2)
{
    return std::abs(qRed(a) - b.red()) <= tolerance &&
           std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

// sendEvent() delivers at once, so the widget has handled the change when this returns. It does
// not take ownership, which is why the events can live on the stack.
void hover(QWidget *widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
}

} // namespace

// Qt Test finds the tests through the meta-object, so a new one has to be declared under private
// slots, and its table function needs the same name plus _data.
class TestSharedViews : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a slot of this name before each test function and again before each data row,
    // so a row that applies the dark scheme does not leak into the next. A _data function runs
    // ahead of it, so colours put in a table should name their scheme.
    void init() { Appearance::apply(Scheme::light); }
    void iconTile_data();
    void iconTile();
    void badgeColours_data();
    void badgeColours();
    void badgeKeepsItsWidth();
    void hoverIconButton_data();
    void hoverIconButton();
    void hoverIconButtonShowsMarkupAsText();
    void textToolButton();
    void kvRowCutsAfterTwoLines();
    void kvRowPutsAShortValueAtTheTrailingEdge();
    void selectableTextAtItsFontsExactSize_data();
    void selectableTextAtItsFontsExactSize();
    void sheet();
    void scrollIndicator_data();
    void scrollIndicator();
    void controlsInTheTheme_data();
    void controlsInTheTheme();
};

void TestSharedViews::iconTile_data()
{
    QTest::addColumn<qreal>("size");
    QTest::addColumn<qreal>("radius");
    QTest::addColumn<qreal>("symbol");
    QTest::addColumn<bool>("shadow");
    // The expected radius is 0.27 of the size and the symbol 0.52 of it: 30 gives 8.1 and 15.6, 61
    // gives 16.47 and 31.72. The last two rows pin the shadow's threshold, which 60 must not reach
    // and 61 must pass.
    QTest::newRow("30") << 30.0 << 8.1 << 15.6 << false;
    QTest::newRow("60, no shadow yet") << 60.0 << 16.2 << 31.2 << false;
    QTest::newRow("61, shadow") << 61.0 << 16.47 << 31.72 << true;
}

void TestSharedViews::iconTile()
{
    QFETCH(qreal, size);
    QFETCH(qreal, radius);
    QFETCH(qreal, symbol);
    QFETCH(bool, shadow);
    IconTile tile(size);
    // The sizes are products of floating-point factors, so they are compared with a relative
    // tolerance instead of bit for bit.
    QVERIFY(qFuzzyCompare(tile.cornerRadius(), radius));
    QVERIFY(qFuzzyCompare(tile.symbolSize(), symbol));
    QCOMPARE(tile.hasShadow(), shadow);
    // The shadow has to exist as a graphics effect exactly when hasShadow() says so; a tile
    // without one must carry no effect at all.
    QCOMPARE(tile.graphicsEffect() != nullptr, shadow);

    if (shadow)
        return; // the shadow's drawing moves the tile within the picture; the rest holds alike
    const QImage image = ViewShots::grab(&tile, Scheme::light);
    QVERIFY(image.pixelColor(0, 0).alpha() < 16); // rounded corner
    // Halfway across and two pixels down is beyond the rounded corners, so the tile's ground is
    // expected there. The symbol's colour may turn up anywhere in the picture.
    const int mid = int(size / 2);
    QVERIFY(near(image.pixel(mid, 2), Theme::navy.resolved()));
    QVERIFY(hasPixelNear(image, Theme::mint.resolved(), 8));
}

void TestSharedViews::badgeColours_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<Color>>("color");
    QTest::addColumn<Scheme>("scheme");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("ink");

    // With no colour given, the badge has to arrive at these colours from its text alone.
    QTest::newRow("Vite, light") << u"Vite"_s << std::optional<Color>() << Scheme::light
                                 << QColor(0xEEE8FE) << QColor(0x5326B8);
    // The fill is blended over white even for the dark scheme, because badgeColours() flattens
    // both schemes' pictures onto white. Red 0xB7 is 183, and 183 * 0.13 + 255 * 0.87 is about
    // 246.
    QTest::newRow("Vite, dark") << u"Vite"_s << std::optional<Color>() << Scheme::dark
                                << over(QColor::fromRgbF(0xB7 / 255.f, 0x9B / 255.f, 1.f, 0.13f),
                                        Qt::white)
                                << QColor(0xB79BFF);
    // A colour passed in serves twice: at full strength as the ink and at 13 % as the fill. Over
    // white its blue of 0 becomes 255 * 0.87, about 222.
    const QColor amberLight(0x9A5200);
    QColor amberFill = amberLight;
    amberFill.setAlphaF(0.13f);
    QTest::newRow("own colour, 13 % fill")
        << u"all interfaces"_s << std::optional<Color>(Theme::amberText) << Scheme::light
        << over(amberFill, Qt::white) << amberLight;
}

void TestSharedViews::badgeColours()
{
    QFETCH(QString, text);
    QFETCH(std::optional<Color>, color);
    QFETCH(Scheme, scheme);
    QFETCH(QColor, fill);
    QFETCH(QColor, ink);
    Badge badge(text, color);
    // No layout sizes this badge, so it is given its preferred size before it is drawn.
    badge.resize(badge.sizeHint());
    const QImage image = onWhite(ViewShots::grab(&badge, scheme));
    // This relies on the flat fill covering more pixels than any single shade in the text. The
    // message prints the colour that was found.
    QVERIFY2(near(dominant(image), fill), qPrintable(QColor(dominant(image)).name()));
    // Small glyphs are mostly antialiased edge and may hardly reach the full ink colour, hence the
    // wide tolerance.
    QVERIFY(hasPixelNear(image, ink, 40));
}

void TestSharedViews::badgeKeepsItsWidth()
{
    const QString text = u"A very long framework name that goes on"_s;
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    auto *badge = new Badge(text, std::nullopt);
    layout->addWidget(badge);
    // The row asks for far less width than the text needs, so a badge that could shrink would be
    // squeezed here.
    row.resize(60, 30);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    const qreal textWidth = Fonts::Metrics(Fonts::ui(10.5, Fonts::semibold)).advance(text);
    // The full text plus 12 pixels must still fit, measured in the font the badge is expected to
    // use.
    QVERIFY(badge->width() >= textWidth + 12);
    QVERIFY(badge->height() <= 20);
}

void TestSharedViews::hoverIconButton_data()
{
    QTest::addColumn<bool>("danger");
    QTest::addColumn<Scheme>("scheme");
    QTest::addColumn<QColor>("square");
    QTest::addColumn<QColor>("symbol");
    const QColor white(Qt::white);
    // Expected colours are resolved for the row's own scheme and blended over white, to match the
    // flattened picture of the hovered button.
    for (const Scheme scheme : {Scheme::light, Scheme::dark}) {
        const char *name = scheme == Scheme::light ? "light" : "dark";
        QTest::addRow("plain, %s", name)
            << false << scheme << over(Color::primary(0.07).resolve(scheme), white)
            << over(Color::primary().resolve(scheme), white);
        QTest::addRow("danger, %s", name)
            << true << scheme << over(Theme::dangerFill.opacity(0.1).resolve(scheme), white)
            << Theme::danger.resolve(scheme);
    }
}

void TestSharedViews::hoverIconButton()
{
    QFETCH(bool, danger);
    QFETCH(Scheme, scheme);
    QFETCH(QColor, square);
    QFETCH(QColor, symbol);
    // Declared before the button, because the callback holds a reference to it.
    int clicks = 0;
    HoverIconButton button(u"xmark.circle"_s, u"Kill node (pid 4242)"_s, danger, 16,
                           [&clicks] { ++clicks; });
    QCOMPARE(button.size(), QSize(30, 30));
    QCOMPARE(button.accessibleName(), u"Kill node (pid 4242)"_s);

    // At rest: Theme::body on nothing.
    QImage rest = ViewShots::grab(&button, scheme);
    // The point (1, 15) is at the left edge, halfway down: clear of the symbol but inside the
    // hover square. It must be transparent at rest, take the square's colour on hover and be
    // transparent again afterwards.
    QCOMPARE(rest.pixelColor(1, 15).alpha(), 0);
    // The picture is not flattened here, so the match has to come from a fully opaque pixel of the
    // symbol.
    QVERIFY(hasPixelNear(rest, Theme::body.resolve(scheme), 10));

    hover(&button, true);
    QVERIFY(button.isHovering());
    // Flattened because the square is translucent; `square` and `symbol` in the table were blended
    // over white in the same way.
    const QImage hovered = onWhite(ViewShots::grab(&button, scheme));
    QVERIFY2(near(hovered.pixel(1, 15), square), qPrintable(QColor(hovered.pixel(1, 15)).name()));
    QVERIFY(hasPixelNear(hovered, symbol, 24));
    hover(&button, false);
    QVERIFY(!button.isHovering());
    QCOMPARE(ViewShots::grab(&button, scheme).pixelColor(1, 15).alpha(), 0);

    // The whole square takes the click, not only the symbol.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1));
    // The button covers 0 to 29 in both directions, so the two clicks land one pixel inside
    // opposite corners.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(28, 28));
    QCOMPARE(clicks, 2);
}

void TestSharedViews::hoverIconButtonShowsMarkupAsText()
{
    HoverIconButton button(u"xmark.circle"_s, u"Kill <img src=x><b>x (pid 1)"_s, true, 16, {});
    // Qt decides by content whether a tooltip is rich text. This one has to be taken as rich, with
    // the caller's angle brackets escaped, so that a process name containing tags is displayed
    // literally; help() keeps the raw string.
    QVERIFY(Qt::mightBeRichText(button.toolTip()));
    QVERIFY(button.toolTip().contains(u"Kill &lt;img src=x&gt;&lt;b&gt;x (pid 1)"_s));
    QCOMPARE(button.help(), u"Kill <img src=x><b>x (pid 1)"_s);
}

void TestSharedViews::textToolButton()
{
    int clicks = 0;
    TextToolButton plain(u"Kill all dev servers"_s, std::nullopt, Theme::danger,
                         [&clicks] { ++clicks; });
    TextToolButton hinted(u"Quit"_s, u"Ctrl+Q"_s, Color::primary(), {});
    const Fonts::Metrics metrics(Fonts::ui(12.5));
    // The expected width is the text's advance plus 8 pixels on each side, rounded up. A hint adds
    // its own advance and a gap of 4.
    QCOMPARE(plain.sizeHint().width(),
             int(std::ceil(metrics.advance(u"Kill all dev servers"_s) + 16)));
    QCOMPARE(hinted.sizeHint().width(),
             int(std::ceil(metrics.advance(u"Quit"_s) + 4 + metrics.advance(u"Ctrl+Q"_s) + 16)));

    // The hint is secondary whatever the title's colour; the title keeps its own.
    hinted.resize(hinted.sizeHint());
    const QImage image = ViewShots::grab(&hinted, Scheme::light);
    // Left padding, title and gap: the hint starts here. Cutting the picture at this column keeps
    // the title's pixels from satisfying or spoiling the colour checks below.
    const int hintStart = int(8 + metrics.advance(u"Quit"_s) + 4);
    const QImage hint = image.copy(hintStart, 0, image.width() - hintStart, image.height());
    QVERIFY(hasPixelNear(onWhite(hint), Theme::secondary.resolved(), 12));
    QVERIFY(!hasPixelNear(onWhite(hint), QColor(0x262626), 12));

    plain.resize(plain.sizeHint());
    // Without a position the click goes to the middle of the widget.
    QTest::mouseClick(&plain, Qt::LeftButton);
    QCOMPARE(clicks, 1);
    // A disabled button must ignore the click, so the count stays at 1.
    plain.setEnabled(false);
    QTest::mouseClick(&plain, Qt::LeftButton);
    QCOMPARE(clicks, 1);
}

void TestSharedViews::kvRowCutsAfterTwoLines()
{
    const QString command =
        u"/usr/bin/node /home/dev/projects/storefront/node_modules/.bin/vite --port 5173 "
        "--host 127.0.0.1 --strictPort --config /home/dev/projects/storefront/vite.config.ts"_s;
    QWidget panel;
    auto *column = new QVBoxLayout(&panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new InfoCard({new KVRow(u"Command"_s, command, true)}));
    // The stretch takes the spare height of the 300-pixel panel. Without it the card could be
    // stretched and the value's height would say nothing about its lines.
    column->addStretch();
    panel.setFixedSize(360, 300);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    auto *value = panel.findChild<SelectableText *>();
    // Line spacing can be fractional, so the bounds leave some slack. If a line were 15.3 high,
    // two would be 30.6 and heights from 29 to 33 would pass.
    const qreal line = QFontMetricsF(value->font()).lineSpacing();
    QVERIFY2(value->height() <= std::ceil(2 * line) + 2,
             qPrintable(u"%1 %2"_s.arg(value->height()).arg(line)));
    QVERIFY2(value->height() >= std::floor(2 * line) - 1,
             qPrintable(u"%1 %2"_s.arg(value->height()).arg(line)));
    QCOMPARE(value->toPlainText(), command); // cut on screen only; a copy gets it whole
    // The card's width less 12 pixels on each side is 336; the value must stay below that because
    // the key shares the row.
    QVERIFY(value->width() < 360 - 24);
}

void TestSharedViews::kvRowPutsAShortValueAtTheTrailingEdge()
{
    KVRow row(u"PID"_s, u"4242"_s, true);
    row.setFixedWidth(300);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    auto *value = row.findChild<SelectableText *>();
    // QRect::right() is the last column inside the rectangle, one less than left plus width. With
    // 12 pixels of trailing space in a 300-pixel row that is column 287.
    QCOMPARE(value->geometry().right(), 300 - 12 - 1);
    // The value widget itself has to be narrow; one spanning the row with right-aligned text would
    // pass the check above but fail here.
    QVERIFY(value->geometry().left() > 200);
}

namespace {

// The first and last columns of `image` within [from, to) that hold ink darker than the
// light ground.
std::pair<int, int> inkColumns(const QImage &image, int from, int to)
{
    // Both stay at -1 when no column holds ink, and callers have to test for that before computing
    // a width.
    int first = -1, last = -1;
    for (int x = from; x < to; ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) < 160) {
                // Set once, at the first inked column, while `last` moves on with each further
                // one. A single dark pixel settles a column, so the rest of its rows are skipped.
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

} // namespace

void TestSharedViews::selectableTextAtItsFontsExactSize_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("text");
    // The detail cards' values and their command line; Qt alone would draw them at 13 and 12.
    QTest::newRow("value, 12.5") << Fonts::ui(12.5) << u"Yesterday, 11:59 PM"_s;
    QTest::newRow("command line, mono 11.5")
        << Fonts::mono(11.5) << u"node_modules/.bin/vite --port 5173"_s;
    QTest::newRow("whole size, mono 12") << Fonts::mono(12) << u"feature/checkout"_s;
}

// The text takes the width a label drawn in the same font gives it, at the font's exact size.
void TestSharedViews::selectableTextAtItsFontsExactSize()
{
    QFETCH(QFont, font);
    QFETCH(QString, text);
    // Returns the number of columns from the first ink to the last, or -1 on failure. The content
    // must be allocated on the heap, and the caller's pointer is dangling after the call.
    const auto inkWidth = [](QWidget *content) {
        QWidget ground;
        ground.setAutoFillBackground(true);
        ground.setPalette(QPalette(Qt::white));
        // The parent is set before the ground is shown; a child added to a window already visible
        // would stay hidden until shown itself.
        content->setParent(&ground); // and deleted with it
        content->setGeometry(10, 5, 380, 30);
        ground.resize(400, 40);
        ground.show();
        // QVERIFY returns without a value, so it cannot be used in a lambda that returns int; -1
        // carries the failure out to the checks below.
        if (!QTest::qWaitForWindowExposed(&ground))
            return -1;
        const QImage image = ground.grab().toImage();
        const auto [first, last] = inkColumns(image, 0, image.width());
        // Both ends count: ink from column 12 to column 101 is 90 wide.
        return first < 0 ? -1 : last - first + 1;
    };
    auto *value = new SelectableText(text, font, 1, 1000);
    value->setTextAlignment(Qt::AlignLeft);
    const int label = inkWidth(new ColorLabel(text, font, Color::primary()));
    const int selectable = inkWidth(value); // the ground takes the widget with it
    // Needed before the comparison: if both pictures came out blank, both widths would be -1 and
    // their difference of 0 would pass.
    QVERIFY(label > 0);
    QVERIFY2(std::abs(selectable - label) <= 1,
             qPrintable(u"text %1, label %2"_s.arg(selectable).arg(label)));

    // The pointer finds the characters where they are drawn: a double click on the second
    // word selects it.
    SelectableText words(u"alpha beta gamma"_s, font, 1, 1000);
    words.setTextAlignment(Qt::AlignLeft);
    // Nothing lays this widget out, so its height is asked for at the width it is about to get.
    words.resize(380, words.heightForWidth(380));
    words.show();
    QVERIFY(QTest::qWaitForWindowExposed(&words));
    const Fonts::Metrics metrics(font);
    // The advance of "alpha be" ends in the middle of "beta", which leaves a margin on both sides
    // of the click.
    const QPoint onBeta(int(metrics.advance(u"alpha be"_s)), words.height() / 2);
    // Sent to the viewport, since a scroll-area widget receives its mouse events there.
    QTest::mouseDClick(words.viewport(), Qt::LeftButton, {}, onBeta);
    QCOMPARE(words.textCursor().selectedText(), u"beta"_s);
}

void TestSharedViews::sheet()
{
    // Every shared view once, for a person to look at.
    QWidget sheet;
    // Less the two margins of 16, this leaves 360 pixels for the content.
    sheet.setFixedWidth(392);
    auto *column = new QVBoxLayout(&sheet);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto *tiles = new QHBoxLayout;
    tiles->addWidget(new IconTile(30));
    tiles->addWidget(new IconTile(56));
    tiles->addWidget(new IconTile(72));
    tiles->addStretch();
    column->addLayout(tiles);

    auto *badges = new QHBoxLayout;
    badges->setSpacing(6);
    for (const QString &name : {u"Vite"_s, u"Next.js"_s, u"Laravel"_s, u"Astro"_s, u"Docker"_s,
                                u"Node"_s, u"brew"_s, u"daemon"_s})
        badges->addWidget(new Badge(name, std::nullopt));
    badges->addStretch();
    column->addLayout(badges);
    auto *amber = new QHBoxLayout;
    amber->addWidget(new Badge(u"all interfaces"_s, Theme::amberText));
    amber->addWidget(new Badge(u"192.168.1.20"_s, Theme::amberText));
    amber->addStretch();
    column->addLayout(amber);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    for (const char *symbol :
         {"arrow.clockwise", "slider.horizontal.3", "arrow.up.right", "doc.on.doc", "pin",
          "pin.fill", "chevron.left", "magnifyingglass", "lock.fill", "checkmark"})
        buttons->addWidget(new HoverIconButton(QLatin1String(symbol), {}, false, 15, {}));
    // These two and `quit` are kept in variables so that they can be put into the hovered state
    // once the sheet is on screen.
    auto *hovered = new HoverIconButton(u"arrow.clockwise"_s, {}, false, 15, {});
    auto *danger = new HoverIconButton(u"xmark.circle"_s, {}, true, 16, {});
    buttons->addWidget(hovered);
    buttons->addWidget(danger);
    buttons->addStretch();
    column->addLayout(buttons);
    auto *more = new QHBoxLayout;
    more->setSpacing(0);
    for (const char *symbol :
         {"gearshape", "list.bullet", "folder", "folder.fill", "bell", "info.circle", "bolt",
          "plus", "minus", "xmark", "xmark.circle.fill", "terminal"})
        more->addWidget(new HoverIconButton(QLatin1String(symbol), {}, false, 15, {}));
    more->addWidget(
        new HoverIconButton(u"chevron.left.forwardslash.chevron.right"_s, {}, false, 15, {}));
    more->addStretch();
    column->addLayout(more);

    auto *tools = new QHBoxLayout;
    tools->addWidget(
        new TextToolButton(u"Kill all dev servers"_s, std::nullopt, Theme::danger, {}));
    auto *quit = new TextToolButton(u"Quit"_s, u"Ctrl+Q"_s, Color::primary(), {});
    tools->addStretch();
    tools->addWidget(new Kbd(u"Ctrl+F"_s));
    tools->addWidget(quit);
    column->addLayout(tools);

    column->addWidget(new SectionLabel(u"Process"_s));
    column->addWidget(new InfoCard({new KVRow(u"PID"_s, u"48211"_s, true), new CardDivider,
                                    new KVRow(u"User"_s, u"dev"_s, false), new CardDivider,
                                    new KVRow(u"Command"_s,
                                              u"node /home/dev/projects/storefront/node_modules/"
                                              ".bin/vite --port 5173 --host 127.0.0.1 "
                                              "--strictPort"_s,
                                              true)}));
    // Asked for after everything has been added, because the height depends on how the command
    // line wraps at this width.
    sheet.setFixedHeight(column->heightForWidth(392));
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    // Sent events let three buttons be hovered at the same time, which a real pointer could not
    // do.
    hover(hovered, true);
    hover(danger, true);
    hover(quit, true);
    const QStringList written = ViewShots::save(&sheet, u"shared-views"_s);
    QCOMPARE(written.size(), 2);
}

void TestSharedViews::scrollIndicator_data()
{
    QTest::addColumn<Scheme>("scheme");
    QTest::newRow("light") << Scheme::light;
    QTest::newRow("dark") << Scheme::dark;
}

// A scroll area's bar is a thin indicator over the content: no arrows, no width taken, shown
// while the view scrolls or the pointer is over it, faded out a moment after.
void TestSharedViews::scrollIndicator()
{
    QFETCH(Scheme, scheme);
    // Replaces the light scheme set by init(), so that widgets created below start out in the
    // row's scheme.
    Appearance::apply(scheme);
    QScrollArea area;
    ScrollArea::prepare(&area);
    auto *content = new QWidget;
    // Content of 1200 in a view 200 high leaves about 1000 to scroll, so there is a bar to test.
    content->setFixedHeight(1200);
    ScrollArea::setContent(&area, content);
    area.setGeometry(400, 400, 300, 200); // away from the pointer
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QScrollBar *bar = area.verticalScrollBar();
    // The bar appears once events have been processed, so this polls. The bar widget counts as
    // visible even while its thumb is drawn fully transparent, which is why the later checks read
    // pixels.
    QTRY_VERIFY(bar->isVisible());
    // The viewport keeps the full width, so the bar lies over the content instead of beside it.
    QCOMPARE(area.viewport()->width(), area.width());
    QCOMPARE(bar->width(), Style::scrollBarExtent);
    // Filled in by hand because QScrollBar::initStyleOption() is protected. The style must answer
    // with an empty rectangle for both arrows.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.pageStep = bar->pageStep();
    for (const auto arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
        QVERIFY(bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar).isEmpty());

    // The thumb's middle, 5 points in from the right edge.
    const auto thumb = [&] {
        const QImage image = ViewShots::grab(&area, scheme);
        return image.pixelColor(area.width() - 5, 2 + 12); // the thumb stays near the top
    };
    QCOMPARE(thumb().alpha(), 0); // nothing scrolled, the pointer elsewhere
    // A small step: it counts as scrolling but moves the thumb by only about a hundredth of its
    // travel, so it still covers the sampled point.
    bar->setValue(10);
    const QColor shown = thumb();
    const QColor ink = Color::primary(0.35).resolve(scheme);
    QVERIFY2(std::abs(shown.alpha() - ink.alpha()) <= 2 && std::abs(shown.red() - ink.red()) <= 3,
             qPrintable(shown.name(QColor::HexArgb) + u" for "_s + ink.name(QColor::HexArgb)));
    QTRY_COMPARE_WITH_TIMEOUT(thumb().alpha(), 0, 3000);

    // While the pointer is over the view it stays; after it leaves it goes.
    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
    QApplication::sendEvent(&area, &enter);
    QVERIFY(thumb().alpha() > 0);
    // qWait() keeps the event loop running, so a timer that would start the fade gets its chance
    // to fire; the thumb must still be there afterwards.
    QTest::qWait(1200);
    QVERIFY(thumb().alpha() > 0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&area, &leave);
    QTRY_COMPARE_WITH_TIMEOUT(thumb().alpha(), 0, 3000);
}

void TestSharedViews::controlsInTheTheme_data()
{
    // Columns and rows go into the table of the test being prepared, so calling the other function
    // directly gives this test the same light and dark rows.
    scrollIndicator_data();
}

// Qt's own controls in the interface's face and colours: the theme's font, raised faces in
// the selected-segment colour, the default button and a ticked box in the accent.
void TestSharedViews::controlsInTheTheme()
{
    QFETCH(Scheme, scheme);
    Appearance::apply(scheme);
    QVERIFY(qobject_cast<Style *>(QApplication::style()));
    // QFontInfo reports the font actually matched on this machine, not the one requested, so
    // either of two families is accepted.
    const QString family = QFontInfo(QApplication::font()).family();
    QVERIFY2(family == u"Inter"_s || family == u"DejaVu Sans"_s, qPrintable(family));

    QWidget sheet;
    auto *layout = new QVBoxLayout(&sheet);
    auto *plain = new QPushButton(u"Check Now"_s);
    auto *preferred = new QPushButton(u"Add"_s);
    preferred->setDefault(true);
    auto *box = new QCheckBox(u"Check automatically"_s);
    box->setChecked(true);
    auto *combo = new QComboBox;
    combo->addItems({u"Default browser"_s, u"Firefox"_s});
    auto *field = new QLineEdit(u"5173"_s);
    // The casts give the braced list a single element type; the five different pointer types could
    // not be deduced to one.
    for (QWidget *control : {static_cast<QWidget *>(plain), static_cast<QWidget *>(preferred),
                             static_cast<QWidget *>(box), static_cast<QWidget *>(combo),
                             static_cast<QWidget *>(field)})
        layout->addWidget(control);
    sheet.resize(260, 220);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    const QImage image = ViewShots::grab(&sheet, scheme);
    // Maps a point in a control to the sheet's coordinates, which index the picture directly.
    const auto at = [&](const QWidget *control, QPoint point) {
        return image.pixelColor(control->mapTo(&sheet, point));
    };
    // Four pixels in at half height has to hit the plain face, past the border and before the
    // label, because QCOMPARE demands the exact colour.
    QCOMPARE(at(plain, QPoint(4, plain->height() / 2)), Theme::selectedSeg.resolve(scheme));
    QCOMPARE(at(preferred, QPoint(4, preferred->height() / 2)), Theme::accent.resolve(scheme));
    QCOMPARE(at(combo, QPoint(4, combo->height() / 2)), Theme::selectedSeg.resolve(scheme));
    QStyleOptionButton option;
    option.initFrom(box);
    // The style says where the box is drawn, so the sample follows it. The small offset must land
    // on the fill, not on the rounded corner or the tick.
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QCOMPARE(at(box, indicator.topLeft() + QPoint(3, 2)), Theme::accent.resolve(scheme));
    ViewShots::save(&sheet, u"controls"_s);

    // A menu: the window's colour, the highlighted entry on the accent.
    QMenu menu;
    menu.addAction(u"Rescan Ports"_s);
    menu.addAction(u"Quit Tide Warden"_s);
    // Highlights the first entry without a pointer; the second stays plain for comparison.
    menu.setActiveAction(menu.actions().first());
    // The menu is never popped up, so it is polished and sized by hand. Polishing comes first
    // because the style can change the font and metrics that the size hint depends on.
    menu.ensurePolished();
    menu.resize(menu.sizeHint());
    const QImage menuImage = ViewShots::grab(&menu, scheme);
    const QRect first = menu.actionGeometry(menu.actions().first());
    const QRect second = menu.actionGeometry(menu.actions().last());
    // Six pixels from the entry's left edge, on its middle row, the sample has to show the
    // background and not the text.
    QCOMPARE(menuImage.pixelColor(first.left() + 6, first.center().y()),
             Theme::accent.resolve(scheme));
    QCOMPARE(menuImage.pixelColor(second.left() + 6, second.center().y()),
             Appearance::palette(scheme).color(QPalette::Window));
    QCOMPARE(QFontInfo(menu.font()).family(), family);
    ViewShots::save(&menu, u"menu"_s);
}

// Supplies main() with a QApplication, which widgets need. The moc include after it is required
// because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestSharedViews)
#include "tst_sharedviews.moc"
