#include "models/rawconsolelines.h"
#include "models/rawframemodel.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

const QString demo = QStringLiteral("Demo");

void receive(RawFrameModel &frames, const QString &name, int from, int to)
{
    for (int i = from; i < to; ++i)
        frames.onRawDataReceived(name, RawFrame{QByteArray::number(i), 1700000000000});
}

// The frame texts of the shown lines, in order.
QStringList shownTexts(const RawConsoleLines &lines)
{
    QStringList texts;
    for (int row = 0; row < lines.rowCount(); ++row) {
        const QString line = lines.lineAt(row);
        texts << line.mid(line.indexOf(QLatin1String("] ")) + 2);
    }
    return texts;
}

QStringList numbers(int from, int to)
{
    QStringList list;
    for (int i = from; i < to; ++i)
        list << QString::number(i);
    return list;
}

} // namespace

// The console's lines over the frame store, without a window: a read is then due on the next turn
// of the event loop instead of the window's next frame.
class TestRawConsoleLines : public QObject
{
    Q_OBJECT

private slots:
    void readsNothingWhileNotLive();
    void followsTheInterfaceAtFullSpeed_data();
    void followsTheInterfaceAtFullSpeed();
    void pacedShowsOneQueuedLinePerTick();
    void catchesUpWhenLiveAgain();
};

void TestRawConsoleLines::readsNothingWhileNotLive()
{
    RawFrameModel frames;
    RawConsoleLines lines;
    lines.setFrames(&frames);
    lines.reseed(demo);
    const qint64 readsAfterSeed = frames.readCount();
    QSignalSpy inserted(&lines, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&lines, &QAbstractItemModel::modelReset);

    receive(frames, demo, 0, 2000);
    // Whatever the store said is delivered by now.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(frames.readCount(), readsAfterSeed);
    QCOMPARE(lines.rowCount(), 0);
    QCOMPARE(inserted.count() + reset.count(), 0);
    // The store still keeps the last 500 for a later showing.
    QCOMPARE(frames.seedLines(demo).size(), RawFrameModel::MaxFramesPerInstance);
}

void TestRawConsoleLines::followsTheInterfaceAtFullSpeed_data()
{
    QTest::addColumn<int>("held");     // frames the store holds when the console shows the interface
    QTest::addColumn<QList<int>>("bursts"); // frames received between two reads, one burst per read
    QTest::addColumn<QStringList>("shown");

    QTest::addRow("held frames, then a few") << 3 << QList<int>{2, 1} << numbers(0, 6);
    QTest::addRow("more than 500 lines in all") << 450 << QList<int>{40, 40} << numbers(30, 530);
    QTest::addRow("one burst above what is kept") << 10 << QList<int>{900} << numbers(410, 910);
}

void TestRawConsoleLines::followsTheInterfaceAtFullSpeed()
{
    QFETCH(int, held);
    QFETCH(QList<int>, bursts);
    QFETCH(QStringList, shown);
    RawFrameModel frames;
    receive(frames, demo, 0, held);
    receive(frames, QStringLiteral("Other"), 0, 5);
    RawConsoleLines lines;
    lines.setFrames(&frames);
    lines.setLive(true);
    lines.reseed(demo);
    QCOMPARE(shownTexts(lines), numbers(0, held));

    int sent = held;
    for (int burst : bursts) {
        const qint64 reads = frames.readCount();
        receive(frames, demo, sent, sent + burst);
        receive(frames, QStringLiteral("Other"), 0, 5);
        sent += burst;
        QTRY_COMPARE(shownTexts(lines).constLast(), QString::number(sent - 1));
        // One read for the whole burst.
        QCOMPARE(frames.readCount(), reads + 1);
    }
    QCOMPARE(shownTexts(lines), shown);
}

void TestRawConsoleLines::pacedShowsOneQueuedLinePerTick()
{
    RawFrameModel frames;
    receive(frames, demo, 0, 5);
    RawConsoleLines lines;
    lines.setFrames(&frames);
    lines.setIntervalMs(20);
    lines.setLive(true);
    lines.reseed(demo);
    QCOMPARE(lines.rowCount(), 5);

    // A burst of 200 within a tick: the newest 50 wait and come one per tick.
    QSignalSpy appended(&lines, &RawConsoleLines::appended);
    receive(frames, demo, 5, 205);
    QTRY_COMPARE_WITH_TIMEOUT(lines.rowCount(), 5 + 50, 30000);
    QCOMPARE(appended.count(), 50);
    QCOMPARE(shownTexts(lines).mid(5), numbers(155, 205));

    // Paused (not live), the queue waits and nothing comes.
    receive(frames, demo, 205, 210);
    lines.setLive(false);
    const qint64 reads = frames.readCount();
    receive(frames, demo, 210, 220);
    QCoreApplication::processEvents();
    QCOMPARE(frames.readCount(), reads);
}

void TestRawConsoleLines::catchesUpWhenLiveAgain()
{
    // The store announces new frames once until they are read; frames that came while the
    // console did not read must still reach it once it reads again.
    RawFrameModel frames;
    RawConsoleLines lines;
    lines.setFrames(&frames);
    lines.setLive(true);
    lines.reseed(demo);
    lines.setLive(false);
    receive(frames, demo, 0, 3);
    QCoreApplication::processEvents();
    QCOMPARE(lines.rowCount(), 0);
    lines.setLive(true);
    QTRY_COMPARE(shownTexts(lines), numbers(0, 3));
    receive(frames, demo, 3, 4);
    QTRY_COMPARE(shownTexts(lines), numbers(0, 4));
}

QTEST_GUILESS_MAIN(TestRawConsoleLines)
#include "tst_rawconsolelines.moc"
