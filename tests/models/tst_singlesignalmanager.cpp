/*
 * Follows one signal's value from the hub to a widget. RealtimeDataModel takes in the values of
 * whole interfaces and publishes them on a tick, a SingleSignalManager picks out one signal and
 * keeps its recent samples in a ring buffer, and a ThrottledValueProxy forwards the manager's
 * changes at most once per interval. The registry finds the hub through
 * RealtimeDataModel::instance(), so tests that want its managers connected create the hub first.
 * Managers tested on their own get nullptr for the hub.
 */
#include "tests/support/testsignals.h"
#include "models/realtimedatamodel.h"
#include "models/singlesignalmanager.h"
#include "models/singlesignalmanagerregistry.h"
#include "models/throttledvalueproxy.h"
#include "tests/support/timerwaits.h"

#include <QJSEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <limits>
#include <memory>

// The interfaces' signals as the hub sees them: Float64 from 0 to 100.
const TestSignals::SignalForm LiveSignal = TestSignals::SignalForm().range(0.0, 100.0);

namespace {

// The hub's publication tick, run at once instead of on its timer.
bool publishHub(RealtimeDataModel &hub)
{
    // Calling the slot by name works even if it is not public, but a renamed slot shows up as a
    // false result instead of a compile error, so callers verify the result. Within one thread the
    // call is direct, and the values are out before it returns.
    return QMetaObject::invokeMethod(&hub, "updateTimeout");
}

} // namespace

class TestSingleSignalManager : public QObject
{
    Q_OBJECT

private slots:
    void registryHandsOutOneManagerPerSignal();
    void registryWithoutHub();
    void ringBufferWraps_data();
    void ringBufferWraps();
    void growingKeepsSamplesInOrder();
    void followsTheHub();
    void metadataAndLiveness();
    void valueAndConnectionFollowTheHub();
    void proxyPublishesOncePerInterval();
    void proxySourceChanges();
    void proxyLetsGoOfADestroyedSource();
    void proxiesOfOneIntervalShareATick();
};

void TestSingleSignalManager::registryHandsOutOneManagerPerSignal()
{
    // Not used by name below, but the registry looks it up; without a hub the warning that
    // registryWithoutHub expects would be logged.
    RealtimeDataModel hub(nullptr, nullptr);
    SingleSignalManagerRegistry registry;
    QCOMPARE(registry.manager("", "b"), nullptr);
    QCOMPARE(registry.manager("a", ""), nullptr);

    SingleSignalManager *manager = registry.manager("a", "b", 1);
    QVERIFY(manager);
    QCOMPARE(manager->capacity(), 1);
    QCOMPARE(manager->displayName(), QStringLiteral("a.b"));
    // The registry is the parent and so deletes its managers. The explicit C++ ownership keeps the
    // QML engine's garbage collector from claiming one that was handed to script.
    QCOMPARE(manager->parent(), &registry);
    QCOMPARE(QJSEngine::objectOwnership(manager), QJSEngine::CppOwnership);
    manager->append(5.0, 1.0);

    QSignalSpy capacityChanged(manager, &SingleSignalManager::capacityChanged);
    // A larger request enlarges the existing manager from 1 to 1700 and keeps the sample it holds,
    // instead of making a second manager.
    QCOMPARE(registry.manager("a", "b", 1700), manager);
    QCOMPARE(manager->capacity(), 1700);
    QCOMPARE(capacityChanged.count(), 1);
    QCOMPARE(manager->recentValues(10), QVariantList{5.0});
    // A request without a capacity must not shrink the history that an earlier caller asked for.
    QCOMPARE(registry.manager("a", "b"), manager);
    QCOMPARE(manager->capacity(), 1700);
    QCOMPARE(capacityChanged.count(), 1);
    // A capacity of 0 stands for the default.
    QCOMPARE(registry.manager("a", "c", 0)->capacity(), SingleSignalManagerRegistry::DefaultCapacity);
    // Names are matched with regard to case: this is a new manager at the default capacity, not
    // the one that holds 1700.
    QCOMPARE(registry.manager("A", "b")->capacity(), SingleSignalManagerRegistry::DefaultCapacity);
}

// Without a hub the registry warns but still hands out a manager, which is not live and has an
// empty unit. The hubs of the other tests are local to them, so none is alive here.
void TestSingleSignalManager::registryWithoutHub()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("RealtimeDataModel::instance\\(\\) is null"));
    SingleSignalManagerRegistry registry;
    SingleSignalManager *manager = registry.manager("a", "b");
    QVERIFY(manager);
    QVERIFY(!manager->isLive());
    QCOMPARE(manager->unit(), QString());
}

// The samples have the values 1, 2, 3 and so on, so the expected list names the survivors:
// capacity 3 with 4 samples drops 1 and leaves 2, 3, 4, oldest first.
void TestSingleSignalManager::ringBufferWraps_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("maxN");
    QTest::addColumn<QVariantList>("expected");

    QTest::addRow("wrapped, all asked") << 3 << 4 << 10 << QVariantList{2.0, 3.0, 4.0};
    // maxN counts from the newest end, yet the order stays oldest first: 3, then 4.
    QTest::addRow("wrapped, newest two") << 3 << 4 << 2 << QVariantList{3.0, 4.0};
    QTest::addRow("wrapped twice") << 3 << 8 << 3 << QVariantList{6.0, 7.0, 8.0};
    QTest::addRow("exactly full") << 3 << 3 << 3 << QVariantList{1.0, 2.0, 3.0};
    QTest::addRow("not full") << 5 << 2 << 5 << QVariantList{1.0, 2.0};
    QTest::addRow("zero asked") << 3 << 4 << 0 << QVariantList{};
    QTest::addRow("nothing held") << 3 << 0 << 3 << QVariantList{};
    QTest::addRow("capacity one") << 1 << 5 << 3 << QVariantList{5.0};
}

void TestSingleSignalManager::ringBufferWraps()
{
    QFETCH(int, capacity);
    QFETCH(int, samples);
    QFETCH(int, maxN);
    QFETCH(QVariantList, expected);
    SingleSignalManager manager("i", "s", nullptr);
    manager.ensureCapacity(capacity);
    // Value i gets the time 100 + i, so the copy check below notices if values and times lose
    // their pairing when the buffer wraps.
    for (int i = 1; i <= samples; ++i)
        manager.append(i, 100.0 + i);
    QCOMPARE(manager.sampleCount(), std::min(samples, capacity));
    QCOMPARE(manager.recentValues(maxN), expected);

    // copyLatest writes into arrays of the caller, and 16 places cover the largest maxN in the
    // table, which is 10.
    float values[16] = {};
    double times[16] = {};
    const int copied = manager.copyLatest(values, maxN, times);
    QCOMPARE(copied, int(expected.size()));
    for (int i = 0; i < copied; ++i) {
        QCOMPARE(double(values[i]), expected.at(i).toDouble());
        QCOMPARE(times[i], 100.0 + expected.at(i).toDouble());
    }
    // A null value buffer copies nothing and returns 0, whether or not samples are held.
    QCOMPARE(manager.copyLatest(nullptr, 3, times), 0);
}

void TestSingleSignalManager::growingKeepsSamplesInOrder()
{
    SingleSignalManager manager("i", "s", nullptr);
    manager.append(1.0, 1.0); // capacity 0: ignored
    QCOMPARE(manager.sampleCount(), 0);
    // A request for 0 is raised to 1, so a manager has room for a sample after any of the calls
    // here.
    manager.ensureCapacity(0);
    QCOMPARE(manager.capacity(), 1);
    manager.ensureCapacity(3);
    // Five samples in three places make the buffer wrap and leave 3, 4, 5. Growing has to bring
    // these into time order, or later samples would land among them.
    for (int i = 1; i <= 5; ++i)
        manager.append(i, i);
    manager.ensureCapacity(5);
    QCOMPARE(manager.recentValues(10), (QVariantList{3.0, 4.0, 5.0}));
    manager.append(6, 6);
    manager.append(7, 7);
    // The two places gained by growing take 6 and 7; this sample is the first to push one out, the
    // 3.
    manager.append(8, 8);
    QCOMPARE(manager.recentValues(10), (QVariantList{4.0, 5.0, 6.0, 7.0, 8.0}));
    QSignalSpy capacityChanged(&manager, &SingleSignalManager::capacityChanged);
    // A smaller request is ignored without a signal, so one user of a shared manager cannot cut
    // the history of another.
    manager.ensureCapacity(2);
    QCOMPARE(manager.capacity(), 5);
    QCOMPARE(capacityChanged.count(), 0);
}

void TestSingleSignalManager::followsTheHub()
{
    RealtimeDataModel hub(nullptr, nullptr);
    hub.updateInterfaces({{"A", LiveSignal.configs({"x", "y"})}});
    SingleSignalManagerRegistry registry;
    SingleSignalManager *manager = registry.manager("A", "x", 4);
    QSignalSpy history(manager, &SingleSignalManager::historyChanged);
    QSignalSpy current(manager, &SingleSignalManager::currentValueChanged);

    // Values match the interface's signals by position: 0.1 goes to x and 1.0 to y. The hub
    // publishes on its own timer, hence the wait.
    hub.onNewData("A", {0.1, 1.0});
    QVERIFY(history.wait(10000));
    QCOMPARE(manager->currentValue(), 0.1);
    // The history holds floats while the current value stays a double, so 0.1 comes back as the
    // widened 0.1f, which differs from 0.1.
    QCOMPARE(manager->recentValues(1).first().toDouble(), double(0.1f));
    QCOMPARE(current.count(), 1);

    // The same value delivered again: the history grows, the value does not change.
    emit hub.signalsUpdated({"A.x"});
    QCOMPARE(history.count(), 2);
    QCOMPARE(current.count(), 1);
    QCOMPARE(manager->sampleCount(), 2);

    // Another signal's change passes this manager by.
    emit hub.signalsUpdated({"A.y"});
    emit hub.signalsUpdated({});
    QCOMPARE(history.count(), 2);

    float values[4];
    double times[4];
    QCOMPARE(manager->copyLatest(values, 4, times), 2);
    // Two samples may share a time stamp, so equality is allowed and only a step backwards is an
    // error.
    QVERIFY(times[1] >= times[0]);
    QVERIFY(times[0] > 1.6e9); // seconds since the epoch

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN is passed on like any other value and not filtered out.
    hub.onNewData("A", {nan, 1.0});
    QVERIFY(current.wait(10000));
    QVERIFY(std::isnan(manager->currentValue()));
    emit hub.signalsUpdated({"A.x"});
    // Counted from the start: 0.1, the first NaN and this repeat.
    QCOMPARE(current.count(), 3); // NaN never equals the held value
}

void TestSingleSignalManager::metadataAndLiveness()
{
    RealtimeDataModel hub(nullptr, nullptr);
    SingleSignalManagerRegistry registry;
    SingleSignalManager *manager = registry.manager("A", "x");
    QVERIFY(!manager->isLive());
    QSignalSpy live(manager, &SingleSignalManager::isLiveChanged);
    QSignalSpy metadata(manager, &SingleSignalManager::metadataChanged);

    // The manager existed before its signal did. The new list makes it live and fills in its
    // metadata, with one notification for each.
    hub.updateInterfaces({{"A", {TestSignals::SignalForm().range(-5.0, 5.0).unit("bar").config("x")}}});
    QVERIFY(manager->isLive());
    QCOMPARE(live.count(), 1);
    QCOMPARE(metadata.count(), 1);
    QCOMPARE(manager->unit(), QStringLiteral("bar"));
    QCOMPARE(manager->minValue(), -5.0);
    QCOMPARE(manager->dataType(), QStringLiteral("float64"));
    QCOMPARE(manager->valueKind(), int(ValueKind::Floating));

    // A change of the unit alone is not taken over.
    hub.updateInterfaces({{"A", {TestSignals::SignalForm().range(-5.0, 5.0).unit("psi").config("x")}}});
    QCOMPARE(metadata.count(), 1);
    QCOMPARE(manager->unit(), QStringLiteral("bar"));

    // The maximum moves from 5 to 6. A changed range does refresh the metadata, and the unit that
    // was passed over before comes along with it.
    hub.updateInterfaces({{"A", {TestSignals::SignalForm().range(-5.0, 6.0).unit("psi").config("x")}}});
    QCOMPARE(metadata.count(), 2);
    QCOMPARE(manager->unit(), QStringLiteral("psi"));

    // The manager outlives its signal: with no interfaces left it stays valid and reports that it
    // is not live.
    hub.updateInterfaces({});
    QVERIFY(!manager->isLive());
    QCOMPARE(live.count(), 2);
}

// Whether a value arrived and whether its interface is connected, as a widget needs to tell a live
// value from a stale one and from none; a manager made later starts from the hub's value.
void TestSingleSignalManager::valueAndConnectionFollowTheHub()
{
    RealtimeDataModel hub(nullptr, nullptr);
    hub.updateInterfaces({{"A", LiveSignal.configs({"x"})}});
    SingleSignalManagerRegistry registry;
    SingleSignalManager *early = registry.manager("A", "x", 1);
    // A source without a value makes a proxy show 0.0, as proxyPublishesOncePerInterval checks, so
    // hasValue is what tells no value from a real 0.
    QVERIFY(!early->hasValue());
    QVERIFY(!early->isConnected());
    QSignalSpy hasValue(early, &SingleSignalManager::hasValueChanged);
    QSignalSpy connected(early, &SingleSignalManager::isConnectedChanged);

    hub.setInterfaceState("A", Enums::ComState::Connected);
    QVERIFY(early->isConnected());
    hub.onNewData("A", {7.0});
    QTRY_VERIFY(early->hasValue());
    QCOMPARE(hasValue.count(), 1);

    // Made after the value was published, so it cannot have received the change. It has to read
    // value and connection state from the hub when it is constructed.
    SingleSignalManager late("A", "x", &hub);
    QVERIFY(late.hasValue());
    QVERIFY(late.isConnected());
    QCOMPARE(late.currentValue(), 7.0);

    hub.setInterfaceState("A", Enums::ComState::DisConnected);
    QVERIFY(!early->isConnected());
    // Once for Connected and once for DisConnected.
    QCOMPARE(connected.count(), 2);
    QVERIFY(early->hasValue()); // the last value stays, shown as stale
    // A new list for the interface takes the value away.
    hub.updateInterfaces({{"A", LiveSignal.configs({"w", "x"})}});
    // x has moved from position 0 to 1 in the new list, so a value kept by position would now
    // belong to w.
    QVERIFY(!early->hasValue());
    QCOMPARE(hasValue.count(), 2);
}

void TestSingleSignalManager::proxyPublishesOncePerInterval()
{
    RealtimeDataModel hub(nullptr, nullptr);
    hub.updateInterfaces({{"A", LiveSignal.configs({"x"})}});
    SingleSignalManager source("A", "x", &hub);
    source.ensureCapacity(4);

    ThrottledValueProxy proxy;
    QSignalSpy intervalChanged(&proxy, &ThrottledValueProxy::intervalChanged);
    // Setting the interval that a new proxy already has is no change and emits nothing.
    proxy.setInterval(ThrottledValueProxy::DefaultIntervalMs);
    QCOMPARE(intervalChanged.count(), 0);
    proxy.setInterval(250);
    QCOMPARE(intervalChanged.count(), 1);

    QSignalSpy published(&proxy, &ThrottledValueProxy::currentValueChanged);
    // A new source's value is shown at once, never the previous one for an interval.
    proxy.setSource(&source);
    // A new source is published even when it has no value yet, here as 0.0.
    QCOMPARE(published.count(), 1);
    QCOMPARE(proxy.currentValue(), 0.0);

    // Ten changes inside one period (no event runs between them) give one publication at the end
    // of that period, carrying the last value, wherever in the period they came.
    published.clear();
    QSignalSpy sourceChanged(&source, &SingleSignalManager::currentValueChanged);
    // Each value is published by a direct call, so the source changes ten times. Waiting for the
    // hub's own timer would run the event loop and let the proxy's timer fire in between.
    for (int value = 1; value <= 10; ++value) {
        hub.onNewData("A", {double(value)});
        QVERIFY(publishHub(hub));
    }
    QCOMPARE(sourceChanged.count(), 10);
    QCOMPARE(published.count(), 0);
    // The shared beat of the interval, started by the first pending value.
    QTimer *period = nullptr;
    // The proxy offers no access to this timer, so it is found among the application's children by
    // its interval. That relies on no other timer there being set to 250 ms.
    for (QTimer *timer : QCoreApplication::instance()->findChildren<QTimer *>())
        if (timer->interval() == proxy.interval())
            period = timer;
    QVERIFY(period && period->isActive());
    // Counting timeouts beside publications shows that the value came with the first beat and not
    // with a later one.
    QSignalSpy periods(period, &QTimer::timeout);
    QVERIFY(published.wait(10000));
    QCOMPARE(periods.count(), 1);
    QCOMPARE(proxy.currentValue(), 10.0);
    // A period without a change publishes nothing and ends the beat.
    QTRY_VERIFY(!period->isActive());
    // One beat published the value and at least one more found nothing to do and stopped the
    // timer.
    QVERIFY(periods.count() >= 2);
    QCOMPARE(published.count(), 1);
}

void TestSingleSignalManager::proxySourceChanges()
{
    RealtimeDataModel hub(nullptr, nullptr);
    hub.updateInterfaces({{"A", LiveSignal.configs({"x"})}});
    SingleSignalManager first("A", "x", &hub);
    first.ensureCapacity(2);
    hub.onNewData("A", {3.0});
    QSignalSpy firstChanged(&first, &SingleSignalManager::currentValueChanged);
    // The source must hold 3.0 before the proxy takes it, so that the value shown at once can be
    // told from the 0.0 of a source without a value.
    QVERIFY(firstChanged.wait(10000));

    ThrottledValueProxy proxy;
    proxy.setInterval(100);
    QSignalSpy sourceChanged(&proxy, &ThrottledValueProxy::sourceChanged);
    QSignalSpy published(&proxy, &ThrottledValueProxy::currentValueChanged);
    proxy.setSource(&first);
    proxy.setSource(&first);
    // Setting the same source again changes nothing and publishes nothing.
    QCOMPARE(sourceChanged.count(), 1);
    QCOMPARE(published.count(), 1);
    QCOMPARE(proxy.currentValue(), 3.0);

    // After detaching, the proxy keeps showing 3.0, and changes of its former source no longer
    // reach it.
    proxy.setSource(nullptr);
    QCOMPARE(sourceChanged.count(), 2);
    published.clear();
    firstChanged.clear();
    hub.onNewData("A", {4.0});
    QVERIFY(publishHub(hub));
    // Confirms that the source did change to 4.0; without this the silence of the proxy would
    // prove nothing.
    QCOMPARE(firstChanged.count(), 1);
    // Gives a publication that was wrongly left pending the time to come out.
    QVERIFY(TimerWaits::letPeriodsPass(proxy.interval(), 2));
    QCOMPARE(published.count(), 0);
    QCOMPARE(proxy.currentValue(), 3.0);

    SingleSignalManager second("B", "y", nullptr);
    proxy.setSource(&second);
    QCOMPARE(published.count(), 1);
    // The second source has no value, so the 3.0 of the first is replaced by 0.0 and not carried
    // over.
    QCOMPARE(proxy.currentValue(), 0.0);
}

void TestSingleSignalManager::proxyLetsGoOfADestroyedSource()
{
    ThrottledValueProxy proxy;
    proxy.setInterval(50);
    auto source = std::make_unique<SingleSignalManager>("i", "s", nullptr);
    QSignalSpy published(&proxy, &ThrottledValueProxy::currentValueChanged);
    proxy.setSource(source.get());
    QCOMPARE(published.count(), 1);
    QSignalSpy sourceChanged(&proxy, &ThrottledValueProxy::sourceChanged);
    // The proxy does not own its source. Destroying the source has to clear the pointer and
    // announce the change, and no later tick may touch the dead object, which the three periods
    // below give it the chance to do.
    source.reset();
    QCOMPARE(proxy.source(), nullptr);
    QCOMPARE(sourceChanged.count(), 1);
    published.clear();
    QVERIFY(TimerWaits::letPeriodsPass(proxy.interval(), 3));
    QCOMPARE(published.count(), 0);
}

// The proxies of one interval publish in one tick, each its own latest value; a proxy that goes away
// while others publish, or while its value waits, is left out, and one of another interval waits for
// its own tick.
void TestSingleSignalManager::proxiesOfOneIntervalShareATick()
{
    RealtimeDataModel hub(nullptr, nullptr);
    hub.updateInterfaces({{"A", LiveSignal.configs({"x", "y", "z", "w"})}});
    SingleSignalManager x("A", "x", &hub);
    SingleSignalManager y("A", "y", &hub);
    SingleSignalManager z("A", "z", &hub);
    SingleSignalManager w("A", "w", &hub);
    for (SingleSignalManager *source : {&x, &y, &z, &w})
        source->ensureCapacity(2);

    ThrottledValueProxy first;
    auto second = std::make_unique<ThrottledValueProxy>();
    auto third = std::make_unique<ThrottledValueProxy>();
    ThrottledValueProxy slow;
    first.setInterval(60);
    second->setInterval(60);
    third->setInterval(60);
    // Far longer than the waits of 2000 ms below, so a publication of slow could only come from
    // the beat of the others.
    slow.setInterval(60000);
    first.setSource(&x);
    second->setSource(&y);
    third->setSource(&z);
    slow.setSource(&w);
    // The first proxy's publication closes the widget of the second, as a binding might.
    connect(&first, &ThrottledValueProxy::currentValueChanged, &first, [&second] { second.reset(); });
    // Connected after the sources were set, so the publications made by setSource are not counted.
    QSignalSpy firstPublished(&first, &ThrottledValueProxy::currentValueChanged);
    QSignalSpy thirdPublished(third.get(), &ThrottledValueProxy::currentValueChanged);
    QSignalSpy slowPublished(&slow, &ThrottledValueProxy::currentValueChanged);

    // A fifth proxy's value is still waiting when its widget closes. Ticks come only from the event
    // loop, which does not run between the values' arrival and the close.
    auto gone = std::make_unique<ThrottledValueProxy>();
    gone->setInterval(60);
    gone->setSource(&x);
    QSignalSpy updated(&x, &SingleSignalManager::currentValueChanged);
    // By position, x gets 5, y gets 2, z gets 6 and w gets 4.
    hub.onNewData("A", {5.0, 2.0, 6.0, 4.0});
    QVERIFY(updated.wait(2000));
    gone.reset();

    QVERIFY(firstPublished.wait(2000));
    QCOMPARE(first.currentValue(), 5.0);
    // second was deleted in the middle of the tick, from inside the signal of first. The walk over
    // the waiting proxies has to cope with one of them vanishing and still serve third.
    QVERIFY(!second);
    // Published in the same tick, before the wait above ended.
    QCOMPARE(thirdPublished.count(), 1);
    QCOMPARE(third->currentValue(), 6.0);
    QCOMPARE(slowPublished.count(), 0);
    // Still the 0.0 from setSource; the 4.0 is waiting for the beat of slow itself.
    QCOMPARE(slow.currentValue(), 0.0);
}

// Timers need an event loop but no window, so a QCoreApplication is enough. It is also the object
// under which proxyPublishesOncePerInterval finds the beat's timer.
QTEST_GUILESS_MAIN(TestSingleSignalManager)
#include "tst_singlesignalmanager.moc"
