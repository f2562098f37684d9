/*
 * Checks the S7 functions that need no network: turning a signal list into blocks to read,
 * decoding bytes into numbers, sorting error codes into permanent and passing ones, and wording
 * messages. The plan ties the first two together: each signal gets a mapping that names a block,
 * an offset in that block, a type and a bit, and the decoder takes the type and the bit. Each
 * table of rows in a _data slot feeds the slot of the same name, and the few cases that do not fit
 * a table stand in slots of their own. No state is shared between tests, so their order does not
 * matter.
 */
#include "plugins/s7/s7errorcodes.h"
#include "plugins/s7/s7messages.h"
#include "plugins/s7/s7readplan.h"
#include "tests/support/testsignals.h"

#include <QtTest>

#include <cmath>
#include <limits>

using Blocks = QList<S7ReadBlock>;
using TestSignals::s7Signal;
using Mappings = QList<S7ValueMapping>;

// The pure parts of the S7 plug-in: read plan, value decoding, error classification and messages.
class S7ReadPlanTest : public QObject
{
    Q_OBJECT

private slots:
    void plan_data()
    {
        QTest::addColumn<QList<ComSignalConfig>>("signalList");
        QTest::addColumn<Blocks>("blocks");
        QTest::addColumn<Mappings>("mappings");
        // The mapping of a signal that is not read: block index -1, with 0, 7 and 0 in the other
        // fields. Code that uses a mapping has to test the index before it looks up a block.
        const S7ValueMapping none{-1, 0, 7, 0};
        constexpr int maxInt = std::numeric_limits<int>::max();

        // The signals cover bytes 0-1 and 10-13, and the block runs from the first byte to the
        // last: 14 bytes, with the unused bytes 2-9 read along. A mapping lists block index,
        // offset in the block, type number and bit.
        QTest::newRow("one block over a gap")
            << QList<ComSignalConfig>{s7Signal("a", DataType::Int16, 1, 0), s7Signal("b", DataType::Float32, 1, 10)}
            << Blocks{{1, 0, 14}} << Mappings{{0, 0, 3, 0}, {0, 10, 7, 0}};
        // The block starts at 4 and ends before 20 + 2 = 22, so it is 18 bytes long. Offsets count
        // from the block's start: 20 - 4 = 16 for the first signal.
        QTest::newRow("start is the smallest offset")
            << QList<ComSignalConfig>{s7Signal("a", DataType::UInt16, 1, 20), s7Signal("b", DataType::Int8, 1, 4)}
            << Blocks{{1, 4, 18}} << Mappings{{0, 16, 4, 0}, {0, 0, 1, 0}};
        // Blocks are sorted by DB number while mappings keep the order of the signals, so the
        // first signal, in DB5, points to block 1.
        QTest::newRow("blocks ascending, mappings in list order")
            << QList<ComSignalConfig>{s7Signal("a", DataType::Int32, 5, 0), s7Signal("b", DataType::Int32, 2, 0)}
            << Blocks{{2, 0, 4}, {5, 0, 4}} << Mappings{{1, 0, 5, 0}, {0, 0, 5, 0}};
        // Both signals use byte 7, which is read once and decoded twice.
        QTest::newRow("overlapping bool and byte")
            << QList<ComSignalConfig>{s7Signal("a", DataType::Bool, 3, 7, 5), s7Signal("b", DataType::UInt8, 3, 7)}
            << Blocks{{3, 7, 1}} << Mappings{{0, 0, 0, 5}, {0, 0, 2, 0}};
        // A missing bit becomes 0, and the bit given for a UInt8 is dropped to 0. Bit 9 of a
        // boolean is kept in the mapping as it is; decodeValue deals with it.
        QTest::newRow("bit only for booleans")
            << QList<ComSignalConfig>{s7Signal("a", DataType::Bool, 1, 0), s7Signal("b", DataType::Bool, 1, 0, 9),
                                      s7Signal("c", DataType::UInt8, 1, 0, 3)}
            << Blocks{{1, 0, 1}} << Mappings{{0, 0, 0, 0}, {0, 0, 0, 9}, {0, 0, 2, 0}};
        // A signal needs both a DB and an offset. Without them it still gets a mapping, so that
        // mappings and signals can be matched by index.
        QTest::newRow("no address")
            << QList<ComSignalConfig>{s7Signal("a", DataType::Int16, 1, std::nullopt),
                                      s7Signal("b", DataType::Int16, std::nullopt, std::nullopt)}
            << Blocks{} << Mappings{none, none};
        // Out of range: never read, so no buffer of gigabytes and no decode outside a block.
        QTest::newRow("negative offset")
            << QList<ComSignalConfig>{s7Signal("a", DataType::Int16, 1, -4), s7Signal("b", DataType::Int16, 1, 2)}
            << Blocks{{1, 2, 2}} << Mappings{none, {0, 0, 3, 0}};
        QTest::newRow("huge offset") << QList<ComSignalConfig>{s7Signal("a", DataType::Int16, 1, 2'000'000'000)}
                                     << Blocks{} << Mappings{none};
        // (INT_MAX - 3) + 8 does not fit in 32 bits: a wrapped sum would be negative and could
        // slip past a check of the upper limit.
        QTest::newRow("offset plus size past INT_MAX")
            << QList<ComSignalConfig>{s7Signal("a", DataType::Float64, 1, maxInt - 3)} << Blocks{} << Mappings{none};
        // What counts is the last byte of the value: 65534 + 2 - 1 = 65535 is allowed, 65535 + 2 -
        // 1 = 65536 is not.
        QTest::newRow("last byte 65535 is fine, 65536 is not")
            << QList<ComSignalConfig>{s7Signal("a", DataType::Int16, 1, 65534), s7Signal("b", DataType::Int16, 1, 65535)}
            << Blocks{{1, 65534, 2}} << Mappings{{0, 0, 3, 0}, none};
        // Of the four DB numbers only 65535 lies in the range 1 to 65535, so there is one block,
        // and the other signals stay unmapped without disturbing it.
        QTest::newRow("DB 0, negative and past 65535")
            << QList<ComSignalConfig>{s7Signal("a", DataType::Int16, 0, 0), s7Signal("b", DataType::Int16, -1, 0),
                                      s7Signal("c", DataType::Int16, 65536, 0), s7Signal("d", DataType::Int16, 65535, 0)}
            << Blocks{{65535, 0, 2}} << Mappings{none, none, none, {0, 0, 3, 0}};
    }

    void plan()
    {
        QFETCH(QList<ComSignalConfig>, signalList);
        QFETCH(Blocks, blocks);
        QFETCH(Mappings, mappings);
        const S7ReadPlan plan = buildReadPlan(signalList);
        QCOMPARE(plan.blocks, blocks);
        QCOMPARE(plan.mappings, mappings);
        qint64 total = 0;
        // Summed over the expected blocks and not over the plan's, which makes the check of
        // totalBytes independent of the plan.
        for (const S7ReadBlock &block : blocks)
            total += block.length;
        QCOMPARE(totalBytes(plan), total);
    }

    void rangeIsJudgedIn64Bits()
    {
        // Many full-size blocks: the total does not wrap.
        QList<ComSignalConfig> signalList;
        // Bytes 0 and 65535 stretch each DB's block to the full 65536 bytes. 40000 of them make
        // 2,621,440,000 bytes, more than a signed 32-bit number can hold.
        for (int db = 1; db <= 40000; ++db) {
            signalList << s7Signal("a", DataType::UInt8, db, 0) << s7Signal("b", DataType::UInt8, db, 65535);
        }
        QCOMPARE(totalBytes(buildReadPlan(signalList)), qint64(40000) * 65536);
        QVERIFY(!isS7Addressable(s7Signal("a", DataType::Int16, 1, std::numeric_limits<int>::max())));
        // The same signal passes here and fails the line above: this function asks whether an
        // address is present, the other whether it lies in range.
        QVERIFY(hasS7Address(s7Signal("a", DataType::Int16, 1, std::numeric_limits<int>::max())));
    }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The numbers stand for 0 Bool, 1 Int8, 2 UInt8, 3 Int16, 4 UInt16, 5 Int32, 6 UInt32, 7
        // Float32 and 8 Float64. The mappings above use the same ones.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("bit");
        QTest::addColumn<double>("value");
        // S7 data is big-endian, so 80 is the high byte. The next row decodes the same bytes
        // unsigned: only the type decides between -32768 and 32768.
        QTest::newRow("Int16 min") << QByteArray::fromHex("8000") << 3 << 0 << -32768.0;
        QTest::newRow("UInt16") << QByteArray::fromHex("8000") << 4 << 0 << 32768.0;
        QTest::newRow("Int32 -1") << QByteArray::fromHex("ffffffff") << 5 << 0 << -1.0;
        QTest::newRow("UInt32 max") << QByteArray::fromHex("ffffffff") << 6 << 0 << 4294967295.0;
        QTest::newRow("Float32 1") << QByteArray::fromHex("3f800000") << 7 << 0 << 1.0;
        QTest::newRow("Float64 1") << QByteArray::fromHex("3ff0000000000000") << 8 << 0 << 1.0;
        QTest::newRow("Int8") << QByteArray::fromHex("fe") << 1 << 0 << -2.0;
        QTest::newRow("UInt8") << QByteArray::fromHex("fe") << 2 << 0 << 254.0;
        // 0x20 is 1 << 5: bit 0 is the lowest bit of the byte.
        QTest::newRow("Bool bit 5 set") << QByteArray::fromHex("20") << 0 << 5 << 1.0;
        QTest::newRow("Bool bit 4 clear") << QByteArray::fromHex("20") << 0 << 4 << 0.0;
        // A bit number above 7 falls back to bit 0 and does not wrap round: 9 modulo 8 would be
        // bit 1, which is clear in 0x01 and would give 0.
        QTest::newRow("Bool bit 9 reads bit 0") << QByteArray::fromHex("01") << 0 << 9 << 1.0;
        // Infinity comes through as a value; the decoder does not turn it into an error or NaN.
        QTest::newRow("Float32 infinity") << QByteArray::fromHex("7f800000") << 7 << 0
                                          << std::numeric_limits<double>::infinity();
    }

    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, type);
        QFETCH(int, bit);
        QFETCH(double, value);
        // The decoder gets a pointer and no length, so the caller has to make sure that all bytes
        // of the type are there, up to 8 for a Float64.
        QCOMPARE(decodeValue(reinterpret_cast<const quint8 *>(bytes.constData()), unsigned(type), unsigned(bit)), value);
    }

    void decodeUnknownTypeIsNaN()
    {
        const quint8 bytes[8] = {};
        // 9 is one past the last known type. All-zero bytes would decode to 0 for a known type, so
        // NaN can only come from the type check.
        QVERIFY(std::isnan(decodeValue(bytes, 9, 0)));
        // 7fc00000 is a NaN in the PLC's own data, and it stays NaN when widened to double.
        const quint8 nan[4] = {0x7f, 0xc0, 0, 0};
        QVERIFY(std::isnan(decodeValue(nan, 7, 0)));
    }

    void permanence_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<bool>("permanent");
        for (quint32 code : {0x00700000u, 0x00900000u, 0x00A00000u, 0x00C00000u, 0x00D00000u, 0x01400000u,
                             0x01D00000u, 0x01E00000u, 0x02300000u})
            QTest::addRow("0x%08x", code) << code << true;
        // These are worth another try. 0x00900003 is the permanent 0x00900000 with low bits added,
        // which is enough to make it a passing error; 0 is no error at all.
        for (quint32 code : {0x00900003u, 0x00010000u, 0x00800000u, 0x00100000u, 0u, 0x00000009u})
            QTest::addRow("0x%08x", code) << code << false;
    }

    void permanence()
    {
        QFETCH(quint32, code);
        QFETCH(bool, permanent);
        QCOMPARE(isPermanentError(code), permanent);
        // Each code has a text, 0 included.
        QVERIFY(!errorText(code).isEmpty());
    }

    void readMessages_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<int>("db");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("message");
        const QString hint = QStringLiteral(
            "On S7-1200 and S7-1500, allow \"PUT/GET communication from remote partner\" in the CPU's protection "
            "settings and turn off \"Optimized block access\" for the DB.");
        QTest::newRow("not available") << S7Error::CliItemNotAvailable << 7 << 0 << 4
                                       << "DB7 is not available on the PLC. Check that it exists and is downloaded, and "
                                          "that \"Optimized block access\" is turned off for it. (detail)";
        // The range ends at 10 + 6 - 1 = 15, and the DB must have 10 + 6 = 16 bytes to hold it.
        // The two numbers differ by one on purpose.
        QTest::newRow("out of range") << S7Error::CliAddressOutOfRange << 3 << 10 << 6
                                      << "DB3 bytes 10-15 are outside the data block. Check that DB3 is at least 16 "
                                         "bytes long and that \"Optimized block access\" is turned off for it. (detail)";
        QTest::newRow("refused") << S7Error::CliFunctionRefused << 1 << 0 << 2
                                 << "The PLC refused to let Tandemix read DB1. " + hint + " (detail)";
        QTest::newRow("transient") << 0x00000009u << 4 << 0 << 2 << "Reading DB4 failed. (detail)";
        // The low bits decide again: a failure on the TCP side gets the general wording, with no
        // advice about the DB.
        QTest::newRow("client code with a TCP part") << 0x00900003u << 4 << 0 << 2 << "Reading DB4 failed. (detail)";
    }

    void readMessages()
    {
        QFETCH(quint32, code);
        QFETCH(int, db);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QString, message);
        QCOMPARE(readErrorMessage(code, QStringLiteral("detail"), db, start, length), message);
    }

    void connectMessages_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("message");
        // The port appears in the message only if it is not 102, as the next row shows with 1102.
        QTest::newRow("TCP, default port")
            << S7Error::TcpConnectionRefused << 102
            << "Could not reach the PLC at 192.168.0.1. Check the IP address, that this PC has a network route to it, "
               "and that the PLC is running. (detail)";
        QTest::newRow("TCP, other port")
            << S7Error::TcpTimeout << 1102
            << "Could not reach the PLC at 192.168.0.1:1102. Check the IP address, that this PC has a network route to "
               "it, and that the PLC is running. (detail)";
        // The peer was reached but turned down the connection, so the message names rack and slot
        // instead of the network. They are the 0 and 2 passed by the test below.
        QTest::newRow("ISO") << S7Error::IsoConnectRefused << 102
                             << "The PLC at 192.168.0.1 did not accept a connection on rack 0, slot 2. Use rack 0, slot "
                                "1 for S7-1200, S7-1500, and rack 0, slot 2 for S7-300. Also check that PUT/GET access "
                                "is allowed in the CPU's protection settings. (detail)";
        // A client error at this stage means that the PLC did answer, so the advice turns to its
        // access settings.
        QTest::newRow("client") << S7Error::CliInvalidPassword << 102
                                << "The PLC at 192.168.0.1 answered but refused the session. On S7-1200 and S7-1500, "
                                   "allow \"PUT/GET communication from remote partner\" in the CPU's protection "
                                   "settings and turn off \"Optimized block access\" for the DB. (detail)";
    }

    void connectMessages()
    {
        QFETCH(quint32, code);
        QFETCH(int, port);
        QFETCH(QString, message);
        QCOMPARE(connectErrorMessage(code, QStringLiteral("detail"), QStringLiteral("192.168.0.1"), port, 0, 2), message);
    }

    void emptyDetailIsLeftOut()
    {
        // An empty detail must not leave an empty pair of brackets behind the sentence.
        QCOMPARE(withDetail(QStringLiteral("Reading DB4 failed."), QString()), QStringLiteral("Reading DB4 failed."));
        QCOMPARE(withDetail(QStringLiteral("A."), QStringLiteral("b")), QStringLiteral("A. (b)"));
    }
};

QTEST_GUILESS_MAIN(S7ReadPlanTest)
#include "tst_s7readplan.moc"
