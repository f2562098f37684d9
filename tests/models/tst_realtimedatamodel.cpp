/*
 * Drives a RealtimeDataModel in real time and checks what it publishes and when. updateInterfaces
 * sets the signal lists and onNewData brings values in the order of those lists; a QTimer owned by
 * the hub then publishes arrived data through signalsUpdated, with the changed "interface.signal"
 * keys. The hub's rows hand out nested SignalReadingModel objects, which updateInterfaces
 * replaces, so their pointers must be fetched again afterwards. The hub is built with two null
 * arguments, so the tests call its methods directly. Ticks come only while the event loop runs,
 * which the two static helpers see to.
 */
#include "tests/support/testsignals.h"
#include "models/realtimedatamodel.h"
#include "models/signalreadingmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <limits>

// The interfaces' signals as the hub sees them: Float64 from 0 to 100.
const TestSignals::SignalForm LiveSignal = TestSignals::SignalForm().range(0.0, 100.0);
using KeySet = QSet<QString>;
using SignalLists = QMap<QString, QList<ComSignalConfig>>;

class TestRealtimeDataModel : public QObject
{
    Q_OBJECT

private slots:
    void instanceFollowsTheObject();
    void nothingIsPublishedBeforeData();
    void firstTickPublishesWhatArrived();
    void changedKeys_data();
    void changedKeys();
    void readingModelsResetOnlyOnRealChange();
    void signalListChangeReplacesRows();
    void valuesGoWithTheListTheyCameFor_data();
    void valuesGoWithTheListTheyCameFor();
    void connectionStateFollowsTheManager();
    void rowsAreSortedAndWithoutInterfacesTicksStillEmit();
    void publicationPeriod();

private:
    // Waits for the next tick that publishes and returns its changed keys.
    static KeySet nextPublication(RealtimeDataModel &hub);
    // Lets count ticks of the hub's publication timer pass; false when they do not come.
    static bool letTicksPass(RealtimeDataModel &hub, int count);
};

bool TestRealtimeDataModel::letTicksPass(RealtimeDataModel &hub, int count)
{
    // This relies on the hub's publication timer being a QTimer among its child objects; if none
    // is found the helper gives false, so the calling test fails instead of passing unchecked.
    auto *timer = hub.findChild<QTimer *>();
    if (!timer)
        return false;
    QSignalSpy ticks(timer, &QTimer::timeout);
    return QTest::qWaitFor([&] { return ticks.count() >= count; }, 10000);
}

KeySet TestRealtimeDataModel::nextPublication(RealtimeDataModel &hub)
{
    // The spy hears only what is emitted from here on, so call this right after onNewData, with no
    // event loop turn in between that could let the tick slip by.
    QSignalSpy spy(&hub, &RealtimeDataModel::signalsUpdated);
    // On a timeout the result is a marker key, not an empty set, because an empty set is a real
    // outcome: a tick that published without any value having changed.
    if (!spy.wait(2000))
        return {QStringLiteral("<no publication>")};
    return spy.first().first().value<KeySet>();
}

void TestRealtimeDataModel::instanceFollowsTheObject()
{
    QCOMPARE(RealtimeDataModel::instance(), nullptr);
    {
        // The inner scope destroys the hub before the last check, which shows that instance() goes
        // back to null and does not keep pointing at a dead object.
        RealtimeDataModel hub(nullptr, nullptr);
        QCOMPARE(RealtimeDataModel::instance(), &hub);
    }
    QCOMPARE(RealtimeDataModel::instance(), nullptr);
}

void TestRealtimeDataModel::nothingIsPublishedBeforeData()
{
    RealtimeDataModel hub(nullptr, nullptr);
    hub.updateInterfaces({{"A", LiveSignal.configs({"x", "y"})}});
    QSignalSpy updated(&hub, &RealtimeDataModel::signalsUpdated);
    QSignalSpy changed(&hub, &QAbstractItemModel::dataChanged);
    // Three full ticks go by, so the zero counts below mean that the ticks stayed silent and not
    // that the timer had yet to fire.
    QVERIFY(letTicksPass(hub, 3));
    QCOMPARE(updated.count(), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(hub.getSignalValue("A", "x"), 0.0);
}

// Only what arrived is published: an interface that has not delivered has no values, not zeros.
void TestRealtimeDataModel::firstTickPublishesWhatArrived()
{
    RealtimeDataModel hub(nullptr, nullptr);
    QAbstractItemModelTester tester(&hub, QAbstractItemModelTester::FailureReportingMode::QtTest);
    hub.updateInterfaces({{"A", LiveSignal.configs({"x", "y"})}, {"B", LiveSignal.configs({"z"})}});
    // Extra values beyond the list are ignored.
    hub.onNewData("A", {1.5, 2.5, 99.0});
    // B is listed but has sent nothing, so its key is absent, and the third value of A has no
    // signal to belong to.
    QCOMPARE(nextPublication(hub), KeySet({"A.x", "A.y"}));
    QCOMPARE(hub.getSignalValue("A", "y"), 2.5);
    QVERIFY(hub.hasSignalValue("A", "y"));
    QCOMPARE(hub.getSignalValue("B", "z"), 0.0);
    // getSignalValue gives 0.0 for a missing value as well, so only hasSignalValue tells a real
    // zero from no value.
    QVERIFY(!hub.hasSignalValue("B", "z"));
    QCOMPARE(hub.getSignalValue("A", "missing"), 0.0);
    QCOMPARE(hub.getSignal("A", "y").name(), QStringLiteral("y"));
    QCOMPARE(hub.getSignal("A", "nope").name(), QString());
    // An unknown interface or signal gives a default configuration, with an empty name and type
    // Bool, where the listed signals are Float64.
    QCOMPARE(hub.getSignal("C", "x").dataType(), DataType::Bool);

    // No new data: nothing more is published.
    QSignalSpy updated(&hub, &RealtimeDataModel::signalsUpdated);
    // The tick above used up the arrived data; later ticks stay silent until onNewData is called
    // again.
    QVERIFY(letTicksPass(hub, 3));
    QCOMPARE(updated.count(), 0);
}

void TestRealtimeDataModel::changedKeys_data()
{
    QTest::addColumn<QList<double>>("first");
    QTest::addColumn<QList<double>>("second");
    QTest::addColumn<KeySet>("changed");

    // NaN is unequal even to itself, so a plain comparison would report an unchanged NaN as a
    // change each time.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::addRow("same values") << QList<double>{1, 2, 3} << QList<double>{1, 2, 3} << KeySet{};
    QTest::addRow("one value moved") << QList<double>{1, 2, 3} << QList<double>{1, 7, 3} << KeySet{"A.b"};
    // Doubles near 1 lie about 2.2e-16 apart, so 1 + 1e-15 is a different number; a fuzzy
    // comparison would miss it.
    QTest::addRow("tiny change still counts") << QList<double>{1, 2, 3} << QList<double>{1 + 1e-15, 2, 3}
                                              << KeySet{"A.a"};
    QTest::addRow("NaN stays NaN") << QList<double>{nan, 2, 3} << QList<double>{nan, 2, 3} << KeySet{};
    QTest::addRow("NaN to value") << QList<double>{nan, 2, 3} << QList<double>{0, 2, 3} << KeySet{"A.a"};
    // Only a is overwritten by the single value; b and c keep 2 and 3 and so are not reported.
    QTest::addRow("shorter list keeps the others") << QList<double>{1, 2, 3} << QList<double>{5} << KeySet{"A.a"};
}

void TestRealtimeDataModel::changedKeys()
{
    QFETCH(QList<double>, first);
    QFETCH(QList<double>, second);
    QFETCH(KeySet, changed);
    RealtimeDataModel hub(nullptr, nullptr);
    hub.updateInterfaces({{"A", LiveSignal.configs({"a", "b", "c"})}});
    hub.onNewData("A", first);
    // The first list must be published before the second arrives, otherwise both would fall into
    // one tick and there would be nothing to compare with. All three keys count as changed here, a
    // NaN value included.
    QCOMPARE(nextPublication(hub).size(), 3);
    hub.onNewData("A", second);
    QCOMPARE(nextPublication(hub), changed);
}

void TestRealtimeDataModel::readingModelsResetOnlyOnRealChange()
{
    RealtimeDataModel hub(nullptr, nullptr);
    hub.updateInterfaces({{"A", LiveSignal.configs({"a", "b"})}});
    auto *readings = hub.data(hub.index(0), RealtimeDataModel::SignalReadingModelRole).value<SignalReadingModel *>();
    QVERIFY(readings);
    QAbstractItemModelTester tester(readings, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The nested model has no rows until values are published, even though the signal list is
    // already known.
    QCOMPARE(readings->rowCount(), 0);

    QSignalSpy resets(readings, &QAbstractItemModel::modelReset);
    hub.onNewData("A", {1.0, 2.0});
    // The returned keys do not matter here; the call serves to wait until the tick has passed the
    // values on to the reading model.
    nextPublication(hub);
    QCOMPARE(resets.count(), 1);
    QCOMPARE(readings->rowCount(), 2);
    QCOMPARE(readings->data(readings->index(1), SignalReadingModel::SignalValueRole).toDouble(), 2.0);
    QCOMPARE(readings->data(readings->index(1), SignalReadingModel::SignalNameRole).toString(), QStringLiteral("b"));
    QCOMPARE(readings->data(readings->index(0), SignalReadingModel::SignalMaxValueRole).toDouble(), 100.0);
    QVERIFY(!readings->data(readings->index(0), Qt::DisplayRole).isValid());

    // Fuzzy-equal values leave the view alone; the key table still reports the change.
    hub.onNewData("A", {1.0 + 1e-15, 2.0});
    QCOMPARE(nextPublication(hub), KeySet({"A.a"}));
    QCOMPARE(resets.count(), 1);

    hub.onNewData("A", {1.0, 2.5});
    nextPublication(hub);
    QCOMPARE(resets.count(), 2);
}

void TestRealtimeDataModel::signalListChangeReplacesRows()
{
    RealtimeDataModel hub(nullptr, nullptr);
    QAbstractItemModelTester tester(&hub, QAbstractItemModelTester::FailureReportingMode::QtTest);
    hub.updateInterfaces({{"A", LiveSignal.configs({"a"})}});
    hub.onNewData("A", {4.0});
    nextPublication(hub);
    // QPointer turns null when its object is destroyed, so the test can ask whether the old
    // reading model is gone without touching freed memory.
    QPointer<QObject> oldReadings =
        hub.data(hub.index(0), RealtimeDataModel::SignalReadingModelRole).value<QObject *>();

    QSignalSpy reset(&hub, &QAbstractItemModel::modelReset);
    QSignalSpy interfacesChanged(&hub, &RealtimeDataModel::interfacesChanged);
    hub.updateInterfaces({{"A", LiveSignal.configs({"a"})}});
    QCOMPARE(reset.count(), 1);
    QCOMPARE(interfacesChanged.count(), 1);
    QVERIFY(oldReadings.isNull());
    // The new reading model starts without rows although the hub still holds the value 4.0 for the
    // signal.
    auto *fresh = hub.data(hub.index(0), RealtimeDataModel::SignalReadingModelRole).value<SignalReadingModel *>();
    QCOMPARE(fresh->rowCount(), 0);
    // The same list again: the value that arrived for it stays, and the same data changes nothing.
    QCOMPARE(hub.getSignalValue("A", "a"), 4.0);
    QVERIFY(hub.hasSignalValue("A", "a"));
    hub.onNewData("A", {4.0});
    // The arrived data still causes a publication, but its set is empty because 4.0 equals the
    // value kept across the update.
    QCOMPARE(nextPublication(hub), KeySet{});
}

void TestRealtimeDataModel::valuesGoWithTheListTheyCameFor_data()
{
    QTest::addColumn<SignalLists>("next");
    // The old values are 1.0 for a and 2.0 for b. Kept by position under the list b, a they would
    // swap, and b would read 1.0.
    QTest::addRow("signals reordered") << SignalLists{{"A", LiveSignal.configs({"b", "a"})}, {"B", LiveSignal.configs({"z"})}};
    // With a gone, b moves to the first position, where the old value of a would be taken for its
    // own.
    QTest::addRow("signal removed") << SignalLists{{"A", LiveSignal.configs({"b"})}, {"B", LiveSignal.configs({"z"})}};
    QTest::addRow("interface removed") << SignalLists{{"B", LiveSignal.configs({"z"})}};
}

// Values arrive as lists in signal-list order: once an interface's list is another, its old values
// would land on other signals, so they go until the interface sends new ones.
void TestRealtimeDataModel::valuesGoWithTheListTheyCameFor()
{
    QFETCH(SignalLists, next);
    RealtimeDataModel hub(nullptr, nullptr);
    hub.updateInterfaces({{"A", LiveSignal.configs({"a", "b"})}, {"B", LiveSignal.configs({"z"})}});
    hub.onNewData("A", {1.0, 2.0});
    hub.onNewData("B", {9.0});
    QCOMPARE(nextPublication(hub).size(), 3);

    hub.updateInterfaces(next);
    QVERIFY(!hub.hasSignalValue("A", "a"));
    QVERIFY(!hub.hasSignalValue("A", "b"));
    // Only the changed interface loses its values: B's list is the same as before, so its 9.0
    // stays.
    QCOMPARE(hub.getSignalValue("B", "z"), 9.0);
    // Another interface's data runs a tick: A's old values are not published under the new list.
    hub.onNewData("B", {8.0});
    QCOMPARE(nextPublication(hub), KeySet({"B.z"}));
    QVERIFY(!hub.hasSignalValue("A", "b"));
    // Once the interface is listed again, new values are published.
    hub.updateInterfaces({{"A", LiveSignal.configs({"a", "b"})}, {"B", LiveSignal.configs({"z"})}});
    hub.onNewData("A", {3.0, 4.0});
    // Both signals of A count as changed since their old values were discarded; B sent nothing
    // after 8.0 was published and is not listed.
    QCOMPARE(nextPublication(hub), KeySet({"A.a", "A.b"}));
}

void TestRealtimeDataModel::connectionStateFollowsTheManager()
{
    RealtimeDataModel hub(nullptr, nullptr);
    QSignalSpy changed(&hub, &RealtimeDataModel::connectedInterfacesChanged);
    hub.setInterfaceState("A", Enums::ComState::Connecting);
    QVERIFY(!hub.isInterfaceConnected("A"));
    // Connecting does not count as connected, so the list is unchanged and no signal is emitted.
    QCOMPARE(changed.count(), 0);
    hub.setInterfaceState("A", Enums::ComState::Connected);
    hub.setInterfaceState("B", Enums::ComState::Connected);
    QCOMPARE(hub.connectedInterfaces(), QStringList({"A", "B"}));
    QCOMPARE(changed.count(), 2);
    // Data after a disconnect does not make the interface live again; data from an interface
    // whose state nobody reported does.
    hub.setInterfaceState("A", Enums::ComState::NotReceivingData);
    hub.onNewData("A", {1.0});
    hub.onNewData("C", {1.0});
    QCOMPARE(hub.connectedInterfaces(), QStringList({"B", "C"}));
    hub.removeInterface("B");
    QCOMPARE(hub.connectedInterfaces(), QStringList({"C"}));
    // The five changes are A and B connecting, A dropping out, C joining through its data and B
    // being removed. The data of A after its disconnect adds none.
    QCOMPARE(changed.count(), 5);
}

void TestRealtimeDataModel::rowsAreSortedAndWithoutInterfacesTicksStillEmit()
{
    // Without rows a tick still publishes its (empty) key set but announces no invalid data range.
    RealtimeDataModel hub(nullptr, nullptr);
    QAbstractItemModelTester tester(&hub, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(&hub, &QAbstractItemModel::dataChanged);
    // Data for a name without a row still makes the next tick publish, but it contributes no key.
    hub.onNewData("Unlisted", {1.0});
    QCOMPARE(nextPublication(hub), KeySet{});
    QCOMPARE(changed.count(), 0);

    hub.updateInterfaces({{"b", LiveSignal.configs({"x"})}, {"a", LiveSignal.configs({"x"})}, {"B", LiveSignal.configs({"x"})}});
    QCOMPARE(hub.rowCount(), 3);
    // Names sort by character code, so the capital B (66) comes before a (97) and b (98), whatever
    // order they were given in.
    QCOMPARE(hub.data(hub.index(0), RealtimeDataModel::InterfaceNameRole).toString(), QStringLiteral("B"));
    QCOMPARE(hub.data(hub.index(1), RealtimeDataModel::InterfaceNameRole).toString(), QStringLiteral("a"));
    QCOMPARE(hub.data(hub.index(2), RealtimeDataModel::InterfaceNameRole).toString(), QStringLiteral("b"));
    QCOMPARE(hub.roleNames().value(RealtimeDataModel::SignalReadingModelRole), QByteArray("signalreadingmodel"));
    QVERIFY(!hub.data(hub.index(0), Qt::DisplayRole).isValid());
}

void TestRealtimeDataModel::publicationPeriod()
{
    // However fast data arrives, publications come once per tick of the publication timer, each
    // with the newest value.
    RealtimeDataModel hub(nullptr, nullptr);
    hub.updateInterfaces({{"A", LiveSignal.configs({"a"})}});
    auto *timer = hub.findChild<QTimer *>();
    QVERIFY(timer);
    QCOMPARE(timer->interval(), RealtimeDataModel::UpdateIntervalMs);
    QSignalSpy ticks(timer, &QTimer::timeout);
    QSignalSpy updated(&hub, &RealtimeDataModel::signalsUpdated);
    double value = 0.0;
    // Each round sends 100 rising values and only then lets the event loop run; without
    // processEvents the timer could not fire and the loop would not end.
    while (ticks.count() < 10) {
        for (int i = 0; i < 100; ++i)
            hub.onNewData("A", {value += 1.0});
        QCoreApplication::processEvents();
    }
    // The upper limit is the rule of at most one publication per tick; the lower one makes sure
    // that steady data does not hold publications back.
    QVERIFY2(updated.count() >= 2 && updated.count() <= ticks.count(),
             qPrintable(QStringLiteral("%1 publications in %2 ticks").arg(updated.count()).arg(ticks.count())));
    // The loop ends on a tick that came after the last batch, so the newest value sent is the one
    // expected.
    QCOMPARE(hub.getSignalValue("A", "a"), value);
}

QTEST_GUILESS_MAIN(TestRealtimeDataModel)
#include "tst_realtimedatamodel.moc"
