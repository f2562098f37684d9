/*
 * Checks how reported link states become user notices: a warning or a recovery is held for a delay
 * and dropped if the state changes back before it fires. Most behaviour is covered by a table of
 * steps played against one source, with the notices compared in order. The rest checks the default
 * delays, that a long delay really holds a notice back, and that sources do not affect each other.
 */
#include "com/linknotifier.h"
#include "tests/support/timerwaits.h"

#include <QMetaEnum>
#include <QtTest>

using Com::LinkNotifier;
using State = Enums::ComState;

// Delays are zero, so a notice fires at the next event-loop turn: consecutive reports without "hold"
// between them arrive within the delay, "hold" lets the pending notice fire.
class LinkNotifierTest : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        LinkNotifier notifier;
        QCOMPARE(notifier.warnDelayMs(), 2000);
        QCOMPARE(notifier.recoverDelayMs(), 1500);
    }

    void noticeWaitsForItsDelay()
    {
        LinkNotifier notifier;
        notifier.setWarnDelayMs(60000);
        QSignalSpy spy(&notifier, &LinkNotifier::notification);
        notifier.onStateChanged("a", State::NotReceivingData);
        QVERIFY(TimerWaits::letPeriodsPass(0, 10));
        QVERIFY(spy.isEmpty());
        // The silence alone could mean that the report was ignored; the pending notice shows that
        // it was taken and is waiting.
        QVERIFY(notifier.isPending("a"));
        notifier.forget("a");
        QVERIFY(!notifier.isPending("a"));
    }

    // Each step is a ComState key name, "hold" to let the pending notice fire, or "forget" to drop
    // the source. An expected entry reads message/severity.
    void sequences_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");

        QTest::addRow("short drop stays silent") << QStringList{"NotReceivingData", "Connected", "hold"}
                                                 << QStringList();
        QTest::addRow("stopped, then receiving again")
            << QStringList{"NotReceivingData", "hold", "Connected", "hold"}
            << QStringList{"Stopped receiving data/Warning", "Receiving data again/Success"};
        QTest::addRow("reconnecting") << QStringList{"Reconnecting", "hold"}
                                      << QStringList{"Lost connection, reconnecting/Warning"};
        // WaitingForData raises no warning, and without one there is nothing to recover from.
        QTest::addRow("connected without a warning is quiet") << QStringList{"WaitingForData", "Connected", "hold"}
                                                              << QStringList();
        // Connected starts a recovery notice, but NotReceivingData follows without a hold and
        // cancels it. The source still counts as warned, so neither that state nor Reconnecting
        // warns again.
        QTest::addRow("flapping after a warning: no recovery, no second warning")
            << QStringList{"NotReceivingData", "hold", "Connected", "NotReceivingData", "hold", "Reconnecting", "hold"}
            << QStringList{"Stopped receiving data/Warning"};
        // DisConnected and Connecting neither announce a recovery nor clear the warning, so the
        // later Connected still reports one.
        QTest::addRow("idle states keep the warning until data comes back")
            << QStringList{"Reconnecting", "hold", "DisConnected", "hold", "Connecting", "Connected", "hold"}
            << QStringList{"Lost connection, reconnecting/Warning", "Receiving data again/Success"};
        QTest::addRow("warned again after the recovery")
            << QStringList{"NotReceivingData", "hold", "Connected", "hold", "NotReceivingData", "hold"}
            << QStringList{"Stopped receiving data/Warning", "Receiving data again/Success",
                           "Stopped receiving data/Warning"};
        // Without the forget step, Connected would announce a recovery here.
        QTest::addRow("forgetting drops the warning") << QStringList{"NotReceivingData", "hold", "forget", "Connected", "hold"}
                                                      << QStringList{"Stopped receiving data/Warning"};
    }

    void sequences()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);

        LinkNotifier notifier;
        notifier.setWarnDelayMs(0);
        notifier.setRecoverDelayMs(0);
        QStringList seen;
        connect(&notifier, &LinkNotifier::notification, this,
                [&seen](const QString &source, const QString &message, Enums::NotificationSeverity severity) {
                    // A mismatch returns from this lambda only: the case is marked as failed and
                    // the notice is left out of the list.
                    QCOMPARE(source, QStringLiteral("dev"));
                    seen.append(message + "/" + QMetaEnum::fromType<Enums::NotificationSeverity>().valueToKey(int(severity)));
                });

        const QMetaEnum states = QMetaEnum::fromType<State>();
        for (const QString &step : steps) {
            if (step == "hold") {
                // Waits for the notice itself instead of a fixed time. It passes at once when
                // nothing is pending, so "hold" is valid after any step.
                QTRY_VERIFY(!notifier.isPending("dev"));
            } else if (step == "forget") {
                notifier.forget("dev");
            } else {
                bool ok = false;
                const int value = states.keyToValue(qPrintable(step), &ok);
                // A misspelt state name in the table fails here, naming the step, instead of being
                // cast to an unrelated state.
                QVERIFY2(ok, qPrintable(step));
                notifier.onStateChanged("dev", State(value));
            }
        }
        // Gives a surplus notice the chance to arrive before the comparison, which matters most
        // for rows that expect silence.
        QVERIFY(TimerWaits::letPeriodsPass(0, 10));
        QCOMPARE(seen, expected);
    }

    void instancesAreIndependent()
    {
        LinkNotifier notifier;
        notifier.setWarnDelayMs(0);
        QSignalSpy spy(&notifier, &LinkNotifier::notification);
        notifier.onStateChanged("a", State::NotReceivingData);
        notifier.onStateChanged("b", State::Reconnecting);
        notifier.onStateChanged("a", State::Connected); // cancels only a's warning
        // Both warnings were pending with the same zero delay. Had the Connected report for "a"
        // cancelled everything, none would arrive; had it cancelled nothing, "a" would have been
        // announced too.
        QTRY_COMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("b"));
        QVERIFY(notifier.isWarned("b"));
        QVERIFY(!notifier.isWarned("a"));
    }
};

QTEST_GUILESS_MAIN(LinkNotifierTest)
#include "tst_linknotifier.moc"
