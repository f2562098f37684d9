// Qt's line of a queued stop of the animation driver, as the random user judges it
// (animationdriverwatch.h): explained where Qt had stopped the driver for animations that are only
// pauses, not where anything else stopped it.
#include "tests/randomuser/animationdriverwatch.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtTest>

#include <memory>

namespace {

// The stop lines written, each with whether the watch explained it as it was written.
struct StopLines
{
    static inline const AnimationDriverWatch *watch = nullptr;
    static inline QtMessageHandler next = nullptr;
    static inline QList<bool> explained;

    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (message.startsWith(QLatin1String("QUnifiedTimer::stopAnimationDriver"))) {
            explained << watch->explains(message);
            return;
        }
        next(type, context, message);
    }
};

} // namespace

// Stops the animation driver where a scene asks, as a part of the program other than Qt's animation
// timing would.
class DriverStopper : public QObject
{
    Q_OBJECT
public:
    explicit DriverStopper(AnimationDriverWatch *driver) : m_driver(driver) {}
    Q_INVOKABLE void stopDriver() { m_driver->stopFromOutside(); }

private:
    AnimationDriverWatch *m_driver;
};

class TestAnimationDriverWatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aStopLineIsExplainedOnlyWhereQtStoppedTheDriverForPauses_data();
    void aStopLineIsExplainedOnlyWhereQtStoppedTheDriverForPauses();
    void cleanupTestCase();

private:
    AnimationDriverWatch m_driver;
};

void TestAnimationDriverWatch::initTestCase()
{
    m_driver.install();
    StopLines::watch = &m_driver;
    StopLines::next = qInstallMessageHandler(&StopLines::handle);
}

void TestAnimationDriverWatch::cleanupTestCase()
{
    qInstallMessageHandler(StopLines::next);
}

void TestAnimationDriverWatch::aStopLineIsExplainedOnlyWhereQtStoppedTheDriverForPauses_data()
{
    QTest::addColumn<bool>("fromOutside");
    QTest::newRow("pauses start before the queued stop") << false;
    QTest::newRow("the driver stopped from outside before the queued stop") << true;
}

// The thread's last animation ends, and its end queues the stop of the driver; before that stop
// comes, animations that are only pauses start (Qt stops the driver for them), or another part of
// the program stops the driver. Either way the queued stop finds the driver stopped and says so.
void TestAnimationDriverWatch::aStopLineIsExplainedOnlyWhereQtStoppedTheDriverForPauses()
{
    QFETCH(bool, fromOutside);
    DriverStopper stopper(&m_driver);
    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("driverStopper"), &stopper);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        Item {
            id: root
            property bool fromOutside: false
            property int rounds: 0
            property real a: 0
            property real b: 0
            NumberAnimation {
                id: ending
                target: root; property: "a"; from: 0; to: 1; duration: 20
                onStopped: {
                    if (root.fromOutside) {
                        Qt.callLater(() => { driverStopper.stopDriver(); ++root.rounds })
                        return
                    }
                    // The start of the pauses comes after the start of "other", which starts
                    // and stops again at once.
                    Qt.callLater(() => pauses.start())
                    other.start()
                    other.stop()
                }
            }
            NumberAnimation { id: other; target: root; property: "b"; to: 1; duration: 20 }
            SequentialAnimation {
                id: pauses
                PauseAnimation { duration: 20 }
                onStopped: if (++root.rounds < 3) ending.start()
            }
            function begin() { ending.start() }
        }
    )", QUrl());
    std::unique_ptr<QObject> scene(component.create());
    QVERIFY2(scene, qPrintable(component.errorString()));
    StopLines::explained.clear();
    scene->setProperty("fromOutside", fromOutside);
    QVERIFY(QMetaObject::invokeMethod(scene.get(), "begin"));
    const int rounds = fromOutside ? 1 : 3;
    QTRY_COMPARE(scene->property("rounds").toInt(), rounds);
    QTRY_COMPARE(StopLines::explained.size(), rounds);
    QCOMPARE(StopLines::explained, QList<bool>(rounds, !fromOutside));
}

QTEST_MAIN(TestAnimationDriverWatch)

#include "tst_animationdriverwatch.moc"
