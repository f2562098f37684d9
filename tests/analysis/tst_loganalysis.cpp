/*
 * Exercises the log analysis module from its event query model up to the QML boundary. The parser,
 * the condition check and the run functions are plain calls on small tables, so their results are
 * compared at once. The mock source and the manager answer through signals, so those tests connect
 * a spy or a lambda first, then ask, and then let the event loop run until the answers are there.
 * A mock source has to be configured before it is opened, since the recording follows the settings
 * it holds at that moment.
 */
#include "analysis/eventquery.h"
#include "analysis/loganalysismanager.h"
#include "analysis/mocklogsource.h"
#include "analysis/parquetlogsource.h"

#include <QQmlComponent>
#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace LogAnalysis;

// Pulls the statically linked QML plugin into this binary. Without it the statement "import
// LogAnalysis" in sourcesAreNotCreatableFromQml would fail as an unknown module, and the expected
// error text would not come up.
Q_IMPORT_QML_PLUGIN(LogAnalysisPlugin)

Q_DECLARE_METATYPE(QList<EventRun>)

namespace {

// Builds one condition as a query from QML would carry it. An invalid QVariant leaves the key
// "value" out altogether, so a condition made without the third argument tests a missing value,
// not an empty one.
QVariantMap condition(const QString &signal, const QString &op, const QVariant &value = QVariant())
{
    QVariantMap map {{"signal", signal}, {"op", op}};
    if (value.isValid())
        map.insert("value", value);
    return map;
}

// A run with NaN as its smallest and largest value, for the merge and filter cases, which look
// only at bounds and sample counts.
EventRun run(qint64 start, qint64 end, qint64 samples = 1)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return EventRun {start, end, samples, nan, nan};
}

// Flattens runs into start, end and sample count, three numbers for each, so that one QCOMPARE
// covers a whole result. The extremes stay out on purpose: they may be NaN, which never equals
// itself. A run from 10 to 20 with two samples becomes 10, 20, 2.
QList<qint64> bounds(const QList<EventRun> &runs)
{
    QList<qint64> list;
    for (const EventRun &r : runs)
        list << r.startUs << r.endUs << r.sampleCount;
    return list;
}

// Small mock recording: 10 s at 100 Hz starting at 1 s.
void configure(MockLogSource &source)
{
    source.setSessionStartUs(1000000);
    source.setSessionDurationUs(10000000);
    source.setSampleRateHz(100);
}

bool openMock(MockLogSource &source)
{
    // The spy has to exist before open() is called, or a signal sent early would go unseen.
    QSignalSpy opened(&source, &LogDataSourceInterface::opened);
    // open() returns a reason when it refuses and nothing when it accepts, hence the negation.
    // wait() counts only signals that arrive while it runs, so this also requires that opened is
    // sent later from the event loop and not from inside open().
    return !source.open({}) && opened.wait(5000);
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once for each row, so the column names and types in
// both must match.
class TestLogAnalysis : public QObject
{
    Q_OBJECT

private slots:
    // --- the event query model -----------------------------------------------------------------

    void parserMessages_data()
    {
        QTest::addColumn<QVariantMap>("query");
        QTest::addColumn<QString>("message");
        // Wraps a single condition in a query that is otherwise empty, so that the message can
        // come from that condition alone.
        const auto one = [](const QVariantMap &c) { return QVariantMap {{"conditions", QVariantList {c}}}; };
        QTest::newRow("no conditions") << QVariantMap {} << "the query has no conditions";
        // A value of the wrong type counts as an empty list and gives the same message as a query
        // without the key.
        QTest::newRow("conditions not a list") << QVariantMap {{"conditions", 5}} << "the query has no conditions";
        QTest::newRow("no signal") << one(condition("", ">", 1)) << "a condition has no signal";
        QTest::newRow("unknown signal") << one(condition("zz", ">", 1)) << "unknown signal: zz";
        QTest::newRow("= is no operator") << one(condition("a", "=", 1)) << "unknown operator: =";
        QTest::newRow("≥ is no operator") << one(condition("a", "≥", 1)) << "unknown operator: ≥";
        QTest::newRow("rhs signal missing") << one(QVariantMap {{"signal", "a"}, {"op", ">"}, {"rhs", "signal"}})
                                            << "a needs a signal to compare against";
        // No "rhs" key here: naming a right-hand signal is enough to make the condition compare
        // two signals, so the unknown name is reported and not a missing number.
        QTest::newRow("unknown rhs signal") << one(QVariantMap {{"signal", "a"}, {"op", ">"}, {"rhsSignal", "q"}})
                                            << "unknown signal: q";
        QTest::newRow("no value") << one(condition("a", "<")) << "a needs a number to compare against";
        QTest::newRow("text value") << one(condition("a", "<", "abc")) << "a needs a number to compare against";
        // Infinity is a number to QVariant, so the parser has to refuse it explicitly; text that
        // cannot be converted ends in the same message.
        QTest::newRow("infinite value") << one(condition("a", "<", qInf())) << "a needs a number to compare against";
        // Both conditions are faulty. Only the first is reported, so the conditions are checked in
        // order and the check stops at the first fault.
        QTest::newRow("first fault wins")
            << QVariantMap {{"conditions", QVariantList {condition("a", "??"), condition("", ">")}}} << "unknown operator: ??";
    }

    void parserMessages()
    {
        QFETCH(QVariantMap, query);
        QFETCH(QString, message);
        const QSet<QString> known {"a", "b"};
        QString error;
        QVERIFY(!parseEventQuery(query, &known, &error));
        QCOMPARE(error, message);
    }

    void parserDefaultsAndForms()
    {
        const QSet<QString> known {"a", "b"};
        // Three forms in one query: an operator that needs no right-hand side, a condition that
        // carries both a value and a signal to compare against, and a number given as text. The
        // negative minimum duration is out of range and has to come back as 0.
        const QVariantMap query {{"conditions", QVariantList {condition("a", "isTrue"),
                                                              QVariantMap {{"signal", "a"}, {"op", "!="}, {"rhs", "value"}, {"rhsSignal", "b"}, {"value", 3}},
                                                              condition("b", ">=", "2.5")}},
                                 {"minDurationUs", -5}};
        QString error;
        const std::optional<EventQuery> parsed = parseEventQuery(query, &known, &error);
        QVERIFY2(parsed, qPrintable(error));
        QVERIFY(parsed->matchAll);
        QCOMPARE(parsed->minDurationUs, 0);
        // The right-hand signal wins although the condition says "value" and also holds the number
        // 3.
        QCOMPARE(parsed->conditions.at(1).rhsSignal, QStringLiteral("b"));
        QCOMPARE(parsed->conditions.at(2).value, 2.5);
        // Each signal is named once, in the order of first use: the query mentions a twice on the
        // left and b once on each side.
        QCOMPARE(conditionSignals(*parsed), (QStringList {"a", "b"}));
        // Without a set of known signals the same query is refused, and a null error pointer must
        // be accepted on that path.
        QVERIFY(!parseEventQuery(query, nullptr, nullptr));
    }

    void conditionHoldsTable_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<double>("lhs");
        QTest::addColumn<double>("rhs");
        QTest::addColumn<bool>("holds");
        const double nan = qQNaN();
        // The limit for true is 0.5 itself, with 0.4999 just below it. The NaN on the right shows
        // that isTrue pays no heed to that side.
        QTest::newRow("0.5 is true") << "isTrue" << 0.5 << nan << true;
        QTest::newRow("0.4999 is false") << "isTrue" << 0.4999 << nan << false;
        QTest::newRow("NaN is not even false") << "isFalse" << nan << 0.0 << false;
        // In plain floating-point arithmetic 1.0 != NaN is true. Here a missing value satisfies no
        // comparison, so the expected result is false.
        QTest::newRow("NaN rhs") << "!=" << 1.0 << nan << false;
        QTest::newRow(">") << ">" << 2.0 << 1.0 << true;
        QTest::newRow("<=") << "<=" << 1.0 << 1.0 << true;
        QTest::newRow("==") << "==" << 1.0 << 1.5 << false;
    }

    void conditionHoldsTable()
    {
        QFETCH(QString, op);
        QFETCH(double, lhs);
        QFETCH(double, rhs);
        QFETCH(bool, holds);
        EventCondition c;
        // The optional is dereferenced without a check, so the table may hold only operators that
        // the parser knows.
        c.op = *parseConditionOp(op);
        QCOMPARE(conditionHolds(c, lhs, rhs), holds);
    }

    void runModel()
    {
        const double times[] = {0, 10, 20, 30, 40};
        const bool hits[] = {false, true, true, false, true};
        const double values[] = {1, 5, qQNaN(), 2, 7};
        // The rows at 10 and 20 match, the one at 30 does not, and 40 matches again, which gives
        // two runs. The last argument is the largest step allowed inside a run; with 0 the steps
        // of 10 do not split the first run, so 0 switches that check off.
        const QList<EventRun> runs = detectRuns(times, hits, values, 5, 0);
        QCOMPARE(bounds(runs), (QList<qint64> {10, 20, 2, 40, 40, 1}));
        // The second row of this run has the value NaN, which is passed over: both extremes come
        // from the single 5.
        QCOMPARE(runs.first().minValue, 5.0);
        QCOMPARE(runs.first().maxValue, 5.0);

        const double gapped[] = {0, 10, 30};
        const bool all[] = {true, true, true};
        // With a limit of 15 the step from 0 to 10 stays inside the run and the step from 10 to 30
        // ends it, though every row matches. A null pointer for the values is allowed.
        QCOMPARE(bounds(detectRuns(gapped, all, nullptr, 3, 15)), (QList<qint64> {0, 10, 2, 30, 30, 1}));

        // Merge gap 9 joins, 10 does not; filtering comes after merging.
        QCOMPARE(bounds(mergeRuns({run(0, 10), run(19, 25)}, 10)), (QList<qint64> {0, 25, 2}));
        QCOMPARE(bounds(mergeRuns({run(0, 10), run(20, 25)}, 10)), (QList<qint64> {0, 10, 1, 20, 25, 1}));
        // The limit is inclusive: the run from 5 to 9 lasts exactly 4 and stays, the single-sample
        // run lasts 0 and goes.
        QCOMPARE(bounds(filterRunsByDuration({run(0, 0), run(5, 9)}, 4)), (QList<qint64> {5, 9, 1}));
        // With a minimum of 0 a run of one sample is kept, although its duration is 0.
        QCOMPARE(filterRunsByDuration({run(0, 0)}, 0).size(), 1);
    }

    // --- the synthetic source ------------------------------------------------------------------

    void mockGeneratesSpikesAndGap()
    {
        MockLogSource source;
        configure(source);
        QVERIFY(openMock(source));
        QCOMPARE(source.signalNames(), (QStringList {"Joint1Angle", "Joint2Angle", "Joint3Angle", "MotorLoad"}));
        QCOMPARE(source.gaps().size(), 1);
        QCOMPARE(source.segments().size(), 2);
        const QVariantMap gap = source.gaps().first().toMap();
        // The hole is set at 62 percent of the recording: 1000000 + 6200000 = 7200000. The gap is
        // bounded by real samples, so it starts at the last one before that time and ends at the
        // first one at or after 10600000.
        const qint64 gapStart = 1000000 + qint64(0.62 * 10000000);
        QVERIFY(gap.value("startUs").toLongLong() < gapStart);
        QVERIFY(gap.value("endUs").toLongLong() >= gapStart + 3400000);
        QCOMPARE(source.globalStats().value("max").toDouble(), 92.0);
        QCOMPARE(source.globalStats().value("min").toDouble(), -88.0);
        QVERIFY(source.signalUnits().isEmpty());
        QVERIFY(source.interfaces().isEmpty());

        // The same settings give the same values.
        const QVariantMap first = source.globalStats();
        // Opening again builds the recording anew, so equal figures show that no unseeded
        // randomness goes into it.
        QVERIFY(openMock(source));
        QCOMPARE(source.globalStats(), first);
    }

    void mockAnswersInOrderAndCancels()
    {
        MockLogSource source;
        configure(source);
        QVERIFY(openMock(source));
        QList<quint64> answered;
        // Successes and failures go into one list, because the test is about the order of the
        // answers and not about their kind.
        connect(&source, &LogDataSourceInterface::windowReady, this, [&](quint64 id) { answered << id; });
        connect(&source, &LogDataSourceInterface::windowFailed, this, [&](quint64 id) { answered << id; });
        connect(&source, &LogDataSourceInterface::eventsReady, this, [&](quint64 id) { answered << id; });
        source.setSimulatedLatencyMs(5);
        // A bucket count of 0 and a negative time unit are out of range, yet the request still
        // gets an id and an answer.
        const quint64 a = source.requestWindow({"MotorLoad"}, 0, 20000000, 0, 0, -5);
        const quint64 b = source.requestOverview({"MotorLoad"}, 0, 20000000, 50, 0, 1000);
        const quint64 c = source.requestEvents({{"conditions", QVariantList {condition("Joint1Angle", ">", 90)}}}, 0, 20000000);
        const quint64 d = source.requestWindow({"nope"}, 0, 1, 1, 0, 1);
        QCOMPARE(b, a + 1);
        QCOMPARE(c, a + 2);
        // The second request is withdrawn while all four still wait. It must get no answer of any
        // kind, and the other three must keep their order.
        source.cancel(b);
        QVERIFY(QTest::qWaitFor([&] { return answered.size() == 3; }, 5000));
        QCOMPARE(answered, (QList<quint64> {a, c, d}));
        // The timer that hands out the answers has to stop once the queue is empty.
        QVERIFY(!source.isTimerActive());

        // The only queued request cancelled: the timer stops.
        source.requestWindow({"MotorLoad"}, 0, 1, 1, 0, 1);
        QVERIFY(source.isTimerActive());
        // Ids count up by one, so the request just made has the id d + 1.
        source.cancel(d + 1);
        QVERIFY(!source.isTimerActive());
    }

    void mockOverviewFollowsTheOrigin()
    {
        // The second request is answered from the cache, on its own axis.
        MockLogSource source;
        configure(source);
        QVERIFY(openMock(source));
        QList<QVariantMap> answers;
        connect(&source, &LogDataSourceInterface::windowReady, this,
                [&](quint64, const QVariantMap &series) { answers << series; });
        // Both requests have the same shape and differ only in the origin of the time axis, 0 and
        // 5000000 us. With 1000 us to the unit the second answer lies 5000 units further left.
        source.requestOverview({"MotorLoad"}, 0, 20000000, 50, 0, 1000);
        source.requestOverview({"MotorLoad"}, 0, 20000000, 50, 5000000, 1000);
        QVERIFY(QTest::qWaitFor([&] { return answers.size() == 2; }, 5000));
        const auto upper = [](const QVariantMap &series) {
            return series.value("MotorLoad").toMap().value("upper").value<QList<QPointF>>();
        };
        const QList<QPointF> first = upper(answers.at(0));
        const QList<QPointF> second = upper(answers.at(1));
        QVERIFY(!first.isEmpty());
        QCOMPARE(second.size(), first.size());
        // Compared one by one: a gap marker's y is NaN.
        for (qsizetype i = 0; i < first.size(); ++i) {
            // QCOMPARE takes two NaN doubles as equal, which comparing whole lists of points would
            // not do.
            QCOMPARE(second.at(i).x(), first.at(i).x() - 5000);
            QCOMPARE(second.at(i).y(), first.at(i).y());
        }
    }

    void mockEvents()
    {
        MockLogSource source;
        configure(source);
        QVERIFY(openMock(source));
        QSignalSpy ready(&source, &LogDataSourceInterface::eventsReady);
        // The five spikes of Joint1Angle: three at 92, two at -88; each a single sample.
        source.requestEvents({{"conditions", QVariantList {condition("Joint1Angle", ">", 90)}}}, 0, 20000000);
        // Always true but for the hole: one stretch per segment.
        source.requestEvents({{"conditions", QVariantList {condition("MotorLoad", ">", 0)}}, {"matchAll", false}}, 0, 20000000);
        QVERIFY(QTest::qWaitFor([&] { return ready.count() == 2; }, 5000));
        const QVariantList spikes = ready.at(0).at(1).toList();
        QCOMPARE(spikes.size(), 3);
        QCOMPARE(spikes.first().toMap().value("maxValue").toDouble(), 92.0);
        QCOMPARE(spikes.first().toMap().value("durationUs").toLongLong(), 0);
        // Both runs end at the hole although the condition holds on either side of it, as samples
        // that far apart do not belong to one run.
        QCOMPARE(ready.at(1).at(1).toList().size(), 2);


        // Joint1Angle > 0 over 20000 s: one stretch per half period of 20 s, far more than 500.
        source.setSessionDurationUs(20000LL * 1000000);
        // The rate is lowered so that 20000 s make 200000 samples, well under the limit of 10
        // million. With a period of 20 s the signal is positive for about 1000 stretches, twice
        // the number returned.
        source.setSampleRateHz(10);
        QVERIFY(openMock(source));
        QSignalSpy many(&source, &LogDataSourceInterface::eventsReady);
        source.requestEvents({{"conditions", QVariantList {condition("Joint1Angle", ">", 0)}}}, source.rangeStartUs(),
                             source.rangeEndUs());
        QVERIFY(many.wait(10000));
        QCOMPARE(many.first().at(1).toList().size(), 500);
        QCOMPARE(many.first().at(2).toMap().value("truncated").toBool(), true);
        // The count is that of the events returned, not of all that were found; only the truncated
        // flag tells that there are more.
        QCOMPARE(many.first().at(2).toMap().value("count").toLongLong(), 500);
    }

    void mockRefusals_data()
    {
        QTest::addColumn<qint64>("durationUs");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("reason");
        QTest::newRow("zero rate") << qint64(1000000) << 0.0 << "duration and sample rate must both be positive";
        QTest::newRow("negative duration") << qint64(-1) << 10.0 << "duration and sample rate must both be positive";
        // 1000 s at 20000 Hz would be 20 million samples, twice the limit.
        QTest::newRow("too many samples") << qint64(1000000000) << 20000.0
                                          << "1000 s at 20000 Hz would make more than 10 million samples";
        // 1 us at 1e12 Hz makes about a million samples, which the count limit lets through. They
        // would lie a millionth of a microsecond apart, so it is the step that gets this one
        // refused.
        QTest::newRow("step below the time resolution") << qint64(1) << 1e12
                                                        << "the sample step is too small to advance the time stamps";
    }

    void mockRefusals()
    {
        QFETCH(qint64, durationUs);
        QFETCH(double, rate);
        QFETCH(QString, reason);
        MockLogSource source;
        // A start of this size, as a real recording has it, matters to the step check: the larger
        // the time stamp, the coarser the steps it can still show.
        source.setSessionStartUs(1'700'000'000'000'000);
        source.setSessionDurationUs(durationUs);
        source.setSampleRateHz(rate);
        QSignalSpy opened(&source, &LogDataSourceInterface::opened);
        // The refusal is the return value of open() itself, so there is nothing to wait for.
        QCOMPARE(source.open({}).value_or(QString()), reason);
        QVERIFY(!source.hasPendingRequests());
        // A valid open afterwards works.
        configure(source);
        QVERIFY(openMock(source));
    }

    // --- the manager ---------------------------------------------------------------------------

    void managerSwitchesSources()
    {
        LogAnalysisManager manager;
        QSignalSpy changed(&manager, &LogAnalysisManager::activeLogDataSourceChanged);
        QSignalSpy failed(&manager, &LogAnalysisManager::openFailed);
        QSignalSpy opened(&manager, &LogAnalysisManager::opened);

        // Even an open that fails puts a Parquet source in place, so the active source changes
        // once here while the call returns false.
        QVERIFY(!manager.openParquetDirectory(QStringLiteral("/no/such/folder")));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), QStringLiteral("no such file or directory: /no/such/folder"));
        QVERIFY(qobject_cast<ParquetLogSource *>(manager.activeLogDataSource()));
        QCOMPARE(changed.count(), 1);
        // A guarded pointer, because the manager owns the source and deletes it after the switch
        // further down.
        QPointer<LogDataSourceInterface> parquet = manager.activeLogDataSource();
        // The second failed open uses the Parquet source that is already active: same object, and
        // no further change signal.
        QVERIFY(!manager.openParquetDirectory(QStringLiteral("/no/such/folder")));
        QCOMPARE(manager.activeLogDataSource(), parquet.data());
        QCOMPARE(changed.count(), 1);

        QVERIFY(manager.openMock());
        QCOMPARE(changed.count(), 2);
        QVERIFY(qobject_cast<MockLogSource *>(manager.activeLogDataSource()));
        QVERIFY(opened.wait(5000));
        // The old source no longer reaches the manager, and goes.
        failed.clear();
        // Signals are public functions, so the test can play a late answer of the replaced source,
        // provided that it has not been deleted yet. If the manager were still connected, it would
        // pass the failure on.
        if (parquet)
            emit parquet->openFailed(QStringLiteral("late"));
        QCOMPARE(failed.count(), 0);
        // The old source is deleted from the event loop and not during the switch, so the check
        // has to let the loop run.
        QTRY_VERIFY(parquet.isNull());

        manager.close();
        // Closing twice must signal only one change, which together with the two before makes
        // three.
        manager.close();
        QCOMPARE(changed.count(), 3);
        QCOMPARE(manager.activeLogDataSource(), nullptr);
    }

    void sourcesAreNotCreatableFromQml()
    {
        QQmlEngine engine;
        // The module is looked up in the resources built into the binary, not in an installed
        // folder.
        engine.addImportPath(QStringLiteral(":/tandemix/imports"));
        for (const char *type : {"ParquetLogSource", "MockLogSource", "LogDataSourceInterface"}) {
            QQmlComponent component(&engine);
            // The type itself is known to QML, or the message would be about an unknown type.
            // Creating it is what has to fail, with the reason that was registered for it.
            component.setData(QStringLiteral("import LogAnalysis\n%1 {}").arg(QLatin1String(type)).toUtf8(), QUrl());
            QVERIFY(component.isError());
            QVERIFY2(component.errorString().contains(
                         QStringLiteral("Log data sources are created by LogAnalysisManager, not from QML.")),
                     qPrintable(component.errorString()));
        }
    }
};

QTEST_MAIN(TestLogAnalysis)
#include "tst_loganalysis.moc"
