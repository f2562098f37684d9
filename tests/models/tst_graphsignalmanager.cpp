/*
 * Tests the manager that assigns signals to graph panes, samples their values and hands out
 * points, and the SampleHistory class that stores samples and reduces them. The manager tests
 * deliver values through a RealtimeDataModel made afresh for each test; feed() repeats a delivery
 * until the manager reports a sample. The history tests need no manager: they apply the same
 * appends and drops to a SampleHistory and to plain lists, then compare its answers with slow
 * reference functions that look at every sample. Slots are numbered 6 x pane + position, which
 * many expected numbers below rely on.
 */
#include "app/dashboardsettings.h"
#include "models/graphsignalmanager.h"
#include "models/realtimedatamodel.h"
#include "models/samplehistory.h"
#include "qml/imports/graphs/lineseries.h"
#include "tests/support/testsignals.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

// The interfaces' signals as the hub sees them: Float64 from 0 to 100.
const TestSignals::SignalForm LiveSignal = TestSignals::SignalForm().range(0.0, 100.0);

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// The finite extremes of values[first..] by looking at every sample, as a reference.
bool rescannedRange(const QList<double> &values, qsizetype first, double &minimum, double &maximum)
{
    // Until a finite value turns up, the outputs keep what the caller put in them, so they mean
    // something only when the result is true.
    bool found = false;
    // A negative first counts as 0, and one at or past the end gives an empty range. The callers
    // pass both kinds on purpose.
    for (qsizetype i = std::max<qsizetype>(first, 0); i < values.size(); ++i) {
        if (!std::isfinite(values[i]))
            continue;
        minimum = found ? std::min(minimum, values[i]) : values[i];
        maximum = found ? std::max(maximum, values[i]) : values[i];
        found = true;
    }
    return found;
}

// The window [t0, t1] of times and values reduced as a history's buckets are defined, by placing every
// sample, as a reference: all samples when there are at most 2 x bucketCount; otherwise the samples
// grouped by floor(time / width), each group giving its NaN-free minimum and maximum at the earliest
// sample holding them (time 0 for one never taken), in time order, one point when both are the same value.
QList<QPointF> referenceBuckets(const QList<double> &times, const QList<double> &values, double t0, double t1,
                                int bucketCount)
{
    QList<qsizetype> window;
    for (qsizetype i = 0; i < times.size(); ++i) {
        // Both ends belong to the window. A window with t1 before t0 selects nothing and so ends
        // in the early return with an empty list.
        if (times[i] >= t0 && times[i] <= t1)
            window.append(i);
    }
    QList<QPointF> points;
    // The samples are passed on as they are here, NaN included, which is why samePoints has to
    // treat two NaN as equal.
    if (window.size() <= 2 * bucketCount) {
        for (qsizetype i : window)
            points.append(QPointF(times[i], values[i]));
        return points;
    }
    // Buckets are counted from time 0 and not from t0, so their edges stay put while a window of
    // fixed length moves. For 20 s in 100 buckets the width is 0.2 s, and a sample at 3.05 falls
    // into bucket 15 (3.0 to 3.2) whatever t0 is; the window may cut the first and last bucket
    // short.
    const double width = (t1 - t0) / bucketCount;
    // The inner loop advances w. Its first pass accepts the sample that gave the bucket number, so
    // each round takes at least one sample.
    for (qsizetype w = 0; w < window.size();) {
        const double bucket = std::floor(times[window[w]] / width);
        // Starting from the largest finite doubles has visible effects. A bucket holding just +Inf
        // keeps this low untouched, and so yields a point at time 0 with the largest double as
        // well as the infinite one. The history has to give the same result.
        double low = std::numeric_limits<double>::max();
        double high = -std::numeric_limits<double>::max();
        double lowTime = 0;
        double highTime = 0;
        for (; w < window.size() && std::floor(times[window[w]] / width) == bucket; ++w) {
            const double v = values[window[w]];
            // The strict comparison keeps the earliest sample among equal ones. NaN fails both
            // this test and the one for the maximum, so it is passed over.
            if (v < low) {
                low = v;
                lowTime = times[window[w]];
            }
            if (v > high) {
                high = v;
                highTime = times[window[w]];
            }
        }
        // True when the bucket held nothing but NaN: low is still the largest double and high its
        // negative. Such a bucket gives no point.
        if (!(low <= high))
            continue;
        // Points must come out in time order. With 1.5 at 3.05 and -2 at 3.10 the maximum is the
        // earlier one and goes first, through the else branch.
        if (lowTime <= highTime) {
            points.append(QPointF(lowTime, low));
            if (high != low)
                points.append(QPointF(highTime, high));
        } else {
            points.append(QPointF(highTime, high));
            points.append(QPointF(lowTime, low));
        }
    }
    return points;
}

bool samePoints(const QList<QPointF> &a, const QList<QPointF> &b)
{
    // NaN differs from itself under ==, so pairs of NaN need their own test. Other values must
    // match exactly, without a tolerance, because both sides pick from the same samples.
    const auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    return a.size() == b.size()
            && std::equal(a.cbegin(), a.cend(), b.cbegin(),
                          [&](const QPointF &p, const QPointF &q) { return same(p.x(), q.x()) && same(p.y(), q.y()); });
}

// Reads the palette at the time of the call, so expected colours follow the current settings
// instead of being written into the tests.
QColor paletteColor(int index)
{
    return QColor::fromString(Dashboard::DashboardSettings::instance().graphColors().at(index));
}

} // namespace

// Each test builds its own GraphSignalManager as a local, which is destroyed before cleanup()
// deletes the hub.
class TestGraphSignalManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void paneAndSlotLimits();
    void addingAKnownSignalMovesIt();
    void coloursComeFromThePalette();
    void paletteChangeRecoloursBySlot();
    void visibilityIsOneFlagPerSlot();
    void autoScale_data();
    void autoScale();
    void autoScaleIgnoresHiddenCurvesAndOtherPanes();
    void historyRangeMatchesFullRescan_data();
    void historyRangeMatchesFullRescan();
    void historyBucketsMatchAFreshReduction_data();
    void historyBucketsMatchAFreshReduction();
    void pointsOfASlot();
    void seriesGetWholePointLists();

private:
    // Delivers one values list for interface "A" and waits until the manager has sampled it.
    void feed(GraphSignalManager &manager, const QList<double> &values);

    // Owned by the fixture: made in init() and deleted in cleanup(), so it exists for the whole of
    // one test.
    RealtimeDataModel *m_hub = nullptr;
};

void TestGraphSignalManager::initTestCase()
{
    // A QSettings built without names takes its location from these two, so they are set before
    // the tests touch the dashboard settings.
    QCoreApplication::setOrganizationName("TandemixTest");
    QCoreApplication::setApplicationName("tst_graphsignalmanager");
}

void TestGraphSignalManager::init()
{
    m_hub = new RealtimeDataModel(nullptr, nullptr);
    // The order of the names fixes the position of each signal in the lists given to feed(): {3,
    // 100, -500} means a = 3, b = 100 and c = -500.
    m_hub->updateInterfaces({{"A", LiveSignal.configs({"a", "b", "c", "d", "e", "f", "g", "h"})}});
}

void TestGraphSignalManager::cleanup()
{
    delete m_hub;
    m_hub = nullptr;
    // The settings are a singleton that outlives the test, so a palette colour changed by one test
    // would otherwise still be set in the next.
    Dashboard::DashboardSettings::instance().resetAllGraphColors();
}

void TestGraphSignalManager::feed(GraphSignalManager &manager, const QList<double> &values)
{
    // A hub tick that comes less than 41 ms after the previous sample (a late timer on a busy
    // machine) is skipped by the manager; the data is then simply delivered again.
    QSignalSpy sampled(&manager, &GraphSignalManager::dataUpdated);
    // Gives up after 50 attempts of at most 200 ms, about 10 s. The loop ends with the first
    // dataUpdated, so one call adds one sample.
    for (int attempt = 0; attempt < 50 && sampled.isEmpty(); ++attempt) {
        m_hub->onNewData("A", values);
        sampled.wait(200);
    }
    // A failure here returns from feed() only; the calling test carries on, though it is already
    // marked as failed.
    QCOMPARE(sampled.count(), 1);
}

void TestGraphSignalManager::paneAndSlotLimits()
{
    GraphSignalManager manager;
    QCOMPARE(manager.maxSignals(), 18);
    QCOMPARE(manager.maxPanes(), 3);
    QCOMPARE(manager.maxSignalsPerPane(), 6);
    QSignalSpy legend(&manager, &GraphSignalManager::legendChanged);
    QSignalSpy count(&manager, &GraphSignalManager::activeSignalCountChanged);

    for (const char *name : {"a", "b", "c", "d", "e", "f"})
        QVERIFY(manager.addSignal("A", name, 1));
    // Refused because pane 1 is full; the next two are refused because panes run from 0 to 2. None
    // of the three may emit, so both spies stay at 6.
    QVERIFY(!manager.addSignal("A", "g", 1));
    QVERIFY(!manager.addSignal("A", "g", -1));
    QVERIFY(!manager.addSignal("A", "g", 3));
    QCOMPARE(manager.activeSignalCount(), 6);
    QCOMPARE(legend.count(), 6);
    QCOMPARE(count.count(), 6);
    QCOMPARE(manager.paneSignalCount(1), 6);
    QCOMPARE(manager.paneSignalCount(0), 0);
    QCOMPARE(manager.paneSignalCount(7), 0);
    QCOMPARE(manager.paneOfSignal("A.c"), 1);
    QCOMPARE(manager.paneOfSignal("A.g"), -1);
    // 2 x 6 + 5 = 17 is the last slot. Pane 3 or position 6 lies outside and gives -1, although 0
    // x 6 + 6 would be a valid slot number of the next pane.
    QCOMPARE(manager.slotForPaneSeries(2, 5), 17);
    QCOMPARE(manager.slotForPaneSeries(3, 0), -1);
    QCOMPARE(manager.slotForPaneSeries(0, 6), -1);
    QCOMPARE(manager.getSignalDisplayName(6), QStringLiteral("A.a"));
    QCOMPARE(manager.getSignalDisplayName(0), QString());
    QCOMPARE(manager.getSignalDisplayName(18), QString());
    QCOMPARE(manager.getSignalColor(-1), QColor("#FFFFFF"));
    QCOMPARE(manager.legendItemsForPane(1), QStringList({"A.a", "A.b", "A.c", "A.d", "A.e", "A.f"}));
    QCOMPARE(manager.paneLegends().at(0).toStringList(), QStringList());
    QCOMPARE(manager.slotNames().size(), 18);
    QCOMPARE(manager.activeSlots().count(true), 6);

    manager.removeSignal("A.nothing");
    QCOMPARE(legend.count(), 6);
    // A.c sat in slot 6 + 2 = 8. The other signals keep their slots, which leaves a gap that A.g
    // then fills.
    manager.removeSignal("A.c");
    QCOMPARE(manager.paneSignalCount(1), 5);
    QVERIFY(manager.addSignal("A", "g", 1));
    QCOMPARE(manager.getSignalDisplayName(8), QStringLiteral("A.g")); // the freed slot is reused

    manager.clearAllSignals();
    QCOMPARE(manager.activeSignalCount(), 0);
    QCOMPARE(manager.latestSampleTime(), 0.0);
}

void TestGraphSignalManager::addingAKnownSignalMovesIt()
{
    GraphSignalManager manager;
    QVERIFY(manager.addSignal("A", "a"));
    QCOMPARE(manager.paneOfSignal("A.a"), 0);
    // Adding a signal to the pane it is already in fails, whereas moveSignalToPane() to the same
    // pane succeeds without emitting anything.
    QVERIFY(!manager.addSignal("A", "a", 0));
    QSignalSpy legend(&manager, &GraphSignalManager::legendChanged);
    QSignalSpy count(&manager, &GraphSignalManager::activeSignalCountChanged);
    QVERIFY(manager.moveSignalToPane("A.a", 0));
    QCOMPARE(legend.count(), 0);
    QVERIFY(!manager.moveSignalToPane("A.a", 5));
    QVERIFY(!manager.moveSignalToPane("A.x", 1));

    // One sample is taken before the move, to show below that the history travels with the signal.
    feed(manager, {4.0});
    const QColor colour = manager.getSignalColorByName("A.a");
    // Adding a known signal with another pane acts as a move: the legend changes once, but the
    // number of active signals does not.
    QVERIFY(manager.addSignal("A", "a", 2));
    QCOMPARE(manager.paneOfSignal("A.a"), 2);
    QCOMPARE(legend.count(), 1);
    QCOMPARE(count.count(), 0);
    QCOMPARE(manager.getSignalColorByName("A.a"), colour);
    // Slot 12 is the first of pane 2 (2 x 6 + 0). It holds the sample taken while the signal was
    // still in slot 0.
    QCOMPARE(manager.getPointsForSlot(12, 1000.0, 0).size(), 1);
    QCOMPARE(manager.getSignalColorByName("A.x"), QColor());
}

void TestGraphSignalManager::coloursComeFromThePalette()
{
    GraphSignalManager manager;
    // Without signals, a slot shows the palette colour of its position in the pane: slot 13 gives
    // 13 % 6 = 1.
    for (int slot = 0; slot < 18; ++slot)
        QCOMPARE(manager.getSignalColor(slot), paletteColor(slot % 6));
    QVERIFY(manager.addSignal("A", "a", 1));
    QVERIFY(manager.addSignal("A", "b", 1));
    QVERIFY(manager.addSignal("A", "c", 1));
    QCOMPARE(manager.getSignalColorByName("A.a"), paletteColor(0));
    QCOMPARE(manager.getSignalColorByName("A.b"), paletteColor(1));
    QCOMPARE(manager.getSignalColorByName("A.c"), paletteColor(2));
    // Frees colour 0. The slot falls back to its default colour, and A.d picks colour 0 again
    // although it goes into a different pane, because the choice looks at the colours in use and
    // not at the slot.
    manager.removeSignal("A.a");
    QCOMPARE(manager.getSignalColor(6), paletteColor(0));
    QVERIFY(manager.addSignal("A", "d", 2));
    QCOMPARE(manager.getSignalColorByName("A.d"), paletteColor(0));
    for (const char *name : {"e", "f", "g"})
        QVERIFY(manager.addSignal("A", name, 2));
    // All six colours in use: the next one is palette[active count mod 6].
    QCOMPARE(manager.activeSignalCount(), 6);
    QVERIFY(manager.addSignal("A", "h", 0));
    QCOMPARE(manager.getSignalColorByName("A.h"), paletteColor(0));
}

void TestGraphSignalManager::paletteChangeRecoloursBySlot()
{
    GraphSignalManager manager;
    QVERIFY(manager.addSignal("A", "a", 0));
    // A.b gets colour 1 at first, since A.a holds colour 0. After the palette change its colour
    // comes from slot 12 instead, 12 % 6 = 0, so it turns into the new colour as well.
    QVERIFY(manager.addSignal("A", "b", 2));
    QSignalSpy legend(&manager, &GraphSignalManager::legendChanged);
    Dashboard::DashboardSettings::instance().setGraphColor(0, "#010203");
    QCOMPARE(legend.count(), 1);
    QCOMPARE(manager.getSignalColor(0), QColor("#010203"));
    QCOMPARE(manager.getSignalColor(12), QColor("#010203"));
    QCOMPARE(manager.getSignalColorByName("A.b"), QColor("#010203")); // by slot, no longer by pick
    QCOMPARE(manager.slotColors().at(6).value<QColor>(), QColor("#010203"));
}

void TestGraphSignalManager::visibilityIsOneFlagPerSlot()
{
    GraphSignalManager manager;
    QSignalSpy curves(&manager, &GraphSignalManager::curvesChanged);
    QVERIFY(manager.addSignal("A", "a", 0));
    manager.modifyCurveVisibility(0, false);
    // Hiding a hidden curve changes nothing, and slot 18 is one past the last; neither may emit,
    // so the spy stays at 1.
    manager.modifyCurveVisibility(0, false);
    manager.modifyCurveVisibility(18, false);
    QCOMPARE(curves.count(), 1);
    QCOMPARE(manager.visibleCurves().at(0), false);

    // A move carries the flag, and the slot it leaves is visible again.
    QVERIFY(manager.moveSignalToPane("A.a", 1));
    QCOMPARE(curves.count(), 2);
    QCOMPARE(manager.visibleCurves().at(6), false);
    QCOMPARE(manager.visibleCurves().at(0), true);

    // Freeing the slot makes it visible and says so; the next signal there is drawn.
    manager.removeSignal("A.a");
    QCOMPARE(curves.count(), 3);
    QCOMPARE(manager.visibleCurves().count(false), 0);
    QVERIFY(manager.addSignal("A", "b", 1));
    QCOMPARE(manager.visibleCurves().at(6), true);

    // The first "show" after a "hide" always takes effect.
    manager.modifyCurveVisibility(6, false);
    manager.modifyCurveVisibility(6, true);
    QCOMPARE(curves.count(), 5);
    QCOMPARE(manager.visibleCurves().at(6), true);

    manager.modifyCurveVisibility(6, false);
    manager.clearAllSignals();
    // The hide and the clear add one emission each to the 5 so far. Clearing also shows the hidden
    // slot again, so none of the 18 flags stays false.
    QCOMPARE(curves.count(), 7);
    QCOMPARE(manager.visibleCurves().count(true), 18);
}

void TestGraphSignalManager::autoScale_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QPointF>("range");

    // Without a finite value the range falls back to -15 to 20, which the row of NaN values
    // expects as well.
    QTest::addRow("no data") << QList<double>{} << QPointF(-15, 20);
    QTest::addRow("constant 3") << QList<double>{3, 3, 3} << QPointF(2, 4);
    // The limits lie outside the data and are whole numbers. A margin of 5 % of the span, rounded
    // outwards, gives them: 0 - 0.5 becomes -1 and 10 + 0.5 becomes 11. A constant has no span and
    // gets 1 on either side.
    QTest::addRow("0 to 10") << QList<double>{0, 5, 10} << QPointF(-1, 11);
    // NaN at the start, between and at the end must not disturb the extremes, since comparisons
    // with NaN are false and could otherwise leave a wrong start value standing.
    QTest::addRow("NaN first") << QList<double>{NaN, 0, 10} << QPointF(-1, 11);
    QTest::addRow("NaN last") << QList<double>{0, 10, NaN} << QPointF(-1, 11);
    QTest::addRow("NaN between") << QList<double>{0, NaN, 10} << QPointF(-1, 11);
    QTest::addRow("only NaN") << QList<double>{NaN, NaN} << QPointF(-15, 20);
}

void TestGraphSignalManager::autoScale()
{
    QFETCH(QList<double>, values);
    QFETCH(QPointF, range);
    GraphSignalManager manager;
    QVERIFY(manager.addSignal("A", "a", 0));
    for (double value : values)
        feed(manager, {value});
    QCOMPARE(manager.autoScaleRangeForPane(0, 1000.0), range);
    // Pane 3 does not exist and yields the same fallback as an empty pane.
    QCOMPARE(manager.autoScaleRangeForPane(3, 1000.0), QPointF(-15, 20));
}

void TestGraphSignalManager::autoScaleIgnoresHiddenCurvesAndOtherPanes()
{
    GraphSignalManager manager;
    QVERIFY(manager.addSignal("A", "a", 0));
    QVERIFY(manager.addSignal("A", "b", 0));
    QVERIFY(manager.addSignal("A", "c", 1));
    feed(manager, {3.0, 100.0, -500.0});
    // Pane 0 spans 3 to 100. 5 % of 97 is 4.85, so the limits are -1.85 and 104.85, rounded
    // outwards to -2 and 105. The -500 belongs to pane 1 and must not count.
    QCOMPARE(manager.autoScaleRangeForPane(0, 1000.0), QPointF(-2, 105));
    manager.modifyCurveVisibility(1, false);
    // With b hidden, the constant 3 remains, and the range is that of a constant.
    QCOMPARE(manager.autoScaleRangeForPane(0, 1000.0), QPointF(2, 4));
    QCOMPARE(manager.autoScaleRangeForPane(2, 1000.0), QPointF(-15, 20));
}

void TestGraphSignalManager::historyRangeMatchesFullRescan_data()
{
    QTest::addColumn<QList<double>>("pattern");
    QTest::addColumn<int>("dropEvery");
    QTest::addColumn<int>("dropCount");

    // The test multiplies the samples by 1 to 5 in turn, so the largest doubles overflow to
    // infinity in most rounds and have to be skipped like the infinities in the list.
    const QList<double> wave{1.5, -2, 3, 0.25, -7, 4, 4, 9.5, -0.5};
    const QList<double> hostile{NaN, Inf, -Inf, 3, NaN, std::numeric_limits<double>::max(), -0.0, 0.0,
                                -std::numeric_limits<double>::max(), NaN, NaN, 8};
    QTest::addRow("wave, one dropped per sample once full") << wave << 1 << 1;
    QTest::addRow("wave, pruned in chunks") << wave << 97 << 150;
    // Dropping 63 after every 41 samples shrinks the history by 22 each time. It finally holds
    // fewer than 63 when a drop is due, so dropping more than there is gets tested as well.
    QTest::addRow("NaN and infinities, pruned in chunks") << hostile << 41 << 63;
    // Arrivals and drops balance here: the size swings between 257 and 385.
    QTest::addRow("NaN and infinities, whole blocks dropped") << hostile << 128 << 128;
    QTest::addRow("only NaN and infinities") << QList<double>{NaN, Inf, -Inf} << 50 << 70;
}

void TestGraphSignalManager::historyRangeMatchesFullRescan()
{
    QFETCH(QList<double>, pattern);
    QFETCH(int, dropEvery);
    QFETCH(int, dropCount);
    SampleHistory history;
    QList<double> values; // the same samples, kept plainly
    auto check = [&] {
        const qsizetype size = history.size();
        // These starts cover the whole history, its inside, a spot just over one block before the
        // end, and the last sample. In a short history some are negative and must count as 0; size
        // and size + 5 must find nothing.
        for (qsizetype first : {qsizetype(0), qsizetype(1), size / 3, size - SampleHistory::BlockSize - 1, size - 1,
                                size, size + 5}) {
            double expectedLow = 0;
            double expectedHigh = 0;
            double low = 0;
            double high = 0;
            const bool expected = rescannedRange(values, first, expectedLow, expectedHigh);
            QCOMPARE(history.finiteRange(first, low, high), expected);
            if (expected) {
                QCOMPARE(low, expectedLow);
                QCOMPARE(high, expectedHigh);
            }
        }
    };
    // The window moves as a live graph's does: samples arrive, old ones leave.
    for (int i = 0; i < 3000; ++i) {
        const double value = pattern[i % pattern.size()] * (1 + i % 5);
        history.append(i * 0.05, value);
        values.append(value);
        // Nothing is dropped at first, so the history can fill. In the row that drops one per
        // sample it then stays at 301 samples.
        if (i > 300 && i % dropEvery == 0) {
            // The list is cut by at most its own size, while the history gets the full dropCount
            // and has to limit it itself.
            const qsizetype count = std::min<qsizetype>(dropCount, values.size());
            history.dropFront(dropCount);
            values.remove(0, count);
        }
        if (i % 37 == 0)
            check();
    }
    // Checks the stored samples one by one, because finiteRange() alone would not show a wrong NaN
    // or a value that is not an extreme.
    QVERIFY(std::equal(values.cbegin(), values.cend(), history.values().cbegin(), history.values().cend(),
                       [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }));
    check();

    QList<double> times;
    for (qsizetype i = 0; i < values.size(); ++i)
        times.append(i * 0.1);
    // Lists of different lengths must be refused.
    QVERIFY(!history.assign(times, values.mid(1)));
    QVERIFY(history.assign(times.mid(3), values.mid(3)));
    values = values.mid(3);
    check();
    // Asking for ten more than there are must leave the history empty, and the append that follows
    // has to start afresh without old extremes.
    history.dropFront(history.size() + 10);
    values.clear();
    QVERIFY(history.isEmpty());
    check();
    history.append(1.0, 2.0);
    values.append(2.0);
    check();
}

void TestGraphSignalManager::historyBucketsMatchAFreshReduction_data()
{
    QTest::addColumn<QList<double>>("pattern");
    // Seconds between samples, cycled through: zero repeats a time, long steps leave buckets empty.
    QTest::addColumn<QList<double>>("steps");
    QTest::addColumn<int>("dropEvery");
    QTest::addColumn<int>("dropCount");

    const QList<double> wave{1.5, -2, 3, 0.25, -7, 4, 4, 9.5, -0.5};
    const QList<double> hostile{NaN, Inf, -Inf, 3, NaN, std::numeric_limits<double>::max(), -0.0, 0.0,
                                -std::numeric_limits<double>::max(), NaN, NaN, 8};
    QTest::addRow("wave at 24 per second, pruned in chunks") << wave << QList<double>{0.041} << 97 << 150;
    QTest::addRow("wave, one dropped per sample once full") << wave << QList<double>{0.05} << 1 << 1;
    QTest::addRow("NaN, infinities and the largest doubles") << hostile << QList<double>{0.041} << 41 << 63;
    // One round is 42 samples in 2.1 s: 40 steps of 5 ms, one repeated time, then a jump of 1.9 s
    // that passes over several buckets of 0.2 s.
    QTest::addRow("bursts between silent stretches") << wave << (QList<double>(40, 0.005) << 0.0 << 1.9) << 50 << 20;
    // The 7.5 s window in 40 buckets has a width of 0.1875 s, the sum of the three steps. Starting
    // from 3.0 = 16 x 0.1875, the second and third sample of each round fall exactly on an edge
    // (3.1875, twice). These numbers are exact in binary, so rounding does not blur the case.
    QTest::addRow("times on bucket edges") << wave << QList<double>{0.0625, 0.125, 0.0} << 60 << 60;
    QTest::addRow("only NaN") << QList<double>{NaN} << QList<double>{0.05} << 100 << 90;
}

void TestGraphSignalManager::historyBucketsMatchAFreshReduction()
{
    QFETCH(QList<double>, pattern);
    QFETCH(QList<double>, steps);
    QFETCH(int, dropEvery);
    QFETCH(int, dropCount);
    SampleHistory history;
    QList<double> times; // the same samples, kept plainly
    QList<double> values;
    // The point (1, 1) is there from the start so that a reduction that appends to the list
    // instead of replacing its contents fails at the first check.
    QList<QPointF> reduced{{1, 1}}; // refilled in place, as a graph's spare list is
    auto check = [&](double t0, double t1, int bucketCount) {
        history.reduceToBuckets(t0, t1, bucketCount, reduced);
        const QList<QPointF> expected = referenceBuckets(times, values, t0, t1, bucketCount);
        // A failing QVERIFY2 leaves just this lambda, so the loop below has to ask for the failure
        // itself in order to stop.
        QVERIFY2(samePoints(reduced, expected),
                 qPrintable(QStringLiteral("window %1 .. %2 in %3 buckets: %4 points, expected %5")
                                    .arg(t0).arg(t1).arg(bucketCount).arg(reduced.size()).arg(expected.size())));
    };
    // The window moves as a live graph's does: samples arrive, old ones leave, and each refresh asks
    // for the window ending now; now and then a graph of another width or window asks as well, or
    // the window reaches back.
    double time = 3.0;
    for (int i = 0; i < 2500; ++i) {
        time += steps[i % steps.size()];
        const double value = pattern[i % pattern.size()] * (1 + i % 5);
        history.append(time, value);
        times.append(time);
        values.append(value);
        if (i > 600 && i % dropEvery == 0) {
            const qsizetype count = std::min<qsizetype>(dropCount, values.size());
            history.dropFront(dropCount);
            times.remove(0, count);
            values.remove(0, count);
        }
        // The offset is 0, 0.01 or 0.02 s. The first window is asked for when i % 3 is 0 and so
        // ends on the newest sample; the other two also end between samples, as at i = 97 with
        // 0.01.
        const double now = time + 0.01 * (i % 3);
        // The three windows have bucket widths of 0.2, 0.1875 and 0.26 s. Asking for them in turn
        // shows that buckets built for one width are not used for another.
        if (i % 3 == 0)
            check(now - 20.0, now, 100);
        if (i % 97 == 0)
            check(now - 7.5, now, 40);
        if (i % 89 == 0)
            check(now - 30.0, now - 4.0, 100);
        if (QTest::currentTestFailed())
            return;
    }

    // Replaced samples leave nothing of the old ones behind.
    QList<double> newTimes;
    QList<double> newValues;
    for (int i = 0; i < 1000; ++i) {
        // The new times begin where the old ones did and the values change sign, so a bucket kept
        // from before assign() would have a matching time but wrong extremes.
        newTimes.append(times.constFirst() + i * 0.03);
        newValues.append(-values[i % values.size()]);
    }
    QVERIFY(history.assign(newTimes, newValues));
    times = newTimes;
    values = newValues;
    check(times.constLast() - 20.0, times.constLast(), 100);
    // 2 s at 0.03 s per sample hold about 67 samples, below the limit of 200, so they come back
    // unreduced. The 20 s window above holds over 600 and is reduced.
    check(times.constLast() - 2.0, times.constLast(), 100); // few samples: all of them
    // The window ends before it begins, so the result must be empty even though the list was
    // filled by the previous check.
    check(times.constLast(), times.constLast() - 1.0, 100);
    QVERIFY(reduced.isEmpty());
    history.clear();
    times.clear();
    values.clear();
    check(0.0, 1000.0, 100);
}

void TestGraphSignalManager::pointsOfASlot()
{
    GraphSignalManager manager;
    QVERIFY(manager.addSignal("A", "a", 0));
    for (double value : {1.0, 2.0, 3.0, 4.0, 5.0})
        feed(manager, {value});

    // A last argument of 0 asks for the samples without reduction.
    const QList<QPointF> raw = manager.getPointsForSlot(0, 1000.0, 0);
    QCOMPARE(raw.size(), 5);
    for (qsizetype i = 1; i < raw.size(); ++i)
        QVERIFY(raw[i].x() >= raw[i - 1].x()); // monotonic time base
    QCOMPARE(raw.last().y(), 5.0);
    QCOMPARE(manager.latestSampleTime(), raw.last().x());
    QVERIFY(raw.last().x() <= manager.now());

    // A window of zero or negative length gives no points, and neither does a slot without a
    // signal or one past the last.
    QVERIFY(manager.getPointsForSlot(0, 0.0, 100).isEmpty());
    QVERIFY(manager.getPointsForSlot(0, -1.0, 0).isEmpty());
    QVERIFY(manager.getPointsForSlot(1, 1000.0, 0).isEmpty());
    QVERIFY(manager.getPointsForSlot(18, 1000.0, 0).isEmpty());
    // Five points are no more than 2 x 3, so they are not reduced. With 2 buckets the limit is 4:
    // each bucket is 500 s wide, the samples share one, and the rising values make the first its
    // minimum and the last its maximum.
    QCOMPARE(manager.getPointsForSlot(0, 1000.0, 3).size(), 5); // min/max: few points pass through
    QCOMPARE(manager.getPointsForSlot(0, 1000.0, 2), QList<QPointF>({raw.first(), raw.last()}));

    QSignalSpy algorithm(&manager, &GraphSignalManager::algorithmChanged);
    manager.setUseLTTB(true);
    manager.setUseLTTB(true);
    QCOMPARE(algorithm.count(), 1);
    // LTTB keeps the first and the last point and picks one per bucket between them, so it needs a
    // target of at least 3; 2 gives nothing.
    QVERIFY(manager.getPointsForSlot(0, 1000.0, 2).isEmpty());
    QCOMPARE(manager.getPointsForSlot(0, 1000.0, 3).size(), 3);

    QSignalSpy updated(&manager, &GraphSignalManager::dataUpdated);
    // Restarting drops the samples but keeps the signal in its slot, and reports the change once.
    manager.restart();
    QCOMPARE(updated.count(), 1);
    QVERIFY(manager.getPointsForSlot(0, 1000.0, 0).isEmpty());
    QCOMPARE(manager.activeSignalCount(), 1);
}

void TestGraphSignalManager::seriesGetWholePointLists()
{
    GraphSignalManager manager;
    QVERIFY(manager.addSignal("A", "a", 0));
    for (double value : {1.0, 2.0, 3.0})
        feed(manager, {value});
    LineSeries series;
    QSignalSpy countChanged(&series, &XYSeries::countChanged);
    QVERIFY(manager.updateSeries(&series, 0, 1000.0, 0));
    QCOMPARE(series.count(), 3);
    // One countChanged for three points shows that the series received them as one list and not
    // point by point.
    QCOMPARE(countChanged.count(), 1);
    QCOMPARE(series.points().last().y(), 3.0);
    QObject notASeries;
    QVERIFY(!manager.updateSeries(&notASeries, 0, 1000.0, 0));

    // A pane's series in one call: entry i is slot 6 x pane + i; hidden series and other objects
    // are left alone, as are slots without a signal.
    QVERIFY(manager.addSignal("A", "b", 1));
    QVERIFY(manager.addSignal("A", "c", 1));
    // a = 4 goes to slot 0, b = 5 to slot 6 and c = 6 to slot 7.
    feed(manager, {4.0, 5.0, 6.0});
    LineSeries first;
    LineSeries hidden;
    LineSeries free;
    hidden.setVisible(false);
    // Filled beforehand so that the count of 0 below proves something: entry 3 stands for slot 9,
    // which has no signal, and the call empties the series.
    free.replace(QList<QPointF>{{1, 1}, {2, 2}});
    manager.updatePaneSeries({&first, &hidden, &notASeries, &free}, 1, 1000.0, 0, 1);
    QCOMPARE(first.points(), manager.getPointsForSlot(6, 1000.0, 0));
    QCOMPARE(first.points().last().y(), 5.0);
    // Slot 7 does have a sample, so the 0 comes from the series being invisible.
    QCOMPARE(hidden.count(), 0);
    QCOMPARE(free.count(), 0);
    // Pane 3 does not exist; the series keeps the one point it had.
    manager.updatePaneSeries({&first}, 3, 1000.0, 0, 1);
    QCOMPARE(first.count(), 1);
}

QTEST_MAIN(TestGraphSignalManager)
#include "tst_graphsignalmanager.moc"
