/*
 * Exercises the aggregator's throttling of repeated messages: record() returns true when a key
 * should be shown at once and false when it is only counted, and flush() hands the counts to the
 * report callback. A key without repeats in a window is forgotten at the next flush. Most cases
 * call flush() themselves with a window too long to elapse, so the outcome does not depend on
 * timing. The collected reports are cleared before each case.
 */
#include "com/diagnosticaggregator.h"

#include <QtTest>

#include <tuple>

using Com::DiagnosticAggregator;
using Report = std::tuple<QString, QString, quint64>;

class DiagnosticAggregatorTest : public QObject
{
    Q_OBJECT

private:
    QList<Report> m_reports;

    void collect(DiagnosticAggregator &aggregator)
    {
        aggregator.setReport([this](const QString &key, const QString &message, quint64 count) {
            m_reports.append({key, message, count});
        });
    }

private slots:
    void init() { m_reports.clear(); }

    void repeatsAreSummarisedOnceThenDropped()
    {
        DiagnosticAggregator aggregator(60000); // ticks are driven by hand
        collect(aggregator);
        QVERIFY(!aggregator.isTicking());

        QVERIFY(aggregator.record("a", "checksum error"));
        QVERIFY(aggregator.isTicking());
        for (int i = 0; i < 9; ++i)
            QVERIFY(!aggregator.record("a", "checksum error"));

        aggregator.flush();
        // Ten records in all: the first was shown by its return value, so the summary counts only
        // the 9 held back.
        QCOMPARE(m_reports, QList<Report>({{"a", "checksum error", 9}}));
        QVERIFY(aggregator.isTicking()); // the key is kept for one more window

        aggregator.flush();
        QCOMPARE(m_reports.size(), 1);
        QCOMPARE(aggregator.heldKeyCount(), 0);
        QVERIFY(!aggregator.isTicking());

        QVERIFY(aggregator.record("a", "checksum error")); // shown at once again after going quiet
    }

    void aKeyThatKeepsRepeatingIsSummarisedEveryTick()
    {
        DiagnosticAggregator aggregator(60000);
        collect(aggregator);
        QVERIFY(aggregator.record("a", "m"));
        QVERIFY(aggregator.record("b", "m"));
        QVERIFY(!aggregator.record("a", "m"));
        aggregator.flush();
        QVERIFY(!aggregator.record("a", "m"));
        QVERIFY(!aggregator.record("a", "m"));
        aggregator.flush();
        // After the first flush "a" is still held, so both later records are counted and the
        // second summary starts from zero: 2, not 3. "b" had no repeats, so it yields no report
        // and is dropped.
        QCOMPARE(m_reports, QList<Report>({{"a", "m", 1}, {"a", "m", 2}}));
        QCOMPARE(aggregator.heldKeyCount(), 1);
    }

    void aNewKeyBeyondTheLimitFlushesFirst()
    {
        DiagnosticAggregator aggregator(60000);
        collect(aggregator);
        for (int i = 0; i < DiagnosticAggregator::maxHeldKeys; ++i)
            QVERIFY(aggregator.record(QString::number(i), "m"));
        QVERIFY(!aggregator.record("7", "again"));
        QVERIFY(m_reports.isEmpty());

        QVERIFY(aggregator.record("new", "m"));
        // The summary carries the latest text, "again", not the "m" that opened the key. The flush
        // drops the other keys, as none of them repeated.
        QCOMPARE(m_reports, QList<Report>({{"7", "again", 1}}));
        QCOMPARE(aggregator.heldKeyCount(), 2); // the repeated key and the new one
    }

    void theWindowTimerTicksOnItsOwn()
    {
        DiagnosticAggregator aggregator(20);
        collect(aggregator);
        aggregator.record("a", "m");
        aggregator.record("a", "m");
        QTRY_COMPARE(m_reports, QList<Report>({{"a", "m", 1}}));
        QTRY_VERIFY(!aggregator.isTicking());
    }

    void aReportMayRecordAgain()
    {
        DiagnosticAggregator aggregator(60000);
        int shown = 0;
        // The callback runs inside flush() and adds a key there, so flush() must tolerate its set
        // of keys changing while it reports.
        aggregator.setReport([&](const QString &, const QString &, quint64) {
            if (aggregator.record("from-report", "m"))
                ++shown;
        });
        aggregator.record("a", "m");
        aggregator.record("a", "m");
        aggregator.flush();
        QCOMPARE(shown, 1);
        QCOMPARE(aggregator.heldKeyCount(), 2);
    }
};

QTEST_GUILESS_MAIN(DiagnosticAggregatorTest)
#include "tst_diagnosticaggregator.moc"
