/*
 * Pins down the tables and conversions around DataType and ValueKind, their stream format, and the
 * readings of MonotonicClock. Slots ending in _data fill rows that Qt Test feeds one at a time to
 * the slot of the same name, so those tests run once per row. The stream tests write into a byte
 * array and read it back, and one of them also compares against bytes built by hand. The clock
 * tests that need a host and a plug-in use two separate MonotonicClock objects, linked only by
 * passing the anchorEpochUs and anchorSteadyNs pair through setAnchor.
 */
#include "core/datatype.h"
#include "core/monotonicclock.h"

#include <QBuffer>
#include <QDataStream>
#include <QDateTime>
#include <QTest>

#include <chrono>
#include <thread>

// The fromString table keeps its expected values in columns of this type, so it is declared as a
// meta-type ahead of the addColumn and QFETCH calls that use it.
Q_DECLARE_METATYPE(std::optional<DataType>)

class TestDataType : public QObject
{
    Q_OBJECT

private slots:
    void table_data();
    void table();
    void outsideTheEnumeration();
    void valueKindToDataType_data();
    void valueKindToDataType();
    void fromString_data();
    void fromString();
    void streamRoundTrip();
    void streamUnknownNameReadsAsFloat64();
    void clockNeverRunsBackwards();
    void clockStartsNearTheWallClock();
    void clockFollowsAPushedAnchor();
};

void TestDataType::table_data()
{
    QTest::addColumn<DataType>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<ValueKind>("kind");

    QTest::newRow("bool") << DataType::Bool << "bool" << 1 << ValueKind::Boolean;
    QTest::newRow("int8") << DataType::Int8 << "int8" << 1 << ValueKind::Integer;
    QTest::newRow("uint8") << DataType::UInt8 << "uint8" << 1 << ValueKind::Integer;
    QTest::newRow("int16") << DataType::Int16 << "int16" << 2 << ValueKind::Integer;
    QTest::newRow("uint16") << DataType::UInt16 << "uint16" << 2 << ValueKind::Integer;
    QTest::newRow("int32") << DataType::Int32 << "int32" << 4 << ValueKind::Integer;
    QTest::newRow("uint32") << DataType::UInt32 << "uint32" << 4 << ValueKind::Integer;
    QTest::newRow("float32") << DataType::Float32 << "float32" << 4 << ValueKind::Floating;
    QTest::newRow("float64") << DataType::Float64 << "float64" << 8 << ValueKind::Floating;
}

void TestDataType::table()
{
    QFETCH(DataType, type);
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(ValueKind, kind);

    QCOMPARE(dataTypeToString(type), name);
    QCOMPARE(dataTypeSize(type), size);
    QCOMPARE(defaultValueKindForDataType(type), kind);
    // The enumerator's number is also its index in dataTypeNames, so reordering the enum or the
    // list alone breaks this line.
    QCOMPARE(dataTypeNames().at(static_cast<int>(type)), name);
    // Every canonical name parses back in both dialects, whatever its case and padding.
    QCOMPARE(dataTypeFromString(name, 0), std::optional<DataType>(type));
    QCOMPARE(dataTypeFromString(QLatin1String("  ") + name.toUpper() + QLatin1Char('\t'), 1),
             std::optional<DataType>(type));
}

void TestDataType::outsideTheEnumeration()
{
    // The nine types are numbered 0 to 8, so 9 is the first value past the end; -1 below probes
    // the other side.
    const auto unknown = static_cast<DataType>(9);
    QCOMPARE(dataTypeToString(unknown), QString());
    QCOMPARE(dataTypeSize(unknown), 0);
    // The fallback is Floating, in line with the Float64 that unknown kinds and unknown streamed
    // names give.
    QCOMPARE(defaultValueKindForDataType(unknown), ValueKind::Floating);
    QCOMPARE(dataTypeToString(static_cast<DataType>(-1)), QString());
    // A new type changes this count, and also needs a row in table_data and a higher upper bound
    // in the loops of streamRoundTrip.
    QCOMPARE(dataTypeNames().size(), 9);
}

void TestDataType::valueKindToDataType_data()
{
    // The column holds a plain int rather than a ValueKind so that rows can carry 3 and -1, which
    // match none of the three kinds.
    QTest::addColumn<int>("kind");
    QTest::addColumn<DataType>("type");

    // The mapping does not undo defaultValueKindForDataType: Int8 has the kind Integer, but
    // Integer leads back to Int32.
    QTest::newRow("integer") << 0 << DataType::Int32;
    QTest::newRow("floating") << 1 << DataType::Float64;
    QTest::newRow("boolean") << 2 << DataType::Bool;
    QTest::newRow("unknown 3") << 3 << DataType::Float64;
    QTest::newRow("negative") << -1 << DataType::Float64;
}

void TestDataType::valueKindToDataType()
{
    QFETCH(int, kind);
    QFETCH(DataType, type);
    // The same number goes in once as an int and once as a ValueKind, and both calls must agree,
    // out-of-range values included.
    QCOMPARE(dataTypeForValueKind(kind), type);
    QCOMPARE(dataTypeForValueKind(static_cast<ValueKind>(kind)), type);
}

void TestDataType::fromString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<DataType>>("generic");
    QTest::addColumn<std::optional<DataType>>("s7");

    // An empty optional is the expected answer for text that the dialect does not recognise.
    const std::optional<DataType> none;
    auto is = [](DataType type) { return std::optional<DataType>(type); };

    QTest::newRow("mixed case, padded") << " FlOaT32  " << is(DataType::Float32) << is(DataType::Float32);
    // The s7 meaning has to win over the generic one here: the same word is 32 bits wide in one
    // dialect and 16 in the other.
    QTest::newRow("int differs by dialect") << "int" << is(DataType::Int32) << is(DataType::Int16);
    QTest::newRow("INT upper case") << "INT" << is(DataType::Int32) << is(DataType::Int16);
    QTest::newRow("lreal only in s7") << "lreal" << none << is(DataType::Float64);
    QTest::newRow("real only in s7") << "real" << none << is(DataType::Float32);
    QTest::newRow("byte") << "byte" << none << is(DataType::UInt8);
    QTest::newRow("sint") << "sint" << none << is(DataType::Int8);
    QTest::newRow("usint") << "usint" << none << is(DataType::UInt8);
    QTest::newRow("word") << "word" << none << is(DataType::UInt16);
    QTest::newRow("uint") << "uint" << none << is(DataType::UInt16);
    QTest::newRow("dword") << "dword" << none << is(DataType::UInt32);
    QTest::newRow("dint") << "dint" << none << is(DataType::Int32);
    QTest::newRow("udint") << "udint" << none << is(DataType::UInt32);
    QTest::newRow("number in both") << "number" << is(DataType::Float64) << is(DataType::Float64);
    // The s7 dialect falls back to the generic words when it has no meaning of its own, so
    // "double" gives Float64 in both columns.
    QTest::newRow("generic words after s7 miss") << "double" << is(DataType::Float64) << is(DataType::Float64);
    QTest::newRow("float") << "float" << is(DataType::Float32) << is(DataType::Float32);
    QTest::newRow("integer") << "integer" << is(DataType::Int32) << is(DataType::Int32);
    QTest::newRow("boolean") << "Boolean" << is(DataType::Bool) << is(DataType::Bool);
    QTest::newRow("empty") << "" << none << none;
    QTest::newRow("blank") << " \t " << none << none;
    QTest::newRow("unknown word") << "complex" << none << none;
    // Only the outer whitespace goes; the text is not squeezed together into "float32".
    QTest::newRow("inner blank is not trimmed") << "float 32" << none << none;
}

void TestDataType::fromString()
{
    QFETCH(QString, text);
    QFETCH(std::optional<DataType>, generic);
    QFETCH(std::optional<DataType>, s7);

    // The second argument picks the dialect: 0 is the generic one, 1 is s7.
    QCOMPARE(dataTypeFromString(text, 0), generic);
    QCOMPARE(dataTypeFromString(text, 1), s7);
}

void TestDataType::streamRoundTrip()
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        for (int i = 0; i <= 8; ++i)
            out << static_cast<DataType>(i);
        // 42 has no name, so it does not survive the trip. The ValueKind written behind it shows
        // that reading the fallback consumes exactly its own bytes and leaves the stream in step.
        out << static_cast<DataType>(42) << ValueKind::Boolean;
    }
    QDataStream in(bytes);
    for (int i = 0; i <= 8; ++i) {
        // With this start value, a read that leaves the variable untouched is noticed for every
        // type other than Bool.
        DataType type = DataType::Bool;
        in >> type;
        QCOMPARE(type, static_cast<DataType>(i));
    }
    DataType outside = DataType::Bool;
    in >> outside;
    QCOMPARE(outside, DataType::Float64); // written as an empty name
    ValueKind kind = ValueKind::Integer;
    in >> kind;
    QCOMPARE(kind, ValueKind::Boolean);
    // An unknown name is not a stream error: the status stays Ok and no bytes are left over.
    QCOMPARE(in.status(), QDataStream::Ok);
    QVERIFY(in.atEnd());

    // A DataType is a type name on the wire and a ValueKind a 32-bit integer.
    QByteArray expected;
    {
        QDataStream out(&expected, QIODevice::WriteOnly);
        // 2 is the number of ValueKind::Boolean. Changing either encoding would make data written
        // earlier unreadable, which a round trip alone would not reveal.
        out << QStringLiteral("uint16") << qint32(2);
    }
    QByteArray actual;
    {
        QDataStream out(&actual, QIODevice::WriteOnly);
        out << DataType::UInt16 << ValueKind::Boolean;
    }
    QCOMPARE(actual, expected);
}

void TestDataType::streamUnknownNameReadsAsFloat64()
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The second name is padded and in mixed case, so it matches only if the reader is as
        // tolerant as dataTypeFromString. It also shows that reading goes on after an unknown
        // name.
        out << QStringLiteral("complex") << QStringLiteral(" Int8 ");
    }
    QDataStream in(bytes);
    DataType first = DataType::Bool;
    DataType second = DataType::Bool;
    in >> first >> second;
    QCOMPARE(first, DataType::Float64);
    QCOMPARE(second, DataType::Int8);
}

void TestDataType::clockNeverRunsBackwards()
{
    MonotonicClock clock;
    qint64 previous = clock.nowUs();
    for (int i = 0; i < 100000; ++i) {
        const qint64 now = clock.nowUs();
        // Equal readings are allowed, because two calls can fall within the same microsecond.
        QVERIFY2(now >= previous, qPrintable(QStringLiteral("%1 < %2").arg(now).arg(previous)));
        previous = now;
    }
    // The host pushes its anchor on every new instance: after the first push, later pushes of the
    // same pair never move the plug-in's readings backwards.
    MonotonicClock host;
    clock.setAnchor(host.anchorEpochUs, host.anchorSteadyNs);
    // The first push may shift the readings, so the baseline is taken again after it; only the
    // repeated pushes are held to the order.
    previous = clock.nowUs();
    for (int i = 0; i < 1000; ++i) {
        clock.setAnchor(host.anchorEpochUs, host.anchorSteadyNs);
        const qint64 now = clock.nowUs();
        QVERIFY(now >= previous);
        // The host is read after the plug-in and shares its anchor, so it can be equal or later
        // but not earlier.
        QVERIFY(now <= host.nowUs());
        previous = now;
    }
}

void TestDataType::clockStartsNearTheWallClock()
{
    MonotonicClock clock;
    // Between the wall clock's readings around it, give or take the millisecond the wall clock steps
    // by, however long a busy machine keeps the test from running between them.
    const qint64 wallBeforeUs = QDateTime::currentMSecsSinceEpoch() * 1000;
    clock.reset();
    const qint64 nowUs = clock.nowUs();
    const qint64 wallAfterUs = QDateTime::currentMSecsSinceEpoch() * 1000;
    // The wall clock is cut to whole milliseconds and can lag behind the microsecond reading. At a
    // true time of 5000700 us it gives 5000000, so nowUs may exceed wallAfterUs; the extra 2000 us
    // absorbs that.
    QVERIFY2(nowUs >= wallBeforeUs && nowUs < wallAfterUs + 2000,
             qPrintable(QStringLiteral("%1 .. %2 .. %3").arg(wallBeforeUs).arg(nowUs).arg(wallAfterUs)));
    // The addresses are compared, which shows that repeated calls return the same object and not
    // equal copies.
    QCOMPARE(&MonotonicClock::instance(), &MonotonicClock::instance());
}

void TestDataType::clockFollowsAPushedAnchor()
{
    MonotonicClock host;
    MonotonicClock plugin;
    // Give the plug-in a deliberately different time base, then push the host's anchor into it.
    plugin.setAnchor(host.anchorEpochUs - 3600LL * 1000 * 1000, host.anchorSteadyNs);
    // The plug-in was set 3600 s behind the host. The limit of 3000 s leaves 600 s of slack for
    // the time between the two readings.
    QVERIFY(host.nowUs() - plugin.nowUs() > 3000LL * 1000 * 1000);

    // Makes the anchor clearly older than the moment it is pushed. If setAnchor counted from the
    // push instead of from anchorSteadyNs, the plug-in would read about 5 ms behind the host and
    // fail the first check below.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    plugin.setAnchor(host.anchorEpochUs, host.anchorSteadyNs);
    const qint64 hostFirst = host.nowUs();
    // Taken between two host readings, so it must lie between them with no tolerance; both clocks
    // derive their time from the same pair.
    const qint64 pluginReading = plugin.nowUs();
    const qint64 hostSecond = host.nowUs();
    QVERIFY(pluginReading >= hostFirst);
    QVERIFY(pluginReading <= hostSecond);
    QCOMPARE(plugin.anchorEpochUs, host.anchorEpochUs);
    QCOMPARE(plugin.anchorSteadyNs, host.anchorSteadyNs);
}

QTEST_GUILESS_MAIN(TestDataType)
#include "tst_datatype.moc"
