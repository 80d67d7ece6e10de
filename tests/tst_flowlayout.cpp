/*
 * Checks a layout that puts children side by side and wraps them into rows. arrange is tested as a
 * plain calculation, from width, child sizes and spacing to origins and total size, without
 * widgets. The two widget tests then check that real children end up at such places and that a
 * parent layout gives the wrapped rows the height they need. Spacing is 6 in all tests.
 */
#include "FlowLayout.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

using TideWarden::Views::FlowLayout;

namespace {

// A child with a fixed preferred size, as a chip is.
class Block : public QWidget
{
public:
    explicit Block(QSize size, QWidget *parent = nullptr) : QWidget(parent), m_size(size) {}
    // The default size policy of a QWidget lets a layout stretch it, so a block that keeps this
    // size shows that the flow layout does not stretch its children.
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

QList<QSize> sizes(int count, QSize size)
{
    return QList<QSize>(count, size);
}

} // namespace

class TestFlowLayout : public QObject
{
    Q_OBJECT

private slots:
    void arrange_data();
    void arrange();
    void placesWidgetsAtTheirPreferredSizes();
    void reportsItsHeightForAWidth();
};

void TestFlowLayout::arrange_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<QSize>>("children");
    QTest::addColumn<QList<QPoint>>("origins");
    QTest::addColumn<QSize>("size");

    const QList<QSize> three = sizes(3, {40, 20});
    QTest::newRow("wraps the third")
        << 100 << three << QList<QPoint>{{0, 0}, {46, 0}, {0, 26}} << QSize(86, 46);
    // The second child ends at 40 + 6 + 40 = 86, which still fits a width of 86. At 85 it wraps,
    // and three rows are 3 × 20 + 2 × 6 = 72 high.
    QTest::newRow("right edge exactly on the width stays")
        << 86 << three << QList<QPoint>{{0, 0}, {46, 0}, {0, 26}} << QSize(86, 46);
    QTest::newRow("one less wraps each")
        << 85 << three << QList<QPoint>{{0, 0}, {0, 26}, {0, 52}} << QSize(40, 72);
    QTest::newRow("no children") << 100 << QList<QSize>{} << QList<QPoint>{} << QSize(0, 0);
    QTest::newRow("first child wider than the width stays alone")
        << 100 << QList<QSize>{{120, 20}, {40, 20}} << QList<QPoint>{{0, 0}, {0, 26}}
        << QSize(120, 46);
    QTest::newRow("the unspecified width is 500")
        << FlowLayout::unspecifiedWidth << sizes(5, {100, 10})
        << QList<QPoint>{{0, 0}, {106, 0}, {212, 0}, {318, 0}, {0, 16}} << QSize(418, 26);
    QTest::newRow("unbounded width: one row")
        << std::numeric_limits<int>::max() / 2 << three << QList<QPoint>{{0, 0}, {46, 0}, {92, 0}}
        << QSize(132, 20);
    QTest::newRow("zero width: a row each, widest child's width")
        << 0 << QList<QSize>{{40, 20}, {70, 10}, {30, 5}} << QList<QPoint>{{0, 0}, {0, 26}, {0, 42}}
        << QSize(70, 47);
    QTest::newRow("rows start below the tallest child")
        << 100 << QList<QSize>{{40, 10}, {40, 30}, {40, 20}}
        << QList<QPoint>{{0, 0}, {46, 0}, {0, 36}} << QSize(86, 56);
    QTest::newRow("trailing spacing is not counted")
        << 92 << three << QList<QPoint>{{0, 0}, {46, 0}, {0, 26}} << QSize(86, 46);
}

void TestFlowLayout::arrange()
{
    QFETCH(int, width);
    QFETCH(QList<QSize>, children);
    QFETCH(QList<QPoint>, origins);
    QFETCH(QSize, size);
    const FlowLayout::Arrangement result = FlowLayout::arrange(width, children, 6);
    QCOMPARE(result.origins, origins);
    QCOMPARE(result.size, size);
}

void TestFlowLayout::placesWidgetsAtTheirPreferredSizes()
{
    QWidget host;
    auto *flow = new FlowLayout(&host, 6);
    QList<Block *> blocks;
    auto *hidden = new Block({300, 300});
    for (int i = 0; i < 3; ++i) {
        blocks.append(new Block({40, 20 + 5 * i}));
        flow->addWidget(blocks.last());
        if (i == 0)
            flow->addWidget(hidden);
    }
    // Sits second in the layout; if it took part, its 300 pixels would push the later blocks down.
    // Hiding it explicitly keeps host.show() from showing it.
    hidden->hide();

    host.resize(100, 200);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // A hidden child takes no place.
    QCOMPARE(blocks[0]->geometry(), QRect(0, 0, 40, 20));
    QCOMPARE(blocks[1]->geometry(), QRect(46, 0, 40, 25));
    // The first row is as tall as its tallest block, 25, so the next one starts at 25 + 6 = 31.
    QCOMPARE(blocks[2]->geometry(), QRect(0, 31, 40, 30));

    // Wider: all on one row, never stretched.
    host.resize(300, 200);
    QTRY_COMPARE(blocks[2]->geometry(), QRect(92, 0, 40, 30));
    QCOMPARE(blocks[0]->size(), QSize(40, 20));
}

void TestFlowLayout::reportsItsHeightForAWidth()
{
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips, 6);
    for (int i = 0; i < 3; ++i)
        flow->addWidget(new Block({40, 20}));
    column->addWidget(chips);
    // The stretch takes the spare height of the 300-pixel host, so chips gets its 72 from
    // heightForWidth(85) and not from being expanded.
    column->addStretch();

    QVERIFY(flow->hasHeightForWidth());
    QCOMPARE(flow->heightForWidth(100), 46);
    QCOMPARE(flow->heightForWidth(85), 72);
    QCOMPARE(flow->heightForWidth(200), 20);
    // The preferred size is a single row, 3 × 40 + 2 × 6 = 132 wide. The minimum is one child,
    // since rows can shrink to one child each.
    QCOMPARE(flow->sizeHint(), QSize(132, 20));
    QCOMPARE(flow->minimumSize(), QSize(40, 20));

    // The surrounding layout gives the wrapped rows their height.
    host.resize(85, 300);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QTRY_COMPARE(chips->height(), 72);
}

// QTEST_MAIN creates the application object that widgets need.
QTEST_MAIN(TestFlowLayout)
#include "tst_flowlayout.moc"
