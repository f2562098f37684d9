/*
 * Checks the downsampling functions that reduce a sampled series to few points: the index range of
 * a time window, LTTB, min/max decimation, the min/max envelope and the choice between LTTB and
 * min/max. Small hand-worked tables pin the edge cases, such as NaN values, window limits and
 * bucket edges. Larger generated histories are compared point for point with a slow reference in
 * the anonymous namespace, which places samples with the same bucketIndex as the code under test,
 * so bucketIndex has a table of its own. In the inputs NaN stands for a missing value, in the
 * results it marks a gap.
 */
#include "downsampling/seriesdownsampling.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using namespace SeriesDownsampling;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

using Series = std::vector<double>;
using Points = QList<QPointF>;

// NaN never equals itself, so it needs its own case. Infinities of the same sign match through ==,
// and so do 0.0 and -0.0.
bool sameCoordinate(double x, double y)
{
    return x == y || (std::isnan(x) && std::isnan(y));
}

// Exact comparison that treats two NaN coordinates as equal.
bool samePoints(const Points &a, const Points &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!sameCoordinate(a[i].x(), b[i].x()) || !sameCoordinate(a[i].y(), b[i].y()))
            return false;
    }
    return true;
}

// QByteArray::number writes six significant digits by default, so two lists that differ only
// further down look the same in a failure message although samePoints tells them apart.
QByteArray describe(const Points &points)
{
    QByteArray text;
    for (const QPointF &p : points)
        text += '(' + QByteArray::number(p.x()) + ", " + QByteArray::number(p.y()) + ") ";
    return text;
}

// A macro rather than a function, because QVERIFY2 returns from the function it stands in and
// reports that line; inside a helper it would only leave the helper and the test would run on.
// Both arguments appear twice in the expansion, so a call passed here may run more than once and
// must have no side effects.
#define COMPARE_POINTS(actual, expected)                                                                        \
    QVERIFY2(samePoints(actual, expected), "got " + describe(actual) + "\nexpected " + describe(expected))

// Used as times, these numbers make the time of a sample equal to its index, which lets a test
// look a value up by the x of a returned point.
Series iota(int n)
{
    Series s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        s[size_t(i)] = i;
    return s;
}

// Takes its length from times, so values must hold at least as many entries.
Points zip(const Series &times, const Series &values)
{
    Points points;
    for (size_t i = 0; i < times.size(); ++i)
        points.append(QPointF(times[i], values[i]));
    return points;
}

// data() of an empty vector may or may not be null, so null is returned explicitly to make the
// "null array" row really pass a null pointer.
const double *dataOf(const Series &s)
{
    return s.empty() ? nullptr : s.data();
}

// The plain definition of min/max decimation, as a reference: every sample placed by bucketIndex,
// each bucket's NaN-free extremes at the earliest sample holding them (time 0 when never taken).
struct ReferenceBucket
{
    // The extremes start the wrong way round, minimum above maximum. An ordinary first value
    // replaces both, and a bucket that received no value keeps min > max, which is how the callers
    // recognise an empty one.
    double minValue = std::numeric_limits<double>::max();
    double maxValue = -std::numeric_limits<double>::max();
    double minTime = 0.0;
    double maxTime = 0.0;
};

// Needs times without NaN: bucketIndex gives -1 for a NaN time, which is no valid index into the
// vector. Samples outside [t0, t1] are clamped to the first or last bucket.
std::vector<ReferenceBucket> referenceBuckets(const Series &times, const Series &values, qsizetype first,
                                              qsizetype last, int bucketCount, double t0, double t1)
{
    const double width = (t1 - t0) / bucketCount;
    std::vector<ReferenceBucket> buckets(static_cast<size_t>(bucketCount));
    for (qsizetype i = first; i < last; ++i) {
        ReferenceBucket &bucket = buckets[size_t(bucketIndex(times[size_t(i)], t0, width, bucketCount))];
        const double v = values[size_t(i)];
        // A comparison with NaN is false, so missing values drop out here without a test of their
        // own. The strict < and > keep the earliest of several equal extremes: for values 2, 2 at
        // times 1 and 1.5 both extremes stay at time 1.
        if (v < bucket.minValue) {
            bucket.minValue = v;
            bucket.minTime = times[size_t(i)];
        }
        if (v > bucket.maxValue) {
            bucket.maxValue = v;
            bucket.maxTime = times[size_t(i)];
        }
    }
    return buckets;
}

Points referenceDecimation(const Series &times, const Series &values, qsizetype first, qsizetype last,
                           int bucketCount, double t0, double t1, bool gapAware)
{
    if (first >= last)
        return {};
    // Each bucket can yield two points, so reducing gains nothing until there are more than twice
    // as many samples as buckets. With 4 buckets, 8 samples come back unchanged, NaN included, and
    // 9 are decimated.
    if (2 * qsizetype(bucketCount) >= last - first) {
        Points points;
        for (qsizetype i = first; i < last; ++i)
            points.append(QPointF(times[size_t(i)], values[size_t(i)]));
        return points;
    }
    const double width = (t1 - t0) / bucketCount;
    Points points;
    bool gapPending = false;
    const std::vector<ReferenceBucket> buckets = referenceBuckets(times, values, first, last, bucketCount, t0, t1);
    for (int b = 0; b < bucketCount; ++b) {
        const ReferenceBucket &bucket = buckets[size_t(b)];
        if (!(bucket.minValue <= bucket.maxValue)) {
            // Set again for each empty bucket in a run, so a gap of any length leaves one pending
            // marker. Empty buckets before the first point leave it false, and a gap at the end
            // stays pending and is never written.
            gapPending = gapAware && !points.isEmpty();
            continue;
        }
        // The marker goes to the centre of bucket b - 1, the last empty one. With t0 = 0, width 1
        // and data in buckets 0 and 3 only, it is written at b = 3 and lands at 2.5.
        if (gapPending)
            points.append(QPointF(t0 + (b - 0.5) * width, NaN));
        gapPending = false;
        // The two extremes are written in time order so that a line drawn through the points does
        // not run backwards. Where both are the same value, as in a constant bucket, one point is
        // enough.
        if (bucket.minTime <= bucket.maxTime) {
            points.append(QPointF(bucket.minTime, bucket.minValue));
            if (bucket.maxValue != bucket.minValue)
                points.append(QPointF(bucket.maxTime, bucket.maxValue));
        } else {
            points.append(QPointF(bucket.maxTime, bucket.maxValue));
            points.append(QPointF(bucket.minTime, bucket.minValue));
        }
    }
    return points;
}

// A history of count samples every interval seconds from start, valued by pattern(i).
template<typename Pattern>
void history(Series &times, Series &values, int count, double start, double interval, Pattern pattern)
{
    // Cleared first because the data functions reuse the same two vectors for one row after
    // another; each row has already stored its own copy.
    times.clear();
    values.clear();
    for (int i = 0; i < count; ++i) {
        // Computed from i rather than by adding the interval repeatedly, so rounding errors do not
        // pile up over thousands of samples and the times stay sorted.
        times.push_back(start + i * interval);
        values.push_back(pattern(i));
    }
}

} // namespace

// Qt Test runs each slot once per row of the _data slot of the same name. Several slots are named
// like the function they test and hide it inside the class despite the using directive, which is
// why those calls are written with SeriesDownsampling:: in front.
class TestSeriesDownsampling : public QObject
{
    Q_OBJECT

private slots:
    void timeRangeIndices_data();
    void timeRangeIndices();

    void lttb_data();
    void lttb();
    void lttbSkipsNaNWhereverAValueExists();

    void minMaxDecimate_data();
    void minMaxDecimate();
    void unsortedOrNaNTimesStaySafe();
    void decimationMatchesFullRescan_data();
    void decimationMatchesFullRescan();
    void bucketIndex_data();
    void bucketIndex();

    void minMaxEnvelope_data();
    void minMaxEnvelope();

    void downsampleTimeWindowChoosesByMode();
};

void TestSeriesDownsampling::timeRangeIndices_data()
{
    QTest::addColumn<Series>("times");
    QTest::addColumn<double>("t0");
    QTest::addColumn<double>("t1");
    QTest::addColumn<qsizetype>("first");
    QTest::addColumn<qsizetype>("last");

    // The expected pair is a half-open index range: first is the first sample at or after t0, last
    // is one past the last sample at or before t1. For the window 2 to 3 over 1, 2, 3, 4 that is 1
    // and 3.
    const Series s{1, 2, 3, 4};
    QTest::addRow("inner window") << s << 2.0 << 3.0 << qsizetype(1) << qsizetype(3);
    QTest::addRow("window between samples") << s << 2.5 << 2.6 << qsizetype(2) << qsizetype(2);
    // A window without length gives 0 and 0 even though a sample lies exactly at 2; reversed and
    // NaN bounds are answered the same way. An empty window need not give zeros, though: between
    // samples or after all of them both indices sit at the insertion point.
    QTest::addRow("t0 equals t1") << s << 2.0 << 2.0 << qsizetype(0) << qsizetype(0);
    QTest::addRow("reversed window") << s << 3.0 << 2.0 << qsizetype(0) << qsizetype(0);
    QTest::addRow("NaN lower bound") << s << NaN << 3.0 << qsizetype(0) << qsizetype(0);
    QTest::addRow("NaN upper bound") << s << 1.0 << NaN << qsizetype(0) << qsizetype(0);
    QTest::addRow("null array") << Series{} << 0.0 << 10.0 << qsizetype(0) << qsizetype(0);
    QTest::addRow("t0 just below first") << s << 0.999 << 4.0 << qsizetype(0) << qsizetype(4);
    QTest::addRow("t0 at first") << s << 1.0 << 4.0 << qsizetype(0) << qsizetype(4);
    QTest::addRow("t0 just past first") << s << 1.001 << 4.0 << qsizetype(1) << qsizetype(4);
    QTest::addRow("t1 just below last") << s << 1.0 << 3.999 << qsizetype(0) << qsizetype(3);
    QTest::addRow("t1 at last") << s << 1.0 << 4.0 << qsizetype(0) << qsizetype(4);
    QTest::addRow("t1 just past last") << s << 1.0 << 4.001 << qsizetype(0) << qsizetype(4);
    QTest::addRow("window before all") << s << -5.0 << 0.5 << qsizetype(0) << qsizetype(0);
    QTest::addRow("window after all") << s << 4.5 << 9.0 << qsizetype(4) << qsizetype(4);
    QTest::addRow("repeated times at both bounds") << Series{1, 2, 2, 2, 3, 3} << 2.0 << 3.0 << qsizetype(1)
                                                   << qsizetype(6);
    QTest::addRow("infinite window") << s << -Inf << Inf << qsizetype(0) << qsizetype(4);
}

void TestSeriesDownsampling::timeRangeIndices()
{
    QFETCH(Series, times);
    QFETCH(double, t0);
    QFETCH(double, t1);
    QFETCH(qsizetype, first);
    QFETCH(qsizetype, last);
    const auto range = SeriesDownsampling::timeRangeIndices(dataOf(times), qsizetype(times.size()), t0, t1);
    QCOMPARE(range.first, first);
    QCOMPARE(range.second, last);
}

void TestSeriesDownsampling::lttb_data()
{
    QTest::addColumn<Series>("values");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<Points>("expected");

    // With the end points at (0, 0) and (3, 0), candidate (1, 5) spans a triangle of area 7.5 and
    // (2, 1) one of 1.5, so threshold 3 keeps (1, 5).
    const Series ramp{0, 5, 1, 0};
    QTest::addRow("threshold 2 gives nothing") << ramp << 2 << Points{};
    QTest::addRow("threshold equal to the length passes through") << ramp << 4 << zip(iota(4), ramp);
    QTest::addRow("fewer points than the threshold") << ramp << 50 << zip(iota(4), ramp);
    QTest::addRow("threshold 3 over 4 picks the larger triangle")
        << ramp << 3 << Points{{0, 0}, {1, 5}, {3, 0}};
    // A NaN end point makes the area of each triangle NaN, so no candidate can win by size. The
    // row pins the fallback to the first one, here (1, 1), instead of losing the point.
    QTest::addRow("NaN first point falls back to the first candidate")
        << Series{NaN, 1, 2, 3, 4, 5} << 3 << Points{{0, NaN}, {1, 1}, {5, 5}};
    QTest::addRow("all candidates NaN take the first candidate")
        << Series{0, NaN, NaN, 3} << 3 << Points{{0, 0}, {1, NaN}, {3, 3}};
    QTest::addRow("NaN candidate is skipped") << Series{0, NaN, 4, 0} << 3 << Points{{0, 0}, {2, 4}, {3, 0}};
    QTest::addRow("NaN last point is kept") << Series{0, 5, 1, NaN} << 3 << Points{{0, 0}, {1, 5}, {3, NaN}};
    QTest::addRow("pass-through keeps NaN") << Series{1, NaN, 3} << 3 << Points{{0, 1}, {1, NaN}, {2, 3}};
}

void TestSeriesDownsampling::lttb()
{
    QFETCH(Series, values);
    QFETCH(int, threshold);
    QFETCH(Points, expected);
    const Series times = iota(int(values.size()));
    const Points actual = lttbDownsample(times.data(), values.data(), 0, qsizetype(values.size()), threshold);
    COMPARE_POINTS(actual, expected);
    // The range of four is longer than the three-value row, so this holds only because the null
    // pointer is rejected before a sample is read. The next call covers an empty range that does
    // not start at 0.
    QVERIFY(lttbDownsample(nullptr, values.data(), 0, 4, 3).isEmpty());
    QVERIFY(lttbDownsample(times.data(), values.data(), 2, 2, 3).isEmpty());
}

void TestSeriesDownsampling::lttbSkipsNaNWhereverAValueExists()
{
    // A noisy series with every third value missing, reduced from a sub-range: every bucket holds
    // values, so only the two end points may be gaps, and every point is a sample of the range.
    const int n = 3000;
    Series times = iota(n);
    Series values(static_cast<size_t>(n));
    // A fixed seed gives the same series on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int i = 0; i < n; ++i)
        values[size_t(i)] = i % 3 == 0 ? NaN : random.bounded(100.0);
    // Samples 3 and 2997, the two ends of this range, are both multiples of 3 and therefore NaN.
    // The 2993 samples between them share 198 points, about 15 to a bucket, so a value is at hand
    // in each bucket.
    const qsizetype start = 3;
    const qsizetype end = 2998;
    const Points points = lttbDownsample(times.data(), values.data(), start, end, 200);
    QCOMPARE(points.size(), 200);
    QCOMPARE(points.first().x(), double(start));
    QCOMPARE(points.last().x(), double(end - 1));
    // The end points are left out because they are NaN here. Strictly rising times also show that
    // no sample is returned twice.
    for (qsizetype i = 1; i + 1 < points.size(); ++i) {
        QVERIFY2(!std::isnan(points[i].y()), QByteArray::number(i));
        QVERIFY(points[i].x() > points[i - 1].x());
        QCOMPARE(points[i].y(), values[size_t(points[i].x())]);
    }
}

void TestSeriesDownsampling::minMaxDecimate_data()
{
    QTest::addColumn<Series>("times");
    QTest::addColumn<Series>("values");
    QTest::addColumn<int>("buckets");
    QTest::addColumn<bool>("gapAware");
    QTest::addColumn<Points>("expected");

    // Four buckets over [0, 4] throughout.
    const Series eight{0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5};
    const Series eightValues{1, NaN, 2, 2, 5, 4, 0, 0};
    QTest::addRow("exactly twice the buckets pass through")
        << eight << eightValues << 4 << false << zip(eight, eightValues);
    QTest::addRow("fewer points than buckets pass through")
        << Series{0, 1, 2} << Series{3, NaN, 1} << 10 << true << zip(Series{0, 1, 2}, Series{3, NaN, 1});

    // Bucket 1 holds 2 and 2 and gives one point. Bucket 2 has its maximum first, so (2, 5) comes
    // before (2.5, 4). The sample at 4, the end of the window, belongs to bucket 3 together with 3
    // and 3.5, giving (3, 0) and (4, 7).
    const Series nine{0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4};
    QTest::addRow("one more decimates, extremes in time order, t1 in the last bucket")
        << nine << Series{1, 3, 2, 2, 5, 4, 0, 0, 7} << 4 << false
        << Points{{0, 1}, {0.5, 3}, {1, 2}, {2, 5}, {2.5, 4}, {3, 0}, {4, 7}};

    const Series split{0, 0.2, 0.4, 0.6, 0.8, 3.0, 3.2, 3.4, 3.6};
    const Series splitValues{1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::addRow("gap between data gives one marker")
        << split << splitValues << 4 << true << Points{{0, 1}, {0.8, 5}, {2.5, NaN}, {3, 6}, {3.6, 9}};
    QTest::addRow("no marker without gap awareness")
        << split << splitValues << 4 << false << Points{{0, 1}, {0.8, 5}, {3, 6}, {3.6, 9}};

    // Data fills buckets 1 and 2 only. Buckets 0 and 3 are empty but have data on one side only,
    // so there is no gap to mark.
    const Series middle{1.0, 1.1, 1.2, 1.3, 1.4, 2.0, 2.1, 2.2, 2.3};
    QTest::addRow("leading and trailing empty buckets give no marker")
        << middle << Series{0, 1, 2, 3, 4, 5, 6, 7, 8} << 4 << true << Points{{1, 0}, {1.4, 4}, {2, 5}, {2.3, 8}};

    QTest::addRow("a bucket of NaN counts as empty")
        << Series{0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 3.9} << Series{1, 2, NaN, NaN, 3, 4, 5, 6, 7} << 4 << true
        << Points{{0, 1}, {0.5, 2}, {1.5, NaN}, {2, 3}, {2.5, 4}, {3, 5}, {3.9, 7}};

    // Clamping decides only the bucket; the points keep their real times. Bucket 0 takes -1e300,
    // -5 and 0.5 and gives (-1e300, 1) and (0.5, 3), and bucket 3 takes 9, 1e300 and infinity.
    QTest::addRow("times far outside the window are clamped")
        << Series{-1e300, -5, 0.5, 1, 1.5, 2, 9, 1e300, Inf} << Series{1, 2, 3, 4, 5, 6, 7, 8, 9} << 4 << false
        << Points{{-1e300, 1}, {0.5, 3}, {1, 4}, {1.5, 5}, {2, 6}, {9, 7}, {Inf, 9}};

}

void TestSeriesDownsampling::minMaxDecimate()
{
    QFETCH(Series, times);
    QFETCH(Series, values);
    QFETCH(int, buckets);
    QFETCH(bool, gapAware);
    QFETCH(Points, expected);
    const Points actual = SeriesDownsampling::minMaxDecimate(times.data(), values.data(), 0, qsizetype(times.size()),
                                                             buckets, 0.0, 4.0, gapAware);
    COMPARE_POINTS(actual, expected);
    // These three calls name nine samples whatever the row holds, and one row has only three. They
    // rely on zero buckets, a window without length and a null array being refused before any
    // sample is read.
    QVERIFY(SeriesDownsampling::minMaxDecimate(times.data(), values.data(), 0, 9, 0, 0.0, 4.0, true).isEmpty());
    QVERIFY(SeriesDownsampling::minMaxDecimate(times.data(), values.data(), 0, 9, 4, 4.0, 4.0, true).isEmpty());
    QVERIFY(SeriesDownsampling::minMaxDecimate(times.data(), nullptr, 0, 9, 4, 0.0, 4.0, true).isEmpty());
}

void TestSeriesDownsampling::unsortedOrNaNTimesStaySafe()
{
    // Outside the contract (times must be sorted), but never out of bounds nor undefined: every
    // point produced is one of the samples or a gap marker.
    const Series times{NaN, 3, 0, NaN, 1e300, -1e300, 2, NaN, 1, 0.5, NaN};
    const Series values{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // Stops at five buckets because twice that is still below the 11 samples; with six, the input
    // would pass through and nothing would be placed in a bucket.
    for (int buckets = 1; buckets <= 5; ++buckets) {
        const Points points = SeriesDownsampling::minMaxDecimate(times.data(), values.data(), 0, 11, buckets, 0.0,
                                                                 4.0, true);
        // At most two extremes and one gap marker for each bucket.
        QVERIFY(points.size() <= 2 * buckets + buckets);
        for (const QPointF &p : points) {
            const auto at = std::find(values.begin(), values.end(), p.y());
            QVERIFY(std::isnan(p.y()) || at != values.end());
        }
        const MinMaxEnvelope envelope = SeriesDownsampling::minMaxEnvelope(times.data(), values.data(), 0, 11,
                                                                           buckets, 0.0, 4.0, true);
        QCOMPARE(envelope.lower.size(), envelope.upper.size());
    }
}

void TestSeriesDownsampling::decimationMatchesFullRescan_data()
{
    QTest::addColumn<Series>("times");
    QTest::addColumn<Series>("values");
    QTest::addColumn<int>("buckets");
    // Also a window of this length starting at the first sample (0: none), so that samples fall
    // exactly on bucket edges, where rounding decides the bucket.
    QTest::addColumn<double>("alignedLength");

    Series times;
    Series values;
    history(times, values, 6000, 0.025, 0.05, [](int i) { return 10 * std::sin(i * 0.01) + (i % 7) * 0.1; });
    QTest::addRow("300 s at 20 per second on 900 px") << times << values << 900 << 0.0;
    history(times, values, 7320, 0.0, 0.041, [](int i) { return double((i * 7919) % 101) - 50; });
    QTest::addRow("41 ms samples, noise") << times << values << 900 << 0.0;
    // Samples on the bucket edges of the unshifted window: 10 s in 100 buckets of 0.1 s.
    history(times, values, 1000, 0.0, 0.01, [](int i) { return double(i % 13); });
    QTest::addRow("samples on bucket edges") << times << values << 100 << 10.0;
    history(times, values, 3000, 0.0, 0.01, [](int i) { return double(i % 29); });
    QTest::addRow("samples on bucket edges, 300 buckets") << times << values << 300 << 30.0;
    // Samples a unit in the last place before, on and after each edge of the unshifted window, where
    // the quotient and the edge's product may round either way.
    times.clear();
    values.clear();
    // 99 edges with three samples each make 297, more than twice the 100 buckets, so the window of
    // 10 s is decimated and not passed through. The three samples at an edge get different values,
    // so one placed in the wrong bucket can show up as a changed extreme.
    for (int k = 1; k < 100; ++k) {
        const double edge = k * 0.1;
        for (const double t : {std::nextafter(edge, 0.0), edge, std::nextafter(edge, 20.0)}) {
            times.push_back(t);
            values.push_back(double((k * 7 + int(times.size())) % 11));
        }
    }
    QTest::addRow("samples a unit in the last place around bucket edges") << times << values << 100 << 10.0;
    // The cases mix values that comparisons treat specially: NaN fails each one, infinities lie
    // beyond the starting extremes of a bucket, the largest finite values equal them, and 0.0 and
    // -0.0 compare equal, so the earlier one must stay.
    history(times, values, 3000, 0.0, 0.1, [](int i) {
        switch (i % 11) {
        case 2: return NaN;
        case 5: return i % 3 ? Inf : -Inf;
        case 7: return i % 2 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
        case 9: return i % 4 ? 0.0 : -0.0;
        default: return std::cos(i * 0.3);
        }
    });
    QTest::addRow("NaN, infinities, extreme and signed zero values") << times << values << 120 << 0.0;
    // Values and NaN alternate in runs of 200 samples, 15 s each. In the longer window a bucket is
    // about 0.8 s wide, so a gap covers many buckets and must still give one marker.
    history(times, values, 4000, 0.0, 0.075, [](int i) { return (i / 200) % 2 ? NaN : double(i % 17); });
    QTest::addRow("long NaN gaps") << times << values << 300 << 0.0;
    history(times, values, 2000, 0.0, 0.15, [](int) { return 4.0; });
    QTest::addRow("constant") << times << values << 250 << 0.0;
    history(times, values, 600, 0.0, 0.5, [](int i) { return i % 100 < 95 ? NaN : double(i); });
    QTest::addRow("mostly NaN") << times << values << 40 << 0.0;
    // A burst of dense samples beside sparse ones.
    times.clear();
    values.clear();
    // A thousand samples 1 ms apart crowd into a few buckets, while the later ones are 0.2 s
    // apart, so the number of samples per bucket varies widely within one window. The times start
    // at 100 rather than 0.
    for (int i = 0; i < 2000; ++i) {
        times.push_back(i < 1000 ? 100.0 + i * 0.001 : 101.0 + (i - 1000) * 0.2);
        values.push_back(double((i * 31) % 97));
    }
    QTest::addRow("dense burst then sparse samples") << times << values << 200 << 0.0;
}

void TestSeriesDownsampling::decimationMatchesFullRescan()
{
    QFETCH(Series, times);
    QFETCH(Series, values);
    QFETCH(int, buckets);
    QFETCH(double, alignedLength);
    // The window slides over the history as the live graph's does, in steps that do and do not
    // divide the bucket width and the sample interval, and in two lengths.
    const double span = times.back() - times.front();
    std::vector<std::pair<double, double>> windows;
    for (double length : {span * 0.8, span * 0.35}) {
        for (int step = 0; step < 40; ++step) {
            // The first term moves the window back through the history, the second adds 0, 0.0123
            // or 0.0246 s so that the steps are uneven. From step 20 on, the longer window starts
            // before the first sample, which covers empty leading buckets.
            const double t1 = times.back() - step * (span / 97.0) + (step % 3) * 0.0123;
            windows.emplace_back(t1 - length, t1);
        }
    }
    // Starts exactly at the first sample, which the sliding windows do not aim for, so that k *
    // width falls on sample times.
    if (alignedLength > 0)
        windows.emplace_back(times.front(), times.front() + alignedLength);
    for (const auto &[t0, t1] : windows) {
        {
            const auto [first, last] = SeriesDownsampling::timeRangeIndices(times.data(), qsizetype(times.size()), t0, t1);
            const Points actual = SeriesDownsampling::minMaxDecimate(times.data(), values.data(), first, last, buckets, t0, t1, true);
            COMPARE_POINTS(actual, referenceDecimation(times, values, first, last, buckets, t0, t1, true));
            const Points plain = SeriesDownsampling::minMaxDecimate(times.data(), values.data(), first, last, buckets, t0, t1, false);
            COMPARE_POINTS(plain, referenceDecimation(times, values, first, last, buckets, t0, t1, false));

            const MinMaxEnvelope envelope = SeriesDownsampling::minMaxEnvelope(times.data(), values.data(), first, last,
                                                                               buckets, t0, t1,
                                                           false);
            // The envelope is expected from the buckets even where the window holds too few
            // samples for decimation: unlike minMaxDecimate, it has no pass-through of the raw
            // samples.
            const std::vector<ReferenceBucket> expected = referenceBuckets(times, values, first, last, buckets, t0, t1);
            Points lower;
            Points upper;
            const double width = (t1 - t0) / buckets;
            for (int b = 0; b < buckets && first < last; ++b) {
                const ReferenceBucket &bucket = expected[size_t(b)];
                if (!(bucket.minValue <= bucket.maxValue))
                    continue;
                // Both curves take the centre of the bucket as x, not the times of the extremes,
                // so that point i of lower and point i of upper belong together.
                lower.append(QPointF(t0 + (b + 0.5) * width, bucket.minValue));
                upper.append(QPointF(t0 + (b + 0.5) * width, bucket.maxValue));
            }
            COMPARE_POINTS(envelope.lower, lower);
            COMPARE_POINTS(envelope.upper, upper);
        }
    }
}

void TestSeriesDownsampling::bucketIndex_data()
{
    QTest::addColumn<double>("time");
    QTest::addColumn<int>("bucket");

    // Four buckets of width 1 from 0. Each starts at its lower edge, so 1.0 is in bucket 1, and
    // the end of the window, 4.0, is counted in the last bucket instead of opening a fifth.
    QTest::addRow("t0") << 0.0 << 0;
    QTest::addRow("just below a bucket edge") << 0.999 << 0;
    QTest::addRow("at a bucket edge") << 1.0 << 1;
    QTest::addRow("t1") << 4.0 << 3;
    QTest::addRow("just before t0") << -0.5 << 0;
    QTest::addRow("far below") << -1e300 << 0;
    QTest::addRow("far above") << 1e300 << 3;
    // Converting a double beyond the range of int is undefined in C++, so the clamping has to come
    // before the conversion; this row and the infinite ones hold that order in place.
    QTest::addRow("beyond int range") << 1e10 << 3;
    QTest::addRow("plus infinity") << Inf << 3;
    QTest::addRow("minus infinity") << -Inf << 0;
    // NaN belongs to no bucket and cannot be clamped, so it gets -1, which a caller has to check
    // before using the result as an index.
    QTest::addRow("NaN") << NaN << -1;
}

void TestSeriesDownsampling::bucketIndex()
{
    QFETCH(double, time);
    QFETCH(int, bucket);
    QCOMPARE(SeriesDownsampling::bucketIndex(time, 0.0, 1.0, 4), bucket);
}

void TestSeriesDownsampling::minMaxEnvelope_data()
{
    QTest::addColumn<Series>("times");
    QTest::addColumn<Series>("values");
    QTest::addColumn<bool>("gapAware");
    QTest::addColumn<Points>("lower");
    QTest::addColumn<Points>("upper");

    QTest::addRow("data in a single bucket") << Series{0.1, 0.2, 0.3} << Series{3, 1, 2} << true
                                             << Points{{0.5, 1}} << Points{{0.5, 3}};
    // Bucket 3 holds NaN and 4, so it is not empty and gives 4 for both curves. Buckets 1 and 2
    // are empty, and the marker at 2.5 goes into both lists to keep them the same length.
    QTest::addRow("gap marker in both lists")
        << Series{0.1, 0.2, 3.1, 3.2} << Series{1, 2, NaN, 4} << true << Points{{0.5, 1}, {2.5, NaN}, {3.5, 4}}
        << Points{{0.5, 2}, {2.5, NaN}, {3.5, 4}};
    QTest::addRow("no marker without gap awareness") << Series{0.1, 0.2, 3.1, 3.2} << Series{1, 2, NaN, 4} << false
                                                     << Points{{0.5, 1}, {3.5, 4}} << Points{{0.5, 2}, {3.5, 4}};
    QTest::addRow("all NaN gives nothing") << Series{0.1, 2.2} << Series{NaN, NaN} << true << Points{} << Points{};
}

void TestSeriesDownsampling::minMaxEnvelope()
{
    QFETCH(Series, times);
    QFETCH(Series, values);
    QFETCH(bool, gapAware);
    QFETCH(Points, lower);
    QFETCH(Points, upper);
    const MinMaxEnvelope envelope = SeriesDownsampling::minMaxEnvelope(
        times.data(), values.data(), 0, qsizetype(times.size()), 4, 0.0, 4.0, gapAware);
    COMPARE_POINTS(envelope.lower, lower);
    COMPARE_POINTS(envelope.upper, upper);
}

void TestSeriesDownsampling::downsampleTimeWindowChoosesByMode()
{
    const Series times = iota(100);
    // Round brackets make a hundred values of 1.0; curly ones would make a series of just the two
    // numbers.
    Series values(100, 1.0);
    values[50] = 9.0;
    for (int i = 20; i < 40; ++i)
        values[size_t(i)] = NaN;

    // The argument before the window selects the method: 1 gives LTTB with exactly the ten points
    // asked for, 0 below gives min/max buckets.
    const Points lttb = downsampleTimeWindow(times.data(), values.data(), 100, 10, 1, 10.0, 89.0);
    QCOMPARE(lttb.size(), 10);
    QCOMPARE(lttb.first().x(), 10.0);
    QCOMPARE(lttb.last().x(), 89.0);

    // Ten buckets of 7.9 over [10, 89]: samples 20..39 empty buckets 2 to 3; the marker sits in
    // the centre of the empty bucket just before the data resumes.
    const Points buckets = downsampleTimeWindow(times.data(), values.data(), 100, 10, 0, 10.0, 89.0);
    // Bucket 2 runs from 25.8 to 33.7 and holds samples 26 to 33, all NaN, while samples 18 and 19
    // and samples 40 and 41 give its neighbours values. That leaves one marker, at 10 + 2.5 * 7.9
    // = 29.75.
    int markers = 0;
    bool peak = false;
    for (const QPointF &p : buckets) {
        markers += std::isnan(p.y()) ? 1 : 0;
        // The single high sample at 50 must survive with its own time, since a bucket always keeps
        // its maximum; the remaining values are 1 or NaN.
        peak = peak || (p.x() == 50.0 && p.y() == 9.0);
    }
    QCOMPARE(markers, 1);
    QVERIFY(peak);
    QVERIFY(downsampleTimeWindow(times.data(), values.data(), 100, 10, 0, 89.0, 10.0).isEmpty());
}

// Runs the tests without creating an application object, as nothing here needs an event loop. The
// moc file included after it is required because the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(TestSeriesDownsampling)
#include "tst_seriesdownsampling.moc"
