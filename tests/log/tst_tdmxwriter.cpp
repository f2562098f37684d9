/*
 * Drives TdmxWriter through whole recordings and checks the outcome, either byte by byte or by
 * reading the data back with TdmxReader. The tests get their writer from makeWriter, start it with
 * initialize or initializeOnDevice, feed it batches from batchOf and ramp, and end it with
 * shutdown or by destroying it. Rows are compared as bit patterns through allRows, and the kinds
 * of record in a file through recordTypes. Failures are provoked with a device that fills up, a
 * lowered file size limit and a pipe. initTestCase sets the process-wide clock anchor first,
 * because the byte-exact test expects its two numbers in the header.
 */
#include "core/monotonicclock.h"
#include "log/crc32c.h"
#include "log/recordingpaths.h"
#include "log/tdmxreader.h"
#include "log/tdmxwriter.h"
#include "tests/log/tdmxtestfile.h"
#include "tests/support/testsignals.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <cmath>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

using Log::TdmxReader;
using Log::TdmxWriter;
using EntryShapes = QList<QPair<int, int>>; // rows, blocks

namespace {

// Stands for the run in the folder name, in the header's 16 raw bytes and in the schema's
// session_id. byteExactTinyRecording spells it out again inside its expected JSON, so both places
// must change together.
const QString runId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// The columns of most recordings here: Float64 from 0 to 1.
const TestSignals::SignalForm Column = TestSignals::SignalForm().range(0.0, 1.0);

// Hands back a writer that is configured and enabled but has no file yet; the caller chooses
// initialize or initializeOnDevice. An empty log root is enough for the device tests. The fixed
// start time of 1'700'000'000'123 ms shows up in the schema as 1700000000123000 µs.
std::unique_ptr<TdmxWriter> makeWriter(const QList<DataSignal> &columns, const QString &logRoot = {},
                                       const QString &interfaceName = QStringLiteral("Demo"))
{
    auto writer = std::make_unique<TdmxWriter>();
    writer->setLogRoot(logRoot);
    writer->setRunInfo(runId, QDateTime::fromMSecsSinceEpoch(1'700'000'000'123), interfaceName, QStringLiteral("bench-host"));
    writer->setColumns(columns);
    writer->setEnabled(true);
    return writer;
}

// The instance name stays "Demo" even where the writer was given another interface name, as in
// byteExactTinyRecording, and the rows are written all the same.
DataBatch batchOf(const QList<DataSample> &samples)
{
    DataBatch batch;
    batch.instanceName = QStringLiteral("Demo");
    batch.samples = samples;
    return batch;
}

// Rows lie one microsecond apart from firstTime on, and value v of row i is i * 10 + v. So
// ramp(300, 50) covers the times 300 to 349 with the values 0, 10, 20 up to 490. The values start
// again at 0 with each call; only the times tell two ramps apart.
DataBatch ramp(qint64 firstTime, int count, int values = 1)
{
    QList<DataSample> samples;
    for (int i = 0; i < count; ++i) {
        DataSample sample{firstTime + i, {}};
        for (int v = 0; v < values; ++v)
            sample.values.append(double(i * 10 + v));
        samples.append(sample);
    }
    return batchOf(samples);
}

// Copies the bytes instead of converting the number, so that a particular NaN pattern can be made.
double fromBits(quint64 bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Lets values be compared by pattern: a NaN then equals the same NaN, and -0.0 differs from 0.0,
// neither of which holds when doubles are compared with ==.
quint64 bitsOf(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// One row as it came back from a file: its time in microseconds and one bit pattern for each
// column, in column order.
struct ReadRow
{
    qint64 time;
    QList<quint64> bits;
};

// Flattens the recording into rows in file order. Records are passed to blockView without a look
// at their type, so this counts on views of anchors, reports and footers having no rows.
QList<ReadRow> allRows(const TdmxReader &reader)
{
    QList<ReadRow> rows;
    for (const Log::TdmxRecordRef &record : reader.records()) {
        const Log::TdmxBlockView view = reader.blockView(record);
        for (quint32 r = 0; r < view.rows; ++r) {
            ReadRow row{view.rowTime(r), {}};
            for (quint32 c = 0; c < view.columns; ++c)
                row.bits.append(bitsOf(view.rowValues(r)[c]));
            rows.append(row);
        }
    }
    return rows;
}

// Types in file order. The numbers met in these tests are 1 for a data block, 4 for the
// out-of-order report, 5 for the time anchor and 6 for the footer.
QList<quint16> recordTypes(const TdmxReader &reader)
{
    QList<quint16> types;
    for (const Log::TdmxRecordRef &record : reader.records())
        types.append(record.type);
    return types;
}

// A device that takes `capacity` bytes and then writes nothing more, like a full disk that cannot
// be truncated.
class FillingDevice : public QIODevice
{
public:
    // Opens itself, so a test can pass it straight to initializeOnDevice.
    explicit FillingDevice(qint64 capacity) : m_capacity(capacity) { open(QIODevice::WriteOnly); }
    QByteArray data;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // Takes what still fits and returns that smaller count; a call that finds no room returns -1.
    // With 2000 bytes of capacity and 1950 used, an offer of 100 bytes stores 50, and the next
    // offer fails. The error text is set only in the failing call, not in the one that takes a
    // part.
    qint64 writeData(const char *bytes, qint64 length) override
    {
        const qint64 room = qMax<qint64>(0, m_capacity - data.size());
        if (room == 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        const qint64 taken = qMin(room, length);
        data.append(bytes, taken);
        return taken;
    }

private:
    qint64 m_capacity;
};

// Limits the size of files this process may write, so that a real file gets a real short write.
class FileSizeLimit
{
public:
    // The limit holds for the whole process, so an object of this class should live just around
    // the writes that are meant to fail.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, the write
        // fails with an error instead, which is what the tests need. It has to be ignored before
        // the limit is lowered.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        // Only the soft limit goes down. The hard limit keeps its value, so the destructor can
        // raise the soft one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the constructor in reverse: the limit is lifted first, while the signal is still
    // ignored, and then the old handler returns.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    rlimit m_saved{};
    void (*m_previousHandler)(int) = nullptr;
};

} // namespace

// Qt Test runs the private slots as tests, in the order they are declared, and a slot ending in
// _data supplies the rows for the test of the same name.
class TdmxWriterTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void byteExactTinyRecording();
    void roundTripEveryDataType_data();
    void roundTripEveryDataType();
    void blockSizeThreshold_data();
    void blockSizeThreshold();
    void indexGroupsBlocks_data();
    void indexGroupsBlocks();
    void valuesFollowTheirNames_data();
    void valuesFollowTheirNames();
    void outOfOrderTimesAreClampedAndReported();
    void tickWritesBufferedRows();
    void everyTickWritesAtALowRate_data();
    void everyTickWritesAtALowRate();
    void disabledWriterAndEmptyRecording();

    void fileNamesInRunFolder();
    void initializeFailures_data();
    void initializeFailures();
    void exhaustedSequenceNumbers();

    void shortWriteOnDeviceStopsWithoutFooter();
    void shortWriteOnFileIsCutBackAndContinues();
    void shortWriteOnHeader();
    void failedFsyncIsReported();
    void destructorClosesInOrder();

private:
    // Shared by the rows of initializeFailures, as a log root and as the place for a blocking
    // file. Tests that create recordings on disk use a temporary folder of their own, so that
    // leftover files do not shift their sequence numbers.
    QTemporaryDir m_dir;
};

// Runs once before the tests. The two anchor values, wall time and steady time in microseconds,
// are the ones byteExactTinyRecording expects in the header, so they have to be set before a
// writer produces one.
void TdmxWriterTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    MonotonicClock::instance().setAnchor(1'699'999'999'000'000, 42'000'000'000);
}

// Builds the expected file piece by piece and compares each piece at its offset: header, time
// anchor, one block, footer, trailer. The creation time and the anchor's clocks cannot be known
// ahead, so they are read from the file, checked for plausibility and then put into the expected
// bytes.
void TdmxWriterTest::byteExactTinyRecording()
{
    const QList<DataSignal> columns{TestSignals::SignalForm(DataType::Float32).unit("1/min").description("Motor speed").range(0, 3000).dataSignal("rpm"),
                                    Column.typed(DataType::Bool).dataSignal("on")};
    // Declared before the writer here and in the other tests, so it is destroyed after it. A
    // writer that is still recording when it is destroyed closes the recording, and the device
    // must still exist then.
    QBuffer buffer;
    auto writer = makeWriter(columns, {}, QStringLiteral("Demo Sim #1"));
    buffer.open(QIODevice::WriteOnly);

    // Milliseconds times 1000 gives microseconds in whole milliseconds, the same steps that the
    // creation time in the header has.
    const qint64 before = QDateTime::currentMSecsSinceEpoch() * 1000;
    writer->initializeOnDevice(&buffer);
    // The third sample lacks a value for "on", which must come out as a NaN in the block below.
    writer->appendBatch(batchOf({{1000, {1.5, 1}}, {2000, {2.5, 0}}, {3000, {3.5}}}), {"rpm", "on"});
    writer->shutdown();
    const qint64 after = QDateTime::currentMSecsSinceEpoch() * 1000;
    const QByteArray file = buffer.data();

    // The keys are in alphabetical order and there are no spaces, as Qt's compact JSON output has
    // them. A new schema key has to be inserted at its sorted place.
    const QByteArray json = QByteArrayLiteral(
        R"({"columns":[{"description":"Motor speed","max":3000,"min":0,"name":"rpm","type":"float32","unit":"1/min"},)"
        R"({"max":1,"min":0,"name":"on","type":"bool","unit":""}],"device_id":"bench-host",)"
        R"("interface":{"name":"Demo Sim #1"},"schema_epoch":0,"session_id":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
        R"("session_start_wall_us":1700000000123000})");
    // The fixed part takes 64 bytes, and 64 + 7 = 71 rounds the sum with the JSON up to a multiple
    // of 8. For 450 bytes of JSON, (450 + 71) / 8 is 65, so the header is 520 bytes long, 6 of
    // them padding.
    const qint64 headerLength = ((json.size() + 71) / 8) * 8;

    QByteArray header("TDMX\r\n\x1A\n", 8);
    TdmxTestFile::put<quint16>(header, 1);
    TdmxTestFile::put<quint16>(header, 1);
    TdmxTestFile::put<quint32>(header, quint32(headerLength));
    TdmxTestFile::put<qint64>(header, 1'699'999'999'000'000);
    TdmxTestFile::put<qint64>(header, 42'000'000'000);
    // The creation time follows 8 bytes of magic, two 16-bit numbers, one 32-bit number and the
    // two 64-bit anchor values, so it starts at byte 32.
    const qint64 created = qFromLittleEndian<qint64>(file.constData() + 32);
    QVERIFY(created >= before && created <= after && created % 1000 == 0);
    TdmxTestFile::put<qint64>(header, created);
    // These are 16 bytes in RFC 4122 order, most significant byte first, unlike the little-endian
    // numbers read from this file.
    header += QUuid::fromString(runId).toRfc4122();
    TdmxTestFile::put<quint32>(header, quint32(json.size()));
    // The checksum covers the JSON text alone; the padding that follows it is left out.
    TdmxTestFile::put<quint32>(header, TdmxTestFile::crc(json));
    header += json;
    header.append(headerLength - header.size(), '\0');
    QCOMPARE(file.left(headerLength), header);

    // Time anchor: the wall and steady clock when it was written.
    const QByteArray anchorPayload = file.mid(headerLength + 16, 16);
    // The payload was cut from the file itself, behind the 16 bytes of record header: wall time
    // first, steady time 8 bytes later. Comparing the whole record afterwards therefore checks its
    // framing, while the clock values are checked here.
    const qint64 anchorWall = qFromLittleEndian<qint64>(anchorPayload.constData());
    QVERIFY(anchorWall >= before && anchorWall <= after);
    QVERIFY(qFromLittleEndian<qint64>(anchorPayload.constData() + 8) > 0);
    qint64 offset = headerLength;
    QCOMPARE(file.mid(offset, 32), TdmxTestFile::record(5, 1, anchorPayload));
    offset += 32;

    // The exact quiet NaN that stands for a missing value. Other NaN patterns would fail the byte
    // comparison.
    const double nan = fromBits(0x7FF8000000000000ull);
    const QByteArray block = TdmxTestFile::record(1, 0, TdmxTestFile::blockPayload({{1000, {1.5, 1}}, {2000, {2.5, 0}}, {3000, {3.5, nan}}}, 2));
    // A record header of 16 bytes, 8 bytes at the head of the block, then 24 bytes a row: an
    // 8-byte time and two 8-byte doubles. The Float32 and Bool columns take the same room as any
    // other.
    QCOMPARE(block.size(), 16 + 8 + 3 * 24);
    QCOMPARE(file.mid(offset, block.size()), block);
    const qint64 blockOffset = offset;
    offset += block.size();

    // One index entry describes the single block: first time 1000, its offset, last time 3000, 3
    // rows in 1 block. The totals of the recording follow with the same row count and times.
    const QByteArray footer = TdmxTestFile::record(6, 1, TdmxTestFile::footerPayload({{1000, blockOffset, 3000, 3, 1}}, 3, 1000, 3000));
    QCOMPARE(footer.size(), 16 + 64);
    QCOMPARE(file.mid(offset, footer.size()), footer);
    const qint64 footerOffset = offset;
    offset += footer.size();

    // Without a length, mid takes all that is left, so stray bytes behind the trailer would fail
    // here too.
    QCOMPARE(file.mid(offset), TdmxTestFile::trailer(footerOffset));
    QCOMPARE(writer->bytesWritten(), file.size());
    QCOMPARE(writer->status(), QStringLiteral("Idle"));
}

void TdmxWriterTest::roundTripEveryDataType_data()
{
    QTest::addColumn<bool>("portableChecksum");
    QTest::addRow("processor checksum") << false;
    QTest::addRow("portable checksum") << true;
}

// Feeds 400 random batches to the writer and keeps a model of the rows it should produce: late
// times raised, values sorted to their columns, gaps filled with NaN. The file must then match the
// model bit for bit.
void TdmxWriterTest::roundTripEveryDataType()
{
    QFETCH(bool, portableChecksum);
    // Holds the forced checksum code for as long as the writer works; while it is empty, the
    // default stays in use.
    std::optional<Crc32c::ScopedImplementation> forced;
    if (portableChecksum)
        forced.emplace(&Crc32c::portable);

    QList<DataSignal> columns;
    QStringList names;
    // Each column is named after its own type, so the list of names serves later as the list of
    // expected type strings in the schema.
    for (int type = 0; type <= 8; ++type) {
        const QString name = dataTypeToString(DataType(type));
        columns.append(Column.typed(DataType(type)).dataSignal(name));
        names.append(name);
    }
    // The batches name their values in another order, with one unknown name.
    QStringList batchNames = names;
    std::reverse(batchNames.begin(), batchNames.end());
    batchNames.insert(3, QStringLiteral("unknown"));

    // Infinities, signed zeros, a subnormal, a second NaN pattern and numbers outside the columns'
    // range from 0 to 1. They must come back unchanged whatever the type of the column, so
    // rounding, clipping or replacing a NaN would show up.
    const QList<double> specials{0.0, -0.0, 1e-310, -1e308, qInf(), -qInf(), qQNaN(),
                                 fromBits(0x7FF0000000000001ull), 255, -128, 4294967295.0};
    // The seed is fixed, so a failure comes back on the next run.
    QRandomGenerator generator(99);
    QList<ReadRow> expected;
    qint64 time = 1'700'000'000'000'000;
    qint64 lastWritten = 0;

    QTemporaryDir root;
    auto writer = makeWriter(columns, root.path());
    writer->initialize();
    QCOMPARE(writer->status(), QStringLiteral("Logging"));

    for (int b = 0; b < 400; ++b) {
        QList<DataSample> samples;
        const int count = 1 + int(generator.bounded(60));
        for (int s = 0; s < count; ++s) {
            // Steps run from 0 to 1999 µs, so equal timestamps can occur; they count as in order.
            time += generator.bounded(2000);
            qint64 sampleTime = time;
            if (generator.bounded(50) == 0)
                sampleTime -= 5000; // now and then a sample out of order
            DataSample sample{sampleTime, {}};
            // There are 10 batch names, so this gives 0 to 11 values: empty samples, short ones,
            // and some with one value more than there are names.
            const int valueCount = int(generator.bounded(batchNames.size() + 2));
            for (int v = 0; v < valueCount; ++v) {
                sample.values.append(generator.bounded(4) == 0 ? specials.at(generator.bounded(specials.size()))
                                                               : generator.generateDouble() * 1e6 - 5e5);
            }
            samples.append(sample);

            // The model of one row. A late sample takes the time of the row before it: after a row
            // at 10000, a sample at 5200 is expected at 10000. lastWritten lives outside the batch
            // loop because this also holds across batches and flushes.
            ReadRow row{qMax(sampleTime, lastWritten), QList<quint64>(names.size(), 0x7FF8000000000000ull)};
            lastWritten = row.time;
            // Values past the last name have no column, and "unknown" gives index -1; both are
            // dropped.
            for (int v = 0; v < qMin<int>(valueCount, batchNames.size()); ++v) {
                const int column = int(names.indexOf(batchNames.at(v)));
                if (column >= 0)
                    row.bits[column] = bitsOf(sample.values.at(v));
            }
            expected.append(row);
        }
        writer->appendBatch(batchOf(samples), batchNames);
        // Flushes after batches 0, 97, 194, 291 and 388, so that the rows are spread over several
        // blocks and the index has something to add up.
        if (b % 97 == 0)
            writer->flush();
    }
    writer->shutdown();
    // Ends the forced checksum before reading, so a file written with the portable code is checked
    // with the default one.
    forced.reset();

    TdmxReader reader;
    QVERIFY2(reader.open(writer->filePath()), qPrintable(reader.error()));
    QCOMPARE(reader.status(), TdmxReader::Status::Complete);
    QCOMPARE(reader.columnNames(), names);
    const QJsonArray schemaColumns = reader.schema().value("columns").toArray();
    for (int type = 0; type <= 8; ++type)
        QCOMPARE(schemaColumns.at(type).toObject().value("type").toString(), names.at(type));
    QCOMPARE(reader.sessionUuid(), QUuid::fromString(runId).toRfc4122());

    const QList<ReadRow> rows = allRows(reader);
    QCOMPARE(rows.size(), expected.size());
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows.at(i).time, expected.at(i).time);
        QCOMPARE(rows.at(i).bits, expected.at(i).bits);
    }
    QCOMPARE(reader.dataRows(), expected.size());
    QCOMPARE(reader.firstDataTUs(), expected.first().time);
    QCOMPARE(reader.lastDataTUs(), expected.last().time);
    QVERIFY(recordTypes(reader).contains(4)); // out-of-order report at shutdown

    // The footer's index equals the one rebuilt from the blocks.
    qint64 indexedRows = 0;
    // Summed over the entries, the rows must be complete, so no block may be missing from the
    // index.
    for (const Log::TdmxIndexEntry &entry : reader.indexEntries())
        indexedRows += entry.rows;
    QCOMPARE(indexedRows, expected.size());
    QByteArray withoutTrailer;
    {
        QFile file(writer->filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        withoutTrailer = file.readAll();
        // The trailer is the last 16 bytes and holds the footer's offset. Without it the reader
        // reports the recording as unterminated, even though the footer record is still there, and
        // the index has to come from the blocks.
        withoutTrailer.chop(16);
    }
    TdmxReader rebuilt;
    QVERIFY(rebuilt.openData(withoutTrailer));
    QCOMPARE(rebuilt.status(), TdmxReader::Status::Unterminated);
    QCOMPARE(rebuilt.indexEntries(), reader.indexEntries());
}

// The threshold is 4096 buffered rows, looked at after a whole batch was taken in. A batch is not
// split: 4000 and 96 rows together make one block of 4096, and 10000 rows at once make one of
// 10000.
void TdmxWriterTest::blockSizeThreshold_data()
{
    QTest::addColumn<QList<int>>("batchRows");
    QTest::addColumn<QList<int>>("blockRows"); // blocks written before shutdown

    QTest::addRow("4095 rows stay buffered") << QList<int>{4095} << QList<int>{};
    QTest::addRow("4096 rows are written") << QList<int>{4096} << QList<int>{4096};
    QTest::addRow("filled up by a second batch") << QList<int>{4000, 96} << QList<int>{4096};
    QTest::addRow("one large batch is one block") << QList<int>{10000} << QList<int>{10000};
}

// Sizes are compared before shutdown, which would write the remaining rows as well. The event loop
// does not run between the batches and the check, so no tick can write the 4095 buffered rows
// early.
void TdmxWriterTest::blockSizeThreshold()
{
    QFETCH(QList<int>, batchRows);
    QFETCH(QList<int>, blockRows);
    QBuffer buffer;
    auto writer = makeWriter(Column.dataSignals({"v"}));
    buffer.open(QIODevice::WriteOnly);
    writer->initializeOnDevice(&buffer);
    const qint64 start = writer->bytesWritten();

    qint64 time = 0;
    for (int rows : batchRows) {
        writer->appendBatch(ramp(time, rows), {"v"});
        time += rows;
    }
    // Each block adds 24 bytes of headers and 16 bytes a row, for the time and one double. A block
    // of 4096 rows makes 65560 bytes.
    qint64 expectedBytes = start;
    for (int rows : blockRows)
        expectedBytes += 16 + 8 + 16 * rows;
    QCOMPARE(writer->bytesWritten(), expectedBytes);
    QCOMPARE(buffer.data().size(), expectedBytes);
    writer->shutdown();
}

// The fifth block still joins an entry that already has 4000 rows; the sixth finds 5000 there and
// starts a new entry.
void TdmxWriterTest::indexGroupsBlocks_data()
{
    QTest::addColumn<int>("blocks");
    QTest::addColumn<EntryShapes>("entries");
    QTest::addRow("five blocks of 1000 rows") << 5 << EntryShapes{{5000, 5}};
    QTest::addRow("six blocks of 1000 rows") << 6 << EntryShapes{{5000, 5}, {1000, 1}};
}

// The flush after each batch forces a block of 1000 rows, which would otherwise stay below the
// 4096 rows that trigger a write.
void TdmxWriterTest::indexGroupsBlocks()
{
    QFETCH(int, blocks);
    QFETCH(EntryShapes, entries);
    QBuffer buffer;
    auto writer = makeWriter(Column.dataSignals({"v"}));
    buffer.open(QIODevice::WriteOnly);
    writer->initializeOnDevice(&buffer);
    for (int b = 0; b < blocks; ++b) {
        writer->appendBatch(ramp(b * 1000, 1000), {"v"});
        writer->flush();
    }
    writer->shutdown();

    TdmxReader reader;
    QVERIFY(reader.openData(buffer.data()));
    QCOMPARE(reader.status(), TdmxReader::Status::Complete);
    QCOMPARE(reader.indexEntries().size(), entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        QCOMPARE(int(reader.indexEntries().at(i).rows), entries.at(i).first);
        QCOMPARE(int(reader.indexEntries().at(i).blocks), entries.at(i).second);
    }
    QCOMPARE(reader.indexEntries().first().firstTimeUs, 0);
    // The times run on from batch to batch, so six blocks end at 5999.
    QCOMPARE(reader.indexEntries().last().lastTimeUs, blocks * 1000 - 1);
}

void TdmxWriterTest::valuesFollowTheirNames_data()
{
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QList<double>>("row"); // NaN where nothing was written

    // Marks the cells of the expected row that no value reached.
    const double n = qQNaN();
    QTest::addRow("same order") << QStringList{"a", "b"} << QStringList{"a", "b"} << QList<double>{1, 2} << QList<double>{1, 2};
    QTest::addRow("same order, fewer values") << QStringList{"a", "b"} << QStringList{"a", "b"} << QList<double>{1}
                                              << QList<double>{1, n};
    QTest::addRow("same order, more values than columns") << QStringList{"a", "b"} << QStringList{"a", "b", "c"}
                                                          << QList<double>{1, 2, 3} << QList<double>{1, 2};
    // Both 1 and 3 are meant for "a"; the later value wins, which gives 3 and 2.
    QTest::addRow("a later name repeats a column") << QStringList{"a", "b"} << QStringList{"a", "b", "a"}
                                                   << QList<double>{1, 2, 3} << QList<double>{3, 2};
    QTest::addRow("other order") << QStringList{"a", "b"} << QStringList{"b", "a"} << QList<double>{1, 2} << QList<double>{2, 1};
    QTest::addRow("fewer values than names") << QStringList{"a", "b", "c"} << QStringList{"a", "b", "c"} << QList<double>{1}
                                             << QList<double>{1, n, n};
    QTest::addRow("values beyond the names") << QStringList{"a", "b"} << QStringList{"a"} << QList<double>{1, 2, 3}
                                             << QList<double>{1, n};
    QTest::addRow("unknown name drops its value") << QStringList{"a", "b"} << QStringList{"x", "b"} << QList<double>{1, 2}
                                                  << QList<double>{n, 2};
    // With two columns called "a", the value goes to the one at index 2, and the first keeps its
    // NaN.
    QTest::addRow("repeated column name goes to the later one") << QStringList{"a", "b", "a"} << QStringList{"a", "b"}
                                                                << QList<double>{1, 2} << QList<double>{n, 2, 1};
}

// Writes the same values twice under the same names and expects the same row both times, once with
// a fresh mapping from names to columns and once with the kept one.
void TdmxWriterTest::valuesFollowTheirNames()
{
    QFETCH(QStringList, columns);
    QFETCH(QStringList, names);
    QFETCH(QList<double>, values);
    QFETCH(QList<double>, row);
    QBuffer buffer;
    auto writer = makeWriter(Column.dataSignals(columns));
    buffer.open(QIODevice::WriteOnly);
    writer->initializeOnDevice(&buffer);
    writer->appendBatch(batchOf({{5, values}}), names);
    writer->appendBatch(batchOf({{6, values}}), names); // the cached mapping gives the same row
    writer->shutdown();

    TdmxReader reader;
    QVERIFY(reader.openData(buffer.data()));
    const QList<ReadRow> rows = allRows(reader);
    QCOMPARE(rows.size(), 2);
    for (const ReadRow &read : rows) {
        QCOMPARE(read.bits.size(), row.size());
        // An expected NaN is replaced by the one pattern the writer uses for missing values, so
        // the check does not depend on the bits of qQNaN.
        for (int c = 0; c < row.size(); ++c)
            QCOMPARE(read.bits.at(c), std::isnan(row.at(c)) ? 0x7FF8000000000000ull : bitsOf(row.at(c)));
    }
}

// Goes through two reports: one written by a tick while recording, one written by shutdown. A late
// row is kept with a raised time, and the report keeps the time the sample really had.
void TdmxWriterTest::outOfOrderTimesAreClampedAndReported()
{
    QBuffer buffer;
    auto writer = makeWriter(Column.dataSignals({"v"}));
    buffer.open(QIODevice::WriteOnly);
    writer->initializeOnDevice(&buffer);
    const qint64 start = writer->bytesWritten();
    writer->appendBatch(batchOf({{10, {1}}, {20, {2}}, {15, {3}}, {30, {4}}}), {"v"});

    // The next tick writes the rows and the report.
    QTRY_COMPARE_WITH_TIMEOUT(buffer.data().size(), start + (16 + 8 + 4 * 16) + (16 + 32), 5000);
    TdmxReader reader;
    QVERIFY(reader.openData(buffer.data()));
    // The report comes with the tick after the late sample, in front of or behind the block.
    QList<quint16> types = recordTypes(reader);
    // Sorted because the order of block and report depends on the tick; the anchor, the block and
    // the report must each be there once.
    std::sort(types.begin(), types.end());
    QCOMPARE(types, (QList<quint16>{1, 4, 5}));
    const QList<ReadRow> rows = allRows(reader);
    QCOMPARE(rows.size(), 4);
    // The sample at 15 arrived after the one at 20, so it is stored at 20; the one at 30 is not
    // affected.
    QCOMPARE((QList<qint64>{rows[0].time, rows[1].time, rows[2].time, rows[3].time}), (QList<qint64>{10, 20, 20, 30}));
    // The result is used without a test for the end: the comparison of types above leaves the
    // function if there is no record of type 4.
    const Log::TdmxRecordRef report = *std::find_if(reader.records().cbegin(), reader.records().cend(),
                                                    [](const Log::TdmxRecordRef &r) { return r.type == 4; });
    QCOMPARE(report.payloadLength, 32u);
    // The first two fields hold the sample's own time of 15, not the 20 it was stored with. The
    // third is the number of late samples.
    QCOMPARE(qFromLittleEndian<quint64>(report.payload), 15u);
    QCOMPARE(qFromLittleEndian<quint64>(report.payload + 8), 15u);
    QCOMPARE(qFromLittleEndian<quint64>(report.payload + 16), 1u);
    QCOMPARE(qFromLittleEndian<qint32>(report.payload + 24), 0);

    // Equal timestamps are in order; a late sample at shutdown is reported by shutdown itself.
    writer->appendBatch(batchOf({{30, {5}}, {25, {6}}}), {"v"});
    writer->shutdown();
    QVERIFY(reader.openData(buffer.data()));
    // Skips the first three records, which were checked above. What shutdown adds is the block,
    // the report and the footer, in this fixed order.
    QCOMPARE(recordTypes(reader).mid(3), (QList<quint16>{1, 4, 6}));
    QCOMPARE(qFromLittleEndian<quint64>(reader.records().at(4).payload), 25u);
    // One again, not two: the count starts afresh after a report. The sample at 30 that equals the
    // last time is not counted.
    QCOMPARE(qFromLittleEndian<quint64>(reader.records().at(4).payload + 16), 1u);
}

// Shows that three rows, far below the block threshold, reach the device without a flush, as soon
// as the event loop lets a tick run.
void TdmxWriterTest::tickWritesBufferedRows()
{
    QBuffer buffer;
    auto writer = makeWriter(Column.dataSignals({"v"}));
    buffer.open(QIODevice::WriteOnly);
    // Attached before the file is opened, so the count of one below also shows that writing the
    // header and the anchor announces no size.
    QSignalSpy sizes(writer.get(), &TdmxWriter::currentFileSizeChanged);
    writer->initializeOnDevice(&buffer);
    const qint64 start = writer->bytesWritten();
    writer->appendBatch(ramp(0, 3), {"v"});
    QCOMPARE(writer->bytesWritten(), start);
    QTRY_COMPARE_WITH_TIMEOUT(writer->bytesWritten(), start + 16 + 8 + 3 * 16, 5000);
    QCOMPARE(sizes.count(), 1);
    QCOMPARE(sizes.first().first().toLongLong(), writer->bytesWritten());
    writer->shutdown();
}

// The gaps are repeated in turn. The rows {262, 238} and {290, 210} give an even tick every 500 ms
// and an odd one that comes 12 or 40 ms late.
void TdmxWriterTest::everyTickWritesAtALowRate_data()
{
    QTest::addColumn<QList<int>>("tickGaps"); // ms between ticks, repeated
    QTest::addColumn<int>("fullBatchAt"); // ms at which one batch fills the buffer; -1 for none

    QTest::addRow("ticks on time") << QList<int>{250} << -1;
    QTest::addRow("ticks a little early") << QList<int>{238} << -1;
    QTest::addRow("early and late in turn") << QList<int>{262, 238} << -1;
    QTest::addRow("a late tick, then one on time") << QList<int>{290, 210} << -1;
    QTest::addRow("a full buffer just before a tick") << QList<int>{250} << 960;
}

// 100 rows a second, one every 10 ms, under ticks whose times the test sets on the writer's own
// clock: the blocks' row times show how long a row waited for the disk, whatever the machine does.
void TdmxWriterTest::everyTickWritesAtALowRate()
{
    QFETCH(QList<int>, tickGaps);
    QFETCH(int, fullBatchAt);
    constexpr qint64 RunMs = 5000;
    // Just above the longest gap of 290 ms, and well below two gaps of 250 or 238 ms, so a tick
    // that skips its write makes the test fail.
    constexpr qint64 LongestWaitMs = 300;

    QBuffer buffer;
    auto writer = makeWriter(Column.dataSignals({"v"}));
    qint64 clockMs = 0;
    writer->setScheduleClock([&clockMs] { return clockMs; });
    buffer.open(QIODevice::WriteOnly);
    writer->initializeOnDevice(&buffer);

    qint64 nextTick = tickGaps.first();
    int ticks = 0;
    qint64 rows = 0;
    // Each round is one millisecond of the writer's clock. The row for that moment is appended
    // before the tick, so a tick at 500 also writes the row of 500.
    for (; clockMs <= RunMs; ++clockMs) {
        const qint64 timeUs = clockMs * 1000;
        if (clockMs % 10 == 0)
            writer->appendBatch(batchOf({{timeUs, {double(rows++)}}}), {"v"});
        if (clockMs == fullBatchAt) {
            // Reaches the block threshold at once, so the rows are written without a tick. All
            // 4096 share one timestamp, which counts as in order.
            writer->appendBatch(batchOf(QList<DataSample>(4096, DataSample{timeUs, {-1.0}})), {"v"});
            rows += 4096;
        }
        if (clockMs == nextTick) {
            // Calls the slot by its name and directly, so its write is finished on return. The
            // event loop does not run in this loop, so the real timer adds no ticks.
            QVERIFY(QMetaObject::invokeMethod(writer.get(), "onTick", Qt::DirectConnection));
            ++ticks;
            // With the gaps 262 and 238 the ticks fall at 262, 500, 762 and 1000: the first gap
            // was used before the loop, so the counter already points to the second one here.
            nextTick += tickGaps.at(ticks % tickGaps.size());
        }
    }

    TdmxReader reader;
    // Read before shutdown, which would write the rows still waiting and hide a tick that wrote
    // nothing.
    QVERIFY(reader.openData(buffer.data()));
    qint64 previousLastRowMs = 0;
    qint64 written = 0;
    for (const Log::TdmxRecordRef &record : reader.records()) {
        if (record.type != Log::TdmxFormat::DataBlock)
            continue;
        const Log::TdmxBlockView block = reader.blockView(record);
        const qint64 lastRowMs = block.rowTime(block.rows - 1) / 1000;
        // Compares the last rows of neighbouring blocks, because a block's last row is about as
        // old as the moment of its write.
        QVERIFY2(lastRowMs - previousLastRowMs <= LongestWaitMs,
                 qPrintable(QStringLiteral("no block between the rows of %1 ms and %2 ms")
                                    .arg(previousLastRowMs)
                                    .arg(lastRowMs)));
        previousLastRowMs = lastRowMs;
        written += block.rows;
    }
    // Covers the end of the run, where no further block follows. With gaps of 238 ms the last tick
    // is at 4998, its newest row is from 4990, and 10 ms remain.
    QVERIFY2(RunMs - previousLastRowMs <= LongestWaitMs,
             qPrintable(QStringLiteral("the rows after %1 ms wait for the disk").arg(previousLastRowMs)));
    writer->shutdown();
    QVERIFY(reader.openData(buffer.data()));
    // After shutdown no row may be missing: 501 single rows, and 4096 more in the case with the
    // full batch.
    QCOMPARE(reader.dataRows(), rows);
    QVERIFY(written > 0);
}

// A disabled writer still writes the header and the time anchor, but drops the rows, even 5000 of
// them, which would otherwise make a block. With no rows there is no footer either, so the reader
// finds the recording unterminated.
void TdmxWriterTest::disabledWriterAndEmptyRecording()
{
    QBuffer buffer;
    auto writer = makeWriter(Column.dataSignals({"v"}));
    writer->setEnabled(false);
    buffer.open(QIODevice::WriteOnly);
    writer->initializeOnDevice(&buffer);
    writer->appendBatch(ramp(0, 5000), {"v"});
    writer->flush();
    writer->shutdown();
    writer->shutdown(); // finds the file closed

    TdmxReader reader;
    QVERIFY(reader.openData(buffer.data()));
    QCOMPARE(reader.status(), TdmxReader::Status::Unterminated);
    QCOMPARE(recordTypes(reader), (QList<quint16>{5}));
    QCOMPARE(reader.dataRows(), 0);
    QCOMPARE(buffer.data().size(), qint64(reader.headerLength()) + 32);
    QCOMPARE(writer->status(), QStringLiteral("Idle"));
}

// Takes the first two file names beforehand and expects the writer to move on to number 002. The
// space and the "#" of the interface name become single underscores in the file name.
void TdmxWriterTest::fileNamesInRunFolder()
{
    QTemporaryDir root;
    const QString folder = Log::runDirectory(root.path(), runId);
    QVERIFY(QDir().mkpath(folder));
    for (const char *taken : {"Demo_Sim_1-000.tdmx", "Demo_Sim_1-001.tdmx"}) {
        QFile file(QDir(folder).filePath(taken));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Content that must still be there at the end, which proves that the taken files were
        // neither truncated nor overwritten.
        file.write("keep");
    }

    auto writer = makeWriter(Column.dataSignals({"v"}), root.path(), QStringLiteral("Demo Sim #1"));
    QSignalSpy created(writer.get(), &TdmxWriter::fileCreated);
    // Qt Test fails the test if an announced message does not appear, so these two lines also
    // require one refusal for each taken file.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("TdmxWriter: refusing to overwrite existing file .*-000.tdmx\""));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("TdmxWriter: refusing to overwrite existing file .*-001.tdmx\""));
    writer->initialize();
    const QString expected = QDir(folder).filePath(QStringLiteral("Demo_Sim_1-002.tdmx"));
    QCOMPARE(writer->filePath(), expected);
    QCOMPARE(created.count(), 1);
    QCOMPARE(created.first().at(0).toString(), runId);
    QCOMPARE(created.first().at(1).toString(), expected);
    writer->shutdown();

    for (const char *taken : {"Demo_Sim_1-000.tdmx", "Demo_Sim_1-001.tdmx"}) {
        QFile file(QDir(folder).filePath(taken));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep"));
    }
}

void TdmxWriterTest::initializeFailures_data()
{
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("logRoot");
    QTest::addColumn<QString>("runIdOverride");
    QTest::addColumn<QString>("message"); // a regular expression

    // A plain file used as log root: no folder can be created below it, whatever rights the test
    // runs with.
    const QString blocker = m_dir.filePath(QStringLiteral("a-file"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));

    QTest::addRow("no columns") << QStringList{} << m_dir.path() << QString() << "^no signals configured for interface 'Demo'$";
    QTest::addRow("no log root") << QStringList{"v"} << QString() << QString() << "^no log root set for interface 'Demo'$";
    QTest::addRow("run folder cannot be made") << QStringList{"v"} << blocker << QString()
                                               << QStringLiteral("^could not create log directory: %1/sessions/%2$")
                                                      .arg(QRegularExpression::escape(blocker), runId);
    // A run folder in which no file can be made, even by root.
    QTest::addRow("file cannot be made") << QStringList{"v"} << m_dir.path() << "../../../../../../../../../../proc/self"
                                         << "^could not open [/.]*/proc/self/Demo-000.tdmx: .+";
}

// Each row must give exactly one error with the expected text, and no fileCreated signal.
// Afterwards batches and shutdown have to be harmless and must leave the status at Error.
void TdmxWriterTest::initializeFailures()
{
    QFETCH(QStringList, columns);
    QFETCH(QString, logRoot);
    QFETCH(QString, runIdOverride);
    QFETCH(QString, message);

    auto writer = makeWriter(Column.dataSignals(columns), logRoot);
    // The run id is part of the folder path, so the override moves the recording into /proc/self,
    // a folder that exists but takes no new files.
    if (!runIdOverride.isEmpty())
        writer->setRunInfo(runIdOverride, QDateTime::currentDateTime(), QStringLiteral("Demo"), QStringLiteral("h"));
    QSignalSpy errors(writer.get(), &TdmxWriter::errorOccurred);
    QSignalSpy created(writer.get(), &TdmxWriter::fileCreated);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^TdmxWriter: "));
    writer->initialize();

    QCOMPARE(errors.count(), 1);
    QVERIFY2(QRegularExpression(message).match(errors.first().first().toString()).hasMatch(),
             qPrintable(errors.first().first().toString()));
    QCOMPARE(writer->status(), QStringLiteral("Error"));
    QCOMPARE(created.count(), 0);
    writer->appendBatch(ramp(0, 10000), {"v"});
    writer->shutdown();
    QCOMPARE(writer->status(), QStringLiteral("Error"));
}

// Occupies the numbers 0 to 999 under the name "x". The interface is called "__x__", so the
// refusals also show that underscores at both ends are dropped from file names.
void TdmxWriterTest::exhaustedSequenceNumbers()
{
    QTemporaryDir root;
    const QString folder = Log::runDirectory(root.path(), runId);
    QVERIFY(QDir().mkpath(folder));
    for (int n = 0; n < 1000; ++n) {
        QFile file(QDir(folder).filePath(Log::recordingFileName(QStringLiteral("x"), n)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    // Static because a message handler is a plain function pointer, and the lambda can therefore
    // capture nothing. The value outlives the call, so it is set to 0 separately.
    static int refusals = 0;
    refusals = 0;
    // Takes the place of Qt Test's own handler, so the 1000 refusals are counted and not printed.
    // The old handler is put back before the checks, since a failing check leaves the function at
    // once.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        if (text.startsWith(QStringLiteral("TdmxWriter: refusing to overwrite existing file")))
            ++refusals;
    });
    auto writer = makeWriter(Column.dataSignals({"v"}), root.path(), QStringLiteral("__x__"));
    QSignalSpy errors(writer.get(), &TdmxWriter::errorOccurred);
    writer->initialize();
    qInstallMessageHandler(previous);

    QCOMPARE(refusals, 1000);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().toString(), QStringLiteral("exhausted 1000 sequence numbers for interface '__x__'"));
    QVERIFY(writer->filePath().isEmpty());
}

void TdmxWriterTest::shortWriteOnDeviceStopsWithoutFooter()
{
    // Room for the header and the time anchor, but not for the block of 5000 rows below, which
    // needs 80024 bytes.
    FillingDevice device(2000);
    auto writer = makeWriter(Column.dataSignals({"v"}));
    QSignalSpy errors(writer.get(), &TdmxWriter::errorOccurred);
    writer->initializeOnDevice(&device);
    QCOMPARE(writer->status(), QStringLiteral("Logging"));
    const qint64 goodBytes = writer->bytesWritten();

    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^TdmxWriter: \"short write: No space left on device\""));
    writer->appendBatch(ramp(0, 5000), {"v"}); // one block far larger than the room left
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().toString(), QStringLiteral("short write: No space left on device"));
    QCOMPARE(writer->status(), QStringLiteral("Error"));
    // Counts whole records only; the part of the block that the device did take is not included.
    QCOMPARE(writer->bytesWritten(), goodBytes);

    // Stopped: nothing more is appended after the torn block, and no footer claims offsets.
    const qint64 deviceBytes = device.data.size();
    writer->appendBatch(ramp(6000, 10), {"v"});
    writer->flush();
    writer->shutdown();
    QCOMPARE(device.data.size(), deviceBytes);
    QCOMPARE(writer->status(), QStringLiteral("Error"));

    TdmxReader reader;
    // The torn block at the end is not reported as a record: the reader finds the time anchor and
    // nothing else.
    QVERIFY(reader.openData(device.data));
    QCOMPARE(reader.status(), TdmxReader::Status::Unterminated);
    QCOMPARE(recordTypes(reader), (QList<quint16>{5}));
}

// Unlike a plain device, a real file can be cut back to its last whole record. The writer can
// therefore go on after a failure and still end with a valid footer.
void TdmxWriterTest::shortWriteOnFileIsCutBackAndContinues()
{
    QTemporaryDir root;
    auto writer = makeWriter(Column.dataSignals({"v"}), root.path());
    QSignalSpy errors(writer.get(), &TdmxWriter::errorOccurred);
    writer->initialize();
    writer->appendBatch(ramp(0, 100), {"v"});
    writer->flush();
    const qint64 goodBytes = writer->bytesWritten();

    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^TdmxWriter: \"short write: "));
    {
        // Leaves room for 1000 more bytes. The limit ends with this inner block, so the next write
        // can succeed.
        const FileSizeLimit limit(rlim_t(goodBytes + 1000));
        writer->appendBatch(ramp(100, 200), {"v"});
        writer->flush(); // 3224 bytes do not fit under the limit
    }
    QCOMPARE(errors.count(), 1);
    QVERIFY(errors.first().first().toString().startsWith(QStringLiteral("short write: ")));
    QCOMPARE(writer->status(), QStringLiteral("Error"));
    QCOMPARE(writer->bytesWritten(), goodBytes);
    // Looks at the file on disk as well, because the writer's own count would not show a torn
    // rest.
    QCOMPARE(QFileInfo(writer->filePath()).size(), goodBytes);

    // The next block fits again: the writer says so once and goes on.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^TdmxWriter: writing \".*\" again after a failure$"));
    writer->appendBatch(ramp(300, 50), {"v"});
    writer->flush();
    QCOMPARE(writer->status(), QStringLiteral("Logging"));
    writer->shutdown();
    QCOMPARE(errors.count(), 1);

    TdmxReader reader;
    QVERIFY(reader.open(writer->filePath()));
    QCOMPARE(reader.status(), TdmxReader::Status::Complete);
    // The first 100 rows and the last 50. The 200 rows of the failed block are lost; they are not
    // kept for a later try.
    QCOMPARE(reader.dataRows(), 150);
    QCOMPARE(reader.indexEntries().size(), 1);
    QCOMPARE(reader.indexEntries().first().rows, 150u);
    QCOMPARE(reader.indexEntries().first().blocks, 2u);
    // Record 0 is the anchor and record 1 the first block, so this is the block written after the
    // failure. It starts at 300 and not at 100.
    const Log::TdmxBlockView second = reader.blockView(reader.records().at(2));
    QCOMPARE(second.rowTime(0), 300);
}

void TdmxWriterTest::shortWriteOnHeader()
{
    QTemporaryDir root;
    auto writer = makeWriter(Column.dataSignals({"v"}), root.path());
    QSignalSpy errors(writer.get(), &TdmxWriter::errorOccurred);
    QSignalSpy created(writer.get(), &TdmxWriter::fileCreated);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^TdmxWriter: \"short write on header: "));
    {
        // Less than the 64 fixed bytes of the header, so the very first write to the file falls
        // short.
        const FileSizeLimit limit(40);
        writer->initialize();
    }
    QCOMPARE(errors.count(), 1);
    QVERIFY(errors.first().first().toString().startsWith(QStringLiteral("short write on header: ")));
    QCOMPARE(writer->status(), QStringLiteral("Error"));
    // The path stays known after the failure, but the file is not announced through fileCreated.
    QVERIFY(!writer->filePath().isEmpty());
    QCOMPARE(created.count(), 0);
    writer->appendBatch(ramp(0, 10000), {"v"});
    writer->shutdown();
    // The torn header was cut back; the file stays, empty.
    QVERIFY(QFileInfo::exists(writer->filePath()));
    QCOMPARE(QFileInfo(writer->filePath()).size(), 0);
}

// Uses a pipe because it accepts writes but cannot be synced, so fsync fails while writing itself
// works.
void TdmxWriterTest::failedFsyncIsReported()
{
    int fds[2];
    QVERIFY(::pipe(fds) == 0);
    QFile pipeEnd;
    // The QFile now owns the write end and closes it; the read end is left to the guard below.
    QVERIFY(pipeEnd.open(fds[1], QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle));
    // The read end stays open for the whole test, though nothing reads from it. Writing to a pipe
    // without a reader would fail, and the test would meet the wrong error.
    const auto closeReadEnd = qScopeGuard([&] { ::close(fds[0]); });

    auto writer = makeWriter(Column.dataSignals({"v"}));
    QSignalSpy errors(writer.get(), &TdmxWriter::errorOccurred);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^TdmxWriter: \"fsync failed: "));
    writer->initializeOnDevice(&pipeEnd); // a pipe cannot be synced
    QCOMPARE(errors.count(), 1);
    QCOMPARE(writer->status(), QStringLiteral("Error"));

    // Still failing: reported each time, logged only when the fault began.
    static int logged = 0;
    logged = 0;
    // Counts any message, not only those of the writer. The expected first one was logged before
    // this point, so the counter must stay at 0.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {
        ++logged;
    });
    // A guard, because a failing check leaves the function early and the handler must not stay
    // installed for the next test.
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    writer->requestSync();
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 2, 5000); // collected by a tick
    QVERIFY(errors.at(1).first().toString().startsWith(QStringLiteral("fsync failed: ")));

    writer->shutdown();
    // The sync at shutdown fails as well and is reported as the third error.
    QCOMPARE(errors.count(), 3);
    QCOMPARE(logged, 0);
}

// Leaves out shutdown on purpose. Ten rows are far below the block threshold, so they and the
// footer can only come from the destructor.
void TdmxWriterTest::destructorClosesInOrder()
{
    QTemporaryDir root;
    QString path;
    {
        auto writer = makeWriter(Column.dataSignals({"v"}), root.path());
        writer->initialize();
        writer->appendBatch(ramp(0, 10), {"v"});
        // Fetched while the writer still exists; the file is opened after it is gone.
        path = writer->filePath();
    }
    TdmxReader reader;
    QVERIFY(reader.open(path));
    QCOMPARE(reader.status(), TdmxReader::Status::Complete);
    QCOMPARE(reader.dataRows(), 10);
}

// Provides an application object without a GUI, which the timers behind the ticks need.
QTEST_GUILESS_MAIN(TdmxWriterTest)
#include "tst_tdmxwriter.moc"
