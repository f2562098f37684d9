// Vertex and tick maths of the graph module, and the bulk point updates of its series.
#include "qml/imports/graphs/axisticks.h"
#include "qml/imports/graphs/graphgeometry.h"
#include "qml/imports/graphs/graphnodes.h"
#include "qml/imports/graphs/lineseries.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace GraphGeometry;

namespace {

// NaN marks a gap in the point lists below. It never compares equal to itself, so checks on points
// that may hold it go through std::isnan rather than ==.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Data 0..10 on both axes onto a 100 x 100 px plot at the origin: one data unit is 10 px.
PlotMapping unitMapping()
{
    // Pixel y runs downwards, so the data y axis is flipped: (2, 3) lands on pixel (20, 70), and y
    // = 0 is the bottom edge at pixel 100.
    return PlotMapping(0, 10, 0, 10, QRectF(0, 0, 100, 100));
}

// Half the cross product of two edges. The absolute value drops the winding sign, which alternates
// between neighbouring triangles of a strip and would otherwise make their areas cancel in
// stripArea().
double triangleArea(const Vertex &a, const Vertex &b, const Vertex &c)
{
    return std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0;
}

// Every vertex is finite and no further out than a line's width beyond the coordinate limit.
bool allFiniteAndBounded(const VertexList &vertices)
{
    // The extra 10 px leaves room for half a line width or marker size around a clamped centre;
    // the callers use widths of 2 and sizes of 6.
    const double bound = coordinateLimit + 10;
    for (const Vertex &v : vertices) {
        // The finiteness tests can't be folded into the bound tests: NaN > bound is false, so a
        // NaN vertex would slip through the comparisons alone.
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || std::abs(v.x) > bound || std::abs(v.y) > bound)
            return false;
    }
    return true;
}

// Whether a triangle of the strip with an area covers pixel column x: that would bridge a gap there.
bool stripCoversColumn(const VertexList &strip, double x)
{
    // Vertex i closes the triangle (i - 2, i - 1, i). Counting from 2 also keeps a strip of fewer
    // than three vertices out of the loop without subtracting from an unsigned size.
    for (size_t i = 2; i < strip.size(); ++i) {
        const Vertex &a = strip[i - 2];
        const Vertex &b = strip[i - 1];
        const Vertex &c = strip[i];
        // Separate pieces of one strip are joined by triangles of no area. Those may span a gap
        // but paint nothing, so they must not count as covering it.
        if (triangleArea(a, b, c) < 1e-6)
            continue;
        const double lo = std::min({a.x, b.x, c.x});
        const double hi = std::max({a.x, b.x, c.x});
        // Both comparisons are strict, so a triangle that merely ends on the column doesn't cover
        // it.
        if (lo < x && hi > x)
            return true;
    }
    return false;
}

double stripArea(const VertexList &strip)
{
    // Sums the triangles' absolute areas, so overlapping parts count twice and the flat joins
    // between pieces add nothing. The tests that use it choose shapes whose triangles don't
    // overlap.
    double area = 0;
    for (size_t i = 2; i < strip.size(); ++i)
        area += triangleArea(strip[i - 2], strip[i - 1], strip[i]);
    return area;
}

} // namespace

// Qt Test runs the private slots as test functions. A slot named with _data first fills a table,
// and its partner then runs once per row, reading the columns with QFETCH; the slots without such
// a partner run once. The column names and types must match the QFETCH lines exactly, or the row
// fails at run time rather than at compile time. Expected values are worked out by hand from
// unitMapping(), so changing that mapping invalidates the pixel numbers in the tables.
class TestGraphMaths : public QObject
{
    Q_OBJECT

private slots:
    void plotMapping_data();
    void plotMapping();
    void lineStrip_data();
    void lineStrip();
    void lineWidth_data();
    void lineWidth();
    void farValuesStayBounded();
    void pointQuads_data();
    void pointQuads();
    void areaStrip_data();
    void areaStrip();
    void areaOutlineBreaksAtGaps();
    void tickSteps_data();
    void tickSteps();
    void ticks_data();
    void ticks();
    void hostileTicksStayBounded_data();
    void hostileTicksStayBounded();
    void minorTicks_data();
    void minorTicks();
    void labels_data();
    void labels();
    void bulkReplaceIsOneUpdate();
    void replaceFromQml_data();
    void replaceFromQml();
};

void TestGraphMaths::plotMapping_data()
{
    QTest::addColumn<double>("xMin");
    QTest::addColumn<double>("xMax");
    QTest::addColumn<double>("yMin");
    QTest::addColumn<double>("yMax");
    QTest::addColumn<QRectF>("plot");
    QTest::addColumn<bool>("valid");

    // The offset origin and unequal sides make a dropped offset or swapped axes visible: the right
    // edge is 110 and the bottom edge 70.
    const QRectF plot(10, 20, 100, 50);
    QTest::addRow("ordinary") << 0.0 << 10.0 << 0.0 << 5.0 << plot << true;
    QTest::addRow("NaN minimum") << notANumber << 10.0 << 0.0 << 5.0 << plot << false;
    QTest::addRow("infinite maximum") << 0.0 << infinity << 0.0 << 5.0 << plot << false;
    // A span of 0 has no scale, since the plot width would be divided by it.
    QTest::addRow("empty range") << 3.0 << 3.0 << 0.0 << 5.0 << plot << false;
    QTest::addRow("inverted range") << 0.0 << 10.0 << 5.0 << 0.0 << plot << false;
    // Both ends are finite, but their difference of 2e308 exceeds the largest double, about
    // 1.8e308, and becomes infinite.
    QTest::addRow("span overflows") << -1e308 << 1e308 << 0.0 << 5.0 << plot << false;
    // The opposite end of the range: the span is positive, but 100 px / 1e-320 overflows, so the
    // scale is infinite even though the span isn't zero.
    QTest::addRow("span underflows the scale") << 0.0 << 1e-320 << 0.0 << 5.0 << plot << false;
    QTest::addRow("no plot width") << 0.0 << 10.0 << 0.0 << 5.0 << QRectF(10, 20, 0, 50) << false;
    QTest::addRow("NaN plot height") << 0.0 << 10.0 << 0.0 << 5.0 << QRectF(10, 20, 100, notANumber) << false;
}

void TestGraphMaths::plotMapping()
{
    QFETCH(double, xMin);
    QFETCH(double, xMax);
    QFETCH(double, yMin);
    QFETCH(double, yMax);
    QFETCH(QRectF, plot);
    QFETCH(bool, valid);

    const PlotMapping mapping(xMin, xMax, yMin, yMax, plot);
    QCOMPARE(mapping.isValid(), valid);
    // The two opposite corners of the data range. With a valid mapping they are distinct and give
    // a segment to draw.
    const QPointF points[] = {{xMin, yMin}, {xMax, yMax}};
    VertexList vertices;
    appendLineStrip(vertices, points, 2, mapping, 1);
    // An invalid mapping must also keep the strip builder from emitting anything, so callers may
    // pass one without testing isValid() first.
    QCOMPARE(vertices.empty(), !valid);
    if (valid) {
        QCOMPARE(mapping.mapX(xMin), plot.left());
        QCOMPARE(mapping.mapX(xMax), plot.right());
        // The y axis is flipped: the smallest value sits at the bottom edge, pixel 70, and the
        // largest at the top edge, pixel 20.
        QCOMPARE(mapping.mapY(yMin), plot.bottom());
        QCOMPARE(mapping.mapY(yMax), plot.top());
    }
}

void TestGraphMaths::lineStrip_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    // A segment takes 4 vertices, and a join between two pieces takes 2 more. Three points in a
    // row give 2 * 4 = 8, and two one-segment pieces give 4 + 2 + 4 = 10.
    QTest::addColumn<int>("vertexCount");
    QTest::addColumn<double>("gapColumn"); // pixel column no triangle may cover; negative: none

    QTest::addRow("empty") << QList<QPointF>{} << 0 << -1.0;
    QTest::addRow("single point") << QList<QPointF>{{1, 1}} << 0 << -1.0;
    QTest::addRow("straight line") << QList<QPointF>{{0, 0}, {1, 1}, {2, 2}} << 8 << -1.0;
    // The pieces end at x = 1 and resume at x = 3, pixels 10 and 30, so column 20 lies in the
    // middle of the gap.
    QTest::addRow("NaN splits the line")
            << QList<QPointF>{{0, 0}, {1, 1}, {notANumber, notANumber}, {3, 3}, {4, 4}} << 10 << 20.0;
    // One NaN coordinate is enough to make the whole point a gap, even though its x is usable.
    QTest::addRow("NaN in y only splits the line")
            << QList<QPointF>{{0, 0}, {1, 1}, {2, notANumber}, {3, 3}, {4, 4}} << 10 << 20.0;
    // Gaps at the ends have no piece on their far side, so no join is added and only the 4
    // vertices of the single segment remain.
    QTest::addRow("NaN at both ends") << QList<QPointF>{{notANumber, 0}, {0, 0}, {1, 1}, {2, notANumber}} << 4 << -1.0;
    // A piece needs two points to form a segment, so a lone point between gaps adds neither
    // vertices nor a join.
    QTest::addRow("isolated points between gaps draw nothing")
            << QList<QPointF>{{0, 0}, {notANumber, notANumber}, {2, 2}, {notANumber, notANumber}, {4, 4}} << 0 << -1.0;
    QTest::addRow("all NaN") << QList<QPointF>{{notANumber, notANumber}, {notANumber, notANumber}} << 0 << -1.0;
    // Infinity is treated differently from NaN: the point is left out without breaking the line,
    // so (0, 0) connects straight to (2, 2) with one segment of 4 vertices.
    QTest::addRow("infinite value is dropped, neighbours join")
            << QList<QPointF>{{0, 0}, {1, infinity}, {2, 2}} << 4 << -1.0;
    QTest::addRow("infinite time is dropped") << QList<QPointF>{{0, 0}, {-infinity, 1}, {2, 2}} << 4 << -1.0;
    QTest::addRow("only infinities") << QList<QPointF>{{infinity, 0}, {0, -infinity}} << 0 << -1.0;
    // Two equal points have no direction to offset the line's edges from, so the repeat must not
    // become a segment of its own.
    QTest::addRow("repeated point is merged") << QList<QPointF>{{0, 0}, {0, 0}, {1, 1}} << 4 << -1.0;
    // Three segments and two joins: 3 * 4 + 2 * 2 = 16. Column 60 lies in the second gap, between
    // pixels 50 and 80; the first gap is covered by the vertex count only.
    QTest::addRow("two gaps, three pieces")
            << QList<QPointF>{{0, 0}, {1, 0}, {notANumber, 0}, {4, 0}, {5, 0}, {notANumber, 0}, {8, 0}, {9, 0}} << 16 << 60.0;
}

void TestGraphMaths::lineStrip()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(int, vertexCount);
    QFETCH(double, gapColumn);

    VertexList strip;
    // This strip, built into a plain list, is the reference that the node's buffer is compared
    // with further down.
    appendLineStrip(strip, points.constData(), points.size(), unitMapping(), 2);
    QCOMPARE(int(strip.size()), vertexCount);
    QVERIFY(allFiniteAndBounded(strip));
    // A negative column means that the row has no gap to look for.
    if (gapColumn >= 0) {
        QVERIFY2(!stripCoversColumn(strip, gapColumn), "a triangle bridges the gap");
        QVERIFY(!stripCoversColumn(strip, gapColumn - 5)); // the whole gap stays open
    }

    // A line's node holds the same strip, written in place, in a buffer of the bound's size whose
    // rest repeats the strip's last vertex; a transparent line holds none.
    const qsizetype bound = lineStripBound(points.size(), false);
    QVERIFY(qsizetype(strip.size()) <= bound);
    FlatColorNode node(QSGGeometry::DrawTriangleStrip);
    node.setLineStrip(points.constData(), points.size(), unitMapping(), 2, Qt::green);
    const QSGGeometry *geometry = node.geometry();
    QCOMPARE(geometry->vertexCount(), int(bound));
    // Reads the raw buffer as Vertex, which relies on the node's geometry having exactly that
    // layout per vertex.
    const auto *held = static_cast<const Vertex *>(geometry->vertexData());
    // An empty strip has no last vertex to repeat, so the whole buffer is then expected to hold
    // zeros.
    const Vertex last = strip.empty() ? Vertex{0, 0} : strip.back();
    for (qsizetype i = 0; i < bound; ++i) {
        const Vertex expected = size_t(i) < strip.size() ? strip[size_t(i)] : last;
        // Exact comparison is right here, because both sides must come from the same arithmetic on
        // the same points. The index is printed since a plain failure wouldn't tell which vertex
        // differs.
        QVERIFY2(held[i].x == expected.x && held[i].y == expected.y, qPrintable(QString::number(i)));
    }
    // New points of the same count reuse the buffer.
    QList<QPointF> moved = points;
    // The loop detaches moved from points, so the original list stays intact for the last call.
    // NaN and infinity are unchanged by the offset, so gaps and dropped points stay where they
    // were.
    for (QPointF &p : moved)
        p += QPointF(0.5, 0.25);
    node.setLineStrip(moved.constData(), moved.size(), unitMapping(), 2, Qt::green);
    // Only the address is compared: the same storage means the buffer was refilled rather than
    // allocated again.
    QCOMPARE(node.geometry()->vertexData(), static_cast<const void *>(held));
    node.setLineStrip(points.constData(), points.size(), unitMapping(), 2, Qt::transparent);
    QCOMPARE(node.geometry()->vertexCount(), 0);
}

void TestGraphMaths::lineWidth_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("drawnWidth");

    QTest::addRow("3 px") << 3.0 << 3.0;
    QTest::addRow("1 px") << 1.0 << 1.0;
    // A line is never drawn thinner than one pixel. Zero, negative and NaN widths fall back to
    // that same minimum instead of hiding the line.
    QTest::addRow("thinner than a pixel") << 0.2 << 1.0;
    QTest::addRow("zero") << 0.0 << 1.0;
    QTest::addRow("negative") << -4.0 << 1.0;
    QTest::addRow("NaN") << notANumber << 1.0;
}

void TestGraphMaths::lineWidth()
{
    QFETCH(double, width);
    QFETCH(double, drawnWidth);

    // A horizontal line at y = 5 runs along pixel row 50 for 100 px, so the width can be read
    // directly from the y values of a vertex pair.
    const QPointF points[] = {{0, 5}, {10, 5}};
    VertexList strip;
    appendLineStrip(strip, points, 2, unitMapping(), width);
    QCOMPARE(int(strip.size()), 4);
    QCOMPARE(strip[0].y - strip[1].y, float(drawnWidth)); // the strip spans the width across the line
    // The pair's mean is 50, so the width is split evenly on both sides of the line; a one-sided
    // offset would pass the width check above but not this one.
    QCOMPARE(strip[0].y + strip[1].y, float(2 * 50));
    // Length times width, for example 100 * 3 = 300, which also shows that the far end has the
    // same width.
    QCOMPARE(stripArea(strip), 100 * drawnWidth);
}

void TestGraphMaths::farValuesStayBounded()
{
    // These values are finite, so they aren't dropped as infinities are, yet they map far beyond
    // what a float holds: 1e300 becomes about 1e301 px, and 1e308 times 10 overflows even a
    // double. The builders have to limit the coordinates before storing them.
    const QList<QPointF> points{{0, 0}, {1, 1e300}, {2, -1e300}, {1e308, 3}, {4, 4}};
    VertexList vertices;
    appendLineStrip(vertices, points.constData(), points.size(), unitMapping(), 2);
    appendPointQuads(vertices, points.constData(), points.size(), unitMapping(), 6);
    appendAreaStrip(vertices, points, nullptr, unitMapping());
    // Needed because allFiniteAndBounded() returns true for an empty list, so a builder that drew
    // nothing would pass.
    QVERIFY(!vertices.empty());
    QVERIFY(allFiniteAndBounded(vertices));
}

void TestGraphMaths::pointQuads_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<double>("size");
    QTest::addColumn<int>("quads");

    QTest::addRow("three points") << QList<QPointF>{{1, 1}, {2, 2}, {3, 3}} << 6.0 << 3;
    // Markers have no line to break, so NaN and infinity are handled alike here: the point gets no
    // quad.
    QTest::addRow("NaN and infinities are skipped")
            << QList<QPointF>{{1, 1}, {notANumber, 2}, {3, infinity}, {-infinity, 1}, {4, 4}} << 6.0 << 2;
    // x = 50 maps to pixel 500 and y = -50 to pixel 600, both well clear of the 100 px plot even
    // with the marker's size added.
    QTest::addRow("points far outside the plot are left out")
            << QList<QPointF>{{1, 1}, {50, 1}, {1, -50}} << 6.0 << 1;
    // (10, 10) and (0, 0) map to corners of the plot, where part of the marker is still inside, so
    // culling must not drop them.
    QTest::addRow("point on the edge is kept") << QList<QPointF>{{10, 10}, {0, 0}} << 6.0 << 2;
    QTest::addRow("zero size still draws a pixel") << QList<QPointF>{{1, 1}} << 0.0 << 1;
}

void TestGraphMaths::pointQuads()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(double, size);
    QFETCH(int, quads);

    VertexList triangles;
    appendPointQuads(triangles, points.constData(), points.size(), unitMapping(), size);
    // A quad is two separate triangles of 3 vertices each, not a strip, so markers need no joins
    // between them.
    QCOMPARE(int(triangles.size()), quads * 6);
    // Marker sizes have the same one-pixel minimum as line widths. For size 6 each triangle covers
    // 6 * 6 / 2 = 18 square pixels, and for size 0 it covers 0.5.
    const double side = std::max(1.0, size);
    for (size_t i = 0; i < triangles.size(); i += 3)
        QCOMPARE(triangleArea(triangles[i], triangles[i + 1], triangles[i + 2]), side * side / 2);
}

void TestGraphMaths::areaStrip_data()
{
    QTest::addColumn<QList<QPointF>>("upper");
    QTest::addColumn<QList<QPointF>>("lower");
    // Tells a missing lower series, passed as a null pointer, from one that is present but empty.
    // The two cases draw different things.
    QTest::addColumn<bool>("hasLower");
    QTest::addColumn<double>("area"); // in square pixels
    QTest::addColumn<double>("gapColumn");

    // Four units wide and two high is 40 x 20 px, or 800 square pixels.
    QTest::addRow("band of height 2 over 4 units")
            << QList<QPointF>{{0, 3}, {2, 3}, {4, 3}} << QList<QPointF>{{0, 1}, {2, 1}, {4, 1}} << true
            << 40.0 * 20.0 << -1.0;
    QTest::addRow("no lower series reaches down to 0")
            << QList<QPointF>{{0, 2}, {4, 2}} << QList<QPointF>{} << false << 40.0 * 20.0 << -1.0;
    // The pieces from 0 to 2 and from 6 to 8 remain, each 20 x 20 px, and column 40 is the middle
    // of the gap between them.
    QTest::addRow("NaN in the upper edge leaves a gap")
            << QList<QPointF>{{0, 3}, {2, 3}, {4, notANumber}, {6, 3}, {8, 3}}
            << QList<QPointF>{{0, 1}, {2, 1}, {4, 1}, {6, 1}, {8, 1}} << true << 2 * 20.0 * 20.0 << 40.0;
    // A gap in either edge breaks the band, because a pair with one unusable end has no height.
    QTest::addRow("NaN in the lower edge leaves a gap")
            << QList<QPointF>{{0, 3}, {2, 3}, {4, 3}, {6, 3}, {8, 3}}
            << QList<QPointF>{{0, 1}, {2, 1}, {4, notANumber}, {6, 1}, {8, 1}} << true << 2 * 20.0 * 20.0 << 40.0;
    // As with lines, an infinite value drops its pair without leaving a gap, so the band runs from
    // 0 to 4 and keeps its full 800 square pixels.
    QTest::addRow("infinite pair is skipped")
            << QList<QPointF>{{0, 3}, {2, infinity}, {4, 3}} << QList<QPointF>{{0, 1}, {2, 1}, {4, 1}} << true
            << 40.0 * 20.0 << -1.0;
    // The third upper point has no partner, so the band ends at x = 2 and covers 20 x 20 px.
    QTest::addRow("lists of different lengths pair the common part")
            << QList<QPointF>{{0, 3}, {2, 3}, {4, 3}} << QList<QPointF>{{0, 1}, {2, 1}} << true
            << 20.0 * 20.0 << -1.0;
    // An existing but empty series leaves no pairs, unlike a null pointer, which fills down to 0.
    QTest::addRow("empty lower series draws nothing")
            << QList<QPointF>{{0, 3}, {2, 3}} << QList<QPointF>{} << true << 0.0 << -1.0;
}

void TestGraphMaths::areaStrip()
{
    QFETCH(QList<QPointF>, upper);
    QFETCH(QList<QPointF>, lower);
    QFETCH(bool, hasLower);
    QFETCH(double, area);
    QFETCH(double, gapColumn);

    VertexList strip;
    appendAreaStrip(strip, upper, hasLower ? &lower : nullptr, unitMapping());
    QVERIFY(allFiniteAndBounded(strip));
    QCOMPARE(stripArea(strip), area);
    if (gapColumn >= 0)
        QVERIFY2(!stripCoversColumn(strip, gapColumn), "a triangle bridges the gap");
}

void TestGraphMaths::areaOutlineBreaksAtGaps()
{
    // Only the upper edge has a NaN, yet the pair at x = 2 must be missing from the lower edge of
    // the outline too.
    const QList<QPointF> upper{{0, 3}, {1, 3}, {2, notANumber}, {3, 3}, {4, 3}};
    const QList<QPointF> lower{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}};
    const std::vector<QPointF> outline = areaOutline(upper, &lower);
    // Each piece: two upper points, two lower points back, the first point again, then a gap marker.
    QCOMPARE(int(outline.size()), 12);
    QCOMPARE(outline[0], QPointF(0, 3));
    // The lower edge is walked backwards, so the first lower point of the piece is its rightmost,
    // (1, 1). Walked forwards, the outline would cross itself.
    QCOMPARE(outline[2], QPointF(1, 1));
    QCOMPARE(outline[4], QPointF(0, 3));
    // The gap marker lets the outline be drawn as one line that breaks between pieces, by the NaN
    // rule tested in lineStrip().
    QVERIFY(std::isnan(outline[5].y()));
    QCOMPARE(outline[6], QPointF(3, 3));
    QVERIFY(std::isnan(outline[11].x()));
}

void TestGraphMaths::tickSteps_data()
{
    using AxisTicks::StepRounding;
    QTest::addColumn<double>("span");
    QTest::addColumn<int>("targetCount");
    QTest::addColumn<StepRounding>("rounding");
    // The raw step is span / targetCount, which is then rounded to 1, 2 or 5 times a power of ten.
    // For 7 / 5 = 1.4 the nearest is 1; for 1000 / 8 = 125 the next one up is 200.
    QTest::addColumn<double>("step");

    QTest::addRow("nearest: exact step") << 10.0 << 5 << StepRounding::Nearest << 2.0;
    QTest::addRow("nearest: 1.4 rounds down to 1") << 7.0 << 5 << StepRounding::Nearest << 1.0;
    QTest::addRow("nearest: 1.5 rounds up to 2") << 7.5 << 5 << StepRounding::Nearest << 2.0;
    QTest::addRow("nearest: 3 rounds up to 5") << 3.0 << 1 << StepRounding::Nearest << 5.0;
    QTest::addRow("nearest: 6.9 rounds down to 5") << 69.0 << 10 << StepRounding::Nearest << 5.0;
    // 700 / 10 = 70 has the leading value 7, which rounds past 5 to 10, so the step becomes 100.
    QTest::addRow("nearest: 7 rounds up to the next decade") << 700.0 << 10 << StepRounding::Nearest << 100.0;
    QTest::addRow("at least: exact step") << 8.0 << 8 << StepRounding::AtLeast << 1.0;
    QTest::addRow("at least: 1.25 goes up to 2") << 1000.0 << 8 << StepRounding::AtLeast << 200.0;
    QTest::addRow("at least: 2.5 goes up to 5") << 20.0 << 8 << StepRounding::AtLeast << 5.0;
    QTest::addRow("at least: 5.5 goes up to the next decade") << 44.0 << 8 << StepRounding::AtLeast << 10.0;
    // The tolerance keeps a quotient that is 2 but for rounding noise from jumping to 5, which
    // would leave far fewer ticks. The next row shows that a real excess of 0.001 is not absorbed.
    QTest::addRow("at least: a rounding error above 2 stays 2") << 2.0000000001 << 1 << StepRounding::AtLeast << 2.0;
    QTest::addRow("at least: just above 2 goes up to 5") << 2.001 << 1 << StepRounding::AtLeast << 5.0;
    QTest::addRow("at least: small spans") << 0.05 << 8 << StepRounding::AtLeast << 0.01;
    // A span or count that can't give a step yields 0 under both roundings, so 0 is the value
    // callers can test for.
    for (const StepRounding rounding : {StepRounding::Nearest, StepRounding::AtLeast}) {
        const char *name = rounding == StepRounding::Nearest ? "nearest" : "at least";
        QTest::addRow("%s: zero span", name) << 0.0 << 5 << rounding << 0.0;
        QTest::addRow("%s: negative span", name) << -10.0 << 5 << rounding << 0.0;
        QTest::addRow("%s: NaN span", name) << notANumber << 5 << rounding << 0.0;
        QTest::addRow("%s: infinite span", name) << infinity << 5 << rounding << 0.0;
        QTest::addRow("%s: no intervals", name) << 10.0 << 0 << rounding << 0.0;
    }
}

void TestGraphMaths::tickSteps()
{
    QFETCH(double, span);
    QFETCH(int, targetCount);
    QFETCH(AxisTicks::StepRounding, rounding);
    QFETCH(double, step);

    const double actual = AxisTicks::niceStep(span, targetCount, rounding);
    // The tolerance is relative for steps above 1 and absolute below. Seventeen digits are enough
    // to print a double without losing its exact value.
    QVERIFY2(qAbs(actual - step) <= 1e-12 * qMax(1.0, step), qPrintable(QString::number(actual, 'g', 17)));
}

void TestGraphMaths::ticks_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("interval");
    QTest::addColumn<double>("anchor");
    QTest::addColumn<QList<double>>("major");

    QTest::addRow("interval 5") << -15.0 << 20.0 << 5.0 << 0.0
                                << QList<double>{-15, -10, -5, 0, 5, 10, 15, 20};
    // An interval of 0 asks for an automatic step; the range 0..10 gets 2. The following rows show
    // that negative, NaN and infinite intervals take the same path instead of yielding no ticks.
    QTest::addRow("automatic interval") << 0.0 << 10.0 << 0.0 << 0.0 << QList<double>{0, 2, 4, 6, 8, 10};
    QTest::addRow("negative interval picks one") << 0.0 << 10.0 << -1.0 << 0.0 << QList<double>{0, 2, 4, 6, 8, 10};
    QTest::addRow("NaN interval picks one") << 0.0 << 10.0 << notANumber << 0.0 << QList<double>{0, 2, 4, 6, 8, 10};
    QTest::addRow("infinite interval picks one") << 0.0 << 10.0 << infinity << 0.0 << QList<double>{0, 2, 4, 6, 8, 10};
    // Ticks lie at anchor + n * interval for any whole n, so 1 + 3n gives 1, 4, 7 and 10 inside
    // the range.
    QTest::addRow("anchor shifts the ticks") << 0.0 << 10.0 << 3.0 << 1.0 << QList<double>{1, 4, 7, 10};
    // The anchor may lie far outside the range. 1e12 is a multiple of 0.25, so the ticks fall
    // where an anchor of 0 would put them.
    QTest::addRow("anchor far above") << 0.0 << 1.0 << 0.25 << 1e12 << QList<double>{0, 0.25, 0.5, 0.75, 1};
    // Neighbouring doubles near 1e300 are vastly further apart than 0.25, so the anchor carries no
    // usable phase and the ticks must still come out as for 0.
    QTest::addRow("anchor beyond precision") << 0.0 << 1.0 << 0.25 << 1e300 << QList<double>{0, 0.25, 0.5, 0.75, 1};
    QTest::addRow("NaN anchor counts as 0") << 0.5 << 2.5 << 1.0 << notANumber << QList<double>{1, 2};
    // The nearest ticks, 0 and 1, are both outside 0.2..0.8. An empty result is correct here, and
    // no smaller interval is substituted.
    QTest::addRow("interval wider than the range") << 0.2 << 0.8 << 1.0 << 0.0 << QList<double>{};
    QTest::addRow("time window of 30 s in twentieths") << 0.0 << 30.0 << 1.5 << 0.0
            << QList<double>{0, 1.5, 3, 4.5, 6, 7.5, 9, 10.5, 12, 13.5, 15, 16.5, 18, 19.5, 21, 22.5, 24, 25.5, 27, 28.5, 30};
    // The first tick is the first multiple of 0.5 inside the window, 12.5, not the window's own
    // start. This keeps ticks fixed to the data while the window moves.
    QTest::addRow("scrolled window keeps its anchor") << 12.3 << 14.1 << 0.5 << 0.0
                                                      << QList<double>{12.5, 13, 13.5, 14};
    QTest::addRow("tick at zero is exactly zero") << -0.3 << 0.3 << 0.1 << 0.0
                                                  << QList<double>{-0.3, -0.2, -0.1, 0, 0.1, 0.2, 0.3};
    QTest::addRow("empty range") << 5.0 << 5.0 << 1.0 << 0.0 << QList<double>{};
    QTest::addRow("inverted range") << 10.0 << 0.0 << 1.0 << 0.0 << QList<double>{};
    QTest::addRow("NaN minimum") << notANumber << 10.0 << 1.0 << 0.0 << QList<double>{};
    QTest::addRow("infinite maximum") << 0.0 << infinity << 1.0 << 0.0 << QList<double>{};
    QTest::addRow("span overflows") << -1e308 << 1e308 << 1.0 << 0.0 << QList<double>{};
}

void TestGraphMaths::ticks()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, interval);
    QFETCH(double, anchor);
    QFETCH(QList<double>, major);

    const AxisTicks::TickSet ticks = AxisTicks::computeTicks(min, max, interval, anchor, 0);
    // A size mismatch ends the test function here, which keeps the indexing in the loop below
    // within the list.
    QCOMPARE(ticks.major.size(), major.size());
    for (qsizetype i = 0; i < major.size(); ++i)
        QVERIFY2(qAbs(ticks.major[i] - major[i]) <= 1e-9 * qMax(1.0, qAbs(major[i])),
                 qPrintable(QStringLiteral("tick %1 is %2, expected %3").arg(i).arg(ticks.major[i]).arg(major[i])));
    QVERIFY(ticks.minor.isEmpty());
}

void TestGraphMaths::hostileTicksStayBounded_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("interval");
    QTest::addColumn<double>("anchor");
    QTest::addColumn<int>("subTicks");

    // Taken literally this asks for 1e12 major ticks, so the count has to be limited before
    // anything is allocated or looped over.
    QTest::addRow("tiny interval") << 0.0 << 1.0 << 1e-12 << 0.0 << 4;
    // Here even the division fails: 1e308 / 5e-324 is infinite, so a tick count derived from it
    // can't be converted to an integer.
    QTest::addRow("smallest denormal interval") << 0.0 << 1e308 << 5e-324 << 0.0 << 4;
    // Doubles near 1e20 are 16384 apart, so adding 1 changes nothing. A loop that advanced by the
    // interval would never end.
    QTest::addRow("interval below value precision") << 1e20 << 1e20 + 1e6 << 1.0 << 0.0 << 4;
    // Only a handful of distinct doubles exist in this range, so finer ticks would round onto each
    // other.
    QTest::addRow("tiny range") << 1.0 << 1.0 + 1e-15 << 0.0 << 0.0 << 4;
    QTest::addRow("huge range") << -1e307 << 1e307 << 0.0 << 0.0 << 4;
    // The major ticks are harmless here; it is the sub-tick count, multiplied by 100 intervals,
    // that must be limited without overflowing.
    QTest::addRow("huge sub-tick count") << 0.0 << 100.0 << 1.0 << 0.0 << 1000000000;
    QTest::addRow("negative sub-tick count") << 0.0 << 10.0 << 1.0 << 0.0 << -5;
    QTest::addRow("anchor at the far end of doubles") << 0.0 << 10.0 << 1e-3 << -1.7e308 << 4;
}

void TestGraphMaths::hostileTicksStayBounded()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, interval);
    QFETCH(double, anchor);
    QFETCH(int, subTicks);

    const AxisTicks::TickSet ticks = AxisTicks::computeTicks(min, max, interval, anchor, subTicks);
    // The limit counts intervals, and n intervals have n + 1 ticks when both ends are included.
    QVERIFY(ticks.major.size() <= AxisTicks::maxMajorTicks + 1);
    QVERIFY(ticks.minor.size() <= AxisTicks::maxMinorTicks);
    // Rules out meeting the limits by returning nothing: each of these ranges is valid and must
    // still get major ticks.
    QVERIFY(!ticks.major.isEmpty());
    for (const QList<double> *list : {&ticks.major, &ticks.minor}) {
        for (qsizetype i = 0; i < list->size(); ++i) {
            QVERIFY(std::isfinite(list->at(i)));
            QVERIFY(list->at(i) >= min && list->at(i) <= max);
            if (i > 0)
                QVERIFY(list->at(i) > list->at(i - 1));
        }
    }
}

void TestGraphMaths::minorTicks_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("interval");
    QTest::addColumn<int>("subTicks");
    QTest::addColumn<int>("minorCount");
    QTest::addColumn<double>("firstMinor");

    // Four sub-ticks split an interval of 5 into steps of 5 / (4 + 1) = 1. Seven intervals give 7
    // * 4 = 28, starting at -15 + 1 = -14.
    QTest::addRow("4 between each of 7 intervals") << -15.0 << 20.0 << 5.0 << 4 << 28 << -14.0;
    // The major ticks are 1 and 2 and the minor step is 0.5, so 0.5, 1.5 and 2.5 remain. The outer
    // two belong to intervals that are cut off by the range.
    QTest::addRow("partial intervals at both ends") << 0.5 << 2.5 << 1.0 << 1 << 3 << 0.5;
    QTest::addRow("before the only major tick") << 0.2 << 1.2 << 1.0 << 3 << 3 << 0.25;
    // Minor ticks don't depend on a visible major one: 0.25, 0.5 and 0.75 appear although 0 and 1
    // are both out of range.
    QTest::addRow("no major tick in the range") << 0.2 << 0.8 << 1.0 << 3 << 3 << 0.25;
    QTest::addRow("none") << 0.0 << 10.0 << 1.0 << 0 << 0 << 0.0;
}

void TestGraphMaths::minorTicks()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, interval);
    QFETCH(int, subTicks);
    QFETCH(int, minorCount);
    QFETCH(double, firstMinor);

    const AxisTicks::TickSet ticks = AxisTicks::computeTicks(min, max, interval, 0, subTicks);
    QCOMPARE(int(ticks.minor.size()), minorCount);
    // Guards first(), which must not be called on an empty list.
    if (minorCount > 0)
        QVERIFY(qAbs(ticks.minor.first() - firstMinor) < 1e-9);
    for (double minor : ticks.minor)
        QVERIFY(!ticks.major.contains(minor));
}

void TestGraphMaths::labels_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("step");
    QTest::addColumn<QString>("text");

    QTest::addRow("one decimal") << 2.26 << QString() << 1 << 5.0 << QStringLiteral("2.3");
    QTest::addRow("no decimals") << 125.0 << QString() << 0 << 125.0 << QStringLiteral("125");
    // Rounding -0.04 to one decimal would print "-0.0"; the sign has to go once no nonzero digit
    // is left.
    QTest::addRow("negative zero") << -0.04 << QString() << 1 << 0.5 << QStringLiteral("0.0");
    // With decimals of -1 the step decides: 0.05 needs two decimals, so 0.1 is written as 0.10 and
    // the labels along an axis have equal precision.
    QTest::addRow("automatic decimals from step 0.05") << 0.1 << QString() << -1 << 0.05 << QStringLiteral("0.10");
    QTest::addRow("automatic decimals from step 0.01") << 0.03 << QString() << -1 << 0.01 << QStringLiteral("0.03");
    QTest::addRow("automatic decimals from step 2000") << 4000.0 << QString() << -1 << 2000.0 << QStringLiteral("4000");
    QTest::addRow("decimals capped") << 1.0 << QString() << 400 << 1.0 << QStringLiteral("1.000000000000000");
    QTest::addRow("printf fixed") << 2.5 << QStringLiteral("%.1f") << -1 << 1.0 << QStringLiteral("2.5");
    // A usable format takes precedence over the decimals argument: 1 is passed, but %.2f gives
    // two.
    QTest::addRow("printf with unit") << 2.5 << QStringLiteral("%.2f s") << 1 << 1.0 << QStringLiteral("2.50 s");
    QTest::addRow("printf width") << 2.5 << QStringLiteral("%6.1f") << 1 << 1.0 << QStringLiteral("   2.5");
    // An integer conversion needs an integer argument, so the value is rounded first, 2.6 to 3,
    // rather than passed as a double or cut to 2.
    QTest::addRow("printf integer rounds") << 2.6 << QStringLiteral("%d") << 1 << 1.0 << QStringLiteral("3");
    // 1e300 doesn't fit any integer type, so it is clamped to 9.2e18, just below the signed 64-bit
    // maximum of about 9.223e18.
    QTest::addRow("printf integer of a huge value") << 1e300 << QStringLiteral("%i") << 1 << 1.0
                                                    << QStringLiteral("9200000000000000000");
    QTest::addRow("printf percent sign") << 42.0 << QStringLiteral("%d%%") << 1 << 1.0 << QStringLiteral("42%");
    QTest::addRow("printf negative zero") << -0.001 << QStringLiteral("%.1f") << 1 << 1.0 << QStringLiteral("0.0");
    QTest::addRow("printf exponent") << 1500.0 << QStringLiteral("%.1e") << 1 << 1.0 << QStringLiteral("1.5e+03");
    // A refused format falls back to the decimals argument, here 1, which gives 2.5. In C, %s
    // would read the number as a pointer and %n would write through it, so formats may hold only a
    // single numeric conversion.
    QTest::addRow("string conversion refused") << 2.5 << QStringLiteral("%s") << 1 << 1.0 << QStringLiteral("2.5");
    QTest::addRow("write-back conversion refused") << 2.5 << QStringLiteral("%n") << 1 << 1.0 << QStringLiteral("2.5");
    // Only one value is passed, so a second conversion would read an argument that doesn't exist.
    QTest::addRow("two conversions refused") << 2.5 << QStringLiteral("%f %f") << 1 << 1.0 << QStringLiteral("2.5");
    QTest::addRow("huge precision refused") << 2.5 << QStringLiteral("%.500f") << 1 << 1.0 << QStringLiteral("2.5");
    QTest::addRow("no conversion refused") << 2.5 << QStringLiteral("time") << 1 << 1.0 << QStringLiteral("2.5");
    // NaN gives an empty label rather than the text "nan".
    QTest::addRow("NaN value") << notANumber << QString() << 1 << 1.0 << QString();
}

void TestGraphMaths::labels()
{
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(int, decimals);
    QFETCH(double, step);
    QFETCH(QString, text);

    QCOMPARE(AxisTicks::formatLabel(value, format, decimals, step), text);
}

void TestGraphMaths::bulkReplaceIsOneUpdate()
{
    LineSeries series;
    QSignalSpy updates(&series, &AbstractSeries::updated);
    QSignalSpy counts(&series, &XYSeries::countChanged);
    QList<QPointF> points;
    // Every hundredth point is a gap, starting with index 0, so the later comparison for equal
    // points has to cope with NaN in the data.
    for (int i = 0; i < 4000; ++i)
        points.append(QPointF(i, i % 100 == 0 ? notANumber : std::sin(i / 50.0)));
    const quint64 before = series.revision();

    series.replace(points);
    QCOMPARE(updates.size(), 1);
    QCOMPARE(counts.size(), 1);
    QCOMPARE(series.revision(), before + 1);
    QCOMPARE(series.count(), 4000);
    QVERIFY(series.points().constData() == points.constData()); // shared, not copied

    // The same points again (gaps included) change nothing on screen: no update, so an idle graph
    // that refreshes draws no frame.
    series.replace(QList<QPointF>(points));
    QCOMPARE(updates.size(), 1);
    QList<QPointF> moved = points;
    // Detaches moved, so the list shared by points and the series is unaffected. Index 3999 isn't
    // a gap, so exactly one real value changes.
    moved[3999].setY(2);
    series.replace(moved); // same count: one update, no count change
    QCOMPARE(updates.size(), 2);
    QCOMPARE(counts.size(), 1);
    series.clear();
    QCOMPARE(series.count(), 0);
    QCOMPARE(updates.size(), 3);

    // A swap takes the list's points and hands the previous ones back in it, storage and all: one
    // update each time, a count change only when the count differs.
    series.replace(points);
    // mid() gives a list with storage of its own, so the addresses below can tell which buffer is
    // where. Indices 1 to 10, and 11 to 20 later, avoid the gaps at 0 and 100, because lists
    // holding NaN wouldn't compare equal.
    QList<QPointF> next = points.mid(1, 10);
    const QPointF *nextStorage = next.constData();
    series.swapPoints(next);
    QVERIFY(series.points().constData() == nextStorage);
    QCOMPARE(series.points(), points.mid(1, 10));
    // The series shared the storage of points since the last replace(), so that same buffer must
    // come back, not a copy.
    QVERIFY(next.constData() == points.constData());
    QCOMPARE(updates.size(), 5);
    // The four count changes are the first replace, the clear, the second replace and this swap
    // from 4000 to 10 points. The next swap is 10 for 10 and adds none.
    QCOMPARE(counts.size(), 4);
    next = points.mid(11, 10);
    series.swapPoints(next);
    QCOMPARE(series.points(), points.mid(11, 10));
    QCOMPARE(next, points.mid(1, 10));
    QCOMPARE(updates.size(), 6);
    QCOMPARE(counts.size(), 4);
}

void TestGraphMaths::replaceFromQml_data()
{
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QList<QPointF>>("expected");
    QTest::addColumn<bool>("warns");

    QTest::addRow("list of points") << QVariant::fromValue(QList<QPointF>{{1, 2}, {3, 4}}) << QList<QPointF>{{1, 2}, {3, 4}} << false;
    QTest::addRow("variant list of points")
            << QVariant(QVariantList{QPointF(1, 2), QPointF(3, notANumber)}) << QList<QPointF>{{1, 2}, {3, notANumber}} << false;
    QTest::addRow("objects with x and y")
            << QVariant(QVariantList{QVariantMap{{"x", 1}, {"y", 2}}}) << QList<QPointF>{{1, 2}} << false;
    // The entry keeps its place as a gap with both coordinates NaN, instead of being dropped,
    // which would join its neighbours with a line.
    QTest::addRow("entry without y becomes a gap")
            << QVariant(QVariantList{QPointF(1, 2), QVariantMap{{"x", 1}}})
            << QList<QPointF>{{1, 2}, {notANumber, notANumber}} << true;
    QTest::addRow("empty list clears") << QVariant(QVariantList{}) << QList<QPointF>{} << false;
}

void TestGraphMaths::replaceFromQml()
{
    QFETCH(QVariant, input);
    QFETCH(QList<QPointF>, expected);
    QFETCH(bool, warns);

    LineSeries series;
    // Gives the series old content that must be gone after replace(), which matters most for the
    // row with the empty list.
    series.append(7, 7);
    if (warns)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("XYSeries::replace"));
    series.replace(input);
    QCOMPARE(series.count(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const QPointF got = series.points().at(i);
        // Gaps can't match through ==, so two points also count as equal when both have a NaN y.
        QVERIFY(got == expected[i] || (std::isnan(got.y()) && std::isnan(expected[i].y())));
    }

    // Input that is no list at all is refused and leaves the points; a series warns once, however often it comes.
    if (!warns) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("XYSeries::replace - not a list"));
        series.replace(QVariant(42));
        series.replace(QVariant(QStringLiteral("points")));
        QCOMPARE(series.count(), expected.size());
    } else {
        // The entry without y has already used up this series' one warning, so from here on any
        // warning at all fails the test, even for input that is refused.
        QTest::failOnWarning(QRegularExpression("."));
        series.replace(QVariant(42));
    }
}

// Runs the tests with a QCoreApplication and no GUI, so nothing in these tests may need a window
// or a screen; FlatColorNode is used only for its geometry.
QTEST_GUILESS_MAIN(TestGraphMaths)
#include "tst_graphmaths.moc"
