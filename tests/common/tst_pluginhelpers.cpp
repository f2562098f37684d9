/*
 * Tests the limiter that holds back repeated diagnostic messages and the helpers that compare and
 * quote signal names. The limiter tests pass a callback that records each summary it is given, so
 * they can check which repeats were folded and how often. With a window of 60000 ms the timer
 * plays no part and flush() ends a window by hand; one test uses 20 ms and lets the event loop run
 * the timer. The name helpers are free functions checked row by row.
 */
#include "core/diagnosticlimiter.h"
#include "plugins/common/signalnames.h"
#include "tests/support/testsignals.h"

#include <QTest>

using TestSignals::SignalForm;
using TestSignals::signalList;

namespace {

struct Summary
{
    QString key;
    QString lastMessage;
    // The shown message isn't counted: one shown and two held back give 2.
    quint64 count;
};

} // namespace

class TestPluginHelpers : public QObject
{
    Q_OBJECT

private slots:
    void firstOccurrencePassesAndQuietKeyIsForgotten()
    {
        // Declared ahead of the limiter because the callback holds a reference to it: locals are
        // destroyed in reverse order, so the list outlives the limiter.
        QList<Summary> summaries;
        DiagnosticLimiter limiter(60000, [&](const QString &k, const QString &m, quint64 n) {
            summaries.append({k, m, n});
        });
        QVERIFY(limiter.allow("a", "first"));
        limiter.flush();
        QVERIFY(summaries.isEmpty());
        QCOMPARE(limiter.heldKeyCount(), 0);
        QVERIFY(limiter.allow("a", "again"));
    }

    void repeatsFoldIntoOneSummaryWithLatestText()
    {
        QList<Summary> summaries;
        DiagnosticLimiter limiter(60000, [&](const QString &k, const QString &m, quint64 n) {
            summaries.append({k, m, n});
        });
        QVERIFY(limiter.allow("mismatch", "line 1"));
        QVERIFY(!limiter.allow("mismatch", "line 2"));
        QVERIFY(!limiter.allow("mismatch", "line 3"));
        QVERIFY(limiter.allow("other", "o1"));
        QVERIFY(!limiter.allow("other", "o2"));

        limiter.flush();
        QCOMPARE(summaries.size(), 2);
        // Sorted by key so the checks don't depend on the order in which the limiter reports its
        // keys.
        std::sort(summaries.begin(), summaries.end(), [](const Summary &a, const Summary &b) { return a.key < b.key; });
        QCOMPARE(summaries.at(0).key, QStringLiteral("mismatch"));
        QCOMPARE(summaries.at(0).lastMessage, QStringLiteral("line 3"));
        QCOMPARE(summaries.at(0).count, quint64(2));
        QCOMPARE(summaries.at(1).count, quint64(1));
        QCOMPARE(DiagnosticLimiter::summaryText("line 3", 2), QStringLiteral("line 3 (and 2 more)"));

        // Still held for one more window: a repeat is counted, not shown.
        QCOMPARE(limiter.heldKeyCount(), 2);
        summaries.clear();
        limiter.flush();
        QVERIFY(summaries.isEmpty());
        QCOMPARE(limiter.heldKeyCount(), 0);
        QVERIFY(limiter.allow("mismatch", "line 4"));
    }

    void manyKeysFlushBeforeANewKeyIsHeld()
    {
        QList<Summary> summaries;
        DiagnosticLimiter limiter(60000, [&](const QString &k, const QString &m, quint64 n) {
            summaries.append({k, m, n});
        });
        // Keys 0 to 63 fill the limiter, and 0 to 9 get one repeat each. The 65th key forces a
        // flush: 10 summaries come out, 64 - 10 = 54 quiet keys go, and 10 + 1 = 11 are held.
        for (int i = 0; i < 64; ++i)
            QVERIFY(limiter.allow(QString::number(i), "m"));
        for (int i = 0; i < 10; ++i)
            QVERIFY(!limiter.allow(QString::number(i), "again"));
        QVERIFY(summaries.isEmpty());

        QVERIFY(limiter.allow("new", "n"));
        QCOMPARE(summaries.size(), 10);
        // The ten with repeats stay held, the quiet 54 are gone, the new key is held.
        QCOMPARE(limiter.heldKeyCount(), 11);
    }

    void clearDropsPendingCountsSilently()
    {
        QList<Summary> summaries;
        DiagnosticLimiter limiter(60000, [&](const QString &k, const QString &m, quint64 n) {
            summaries.append({k, m, n});
        });
        limiter.allow("a", "1");
        limiter.allow("a", "2");
        // clear() forgets the key along with its count, so the flush has nothing to report and "a"
        // is shown again.
        limiter.clear();
        limiter.flush();
        QVERIFY(summaries.isEmpty());
        QVERIFY(limiter.allow("a", "3"));
    }

    void timerReportsEachWindowAndStopsWhenIdle()
    {
        QList<Summary> summaries;
        DiagnosticLimiter limiter(20, [&](const QString &k, const QString &m, quint64 n) {
            summaries.append({k, m, n});
        });
        QVERIFY(limiter.allow("k", "1"));
        QVERIFY(!limiter.allow("k", "2"));
        // The first window ends with one repeat to report, the second is quiet and releases the
        // key. 10000 ms is just an upper limit, as the macro returns once the values match.
        QTRY_COMPARE_WITH_TIMEOUT(summaries.size(), 1, 10000);
        QCOMPARE(summaries.first().count, quint64(1));
        QTRY_COMPARE_WITH_TIMEOUT(limiter.heldKeyCount(), 0, 10000);
        QVERIFY(limiter.allow("k", "3"));
    }

    void countsBeyondThirtyTwoBits()
    {
        QList<Summary> summaries;
        DiagnosticLimiter limiter(60000, [&](const QString &k, const QString &m, quint64 n) {
            summaries.append({k, m, n});
        });
        // 5000000000 exceeds 32 bits; cut to them it would read 705032704.
        QCOMPARE(DiagnosticLimiter::summaryText("x", quint64(5000000000)), QStringLiteral("x (and 5000000000 more)"));
        limiter.allow("k", "1");
        limiter.allow("k", "2");
        limiter.flush();
        QCOMPARE(summaries.size(), 1);
    }

    void sameSignalNames_data()
    {
        QTest::addColumn<QStringList>("a");
        QTest::addColumn<QStringList>("b");
        QTest::addColumn<bool>("same");
        QTest::addRow("both empty") << QStringList() << QStringList() << true;
        QTest::addRow("equal") << QStringList{"Temp", "Flow"} << QStringList{"Temp", "Flow"} << true;
        QTest::addRow("other order") << QStringList{"Temp", "Flow"} << QStringList{"Flow", "Temp"} << false;
        QTest::addRow("case differs") << QStringList{"Temp"} << QStringList{"temp"} << false;
        QTest::addRow("length differs") << QStringList{"Temp"} << QStringList{"Temp", "Flow"} << false;
        QTest::addRow("one empty") << QStringList() << QStringList{"Temp"} << false;
    }

    void sameSignalNames()
    {
        QFETCH(QStringList, a);
        QFETCH(QStringList, b);
        QFETCH(bool, same);
        // The leading :: reaches the free function, which the test method of the same name hides.
        QCOMPARE(::sameSignalNames(signalList(a), signalList(b)), same);
    }

    void namesOnlyAreCompared()
    {
        const QList<ComSignalConfig> a{SignalForm().unit("degC").config("Temp")};
        QList<ComSignalConfig> b{SignalForm().unit("K").config("Temp")};
        // Unit and UDP part now differ while the name is the same, so the lists still count as
        // equal.
        b[0].udp = UdpSignalConfig{4, std::nullopt};
        QVERIFY(::sameSignalNames(a, b));
    }

    void quotedNameList_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("text");
        QTest::addRow("none") << QStringList() << QString();
        QTest::addRow("one") << QStringList{"Temp"} << "\"Temp\"";
        QTest::addRow("several") << QStringList{"Temp", "Flow"} << "\"Temp\", \"Flow\"";
        QTest::addRow("empty name") << QStringList{"A", ""} << "\"A\", \"\"";
        // The marker must survive: joining names through successive arg() calls would replace it.
        QTest::addRow("placeholder kept literally") << QStringList{"%1 x"} << "\"%1 x\"";
    }

    void quotedNameList()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, text);
        QCOMPARE(::quotedNameList(names), text);
    }
};

QTEST_GUILESS_MAIN(TestPluginHelpers)
#include "tst_pluginhelpers.moc"
