/*
 * Runs several ways of computing a CRC-32C through the same inputs, so that each must give the
 * known values and agree with the others. paths() pairs each function with a name, and the
 * known-value, empty-length and split tests loop over that list. The combine test goes through
 * crc32c alone, and the alignment test compares hardware with portable directly. Random input
 * comes from fixed seeds, so a failing run repeats with the same bytes.
 */
#include "log/crc32c.h"

#include <QRandomGenerator>
#include <QtTest>

class Crc32cTest : public QObject
{
    Q_OBJECT
private slots:
    void knownValues_data();
    void knownValues();
    void emptyOrNegativeLengthKeepsPrevious();
    void everySplitPointEqualsWhole();
    void combineJoinsAndTakesApart_data();
    void combineJoinsAndTakesApart();
    void pathsAgreeOnEveryLengthAndAlignment();
    void scopedImplementationIsRestored();

private:
    static QList<QPair<QString, Crc32c::Function>> paths();
};

QList<QPair<QString, Crc32c::Function>> Crc32cTest::paths()
{
    QList<QPair<QString, Crc32c::Function>> result{{QStringLiteral("portable"), &Crc32c::portable},
                                                   {QStringLiteral("dispatch"), &crc32c}};
    // Without the instruction the list has two entries, and the tests looping over it still run on
    // those.
    if (Crc32c::hardwareAvailable())
        result.append({QStringLiteral("hardware"), &Crc32c::hardware});
    return result;
}

void Crc32cTest::knownValues_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<quint32>("expected");

    QByteArray ascending(32, '\0');
    QByteArray descending(32, '\0');
    for (int i = 0; i < 32; ++i) {
        ascending[i] = char(i);
        descending[i] = char(31 - i);
    }
    // The digits check value and the iSCSI test vectors.
    QTest::addRow("digits 1 to 9") << QByteArray("123456789") << 0xE3069283u;
    QTest::addRow("32 zero bytes") << QByteArray(32, '\0') << 0x8A9136AAu;
    QTest::addRow("32 bytes 0xFF") << QByteArray(32, '\xFF') << 0x62A8AB43u;
    QTest::addRow("ascending 0 to 31") << ascending << 0x46DD794Eu;
    QTest::addRow("descending 31 to 0") << descending << 0x113FDB5Cu;
}

void Crc32cTest::knownValues()
{
    QFETCH(QByteArray, data);
    QFETCH(quint32, expected);
    for (const auto &[name, function] : paths())
        QVERIFY2(function(0, data.constData(), data.size()) == expected, qPrintable(name));
}

void Crc32cTest::emptyOrNegativeLengthKeepsPrevious()
{
    const char byte = 'x';
    for (const auto &[name, function] : paths()) {
        QCOMPARE(function(0, &byte, 0), 0u);
        QCOMPARE(function(0x12345678u, &byte, 0), 0x12345678u);
        // A length taken as unsigned would turn -5 into a huge count and read far past the single
        // byte.
        QCOMPARE(function(0x12345678u, &byte, -5), 0x12345678u);
    }
}

void Crc32cTest::everySplitPointEqualsWhole()
{
    // 2503 is 3 x 768 + 199, so the whole buffer spans several three-stream stretches and still
    // leaves an odd rest.
    QByteArray data(2503, Qt::Uninitialized);
    QRandomGenerator generator(17);
    for (char &c : data)
        c = char(generator.generate());

    for (const auto &[name, function] : paths()) {
        const quint32 whole = function(0, data.constData(), data.size());
        // Both ends are included: split 0 has an empty head and split 2503 an empty tail, so the
        // previous value must pass through unchanged.
        for (qsizetype split = 0; split <= data.size(); ++split) {
            const quint32 head = function(0, data.constData(), split);
            const quint32 joined = function(head, data.constData() + split, data.size() - split);
            if (joined != whole)
                QFAIL(qPrintable(QStringLiteral("%1: split at %2 gives %3, whole gives %4")
                                     .arg(name).arg(split).arg(joined, 0, 16).arg(whole, 0, 16)));
        }
    }
}

void Crc32cTest::combineJoinsAndTakesApart_data()
{
    QTest::addColumn<int>("headLength");
    QTest::addColumn<int>("tailLength");
    QTest::addRow("empty tail") << 100 << 0;
    QTest::addRow("empty head") << 0 << 100;
    QTest::addRow("one byte each") << 1 << 1;
    QTest::addRow("odd lengths") << 37 << 1021;
    // 65536 has a single bit set, while 131071 in the next row has all of its lowest 17 bits set.
    QTest::addRow("tail of a power of two") << 8 << 65536;
    QTest::addRow("long head, every bit of the tail length") << 70001 << 131071;
}

void Crc32cTest::combineJoinsAndTakesApart()
{
    QFETCH(int, headLength);
    QFETCH(int, tailLength);
    QByteArray data(headLength + tailLength, Qt::Uninitialized);
    QRandomGenerator generator(23);
    for (char &c : data)
        c = char(generator.generate());
    const quint32 head = crc32c(0, data.constData(), headLength);
    const quint32 tail = crc32c(0, data.constData() + headLength, tailLength);
    const quint32 whole = crc32c(0, data.constData(), data.size());
    QCOMPARE(Crc32c::combine(head, tail, tailLength), whole);
    // Joining XORs the head's CRC, advanced over the tail length, with the tail's CRC. Doing it
    // again on the whole cancels the head's share and leaves the tail. With an empty tail, whole
    // equals head and the result is 0.
    QCOMPARE(Crc32c::combine(head, whole, tailLength), tail);
}

void Crc32cTest::pathsAgreeOnEveryLengthAndAlignment()
{
    if (!Crc32c::hardwareAvailable())
        QSKIP("the processor has no crc32 instruction");
    QByteArray data(80000, Qt::Uninitialized);
    QRandomGenerator generator(5);
    for (char &c : data)
        c = char(generator.generate());

    // Every short length, and the lengths around the stretches that the processor path splits into
    // three streams (3 x 256 and 3 x 8192 bytes).
    QList<int> lengths;
    for (int length = 0; length <= 300; ++length)
        lengths.append(length);
    // 1543 is two 768-byte stretches plus 7 bytes; 25343 and 25344 are one 24576-byte stretch plus
    // 767 or 768. The largest, 79990 at offset 7, ends at 79997, inside the 80000 bytes.
    for (int edge : {767, 768, 769, 1536, 1543, 24575, 24576, 24577, 25343, 25344, 49152, 65536, 79990})
        lengths.append(edge);
    // Eight consecutive start addresses cover every position within an 8-byte word, wherever the
    // array itself begins.
    for (int offset = 0; offset < 8; ++offset) {
        for (int length : std::as_const(lengths)) {
            const char *start = data.constData() + offset;
            QCOMPARE(Crc32c::hardware(0xDEADBEEFu, start, length), Crc32c::portable(0xDEADBEEFu, start, length));
        }
    }
}

void Crc32cTest::scopedImplementationIsRestored()
{
    const QByteArray digits("123456789");
    {
        // The stub needs a name: an unnamed temporary would be destroyed at the end of this
        // statement, before crc32c is called.
        const Crc32c::ScopedImplementation stub([](quint32, const void *, qint64) -> quint32 { return 7; });
        QCOMPARE(crc32c(0, digits.constData(), digits.size()), 7u);
    }
    QCOMPARE(crc32c(0, digits.constData(), digits.size()), 0xE3069283u);
}

QTEST_GUILESS_MAIN(Crc32cTest)
#include "tst_crc32c.moc"
