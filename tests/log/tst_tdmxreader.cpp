/*
 * Exercises the .tdmx reader on files built in memory, some well formed, others cut, flipped or
 * forged at chosen bytes. A file is a header with a JSON schema, then records of a 16-byte head
 * and a payload, then a 16-byte trailer if it was closed in order. A typical test opens such bytes
 * and checks the status, the damaged ranges and the surviving rows together. An intact closed file
 * is Complete, one that merely stops is Unterminated, and one with an unreadable stretch before
 * readable data is Damaged. Methods ending in _data supply the table for the test of the same
 * name.
 */
#include "log/tdmxreader.h"
#include "tests/log/tdmxtestfile.h"

#include <QTemporaryDir>
#include <QtTest>

using Log::TdmxReader;
using Status = Log::TdmxReader::Status;
using EntryShapes = QList<QPair<int, int>>; // rows, blocks

Q_DECLARE_METATYPE(Log::TdmxReader::Status)

namespace {

// Values are derived from the time, so a test can tell from a value which row and column it came
// from: the second row of rows(110, 3) has time 111 and the values 111.0 and 111.1.
QList<TestRow> rows(qint64 firstTime, int count, int columns = 2)
{
    QList<TestRow> result;
    for (int i = 0; i < count; ++i) {
        TestRow row{firstTime + i, {}};
        for (int c = 0; c < columns; ++c)
            row.values.append(firstTime + i + c / 10.0);
        result.append(row);
    }
    return result;
}

const QByteArray oneColumnSchema = QByteArrayLiteral(R"({"columns":[{"name":"v"}]})");

// A small file closed in order: anchor, three blocks of three rows, an out-of-order report, footer, trailer.
struct SmallFile
{
    TdmxTestFile file;
    QList<qint64> blockOffsets;
    qint64 footerOffset = 0;

    // The blocks hold the times 100 to 102, 110 to 112 and 120 to 122. Each payload takes 8 + 3 *
    // 24 = 80 bytes and each record 96, and the tests use these sizes to hit chosen bytes. The
    // footer carries a single index entry that covers all three blocks.
    SmallFile()
    {
        file.appendAnchor();
        for (int b = 0; b < 3; ++b)
            blockOffsets.append(file.appendBlock(rows(100 + 10 * b, 3)));
        QByteArray report;
        TdmxTestFile::put<quint64>(report, 5);
        TdmxTestFile::put<quint64>(report, 6);
        TdmxTestFile::put<quint64>(report, 2);
        TdmxTestFile::put<quint64>(report, 0);
        file.append(4, 1, report);
        footerOffset = file.appendFooter({{100, blockOffsets.first(), 122, 9, 3}}, 9, 100, 122);
        file.appendTrailer(footerOffset);
    }
};

// Leaves out the payload pointer, so that records read from two different buffers can be compared.
struct RecordKey
{
    quint16 type;
    qint64 offset;
    quint32 length;
    bool operator==(const RecordKey &o) const { return type == o.type && offset == o.offset && length == o.length; }
};

QList<RecordKey> keys(const TdmxReader &reader)
{
    QList<RecordKey> result;
    for (const Log::TdmxRecordRef &record : reader.records())
        result.append({record.type, record.fileOffset, record.payloadLength});
    return result;
}

// Compares addresses, so it only works when data is the very array the reader was opened with and
// has not been changed since; constData() does not detach it.
bool recordsInsideData(const TdmxReader &reader, const QByteArray &data)
{
    const auto *begin = reinterpret_cast<const uchar *>(data.constData());
    for (const Log::TdmxRecordRef &record : reader.records()) {
        if (record.payload < begin || record.payload + record.payloadLength > begin + data.size())
            return false;
    }
    return true;
}

} // namespace

class TdmxReaderTest : public QObject
{
    Q_OBJECT
private slots:
    void openFailures_data();
    void openFailures();
    void unusualHeadersOpen_data();
    void unusualHeadersOpen();
    void fileOnDisk();
    void endingOfAFile_data();
    void endingOfAFile();

    void completeFile();
    void emptyRecording();
    void cutInLastRecordIsUnterminated();
    void flippedPayloadByteSkipsOneBlock();
    void blockWithWrongShapeIsOneDamagedRange();
    void zeroRowBlockAddsNothing();
    void blockHandlerSeesAcceptedBlocks();
    void emptyPayloadIgnoresPayloadCrc();
    void endMarkerWithUnreadableTailIsDamaged_data();
    void endMarkerWithUnreadableTailIsDamaged();
    void markerInShortFileIsNoEndMarker();
    void headerLengthOverRecordsIsDamaged();
    void footerIndexMustPointAtBlocks();
    void craftedHeadersAreCheckedInLinearWork_data();
    void craftedHeadersAreCheckedInLinearWork();
    void craftedLengthsStayInsideFile_data();
    void craftedLengthsStayInsideFile();
    void indexRebuiltFromBlocks_data();
    void indexRebuiltFromBlocks();

    void truncationAtEveryLength();
    void flippedByteAtEveryOffset();
};

void TdmxReaderTest::openFailures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    const QByteArray good = TdmxTestFile(oneColumnSchema).bytes;
    // Overwrites bytes in a fresh copy without changing the length, so each row breaks one field
    // and leaves the rest valid.
    auto patched = [&](int offset, QByteArray with) { return QByteArray(good).replace(offset, with.size(), with); };
    auto u32 = [](quint32 v) { QByteArray b; TdmxTestFile::put<quint32>(b, v); return b; };

    QTest::addRow("63 bytes") << good.left(63) << "file is shorter than a header (63 bytes)";
    QTest::addRow("empty") << QByteArray() << "file is shorter than a header (0 bytes)";
    QTest::addRow("magic") << patched(0, "TDMY") << "not a .tdmx: magic mismatch";
    QTest::addRow("version 2") << TdmxTestFile::header(oneColumnSchema, 2) << "format version 2 is newer than this build supports (1)";
    QTest::addRow("big-endian") << TdmxTestFile::header(oneColumnSchema, 1, 0) << "big-endian .tdmx files are not supported";
    QTest::addRow("flags without bit 0") << TdmxTestFile::header(oneColumnSchema, 1, 2) << "big-endian .tdmx files are not supported";
    // 56 is a multiple of 8 and fails only for being below 64. In the next row 92 is large enough
    // for the 26-byte schema, which ends at byte 90, and fails only for not being a multiple of 8.
    QTest::addRow("header length below 64") << patched(12, u32(56)) << "header length 56 is not usable";
    QTest::addRow("header length not a multiple of 8") << patched(12, u32(92)) << "header length 92 is not usable";
    QTest::addRow("header length beyond the file") << patched(12, u32(good.size() + 8))
                                                   << QStringLiteral("header length %1 is not usable").arg(good.size() + 8);
    QTest::addRow("header length near 4 GiB") << patched(12, u32(0xFFFFFFF8u)) << "header length 4294967288 is not usable";
    QTest::addRow("schema past the end") << patched(56, u32(good.size())) << "schema runs past the end of the file";
    // The sum must not be taken in 32 bits: 64 + 0xFFFFFFF0 would wrap to 48, which lies inside
    // the file.
    QTest::addRow("schema length near 4 GiB") << patched(56, u32(0xFFFFFFF0u)) << "schema runs past the end of the file";
    // Byte 70 is the seventh byte of the schema text, which starts at byte 64.
    QTest::addRow("schema CRC") << patched(70, "X") << QString::fromUtf8("schema CRC mismatch \u2014 the header is damaged");
    // The schema checksum is right here, as the error shows: the JSON is parsed only once the
    // checksum has passed.
    QTest::addRow("schema not JSON") << TdmxTestFile::header("{\"columns\":") << "schema JSON: unterminated object";
    QTest::addRow("empty columns") << TdmxTestFile::header(R"({"columns":[]})") << "schema declares no columns";
    QTest::addRow("no columns member") << TdmxTestFile::header(R"({"interface":{}})") << "schema declares no columns";
    QTest::addRow("schema not an object") << TdmxTestFile::header("[1,2]") << "schema declares no columns";
}

void TdmxReaderTest::openFailures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    TdmxReader reader;
    QVERIFY(!reader.openData(bytes));
    QCOMPARE(reader.status(), Status::Failed);
    QCOMPARE(reader.error(), error);
}

void TdmxReaderTest::unusualHeadersOpen_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("columns");

    // Only a version above the supported one is refused; a lower one opens.
    QTest::addRow("version 0") << TdmxTestFile::header(oneColumnSchema, 0) << QStringList{"v"};
    // Bit 0 is the only flag that decides whether the file opens; the high bits set here are
    // ignored.
    QTest::addRow("other flag bits") << TdmxTestFile::header(oneColumnSchema, 1, 0xFF01) << QStringList{"v"};
    // An entry without a name, or one that is not an object, still takes its place with an empty
    // name, so the later columns keep their positions.
    QTest::addRow("column without name") << TdmxTestFile::header(R"({"columns":[{"unit":"V"},{"name":"b"},7]})")
                                         << QStringList{"", "b", ""};
    // The unused space between the schema and the end of the header is not reported as damage.
    QTest::addRow("header longer than the schema") << TdmxTestFile::header(oneColumnSchema, 1, 1, 256) << QStringList{"v"};
}

void TdmxReaderTest::unusualHeadersOpen()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, columns);
    TdmxReader reader;
    QVERIFY2(reader.openData(bytes), qPrintable(reader.error()));
    QCOMPARE(reader.columnNames(), columns);
    // A bare header has no trailer, so the file counts as cut off, not as damaged.
    QCOMPARE(reader.status(), Status::Unterminated);
    QVERIFY(reader.records().isEmpty());
}

void TdmxReaderTest::fileOnDisk()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Demo-000.tdmx"));
    const SmallFile small;
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(small.file.bytes);
    // Closing flushes the bytes to disk before the reader opens the same path.
    out.close();

    TdmxReader reader;
    QVERIFY(!reader.open(dir.filePath(QStringLiteral("missing.tdmx"))));
    QVERIFY(reader.error().startsWith(QStringLiteral("cannot open %1: ").arg(dir.filePath(QStringLiteral("missing.tdmx")))));
    // A directory exists but cannot be opened as a file, so it fails with the same message as a
    // missing one.
    QVERIFY(!reader.open(dir.path()));
    QVERIFY(reader.error().startsWith(QStringLiteral("cannot open")));

    QVERIFY2(reader.open(path), qPrintable(reader.error()));
    QCOMPARE(reader.status(), Status::Complete);
    QCOMPARE(reader.fileSize(), small.file.bytes.size());
    QVERIFY(reader.mapping());
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(reader.mapping()), reader.fileSize()), small.file.bytes);
    QCOMPARE(reader.dataRows(), 9);

    // Reopening the same object with another file forgets everything of the first one.
    QFile empty(dir.filePath(QStringLiteral("empty.tdmx")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.write(TdmxTestFile(oneColumnSchema).bytes);
    empty.close();
    QVERIFY(reader.open(empty.fileName()));
    QCOMPARE(reader.status(), Status::Unterminated);
    QCOMPARE(reader.dataRows(), 0);
    QVERIFY(reader.records().isEmpty());
    QVERIFY(reader.indexEntries().isEmpty());
    QVERIFY(!reader.hasEndMarker());

    // Closing drops the mapping too, so pointers into it, such as record payloads, must not be
    // used afterwards.
    reader.close();
    QCOMPARE(reader.status(), Status::Closed);
    QVERIFY(!reader.mapping());
    QVERIFY(reader.columnNames().isEmpty());
}

// How a recording ends decides, at the next start, whether a run left marked active was stopped or
// cut off, and when it ended: a trailer says it was closed in order, and the last row is the last
// one that passes its checks, whether the footer names it or the records must be walked to find it.
void TdmxReaderTest::endingOfAFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("endMarker");
    QTest::addColumn<bool>("hasRows");
    QTest::addColumn<qint64>("lastRowUs");

    const SmallFile small;
    QTest::addRow("closed in order") << small.file.bytes << true << true << true << qint64(122);
    {
        QByteArray bytes = small.file.bytes;
        // The 16 skips the record head, and 24 is the place of that time within the footer
        // payload. The answer must still be 122, now taken from the blocks.
        bytes[small.footerOffset + 16 + 24] ^= 1; // the footer's last-row time: its payload CRC fails
        QTest::addRow("closed in order, footer damaged") << bytes << true << true << true << qint64(122);
    }
    {
        TdmxTestFile file;
        file.appendBlock(rows(1, 2));
        // The size is read before the trailer is appended, so the offset lands 8 bytes inside the
        // trailer itself.
        file.appendTrailer(file.bytes.size() + 8); // points past the records
        QTest::addRow("trailer pointing at no footer") << file.bytes << true << true << true << qint64(2);
    }
    {
        TdmxTestFile file;
        file.appendAnchor();
        file.appendBlock(rows(1, 4));
        file.appendBlock(rows(10, 4));
        // The last block takes 16 + 8 + 4 * 24 = 120 bytes and keeps 100 of them, so the last row
        // that counts is the one at time 4 in the block before.
        file.bytes.chop(20);
        QTest::addRow("cut in its last block") << file.bytes << true << false << true << qint64(4);
    }
    {
        // Cut after its last block, whose payload is flipped.
        QByteArray bytes = small.file.bytes.left(small.blockOffsets.at(2) + 16 + 8 + 3 * 24);
        // Byte 12 of the payload lies in the time of the first row. The payload checksum fails,
        // the whole block is lost, and the last row is 112 from the second block.
        bytes[small.blockOffsets.at(2) + 16 + 12] ^= 1;
        QTest::addRow("cut after a damaged last block") << bytes << true << false << true << qint64(112);
    }
    {
        TdmxTestFile file;
        file.appendAnchor();
        QTest::addRow("no rows") << file.bytes << true << false << false << qint64(0);
    }
    QTest::addRow("not a recording") << QByteArray(200, 'x') << false << false << false << qint64(0);
}

void TdmxReaderTest::endingOfAFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    QFETCH(bool, endMarker);
    QFETCH(bool, hasRows);
    QFETCH(qint64, lastRowUs);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("Demo-000.tdmx")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();

    const Log::TdmxEnding ending = TdmxReader::readEnding(file.fileName());
    QCOMPARE(ending.readable, readable);
    QCOMPARE(ending.endMarker, endMarker);
    QCOMPARE(ending.hasRows, hasRows);
    // Also compared when there are no rows or the file is unreadable, so the field must be 0 in
    // those cases.
    QCOMPARE(ending.lastRowUs, lastRowUs);
}

void TdmxReaderTest::completeFile()
{
    const SmallFile small;
    TdmxReader reader;
    QVERIFY(reader.openData(small.file.bytes));
    QCOMPARE(reader.status(), Status::Complete);
    QVERIFY(reader.hasEndMarker());
    QVERIFY(reader.damagedRanges().isEmpty());
    QCOMPARE(reader.version(), quint16(1));
    QCOMPARE(reader.flags(), quint16(1));
    // The header is 64 bytes plus the schema, rounded up to a multiple of 8: adding 71 is 64 + 7.
    // A schema of 26 bytes would give 97 / 8 = 12, times 8 = 96.
    QCOMPARE(qint64(reader.headerLength()), ((TdmxTestFile::twoColumnSchema.size() + 71) / 8) * 8);
    QCOMPARE(reader.anchorWallUs(), 1'700'000'000'000'000);
    QCOMPARE(reader.anchorSteadyNs(), 123'456'789);
    QCOMPARE(reader.createdWallUs(), 1'700'000'001'000'000);
    QCOMPARE(reader.sessionUuid(), QByteArray(16, '\x11'));
    QCOMPARE(reader.schema().value("session_id").toString(), QStringLiteral("run"));
    QCOMPARE(reader.columnNames(), (QStringList{"a", "b"}));

    QList<quint16> types;
    for (const auto &record : reader.records())
        types.append(record.type);
    // Here 5 is the anchor, 1 a data block, 4 the out-of-order report and 6 the footer. The
    // trailer is no record and does not appear.
    QCOMPARE(types, (QList<quint16>{5, 1, 1, 1, 4, 6}));
    QCOMPARE(reader.records().at(1).fileOffset, small.blockOffsets.at(0));
    QCOMPARE(reader.records().at(5).fileOffset, small.footerOffset);
    QCOMPARE(reader.records().at(1).flags, quint16(0));
    QCOMPARE(reader.records().at(0).flags, quint16(1));

    QCOMPARE(reader.dataRows(), 9);
    QCOMPARE(reader.firstDataTUs(), 100);
    QCOMPARE(reader.lastDataTUs(), 122);
    const Log::TdmxBlockView view = reader.blockView(reader.records().at(2));
    QCOMPARE(view.rows, 3u);
    QCOMPARE(view.columns, 2u);
    // A row is an 8-byte time followed by one 8-byte value per column: 8 + 2 * 8.
    QCOMPARE(view.stride, 24);
    QCOMPARE(view.rowTime(1), 111);
    QCOMPARE(view.rowValues(1)[0], 111.0);
    QCOMPARE(view.rowValues(1)[1], 111.1);
    // Asking for the block view of a record that is not a block is allowed and gives zero rows and
    // a null first row.
    QCOMPARE(reader.blockView(reader.records().at(0)).rows, 0u);
    QVERIFY(!reader.blockView(reader.records().at(0)).firstRow);

    QCOMPARE(reader.indexEntries().size(), 1);
    QCOMPARE(reader.indexEntries().first(), (Log::TdmxIndexEntry{100, small.blockOffsets.first(), 122, 9, 3}));
}

void TdmxReaderTest::emptyRecording()
{
    TdmxTestFile file;
    file.appendAnchor();
    file.appendAnchor();
    TdmxReader reader;
    QVERIFY(reader.openData(file.bytes));
    QCOMPARE(reader.status(), Status::Unterminated);
    // Both anchors are kept as records, but without rows there is nothing to index.
    QCOMPARE(reader.records().size(), 2);
    QCOMPARE(reader.dataRows(), 0);
    QVERIFY(reader.indexEntries().isEmpty());
    QVERIFY(reader.damagedRanges().isEmpty());
}

void TdmxReaderTest::cutInLastRecordIsUnterminated()
{
    TdmxTestFile file;
    file.appendAnchor();
    file.appendBlock(rows(1, 4));
    const qint64 last = file.appendBlock(rows(10, 4));
    // The missing bytes are at the very end, with nothing readable after them. That is taken as a
    // writer that was stopped, so the partial block is dropped without a damaged range.
    file.bytes.chop(20);

    TdmxReader reader;
    QVERIFY(reader.openData(file.bytes));
    QCOMPARE(reader.status(), Status::Unterminated);
    QVERIFY(reader.damagedRanges().isEmpty());
    QCOMPARE(reader.records().size(), 2);
    QVERIFY(reader.records().last().fileOffset < last);
    QCOMPARE(reader.dataRows(), 4);
    QCOMPARE(reader.indexEntries().size(), 1);
}

void TdmxReaderTest::flippedPayloadByteSkipsOneBlock()
{
    SmallFile small;
    QByteArray bytes = small.file.bytes;
    // Byte 20 of the payload falls in the first value of the first row, after 8 bytes of block
    // head and 8 of time. The record head stays valid, so only the payload checksum can notice.
    bytes[small.blockOffsets.at(1) + 16 + 20] ^= 0x40;

    TdmxReader reader;
    QVERIFY(reader.openData(bytes));
    QCOMPARE(reader.status(), Status::Damaged);
    QCOMPARE(reader.damagedRanges(), (QList<Log::TdmxDamagedRange>{{small.blockOffsets.at(1), small.blockOffsets.at(2)}}));
    QCOMPARE(reader.dataRows(), 6);
    QCOMPARE(reader.records().size(), 5);
    // The footer's first entry starts at an intact block, so the footer's index stands.
    QCOMPARE(reader.indexEntries().first().rows, 9u);
}

void TdmxReaderTest::blockWithWrongShapeIsOneDamagedRange()
{
    TdmxTestFile file;
    file.appendBlock(rows(1, 2));
    QByteArray payload = TdmxTestFile::blockPayload(rows(5, 3), 2);
    // Four rows of two columns would need 8 + 4 * 24 = 104 bytes, while the payload has 80. Since
    // the checksums pass, only the comparison of shape and length can reject it.
    payload[0] = 4; // claims four rows, holds three; both CRCs are right
    const qint64 bad = file.append(1, 0, payload);
    const qint64 next = file.appendBlock(rows(9, 2));

    TdmxReader reader;
    QVERIFY(reader.openData(file.bytes));
    QCOMPARE(reader.status(), Status::Damaged);
    QCOMPARE(reader.damagedRanges(), (QList<Log::TdmxDamagedRange>{{bad, next}}));
    QCOMPARE(reader.records().size(), 2);
    QCOMPARE(reader.records().last().fileOffset, next);
    QCOMPARE(reader.dataRows(), 4);
}

void TdmxReaderTest::zeroRowBlockAddsNothing()
{
    TdmxTestFile file;
    file.appendBlock({}, 2);
    const qint64 block = file.appendBlock(rows(7, 2));
    file.appendBlock({}, 2);

    TdmxReader reader;
    QVERIFY(reader.openData(file.bytes));
    QCOMPARE(reader.status(), Status::Unterminated);
    QCOMPARE(reader.records().size(), 3);
    QCOMPARE(reader.dataRows(), 2);
    QCOMPARE(reader.firstDataTUs(), 7);
    QCOMPARE(reader.lastDataTUs(), 8);
    // The entry starts at the middle block and counts one block: the empty ones on either side
    // give it neither an offset nor a count.
    QCOMPARE(reader.indexEntries(), (QList<Log::TdmxIndexEntry>{{7, block, 8, 2, 1}}));
}

// The handler is called for exactly the data blocks of records(), in order, with their block views.
void TdmxReaderTest::blockHandlerSeesAcceptedBlocks()
{
    SmallFile small;
    QByteArray bytes = small.file.bytes;
    bytes[small.blockOffsets.at(1) + 16 + 20] ^= 0x40;

    TdmxReader reader;
    QList<const uchar *> seen;
    QList<qint64> firstTimes;
    // Set before openData(), because the handler is called while the file is being read. A failing
    // QCOMPARE in here returns from the lambda only; the test itself goes on.
    reader.setBlockHandler([&](const Log::TdmxBlockView &view) {
        seen.append(view.firstRow);
        firstTimes.append(view.rowTime(0));
        QCOMPARE(view.columns, 2u);
        QCOMPARE(view.rows, 3u);
        // The comparison can be exact because rows() forms the value with the same addition of a
        // whole time and 0.1.
        QCOMPARE(view.rowValues(2)[1], view.rowTime(2) + 0.1);
    });
    QVERIFY(reader.openData(bytes));
    QCOMPARE(reader.status(), Status::Damaged);
    QCOMPARE(firstTimes, (QList<qint64>{100, 120}));
    QList<const uchar *> expected;
    for (const Log::TdmxRecordRef &record : reader.records()) {
        if (record.type == 1)
            expected.append(reader.blockView(record).firstRow);
    }
    // The pointers must be equal, not just the rows: the handler and blockView() look at the same
    // bytes without a copy.
    QCOMPARE(seen, expected);

    // A block whose CRCs pass but whose shape does not, and a block with no rows.
    TdmxTestFile file;
    file.appendBlock({}, 2);
    QByteArray payload = TdmxTestFile::blockPayload(rows(5, 3), 2);
    payload[0] = 4;
    file.append(1, 0, payload);
    file.appendBlock(rows(9, 2));
    QList<quint32> rowCounts;
    reader.setBlockHandler([&](const Log::TdmxBlockView &view) { rowCounts.append(view.rows); });
    QVERIFY(reader.openData(file.bytes));
    // The empty block reaches the handler, so a handler must not read row 0 without checking the
    // count. The block with the wrong shape does not reach it.
    QCOMPARE(rowCounts, (QList<quint32>{0, 2}));
}

void TdmxReaderTest::emptyPayloadIgnoresPayloadCrc()
{
    TdmxTestFile file;
    QByteArray head;
    TdmxTestFile::put<quint32>(head, 0);
    TdmxTestFile::put<quint16>(head, 9); // a type without meaning is kept unread
    TdmxTestFile::put<quint16>(head, 1);
    // This is a made-up payload checksum. With a length of 0 there is no payload to check, so it
    // must not cause a rejection.
    TdmxTestFile::put<quint32>(head, 0xABCDEF01u);
    // The argument is computed before anything is appended, so the head checksum covers exactly
    // the 12 bytes in front of it.
    TdmxTestFile::put<quint32>(head, TdmxTestFile::crc(head));
    file.bytes += head;
    file.appendBlock(rows(1, 1));

    TdmxReader reader;
    QVERIFY(reader.openData(file.bytes));
    QCOMPARE(reader.status(), Status::Unterminated);
    QCOMPARE(reader.records().size(), 2);
    QCOMPARE(reader.records().first().type, quint16(9));
    QCOMPARE(reader.records().first().payloadLength, 0u);
}

// A file that was closed in order must end in its footer and trailer; when what lies in front of the
// trailer cannot be read, rows may be missing, so the file is Damaged, never Complete.
void TdmxReaderTest::endMarkerWithUnreadableTailIsDamaged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<Log::TdmxDamagedRange>>("ranges");
    QTest::addColumn<qint64>("dataRows");

    {
        SmallFile small;
        QByteArray bytes = small.file.bytes;
        // The footer head stays valid and only its payload checksum fails. The range runs from the
        // footer to the trailer, and all nine rows remain readable.
        bytes[small.footerOffset + 16 + 3] ^= 1;
        QTest::addRow("footer payload flipped")
            << bytes << QList<Log::TdmxDamagedRange>{{small.footerOffset, bytes.size() - 16}} << qint64(9);
    }
    {
        SmallFile small;
        QByteArray bytes = small.file.bytes;
        // Byte 2 belongs to the length in the record head, so the head checksum fails and the
        // length cannot be used to skip the block. The reader has to find the report behind it by
        // searching, which is why there are two ranges and not one.
        bytes[small.blockOffsets.at(2) + 2] ^= 1; // last block's header, then only the report and a damaged footer
        bytes[small.footerOffset + 5] ^= 1;
        QTest::addRow("last block and footer flipped")
            << bytes << QList<Log::TdmxDamagedRange>{{small.blockOffsets.at(2), small.blockOffsets.at(2) + 16 + 80},
                                                     {small.footerOffset, bytes.size() - 16}}
            << qint64(6);
    }
    {
        TdmxTestFile file;
        file.appendBlock(rows(1, 2));
        const qint64 footer = file.appendFooter({{1, 0, 2, 0xFFFFFFFFu, 1}}, 2, 1, 2);
        QByteArray bytes = file.bytes;
        // A footer whose entry count runs past its own payload.
        QByteArray payload = TdmxTestFile::footerPayload({}, 2, 1, 2);
        // Claims 255 entries in a payload of 32 bytes that has room for none. record() then
        // computes its checksums over the changed payload, so only a check of the count against
        // the length can refuse it.
        payload[0] = char(0xFF);
        file.bytes = bytes.left(footer) + TdmxTestFile::record(6, 1, payload);
        file.appendTrailer(footer);
        QTest::addRow("footer entry count too large")
            << file.bytes << QList<Log::TdmxDamagedRange>{{footer, footer + 16 + 32}} << qint64(2);
    }
    {
        TdmxTestFile file;
        file.appendAnchor();
        file.appendBlock(rows(1, 2));
        const qint64 end = file.bytes.size();
        // Offset 0 is the file header, not a footer. There is nothing unreadable in front of the
        // trailer, so the trailer itself is reported as the damaged range.
        file.appendTrailer(0);
        QTest::addRow("trailer without footer") << file.bytes << QList<Log::TdmxDamagedRange>{{end, end + 16}} << qint64(2);
    }
    {
        SmallFile small;
        QByteArray bytes = small.file.bytes;
        // The zeros go in behind the footer, so the offset in the trailer is still right and the
        // footer can be read. The eight bytes are reported all the same.
        bytes.insert(bytes.size() - 16, QByteArray(8, '\0'));
        QTest::addRow("stray bytes before the trailer")
            << bytes << QList<Log::TdmxDamagedRange>{{bytes.size() - 24, bytes.size() - 16}} << qint64(9);
    }
}

void TdmxReaderTest::endMarkerWithUnreadableTailIsDamaged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<Log::TdmxDamagedRange>, ranges);
    QFETCH(qint64, dataRows);
    TdmxReader reader;
    QVERIFY(reader.openData(bytes));
    QVERIFY(reader.hasEndMarker());
    QCOMPARE(reader.status(), Status::Damaged);
    QCOMPARE(reader.damagedRanges(), ranges);
    QCOMPARE(reader.dataRows(), dataRows);
    // An index is there in every case, whether or not the footer can be read.
    QVERIFY(!reader.indexEntries().isEmpty());
}

void TdmxReaderTest::markerInShortFileIsNoEndMarker()
{
    TdmxTestFile file(oneColumnSchema);
    // Only these 8 bytes follow the header, while a trailer takes 16, so it would have to begin
    // inside the header.
    file.bytes += "TDMXEND\n";
    TdmxReader reader;
    QVERIFY(reader.openData(file.bytes));
    QVERIFY(!reader.hasEndMarker());
    QCOMPARE(reader.status(), Status::Unterminated);
}

void TdmxReaderTest::headerLengthOverRecordsIsDamaged()
{
    TdmxTestFile file(oneColumnSchema);
    const qint64 schemaEnd = 64 + oneColumnSchema.size();
    const qint64 first = file.appendBlock(rows(1, 2, 1), 1);
    const qint64 second = file.appendBlock(rows(3, 2, 1), 1);
    QByteArray bytes = file.bytes;
    // The header now claims to reach up to the second block and swallows the first. The schema
    // length still tells where the schema ends, so everything from there to the second block is
    // reported as lost.
    qToLittleEndian<quint32>(quint32(second), bytes.data() + 12); // as if a bit of the length had flipped

    TdmxReader reader;
    QVERIFY(reader.openData(bytes));
    QCOMPARE(reader.status(), Status::Damaged);
    QCOMPARE(reader.damagedRanges(), (QList<Log::TdmxDamagedRange>{{schemaEnd, second}}));
    QCOMPARE(reader.dataRows(), 2);
    Q_UNUSED(first);
}

void TdmxReaderTest::footerIndexMustPointAtBlocks()
{
    TdmxTestFile file;
    const qint64 anchor = file.appendAnchor();
    const qint64 block = file.appendBlock(rows(3, 2));
    // The entry has the right times and counts, but its offset is that of the anchor. The footer
    // passes its checksums and the file stays Complete; only the index is dropped and built again
    // from the blocks.
    const qint64 footer = file.appendFooter({{3, anchor, 4, 2, 1}}, 2, 3, 4);
    file.appendTrailer(footer);

    TdmxReader reader;
    QVERIFY(reader.openData(file.bytes));
    QCOMPARE(reader.status(), Status::Complete);
    QCOMPARE(reader.indexEntries(), (QList<Log::TdmxIndexEntry>{{3, block, 4, 2, 1}}));
}

void TdmxReaderTest::craftedHeadersAreCheckedInLinearWork_data()
{
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("stretchBytes");
    QTest::addColumn<int>("endSpread"); // claims end up to this many 8-byte steps before the file end
    // The first stretch holds 256 * 1024 / 16 = 16384 heads. Checksumming each claim separately
    // would read half the stretch on average, about 2 GiB for a file of some 256 KiB.
    QTest::addRow("a header every 16 bytes, all claiming the rest") << 16 << 256 * 1024 << 0;
    // 32768 heads whose claims end at 14 different places, so a result remembered for a single end
    // position would not serve them all.
    QTest::addRow("a header every 24 bytes, claims ending apart") << 24 << 768 * 1024 << 13;
}

// Damage can be crafted: a record header every few bytes, each with a valid header checksum and
// claiming everything that follows. The reader must still read the file in work linear in its size,
// and find the genuine records after the stretch.
void TdmxReaderTest::craftedHeadersAreCheckedInLinearWork()
{
    QFETCH(int, spacing);
    QFETCH(int, stretchBytes);
    QFETCH(int, endSpread);
    TdmxTestFile file;
    file.appendBlock(rows(1, 4));
    const qint64 stretchStart = file.bytes.size();
    // Worked out before the tail exists, since the forged lengths need the final file size: three
    // records of four rows with two columns, 120 bytes each.
    const qint64 tailBytes = 3 * (16 + 8 + 4 * 24);
    const qint64 fileEnd = stretchStart + stretchBytes + tailBytes;
    while (file.bytes.size() < stretchStart + stretchBytes) {
        const qint64 pos = file.bytes.size();
        QByteArray head;
        // Cycles through 0, 8, 16 and so on up to 104 when endSpread is 13, and stays 0 when it is
        // 0.
        const qint64 shorter = endSpread > 0 ? 8 * ((pos / spacing) % (endSpread + 1)) : 0;
        // Makes the payload end exactly at fileEnd - shorter, so the claim stays inside the file
        // and cannot be refused for its length.
        TdmxTestFile::put<quint32>(head, quint32(fileEnd - pos - 16 - shorter));
        TdmxTestFile::put<quint16>(head, 1);
        TdmxTestFile::put<quint16>(head, 0);
        TdmxTestFile::put<quint32>(head, 0x5eed);
        TdmxTestFile::put<quint32>(head, TdmxTestFile::crc(head));
        head.append(spacing - 16, '\x5a');
        // The cut keeps the stretch at exactly stretchBytes even if the spacing did not divide it.
        file.bytes += head.left(stretchStart + stretchBytes - pos);
    }
    QList<qint64> tail;
    for (int b = 0; b < 3; ++b)
        tail << file.appendBlock(rows(100 + 10 * b, 4));
    // If the computed size were wrong, the claims would end elsewhere and the test would no longer
    // measure the costly case.
    QCOMPARE(file.bytes.size(), fileEnd);

    // Static, because the lambda captures nothing and can only reach a variable of this kind. It
    // outlives a table row and is therefore set back to 0 for each.
    static qint64 checksummed = 0;
    checksummed = 0;
    // Installed only after the file is complete, so the checksums taken while building it are not
    // counted.
    const Crc32c::ScopedImplementation counting([](quint32 previous, const void *data, qint64 length) {
        checksummed += std::max<qint64>(length, 0);
        return Crc32c::portable(previous, data, length);
    });
    TdmxReader reader;
    QVERIFY(reader.openData(file.bytes));
    QCOMPARE(reader.status(), Status::Damaged);
    QCOMPARE(reader.damagedRanges(), (QList<Log::TdmxDamagedRange>{{stretchStart, tail.first()}}));
    QCOMPARE(reader.dataRows(), 16);
    QCOMPARE(keys(reader).size(), 4);
    // Each byte is checksummed a few times at most, however many headers claim it.
    QVERIFY2(checksummed < 16 * fileEnd, qPrintable(QStringLiteral("%1 bytes checksummed for a file of %2")
                                                        .arg(checksummed).arg(fileEnd)));
}

void TdmxReaderTest::craftedLengthsStayInsideFile_data()
{
    QTest::addColumn<QByteArray>("record");

    auto blockWith = [](quint32 rowCount, quint32 columns, int payloadBytes) {
        QByteArray payload;
        TdmxTestFile::put<quint32>(payload, rowCount);
        TdmxTestFile::put<quint32>(payload, columns);
        payload.append(payloadBytes - 8, '\0');
        return TdmxTestFile::record(1, 0, payload);
    };
    QTest::addRow("rows and columns at maximum") << blockWith(0xFFFFFFFFu, 0xFFFFFFFFu, 16);
    // The stride is 8 * (1 + 0x1FFFFFFF) = 2^32 bytes, which a 32-bit number would hold as 0, so
    // the size has to be computed in a wider type.
    QTest::addRow("rows times stride wraps to the length") << blockWith(0x20000000u, 0x1FFFFFFFu, 16);
    // One row without columns is just a time, and 8 + 8 = 16 bytes fits the payload exactly. The
    // length check alone would let it pass; having no columns is what makes it unusable.
    QTest::addRow("zero columns") << blockWith(1, 0, 16);
    // With no payload there is no payload checksum to fail, so the reader must check that the
    // 8-byte block head is present before it reads the counts.
    QTest::addRow("payload shorter than a block head") << TdmxTestFile::record(1, 0, QByteArray());

    // The head is complete and its checksum is right, but the claimed payload goes far beyond the
    // file. As a readable block follows, this is damage and not a cut end.
    QByteArray hugeLength;
    TdmxTestFile::put<quint32>(hugeLength, 0xFFFFFFF8u);
    TdmxTestFile::put<quint16>(hugeLength, 1);
    TdmxTestFile::put<quint16>(hugeLength, 0);
    TdmxTestFile::put<quint32>(hugeLength, 0);
    TdmxTestFile::put<quint32>(hugeLength, TdmxTestFile::crc(hugeLength));
    QTest::addRow("payload length near 4 GiB") << hugeLength;
}

void TdmxReaderTest::craftedLengthsStayInsideFile()
{
    QFETCH(QByteArray, record);
    TdmxTestFile file;
    file.appendBlock(rows(1, 1));
    const qint64 bad = file.bytes.size();
    file.bytes += record;
    const qint64 next = file.appendBlock(rows(2, 1));

    TdmxReader reader;
    QVERIFY(reader.openData(file.bytes));
    QCOMPARE(reader.status(), Status::Damaged);
    QCOMPARE(reader.damagedRanges(), (QList<Log::TdmxDamagedRange>{{bad, next}}));
    QCOMPARE(reader.dataRows(), 2);
    QVERIFY(recordsInsideData(reader, file.bytes));
}

void TdmxReaderTest::indexRebuiltFromBlocks_data()
{
    QTest::addColumn<QList<int>>("blockRows");
    QTest::addColumn<EntryShapes>("entries");

    // An entry closes once it has at least 4096 rows, and blocks are never split between entries.
    // Four blocks of 1000 leave it open at 4000, the fifth closes it at 5000, and a sixth starts a
    // new one.
    QTest::addRow("4095 rows stay one open entry") << QList<int>{4095} << EntryShapes{{4095, 1}};
    QTest::addRow("4096 rows close an entry") << QList<int>{4095, 1, 7} << EntryShapes{{4096, 2}, {7, 1}};
    QTest::addRow("large block makes a large entry") << QList<int>{10000, 1} << EntryShapes{{10000, 1}, {1, 1}};
    QTest::addRow("five blocks of 1000") << QList<int>{1000, 1000, 1000, 1000, 1000} << EntryShapes{{5000, 5}};
    QTest::addRow("six blocks of 1000") << QList<int>{1000, 1000, 1000, 1000, 1000, 1000}
                                        << EntryShapes{{5000, 5}, {1000, 1}};
}

void TdmxReaderTest::indexRebuiltFromBlocks()
{
    QFETCH(QList<int>, blockRows);
    QFETCH(EntryShapes, entries);
    TdmxTestFile file(oneColumnSchema);
    qint64 time = 0;
    QList<qint64> offsets;
    for (int count : blockRows) {
        offsets.append(file.appendBlock(rows(time, count, 1), 1));
        time += count;
    }

    TdmxReader reader;
    QVERIFY(reader.openData(file.bytes));
    QCOMPARE(reader.indexEntries().size(), entries.size());
    // Position of the first block of the current entry. Advancing by the entry's block count shows
    // that the entries cover the blocks in order, without gaps or overlaps.
    int block = 0;
    for (int i = 0; i < entries.size(); ++i) {
        const Log::TdmxIndexEntry &entry = reader.indexEntries().at(i);
        QCOMPARE(int(entry.rows), entries.at(i).first);
        QCOMPARE(int(entry.blocks), entries.at(i).second);
        QCOMPARE(entry.fileOffset, offsets.at(block));
        block += entry.blocks;
    }
}

void TdmxReaderTest::truncationAtEveryLength()
{
    const SmallFile small;
    const QByteArray full = small.file.bytes;
    TdmxReader complete;
    QVERIFY(complete.openData(full));
    const QList<RecordKey> allRecords = keys(complete);
    const qint64 headerLength = complete.headerLength();

    for (qsizetype length = 0; length < full.size(); ++length) {
        const QByteArray cut = full.left(length);
        TdmxReader reader;
        const bool opened = reader.openData(cut);
        // Below 64 bytes not even the fixed part of the header is there, so the message gives the
        // file size. From 64 bytes on the header length can be read, and the message gives that
        // length instead.
        if (length < 64) {
            QVERIFY(!opened);
            QCOMPARE(reader.error(), QStringLiteral("file is shorter than a header (%1 bytes)").arg(length));
            continue;
        }
        if (length < headerLength) {
            QVERIFY(!opened);
            QCOMPARE(reader.error(), QStringLiteral("header length %1 is not usable").arg(headerLength));
            continue;
        }
        QVERIFY2(opened, qPrintable(QStringLiteral("length %1: %2").arg(length).arg(reader.error())));
        // This holds even when just the last byte of the trailer is missing, where every record
        // including the footer is still whole.
        QCOMPARE(reader.status(), Status::Unterminated);
        QVERIFY(reader.damagedRanges().isEmpty());

        // Exactly the records that end inside the cut survive.
        QList<RecordKey> expected;
        qint64 rowsInside = 0;
        for (const RecordKey &key : allRecords) {
            // A record counts once its 16-byte head and its payload fit in full; a block of three
            // rows at offset p needs a cut at p + 96 or later.
            if (key.offset + 16 + key.length <= length) {
                expected.append(key);
                if (key.type == 1)
                    rowsInside += 3;
            }
        }
        QVERIFY2(keys(reader) == expected, qPrintable(QStringLiteral("length %1").arg(length)));
        QCOMPARE(reader.dataRows(), rowsInside);
        QVERIFY(recordsInsideData(reader, cut));
    }
}

void TdmxReaderTest::flippedByteAtEveryOffset()
{
    const SmallFile small;
    const QByteArray full = small.file.bytes;
    TdmxReader complete;
    QVERIFY(complete.openData(full));
    const QList<RecordKey> allRecords = keys(complete);
    const qint64 headerLength = complete.headerLength();
    const qint64 trailerStart = full.size() - 16;
    const qint64 jsonEnd = 64 + TdmxTestFile::twoColumnSchema.size();

    for (qsizetype offset = 0; offset < full.size(); ++offset) {
        // Flips the lowest bit, the highest bit and all eight bits, so small and large changes of
        // lengths and offsets are both tried.
        for (const uchar mask : {uchar(0x01), uchar(0x80), uchar(0xFF)}) {
            QByteArray bytes = full;
            bytes[offset] = char(uchar(bytes[offset]) ^ mask);
            const QString where = QStringLiteral("offset %1 mask %2").arg(offset).arg(mask);

            TdmxReader reader;
            const bool opened = reader.openData(bytes);
            // Ends at the last byte of the JSON and not at the header length: the padding behind
            // it is not part of the schema checksum, and a flip there must still let the file
            // open.
            if (offset >= 64 && offset < jsonEnd) {
                QVERIFY2(!opened && reader.error().startsWith(QStringLiteral("schema CRC mismatch")), qPrintable(where));
                continue;
            }
            // Outside the schema, only the fixed 64 bytes may keep a file from opening; damage in
            // the records must never do so.
            if (!opened) {
                QVERIFY2(offset < 64, qPrintable(where));
                continue;
            }
            QVERIFY2(recordsInsideData(reader, bytes), qPrintable(where));
            // Rows are never dropped silently, and Complete means every record is as written.
            if (reader.dataRows() < 9)
                QVERIFY2(reader.status() == Status::Damaged, qPrintable(where));
            if (reader.status() == Status::Complete)
                QVERIFY2(keys(reader) == allRecords, qPrintable(where));
            // Every byte between header and trailer is covered by a checksum.
            if (offset >= headerLength && offset < trailerStart)
                QVERIFY2(reader.status() == Status::Damaged, qPrintable(where));
        }
    }
}

QTEST_GUILESS_MAIN(TdmxReaderTest)
#include "tst_tdmxreader.moc"
