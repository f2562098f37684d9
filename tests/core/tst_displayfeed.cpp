// What a connection manager reports to its plug-in object crosses to the GUI thread in order and, when
// the batches are recorded elsewhere, in bounded memory: the GUI side gets fewer batches, never a
// wrong count.

#include "core/displayfeed.h"
#include "core/metatypes.h"

#include <QtTest>

#include <thread>

namespace {

// Emits a signal from the manager thread, so that a relayed report can be placed among the posted
// batches.
class Reporter : public QObject
{
    Q_OBJECT

signals:
    void notice(const QString &text);
};

// Timestamp and only value are both n, so a batch can be recognised after delivery:
// counterBatch(7) holds one sample with timestamp 7 and value 7.0.
DataBatch counterBatch(int n)
{
    DataBatch batch;
    batch.samples.append(DataSample {n, {double(n)}});
    return batch;
}

// What the feed hands the GUI side, in the order it does.
struct Shown
{
    QList<DataBatch> batches;
    // Totals of what the feed left out; together with the delivered batches they must account for
    // everything posted.
    quint64 unshownFrames = 0;
    quint64 unshownSamples = 0;
    QList<QByteArray> rawFrames;
    quint64 drops = 0;
    QString dropReason;
    // One common log of batches, drop reports and relayed notices. Raw frames and unshown counts
    // are not entered in it.
    QStringList order;

    // The handlers capture this, so a Shown must stay in place and outlive its feed. The tests
    // declare it before the feed, which destroys the feed first.
    DisplayFeed::Handlers handlers()
    {
        return {[this](const QString &, const DataBatch &batch) {
                    batches << batch;
                    // constLast needs a batch with at least one sample, which counterBatch
                    // guarantees.
                    order << QStringLiteral("batch:%1").arg(batch.samples.constLast().timestamp);
                },
                [this](const QString &, quint64 frames, quint64 samples) {
                    unshownFrames += frames;
                    unshownSamples += samples;
                },
                [this](const QString &, const RawFrame &frame) { rawFrames << frame.bytes; },
                [this](const QString &, quint64 count, const QString &reason) {
                    // Counts add up while the reason is overwritten: 2 for "short" and then 3 for
                    // "filtered" end as 5 and "filtered".
                    drops += count;
                    dropReason = reason;
                    order << QStringLiteral("drops:%1").arg(count);
                }};
    }

    // Counts each delivered batch as one frame, so the total does not depend on how the feed
    // splits shown and unshown. The tests wait on it for that reason.
    quint64 frames() const
    {
        return quint64(batches.size()) + unshownFrames;
    }

    qsizetype samples() const
    {
        qsizetype count = 0;
        for (const DataBatch &batch : batches)
            count += batch.samples.size();
        return count;
    }
};

} // namespace

class DisplayFeedTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerSharedMetaTypes(); }

    void takesWhatTheGuiCanShow_data()
    {
        QTest::addColumn<bool>("recordedElsewhere");
        QTest::addColumn<int>("count");
        QTest::addRow("recorded elsewhere, a few") << true << 10;
        QTest::addRow("recorded elsewhere, a flood") << true << 20000;
        // Here the feed has no licence to leave anything out, so all 20000 batches must arrive.
        QTest::addRow("only on this path, a flood") << false << 20000;
    }

    // A burst made while the GUI thread does not turn.
    void takesWhatTheGuiCanShow()
    {
        QFETCH(bool, recordedElsewhere);
        QFETCH(int, count);
        // Belongs to the test's thread, which plays the GUI thread.
        QObject receiver;
        Shown shown;
        DisplayFeed feed(&receiver, shown.handlers());
        std::thread manager([&] {
            for (int n = 1; n <= count; ++n) {
                feed.postBatch(QStringLiteral("Rig"), counterBatch(n), recordedElsewhere);
                feed.postRawFrame(QStringLiteral("Rig"), RawFrame {QByteArray::number(n), n});
            }
            feed.postDrops(QStringLiteral("Rig"), 2, QStringLiteral("short"));
            feed.postDrops(QStringLiteral("Rig"), 3, QStringLiteral("filtered"));
        });
        // Joining before the event loop turns puts the whole burst in the feed first, the hardest
        // case for the memory limits checked below.
        manager.join();
        // Turns the event loop until shown and unshown frames together reach the posted count.
        QTRY_COMPARE(shown.frames(), quint64(count));

        QCOMPARE(shown.samples() + qsizetype(shown.unshownSamples), qsizetype(count));
        // Whatever is left out, the newest batch must be shown, or the GUI would stop at an old
        // value.
        QCOMPARE(shown.batches.constLast().samples.constLast().values, QList<double> {double(count)});
        QCOMPARE(shown.drops, quint64(5));
        QCOMPARE(shown.dropReason, QStringLiteral("filtered"));
        // The console gets the latest frames, in order.
        const qsizetype frames = qMin<qsizetype>(count, DisplayFeed::shownRawFrames);
        QCOMPARE(shown.rawFrames.size(), frames);
        // If the count fits the limit, frames equals count and the first frame is number 1;
        // otherwise the oldest ones are gone.
        QCOMPARE(shown.rawFrames.constFirst(), QByteArray::number(count - frames + 1));
        QCOMPARE(shown.rawFrames.constLast(), QByteArray::number(count));
        // What is shown is in order; the GUI side gets every batch unless they are recorded elsewhere.
        qint64 previous = 0;
        for (const DataBatch &batch : std::as_const(shown.batches)) {
            for (const DataSample &sample : batch.samples) {
                // The strict comparison also catches a batch delivered twice.
                QVERIFY(sample.timestamp > previous);
                previous = sample.timestamp;
            }
        }
        if (recordedElsewhere) {
            QVERIFY(shown.batches.size() <= DisplayFeed::shownBatches);
            QVERIFY(shown.samples() <= DisplayFeed::shownSamples);
        } else {
            QCOMPARE(shown.batches.size(), count);
            QCOMPARE(shown.unshownFrames, quint64(0));
        }
    }

    // A state or notice keeps its place among the data, and is never left out.
    void reportsKeepTheirPlaceAmongTheData()
    {
        QObject receiver;
        Shown shown;
        DisplayFeed feed(&receiver, shown.handlers());
        Reporter reporter;
        feed.relay(&reporter, &Reporter::notice, [&shown](const QString &text) { shown.order << text; },
                   DisplayFeed::Kind::Prompt);
        std::thread manager([&] {
            feed.postBatch(QStringLiteral("Rig"), counterBatch(1), true);
            // Emitted on the manager thread between batches 1 and 2, so its place in the sequence
            // is known exactly.
            emit reporter.notice(QStringLiteral("WaitingForData"));
            for (int n = 2; n <= 1000; ++n)
                feed.postBatch(QStringLiteral("Rig"), counterBatch(n), true);
            feed.postDrops(QStringLiteral("Rig"), 1, QStringLiteral("short"));
            emit reporter.notice(QStringLiteral("DisConnected"));
            feed.postBatch(QStringLiteral("Rig"), counterBatch(1001), true);
        });
        manager.join();
        QTRY_COMPARE(shown.frames(), quint64(1001));
        QCOMPARE(shown.order.indexOf("WaitingForData"), 1);
        QCOMPARE(shown.order.constFirst(), QStringLiteral("batch:1"));
        const qsizetype disconnected = shown.order.indexOf("DisConnected");
        // Batch 1000 is the last one posted before the notice, so it must be shown even though
        // batches before it may be left out.
        QCOMPARE(shown.order.at(disconnected - 1), QStringLiteral("batch:1000"));
        QCOMPARE(shown.order.sliced(disconnected), (QStringList {"DisConnected", "batch:1001"}));
        // The drop report was posted after batch 1000, yet batch:1000 directly precedes the
        // notice, so the report comes out ahead of that batch. It keeps its place between the two
        // notices, not among the batches.
        QVERIFY(shown.order.indexOf("drops:1") > 1 && shown.order.indexOf("drops:1") < disconnected);
    }
};

QTEST_GUILESS_MAIN(DisplayFeedTest)
#include "tst_displayfeed.moc"
