#include "models/rawframemodel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSignalSpy>
#include <QtTest>

namespace {

RawFrame frame(const QByteArray &bytes, qint64 timestampMs = 1700000000123)
{
    return RawFrame{bytes, timestampMs};
}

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
};

void TestRawFrameModel::decodesForDisplay_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::addRow("empty") << QByteArray() << QString();
    QTest::addRow("ascii line with CR LF") << QByteArray("T=21.5\r\n") << QStringLiteral("T=21.5\r\n");
    QTest::addRow("control characters kept") << QByteArray("a\tb\0c", 5) << QString::fromLatin1("a\tb\0c", 5);
    QTest::addRow("multi-byte text") << QByteArray("\xe2\x82\xac 5") << QStringLiteral("\u20ac 5");
    QTest::addRow("byte-order mark dropped") << QByteArray("\xef\xbb\xbfok") << QStringLiteral("ok");
    QTest::addRow("cut multi-byte sequence at end dropped") << QByteArray("ab\xe2\x82") << QStringLiteral("ab");
    QTest::addRow("invalid byte gives hex") << QByteArray("A\xff") << QStringLiteral("41 ff");
    QTest::addRow("overlong form gives hex") << QByteArray("\xc0\xafx") << QStringLiteral("c0 af 78");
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
    for (int i = 0; i < 501; ++i)
        model.onRawDataReceived(QStringLiteral("A"), frame(QByteArray::number(i)));
    model.onRawDataReceived(QStringLiteral("B"), frame("b"));

    const QStringList lines = model.seedLines(QStringLiteral("A"));
    QCOMPARE(lines.size(), 500);
    QVERIFY(lines.constFirst().endsWith(QStringLiteral("] 1")));
    QVERIFY(lines.constLast().endsWith(QStringLiteral("] 500")));
    QCOMPARE(model.seedLines(QStringLiteral("B")).size(), 1);
}

void TestRawFrameModel::boundsTheBytesKeptPerInstance_data()
{
    constexpr qsizetype bound = RawFrameModel::MaxBytesPerInstance;
    QTest::addColumn<QList<qsizetype>>("frameLengths");
    QTest::addColumn<QList<qsizetype>>("keptLengths"); // oldest first, as seedLines lists them
    QTest::addRow("frames within the bound all stay") << QList<qsizetype>{bound / 4, bound / 4, bound / 2}
                                                      << QList<qsizetype>{bound / 4, bound / 4, bound / 2};
    QTest::addRow("oldest frames go first") << QList<qsizetype>{bound / 2, bound / 4, bound / 2, bound / 4}
                                            << QList<qsizetype>{bound / 4, bound / 2, bound / 4};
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

QTEST_GUILESS_MAIN(TestRawFrameModel)
#include "tst_rawframemodel.moc"
