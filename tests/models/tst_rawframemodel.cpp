/*
 * Feeds byte frames to a RawFrameModel under an interface name and checks their display text, the
 * bounded history kept for that name and the ways of reading it. Frames enter through
 * onRawDataReceived; seedLines gives the kept history, while readAfter gives only the lines later
 * than a sequence number. A reader starts with -1 and hands the returned lastSequence to its next
 * call. framesArrived is emitted once for a name and then stays quiet until readAfter is called
 * for that name, so a reader has to read before it is told again.
 */
#include "models/rawframemodel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// The fixed default time gives frames the same line prefix, so tests that look only at the text or
// its length need not care about it.
RawFrame frame(const QByteArray &bytes, qint64 timestampMs = 1700000000123)
{
    return RawFrame{bytes, timestampMs};
}

// Formats in local time instead of using a spelled-out text, so the expected prefix holds in
// whatever time zone the test runs.
QString timeText(qint64 timestampMs)
{
    return QDateTime::fromMSecsSinceEpoch(timestampMs).toString(QStringLiteral("HH:mm:ss.zzz"));
}

} // namespace

class TestRawFrameModel : public QObject
{
    Q_OBJECT

private slots:
    void decodesForDisplay_data();
    void decodesForDisplay();
    void announcesEachFrameAsAConsoleLine();
    void keepsTheLastFiveHundredFramesPerInstance();
    void boundsTheBytesKeptPerInstance_data();
    void boundsTheBytesKeptPerInstance();
    void forgetsRemovedInstances();
    void readsOnlyTheFramesAfterTheLastRead_data();
    void readsOnlyTheFramesAfterTheLastRead();
    void tellsOfNewFramesOnceUntilRead();
    void keepsFramesHandedInOnAnotherThread();
};

void TestRawFrameModel::decodesForDisplay_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::addRow("empty") << QByteArray() << QString();
    QTest::addRow("ascii line with CR LF") << QByteArray("T=21.5\r\n") << QStringLiteral("T=21.5\r\n");
    // The length 5 is needed on both sides: without it the text would end at the embedded zero
    // byte and the "c" after it would not be tested.
    QTest::addRow("control characters kept") << QByteArray("a\tb\0c", 5) << QString::fromLatin1("a\tb\0c", 5);
    QTest::addRow("multi-byte text") << QByteArray("\xe2\x82\xac 5") << QStringLiteral("\u20ac 5");
    QTest::addRow("byte-order mark dropped") << QByteArray("\xef\xbb\xbfok") << QStringLiteral("ok");
    // These are the first two of the three bytes of the euro sign. A sequence that is merely
    // unfinished at the end is left out and does not turn the frame into hex.
    QTest::addRow("cut multi-byte sequence at end dropped") << QByteArray("ab\xe2\x82") << QStringLiteral("ab");
    // The byte ff cannot occur in UTF-8. One such byte turns the whole frame into hex, the
    // readable "A" (41) included.
    QTest::addRow("invalid byte gives hex") << QByteArray("A\xff") << QStringLiteral("41 ff");
    // c0 af would be a two-byte form of "/", which UTF-8 allows only as the single byte 2f, so it
    // counts as invalid.
    QTest::addRow("overlong form gives hex") << QByteArray("\xc0\xafx") << QStringLiteral("c0 af 78");
    // ed a0 80 would decode to U+D800, half of a surrogate pair, which UTF-8 does not allow on its
    // own.
    QTest::addRow("encoded surrogate gives hex") << QByteArray("\xed\xa0\x80") << QStringLiteral("ed a0 80");
}

void TestRawFrameModel::decodesForDisplay()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    RawFrameModel model;
    QCOMPARE(model.decodeForDisplay(bytes), text);
}

void TestRawFrameModel::announcesEachFrameAsAConsoleLine()
{
    RawFrameModel model;
    QSignalSpy appended(&model, &RawFrameModel::rawFrameAppended);
    model.onRawDataReceived(QStringLiteral("Demo"), frame("x=1\n"));
    // An empty frame is still announced and kept; its line is just the time prefix.
    model.onRawDataReceived(QStringLiteral("Demo"), frame(QByteArray(), 1700000000999));

    QCOMPARE(appended.count(), 2);
    QCOMPARE(appended.at(0).at(0).toString(), QStringLiteral("Demo"));
    QCOMPARE(appended.at(0).at(1).toString(), QStringLiteral("[%1] x=1\n").arg(timeText(1700000000123)));
    QCOMPARE(appended.at(1).at(1).toString(), QStringLiteral("[%1] ").arg(timeText(1700000000999)));
    QCOMPARE(model.seedLines(QStringLiteral("Demo")),
             (QStringList{appended.at(0).at(1).toString(), appended.at(1).at(1).toString()}));
    QVERIFY(model.seedLines(QStringLiteral("Other")).isEmpty());
}

void TestRawFrameModel::keepsTheLastFiveHundredFramesPerInstance()
{
    RawFrameModel model;
    // Frames 0 to 500 are one more than the limit, so frame 0 drops out and 1 to 500 stay.
    for (int i = 0; i < 501; ++i)
        model.onRawDataReceived(QStringLiteral("A"), frame(QByteArray::number(i)));
    model.onRawDataReceived(QStringLiteral("B"), frame("b"));

    const QStringList lines = model.seedLines(QStringLiteral("A"));
    QCOMPARE(lines.size(), 500);
    // The "] " before the number ties the match to the whole frame text; a bare "1" would also
    // match 11 or 491.
    QVERIFY(lines.constFirst().endsWith(QStringLiteral("] 1")));
    QVERIFY(lines.constLast().endsWith(QStringLiteral("] 500")));
    QCOMPARE(model.seedLines(QStringLiteral("B")).size(), 1);
}

void TestRawFrameModel::boundsTheBytesKeptPerInstance_data()
{
    constexpr qsizetype bound = RawFrameModel::MaxBytesPerInstance;
    QTest::addColumn<QList<qsizetype>>("frameLengths");
    QTest::addColumn<QList<qsizetype>>("keptLengths"); // oldest first, as seedLines lists them
    // A quarter, a quarter and a half never exceed the bound, so reaching it exactly must not drop
    // a frame.
    QTest::addRow("frames within the bound all stay") << QList<qsizetype>{bound / 4, bound / 4, bound / 2}
                                                      << QList<qsizetype>{bound / 4, bound / 4, bound / 2};
    // The third frame brings the sum to 5/4 of the bound, so the first half goes and 3/4 remain;
    // the last quarter then fits without dropping more.
    QTest::addRow("oldest frames go first") << QList<qsizetype>{bound / 2, bound / 4, bound / 2, bound / 4}
                                            << QList<qsizetype>{bound / 4, bound / 2, bound / 4};
    // Cut to the bound, the long frame uses up all the room by itself, so the 10-byte frame before
    // it has to go.
    QTest::addRow("a frame longer than the bound is kept cut") << QList<qsizetype>{10, 16 * bound}
                                                                << QList<qsizetype>{bound};
    QTest::addRow("a long frame gives way to the next") << QList<qsizetype>{3 * bound, 10}
                                                        << QList<qsizetype>{10};
}

void TestRawFrameModel::boundsTheBytesKeptPerInstance()
{
    QFETCH(QList<qsizetype>, frameLengths);
    QFETCH(QList<qsizetype>, keptLengths);
    RawFrameModel model;
    QSignalSpy appended(&model, &RawFrameModel::rawFrameAppended);
    for (qsizetype length : frameLengths)
        model.onRawDataReceived(QStringLiteral("Broker"), frame(QByteArray(length, 'x')));

    const QStringList lines = model.seedLines(QStringLiteral("Broker"));
    QCOMPARE(lines.size(), keptLengths.size());
    const qsizetype prefix = QStringLiteral("[%1] ").arg(timeText(1700000000123)).size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qsizetype full = frameLengths.at(frameLengths.size() - lines.size() + i);
        const QString cutNote = QStringLiteral(" \u2026 (%1 bytes in all)").arg(full);
        const bool cut = full > keptLengths.at(i);
        QCOMPARE(lines.at(i).endsWith(cutNote), cut);
        // The frames consist of "x" only, one character per byte, so what is left of the line
        // after prefix and note counts the kept bytes.
        QCOMPARE(lines.at(i).size() - prefix - (cut ? cutNote.size() : 0), keptLengths.at(i));
    }
    // The announced line of a frame is the line it is kept with.
    QCOMPARE(appended.constLast().at(1).toString(), lines.constLast());
}

void TestRawFrameModel::forgetsRemovedInstances()
{
    RawFrameModel model;
    model.onRawDataReceived(QStringLiteral("A"), frame("old"));
    model.onComInstanceRemoved(QStringLiteral("A"));
    QVERIFY(model.seedLines(QStringLiteral("A")).isEmpty());
    model.onRawDataReceived(QStringLiteral("A"), frame("new"));
    QCOMPARE(model.seedLines(QStringLiteral("A")).size(), 1);
    QVERIFY(model.seedLines(QStringLiteral("A")).constFirst().endsWith(QStringLiteral("] new")));
}

void TestRawFrameModel::readsOnlyTheFramesAfterTheLastRead_data()
{
    QTest::addColumn<int>("before");     // frames received before the first read
    QTest::addColumn<int>("between");    // frames received between the first and the second read
    QTest::addColumn<bool>("removed");   // the instance was removed after the first read
    QTest::addColumn<QStringList>("second"); // what the second read gives, by frame text

    // The upper end is excluded: numbers(3, 5) gives "3" and "4".
    const auto numbers = [](int from, int to) {
        QStringList list;
        for (int i = from; i < to; ++i)
            list << QString::number(i);
        return list;
    };
    QTest::addRow("nothing new") << 3 << 0 << false << QStringList();
    QTest::addRow("the new ones only") << 3 << 2 << false << numbers(3, 5);
    // Frames 0 to 602 are sent and the last 500, 103 to 602, are kept. Frames 3 to 102 were
    // dropped before the second read, which simply starts at the oldest one left.
    QTest::addRow("more new ones than are kept") << 3 << 600 << false << numbers(103, 603);
    // The sequence number taken before the removal must still find both frames of the new history;
    // numbers that started over would look already read.
    QTest::addRow("a new history after removal") << 3 << 2 << true << numbers(3, 5);
}

void TestRawFrameModel::readsOnlyTheFramesAfterTheLastRead()
{
    QFETCH(int, before);
    QFETCH(int, between);
    QFETCH(bool, removed);
    QFETCH(QStringList, second);
    const QString name = QStringLiteral("Demo");
    RawFrameModel model;
    int sent = 0;
    for (; sent < before; ++sent)
        model.onRawDataReceived(name, frame(QByteArray::number(sent)));
    const RawFrameModel::NewLines first = model.readAfter(name, -1);
    QCOMPARE(first.lines, model.seedLines(name));
    QCOMPARE(first.lines.size(), before);
    if (removed)
        model.onComInstanceRemoved(name);
    for (int i = 0; i < between; ++i, ++sent)
        model.onRawDataReceived(name, frame(QByteArray::number(sent)));

    const RawFrameModel::NewLines next = model.readAfter(name, first.lastSequence);
    QStringList texts;
    for (const QString &line : next.lines)
        texts << line.mid(line.indexOf(QLatin1String("] ")) + 2);
    QCOMPARE(texts, second);
    // A read with nothing new keeps the reader where it was.
    QCOMPARE(model.readAfter(name, next.lastSequence).lines, QStringList());
    QCOMPARE(model.readAfter(name, next.lastSequence).lastSequence, next.lastSequence);
    // The four reads are first, next and the two inside the comparisons above; seedLines does not
    // count as a read.
    QCOMPARE(model.readCount(), 4);
}

void TestRawFrameModel::tellsOfNewFramesOnceUntilRead()
{
    RawFrameModel model;
    QSignalSpy arrived(&model, &RawFrameModel::framesArrived);
    for (int i = 0; i < 1000; ++i) {
        model.onRawDataReceived(QStringLiteral("A"), frame("a"));
        model.onRawDataReceived(QStringLiteral("B"), frame("b"));
    }
    // Of the 2000 frames only the first of A and the first of B are announced, as nothing is read
    // in between.
    QCOMPARE(arrived.count(), 2);
    QCOMPARE(arrived.at(0).at(0).toString(), QStringLiteral("A"));
    QCOMPARE(arrived.at(1).at(0).toString(), QStringLiteral("B"));

    // Reading one instance re-arms that instance alone.
    const qint64 last = model.readAfter(QStringLiteral("A"), -1).lastSequence;
    model.onRawDataReceived(QStringLiteral("B"), frame("b"));
    // B has not been read since its first announcement, so its new frame stays silent although A
    // was read.
    QCOMPARE(arrived.count(), 2);
    model.onRawDataReceived(QStringLiteral("A"), frame("a"));
    model.onRawDataReceived(QStringLiteral("A"), frame("a"));
    QCOMPARE(arrived.count(), 3);
    QCOMPARE(arrived.at(2).at(0).toString(), QStringLiteral("A"));
    QCOMPARE(model.readAfter(QStringLiteral("A"), last).lines.size(), 2);
}

void TestRawFrameModel::keepsFramesHandedInOnAnotherThread()
{
    RawFrameModel model;
    const QString name = QStringLiteral("Udp");
    constexpr int total = 20000;
    // The lambda holds references to model and name, so the thread must end before they go out of
    // scope. The model is called on the sender's thread here while the test reads it on its own.
    std::unique_ptr<QThread> sender(QThread::create([&model, &name] {
        for (int i = 0; i < total; ++i)
            model.onRawDataReceived(name, frame(QByteArray::number(i)));
    }));
    QSignalSpy arrived(&model, &RawFrameModel::framesArrived);
    sender->start();
    // Read as a console would while the frames come: every read continues the one before.
    qint64 last = -1;
    int previous = -1;
    bool inOrder = true;
    // Both conditions are needed: the thread can finish with frames still unread, and the last
    // number can be read before the thread has finished.
    while (!sender->isFinished() || previous < total - 1) {
        const RawFrameModel::NewLines fresh = model.readAfter(name, last);
        last = fresh.lastSequence;
        for (const QString &line : fresh.lines) {
            const int number = line.mid(line.indexOf(QLatin1String("] ")) + 2).toInt();
            // Only rising numbers are required, not numbers without gaps: when the sender runs
            // more than 500 frames ahead, the oldest unread ones are dropped.
            inOrder = inOrder && number > previous;
            previous = number;
        }
    }
    // Waiting comes before the checks because a failed check returns at once, and destroying a
    // QThread that still runs aborts the program.
    sender->wait();
    QVERIFY(inOrder);
    QCOMPARE(previous, total - 1);
    QCOMPARE(model.seedLines(name).size(), RawFrameModel::MaxFramesPerInstance);
    // Said on the sender's thread, to which the spy is connected directly.
    QVERIFY(arrived.count() >= 1);
}

QTEST_GUILESS_MAIN(TestRawFrameModel)
#include "tst_rawframemodel.moc"
