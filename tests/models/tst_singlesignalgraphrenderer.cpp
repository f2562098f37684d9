/*
 * Checks how a sparkline graph turns a signal's history into pixels. The point and colour
 * arithmetic is tested as plain functions with tables, the item's setters for clamping and change
 * signals, and the last test renders a real window and samples its pixels. There the samples go
 * from a SingleSignalManager through the item into the window and are read back with grabWindow().
 * That test needs a platform on which a window can be exposed and grabbed.
 */
#include "models/singlesignalgraphrenderer.h"
#include "models/singlesignalmanager.h"
#include "models/sparklinegeometry.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

class TestSingleSignalGraphRenderer : public QObject
{
    Q_OBJECT

private slots:
    void linePoints_data();
    void linePoints();
    void fillColour_data();
    void fillColour();
    void propertySetters();
    void drawsTheHistory();
};

// The newest sample sits on the right edge and neighbours are width / (maxPoints - 1) apart: 259 /
// (260 - 1) = 1, so three samples land on 257, 258 and 259. y counts downwards from the top, so at
// height 100 the value 0 lies at 100 and the value 100 at 0.
void TestSingleSignalGraphRenderer::linePoints_data()
{
    QTest::addColumn<std::vector<float>>("values");
    QTest::addColumn<int>("maxPoints");
    QTest::addColumn<double>("yMin");
    QTest::addColumn<double>("yMax");
    QTest::addColumn<std::vector<float>>("xs");
    QTest::addColumn<std::vector<float>>("ys");

    // A 259 x 100 item.
    QTest::addRow("two samples span the width")
        << std::vector<float>{0, 100} << 2 << 0.0 << 100.0 << std::vector<float>{0, 259} << std::vector<float>{100, 0};
    QTest::addRow("short history is right-aligned")
        << std::vector<float>{50, 50, 50} << 260 << 0.0 << 100.0 << std::vector<float>{257, 258, 259}
        << std::vector<float>{50, 50, 50};
    // With yMin equal to yMax, scaling by the range would divide by zero, so the points go to the
    // bottom edge whatever their values are.
    QTest::addRow("empty range puts points on the bottom edge")
        << std::vector<float>{1, 500} << 2 << 7.0 << 7.0 << std::vector<float>{0, 259} << std::vector<float>{100, 100};
    // Values are not clamped: in a range of 0 to 100, 200 gives y = 100 - 200 = -100. The item's
    // clipping, checked in propertySetters, keeps such parts from being drawn outside it.
    QTest::addRow("values above the range leave the item")
        << std::vector<float>{200, -100} << 2 << 0.0 << 100.0 << std::vector<float>{0, 259}
        << std::vector<float>{-100, 200};
}

void TestSingleSignalGraphRenderer::linePoints()
{
    QFETCH(std::vector<float>, values);
    QFETCH(int, maxPoints);
    QFETCH(double, yMin);
    QFETCH(double, yMax);
    QFETCH(std::vector<float>, xs);
    QFETCH(std::vector<float>, ys);
    // linePoints fills a buffer that the caller provides, here with room for one point per value.
    std::vector<Sparkline::Point> points(values.size());
    Sparkline::linePoints(values.data(), int(values.size()), maxPoints, 259.0f, 100.0f, yMin, yMax, points.data());
    for (size_t i = 0; i < values.size(); ++i) {
        QCOMPARE(points[i].x, xs[i]);
        QCOMPARE(points[i].y, ys[i]);
    }
}

// The expected colours are premultiplied by the opacity. The line colour is 61, 138, 255, so at
// 0.3 it gives 18.3, 41.4 and 76.5, cut to 18, 41 and 76, with an alpha of 76 as well.
void TestSingleSignalGraphRenderer::fillColour_data()
{
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<QList<int>>("rgba");

    QTest::addRow("invalid fill takes the line colour at 0.3") << QColor() << 0.3 << QList<int>{18, 41, 76, 76};
    QTest::addRow("own fill colour, opaque") << QColor(10, 20, 30) << 1.0 << QList<int>{10, 20, 30, 255};
    QTest::addRow("above 1 counts as opaque") << QColor(10, 20, 30) << 1.7 << QList<int>{10, 20, 30, 255};
    // Premultiplying by 0 wipes the colour parts too, so the result is all zeros and not 10, 20,
    // 30 with an alpha of 0.
    QTest::addRow("below 0 is transparent") << QColor(10, 20, 30) << -0.2 << QList<int>{0, 0, 0, 0};
    QTest::addRow("own alpha is ignored") << QColor(200, 100, 50, 10) << 1.0 << QList<int>{200, 100, 50, 255};
}

void TestSingleSignalGraphRenderer::fillColour()
{
    QFETCH(QColor, fill);
    QFETCH(double, opacity);
    QFETCH(QList<int>, rgba);
    const Sparkline::Rgba c = Sparkline::fillVertexColor(fill, QColor(0x3D, 0x8A, 0xFF), opacity);
    QCOMPARE((QList<int>{c.r, c.g, c.b, c.a}), rgba);
}

void TestSingleSignalGraphRenderer::propertySetters()
{
    SingleSignalGraphRenderer item;
    QVERIFY(item.clip());
    QVERIFY(item.flags() & QQuickItem::ItemHasContents);

    QSignalSpy maxPoints(&item, &SingleSignalGraphRenderer::maxPointsChanged);
    // 1 is raised to 2, the fewest points that make a line. 0 gives 2 again, which is no change
    // and emits nothing.
    item.setMaxPoints(1);
    QCOMPARE(item.maxPoints(), 2);
    item.setMaxPoints(0);
    QCOMPARE(maxPoints.count(), 1);

    QSignalSpy opacity(&item, &SingleSignalGraphRenderer::fillOpacityChanged);
    item.setFillOpacity(1.7);
    QCOMPARE(item.fillOpacity(), 1.0);
    item.setFillOpacity(-0.2);
    QCOMPARE(item.fillOpacity(), 0.0);
    item.setFillOpacity(0.3);
    item.setFillOpacity(0.3);
    // The changes are to 1.0, to 0.0 and to 0.3; the repeated 0.3 adds none.
    QCOMPARE(opacity.count(), 3);

    QSignalSpy yMin(&item, &SingleSignalGraphRenderer::yMinChanged);
    // One signal from three calls also shows that a new item already holds -200: only the step to
    // 0 counts.
    item.setYMin(-200.0);
    item.setYMin(0.0);
    item.setYMin(0.0);
    QCOMPARE(yMin.count(), 1);

    QSignalSpy managerChanged(&item, &SingleSignalGraphRenderer::managerChanged);
    auto manager = std::make_unique<SingleSignalManager>("i", "s", nullptr);
    item.setManager(manager.get());
    item.setManager(manager.get());
    QCOMPARE(managerChanged.count(), 1);
    // The item does not own its manager. When the manager is destroyed the item has to drop its
    // pointer, or it would later read freed memory.
    manager.reset();
    QCOMPARE(item.manager(), nullptr);
}

void TestSingleSignalGraphRenderer::drawsTheHistory()
{
    // A ramp from the bottom-left to the top-right corner in opaque red without fill.
    SingleSignalManager manager("i", "s", nullptr);
    // A manager starts with capacity 0 and ignores samples until it has room, so this must precede
    // append().
    manager.ensureCapacity(10);
    manager.append(0.0, 1.0);
    manager.append(100.0, 2.0);

    QQuickWindow window;
    window.resize(200, 100);
    window.setColor(Qt::black);
    SingleSignalGraphRenderer item(window.contentItem());
    item.setSize(QSizeF(200, 100));
    item.setMaxPoints(2);
    item.setYMin(0.0);
    item.setYMax(100.0);
    item.setLineColor(Qt::red);
    item.setLineWidth(3.0);
    // Line and fill differ in colour, so a sampled pixel shows which of the two painted it.
    item.setFillColor(Qt::green);
    item.setFillOpacity(1.0);
    item.setManager(&manager);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QImage image = window.grabWindow();
    QVERIFY(!image.isNull());
    // Just below the diagonal: the area near full strength; above it: the background. The area
    // fades towards the bottom edge.
    const qreal scale = image.width() / 200.0;
    // Positions are in item units and scaled, since the image can be larger than the window on a
    // high-density screen. At x = 150 the line runs at y = 25, so y = 35 is inside the area and
    // clear of the 3 wide line.
    const QColor below = image.pixelColor(int(150 * scale), int(35 * scale));
    const QColor fading = image.pixelColor(int(150 * scale), int(95 * scale));
    const QColor above = image.pixelColor(int(50 * scale), int(25 * scale));
    // An area of one flat colour would fail here, because both pixels would be equally green.
    QVERIFY2(fading.green() < below.green() / 2, qPrintable(fading.name()));
    QVERIFY2(below.green() > 100 && below.red() < 100, qPrintable(below.name()));
    QCOMPARE(above, QColor(Qt::black));
    image.save(QDir::temp().filePath("tst_singlesignalgraphrenderer.png"));

    // Without enough history nothing is drawn.
    SingleSignalManager empty("i", "t", nullptr);
    // This manager has neither capacity nor samples. Switching to it must also remove the area
    // drawn before.
    item.setManager(&empty);
    const QImage cleared = window.grabWindow();
    QCOMPARE(cleared.pixelColor(int(150 * scale), int(35 * scale)), QColor(Qt::black));

    // A graph that has drawn nothing is drawn again as soon as it has a history, with nothing else
    // on the window changing.
    item.setManager(&manager);
    const QImage refilled = window.grabWindow();
    QCOMPARE(refilled.pixelColor(int(150 * scale), int(35 * scale)), below);
}

// Opening a window requires a GUI application object, which QTEST_GUILESS_MAIN would not create.
QTEST_MAIN(TestSingleSignalGraphRenderer)
#include "tst_singlesignalgraphrenderer.moc"
