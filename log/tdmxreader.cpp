#include "log/tdmxreader.h"

#include "log/crc32c.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cstring>
#include <sys/mman.h>

namespace Log {

using namespace TdmxFormat;

namespace {

template<typename T>
T at(const uchar *base, qint64 offset)
{
    return readLittleEndian<T>(base + offset);
}

// Rows and columns of a data-block payload when its length matches them exactly. All arithmetic
// is done so that no stored count can overflow it.
bool dataBlockShape(const uchar *payload, qint64 length, quint32 *rows, quint32 *columns)
{
    if (length < blockHeadSize)
        return false;
    const quint32 rowCount = at<quint32>(payload, 0);
    const quint32 columnCount = at<quint32>(payload, 4);
    if (columnCount == 0)
        return false;
    const qint64 stride = 8 + 8 * qint64(columnCount);
    const qint64 rowBytes = length - blockHeadSize;
    if (rowBytes % stride != 0 || rowBytes / stride != qint64(rowCount))
        return false;
    *rows = rowCount;
    *columns = columnCount;
    return true;
}

} // namespace

void OverlappingCrcs::reset(const uchar *data)
{
    m_data = data;
    m_checkpoints.clear();
    m_firstCheckpoint = 0;
    m_reach = 0;
    m_lastStart = {};
    m_lastEnd = {};
}

quint32 OverlappingCrcs::crcOf(qint64 start, qint64 end)
{
    if (!covers(start) && !(start == m_reach && !m_checkpoints.empty())) {
        m_checkpoints.assign(1, 0);
        m_firstCheckpoint = start;
        m_reach = start;
        m_lastStart = {};
        m_lastEnd = {};
    }
    // Checkpoints before the one at or below start are never needed again.
    while (m_checkpoints.size() > 1 && m_firstCheckpoint + checkpointSpacing <= start) {
        m_checkpoints.pop_front();
        m_firstCheckpoint += checkpointSpacing;
    }
    qint64 last = m_firstCheckpoint + qint64(m_checkpoints.size() - 1) * checkpointSpacing;
    while (last + checkpointSpacing <= end) {
        m_checkpoints.push_back(crc32c(m_checkpoints.back(), m_data + last, checkpointSpacing));
        last += checkpointSpacing;
    }
    m_reach = std::max(m_reach, end);
    // Starts ascend in small steps and neighbouring claims often share their end, so both are
    // continued from the last value where that is shorter than going from a checkpoint.
    const quint32 atStart = runningAt(start, m_lastStart);
    const quint32 atEnd = runningAt(end, m_lastEnd);
    return Crc32c::combine(atStart, atEnd, end - start);
}

quint32 OverlappingCrcs::runningAt(qint64 offset, Running &near) const
{
    const qint64 index = (offset - m_firstCheckpoint) / checkpointSpacing;
    const qint64 checkpoint = m_firstCheckpoint + index * checkpointSpacing;
    if (near.offset < checkpoint || near.offset > offset)
        near = {checkpoint, m_checkpoints[size_t(index)]};
    near.crc = crc32c(near.crc, m_data + near.offset, offset - near.offset);
    near.offset = offset;
    return near.crc;
}

// Asks for the bytes of [start, end) to be brought into the cache ahead of their use, so that
// fetching the next record overlaps the block handler's work on the current one.
void TdmxReader::prefetch(qint64 start, qint64 end) const
{
    constexpr qint64 cacheLine = 64;
    for (qint64 pos = start; pos < end; pos += cacheLine)
        __builtin_prefetch(m_mapping + pos, 0, 2);
}

TdmxReader::TdmxReader() = default;

TdmxReader::~TdmxReader()
{
    close();
}

bool TdmxReader::open(const QString &path)
{
    if (!map(path))
        return false;
#ifdef MADV_POPULATE_READ
    // Every page is read by the scan anyway; filling the page tables in one call is far cheaper than
    // taking a fault per page. Kernels without it refuse the advice, which changes nothing.
    ::madvise(m_fileMapping, size_t(m_fileSize), MADV_POPULATE_READ);
#endif
    return read();
}

bool TdmxReader::map(const QString &path)
{
    close();
    m_error.clear();

    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot open %1: %2").arg(path, m_file.errorString()));

    m_fileSize = m_file.size();
    if (m_fileSize <= fixedHeaderSize - 1)
        return fail(QStringLiteral("file is shorter than a header (%1 bytes)").arg(m_fileSize));

    m_fileMapping = m_file.map(0, m_fileSize);
    if (!m_fileMapping)
        return fail(QStringLiteral("cannot map %1: %2").arg(path, m_file.errorString()));
    m_mapping = m_fileMapping;
    return true;
}

TdmxEnding TdmxReader::readEnding(const QString &path)
{
    TdmxReader reader;
    if (!reader.map(path) || !reader.parseHeader())
        return {};
    // A file closed in order names its footer in the trailer, and the footer holds the time of the
    // file's last row: only those few bytes are read, however long the recording.
    if (reader.readTrailer()) {
        const qint64 recordsEnd = reader.m_fileSize - trailerSize;
        const qint64 footerOffset = qint64(at<quint64>(reader.m_mapping, recordsEnd));
        reader.m_damagedStretch.reset(reader.m_mapping);
        if (footerOffset >= qint64(reader.m_headerLength) && footerOffset < recordsEnd && footerOffset % 8 == 0
            && reader.checkRecordAt(footerOffset, recordsEnd)) {
            const uchar *header = reader.m_mapping + footerOffset;
            const uchar *payload = header + recordHeaderSize;
            if (at<quint16>(header, 4) == Footer && at<quint32>(header, 0) >= footerHeadSize
                && at<qint64>(payload, 8) > 0)
                return {true, true, true, at<qint64>(payload, 24)};
        }
    }
    // Anything else is walked record by record, as the archive converter reads it.
    if (!reader.open(path))
        return {};
    return {true, reader.hasEndMarker(), reader.dataRows() > 0, reader.lastDataTUs()};
}

bool TdmxReader::openData(QByteArrayView data)
{
    close();
    m_error.clear();

    m_fileSize = data.size();
    if (m_fileSize <= fixedHeaderSize - 1)
        return fail(QStringLiteral("file is shorter than a header (%1 bytes)").arg(m_fileSize));
    m_mapping = reinterpret_cast<const uchar *>(data.data());
    return read();
}

void TdmxReader::close()
{
    if (m_fileMapping)
        m_file.unmap(m_fileMapping);
    m_fileMapping = nullptr;
    if (m_file.isOpen())
        m_file.close();
    reset();
}

void TdmxReader::reset()
{
    m_mapping = nullptr;
    m_fileSize = 0;
    m_status = Status::Closed;
    m_version = 0;
    m_flags = 0;
    m_headerLength = 0;
    m_anchorWallUs = 0;
    m_anchorSteadyNs = 0;
    m_createdWallUs = 0;
    m_sessionUuid.clear();
    m_schema = QJsonObject();
    m_columnNames.clear();
    m_records.clear();
    m_indexEntries.clear();
    m_damagedRanges.clear();
    m_hasEndMarker = false;
    m_indexFromFooter = false;
    m_dataRows = 0;
    m_firstDataTUs = 0;
    m_lastDataTUs = 0;
}

bool TdmxReader::read()
{
    if (!parseHeader())
        return false;
    readTrailer();
    checkHeaderPadding();
    scanRecords();
    if (m_status != Status::Damaged)
        m_status = m_hasEndMarker ? Status::Complete : Status::Unterminated;
    if (m_indexFromFooter && !footerIndexMatchesBlocks()) {
        m_indexEntries.clear();
        m_indexFromFooter = false;
    }
    if (!m_indexFromFooter)
        buildIndexFromBlocks();
    return true;
}

bool TdmxReader::fail(const QString &message)
{
    m_error = message;
    m_status = Status::Failed;
    return false;
}

bool TdmxReader::parseHeader()
{
    if (std::memcmp(m_mapping, magic, sizeof magic) != 0)
        return fail(QStringLiteral("not a .tdmx: magic mismatch"));

    m_version = at<quint16>(m_mapping, versionOffset);
    if (m_version > TdmxFormat::version)
        return fail(QStringLiteral("format version %1 is newer than this build supports (%2)").arg(m_version).arg(TdmxFormat::version));

    m_flags = at<quint16>(m_mapping, flagsOffset);
    if (!(m_flags & littleEndianFlag))
        return fail(QStringLiteral("big-endian .tdmx files are not supported"));

    m_headerLength = at<quint32>(m_mapping, headerLengthOffset);
    if (m_headerLength < fixedHeaderSize || m_headerLength % 8 != 0 || qint64(m_headerLength) > m_fileSize)
        return fail(QStringLiteral("header length %1 is not usable").arg(m_headerLength));

    m_anchorWallUs = at<qint64>(m_mapping, anchorWallOffset);
    m_anchorSteadyNs = at<qint64>(m_mapping, anchorSteadyOffset);
    m_createdWallUs = at<qint64>(m_mapping, createdOffset);
    m_sessionUuid = QByteArray(reinterpret_cast<const char *>(m_mapping + uuidOffset), 16);

    const qint64 jsonLength = at<quint32>(m_mapping, jsonLengthOffset);
    const quint32 jsonCrc = at<quint32>(m_mapping, jsonCrcOffset);
    if (fixedHeaderSize + jsonLength > m_fileSize)
        return fail(QStringLiteral("schema runs past the end of the file"));

    const uchar *json = m_mapping + fixedHeaderSize;
    if (crc32c(0, json, jsonLength) != jsonCrc)
        return fail(QStringLiteral("schema CRC mismatch \u2014 the header is damaged"));

    QJsonParseError parseError;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(json), jsonLength), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("schema JSON: %1").arg(parseError.errorString()));

    m_schema = document.object();
    const QJsonArray columns = m_schema.value(QLatin1String("columns")).toArray();
    for (const QJsonValue &column : columns)
        m_columnNames.append(column.toObject().value(QLatin1String("name")).toString());
    if (m_columnNames.isEmpty())
        return fail(QStringLiteral("schema declares no columns"));
    return true;
}

// The header length is not covered by a checksum. Zero padding is what the writer leaves between the
// schema and the first record; anything else there means the length field is off and records may
// have been stepped over, which must not pass silently.
void TdmxReader::checkHeaderPadding()
{
    const qint64 schemaEnd = fixedHeaderSize + at<quint32>(m_mapping, jsonLengthOffset);
    for (qint64 pos = schemaEnd; pos < qint64(m_headerLength); ++pos) {
        if (m_mapping[pos] != 0) {
            markDamaged(schemaEnd, m_headerLength);
            return;
        }
    }
}

bool TdmxReader::readTrailer()
{
    m_hasEndMarker = m_fileSize >= qint64(m_headerLength) + trailerSize
        && std::memcmp(m_mapping + m_fileSize - sizeof endMarker, endMarker, sizeof endMarker) == 0;
    return m_hasEndMarker;
}

// A damaged stretch can hold a record header every few bytes, each claiming all that follows; checking
// each claim on its own would read the rest of the file once per header. Once one claim fails, the
// stretch it covers is read with running checksums, so that the claims of later headers inside it
// are checked without reading it again, and the work stays linear in the file size.
bool TdmxReader::checkRecordAt(qint64 pos, qint64 end)
{
    if (pos + recordHeaderSize > end)
        return false;
    const uchar *header = m_mapping + pos;
    if (crc32c(0, header, 12) != at<quint32>(header, 12))
        return false;
    const qint64 length = at<quint32>(header, 0);
    if (length % 8 != 0 || pos + recordHeaderSize + length > end)
        return false;
    if (length == 0)
        return true;
    const quint32 stored = at<quint32>(header, 8);
    const qint64 payloadStart = pos + recordHeaderSize;
    if (m_damagedStretch.covers(payloadStart))
        return m_damagedStretch.crcOf(payloadStart, payloadStart + length) == stored;
    if (crc32c(0, m_mapping + payloadStart, length) == stored)
        return true;
    m_damagedStretch.crcOf(payloadStart, payloadStart + length);
    return false;
}

void TdmxReader::markDamaged(qint64 start, qint64 end)
{
    m_damagedRanges.append({start, end});
    m_status = Status::Damaged;
}

void TdmxReader::scanRecords()
{
    m_damagedStretch.reset(m_mapping);
    const qint64 end = m_fileSize - (m_hasEndMarker ? trailerSize : 0);
    qint64 pos = m_headerLength;
    bool usableFooter = false;

    while (pos + recordHeaderSize <= end) {
        if (!checkRecordAt(pos, end)) {
            // Records start at multiples of 8 (header and payload lengths are), so only those
            // offsets can hold the next one.
            qint64 next = pos + 8;
            while (next + recordHeaderSize <= end && !checkRecordAt(next, end))
                next += 8;
            if (next + recordHeaderSize > end) {
                // Nothing readable follows. A file cut short by a crash ends like this; a file that
                // was closed in order must not, so there the lost tail counts as damage.
                if (m_hasEndMarker)
                    markDamaged(pos, end);
                pos = end;
                break;
            }
            markDamaged(pos, next);
            pos = next;
        }

        const uchar *header = m_mapping + pos;
        const TdmxRecordRef record{at<quint16>(header, 4), at<quint16>(header, 6), pos, header + recordHeaderSize,
                                   at<quint32>(header, 0)};
        const qint64 recordEnd = pos + recordHeaderSize + record.payloadLength;

        if (record.type == Footer) {
            if (!loadFooterIndex(record)) {
                markDamaged(pos, recordEnd);
                pos = recordEnd;
                continue;
            }
            usableFooter = true;
        } else if (record.type == DataBlock) {
            quint32 rows = 0;
            quint32 columns = 0;
            if (!dataBlockShape(record.payload, record.payloadLength, &rows, &columns)) {
                markDamaged(pos, recordEnd);
                pos = recordEnd;
                continue;
            }
            const TdmxBlockView view{rows, columns, record.payload + blockHeadSize, 8 + 8 * qint64(columns)};
            if (rows > 0) {
                if (m_dataRows == 0)
                    m_firstDataTUs = view.rowTime(0);
                m_lastDataTUs = view.rowTime(rows - 1);
                m_dataRows += rows;
            }
            if (m_blockHandler) {
                prefetch(recordEnd, std::min(end, recordEnd + recordHeaderSize + record.payloadLength));
                m_blockHandler(view);
            }
        }
        m_records.append(record);
        pos = recordEnd;
    }

    if (m_hasEndMarker && pos < end)
        markDamaged(pos, end); // a few bytes too short for a record, yet followed by the trailer
    if (m_hasEndMarker && !usableFooter && m_damagedRanges.isEmpty())
        markDamaged(end, m_fileSize); // the trailer points at a footer that is not there
}

bool TdmxReader::loadFooterIndex(const TdmxRecordRef &footer)
{
    const qint64 length = footer.payloadLength;
    if (length < footerHeadSize)
        return false;
    const qint64 entryCount = at<quint32>(footer.payload, 0);
    if (length < (entryCount + 1) * indexEntrySize)
        return false;

    m_indexEntries.clear();
    m_indexEntries.reserve(entryCount);
    for (qint64 i = 0; i < entryCount; ++i) {
        const uchar *entry = footer.payload + footerHeadSize + i * indexEntrySize;
        m_indexEntries.append(TdmxIndexEntry{at<qint64>(entry, 0), at<qint64>(entry, 8), at<qint64>(entry, 16),
                                             at<quint32>(entry, 24), at<quint32>(entry, 28)});
    }
    m_indexFromFooter = true;
    return true;
}

// Index offsets are handed on to whoever seeks with them, so the footer's index is used only when
// every entry starts at a data block that passed its checks.
bool TdmxReader::footerIndexMatchesBlocks() const
{
    auto record = m_records.cbegin();
    for (const TdmxIndexEntry &entry : m_indexEntries) {
        while (record != m_records.cend() && record->fileOffset < entry.fileOffset)
            ++record;
        if (record == m_records.cend() || record->fileOffset != entry.fileOffset || record->type != DataBlock)
            return false;
    }
    return true;
}

void TdmxReader::buildIndexFromBlocks()
{
    TdmxIndexBuilder builder;
    for (const TdmxRecordRef &record : std::as_const(m_records)) {
        const TdmxBlockView view = blockView(record);
        if (view.rows > 0)
            builder.addBlock(record.fileOffset, view.rowTime(0), view.rowTime(view.rows - 1), view.rows);
    }
    m_indexEntries = builder.finish();
}

TdmxBlockView TdmxReader::blockView(const TdmxRecordRef &record) const
{
    quint32 rows = 0;
    quint32 columns = 0;
    if (record.type != DataBlock || !record.payload || !dataBlockShape(record.payload, record.payloadLength, &rows, &columns))
        return {};
    return TdmxBlockView{rows, columns, record.payload + blockHeadSize, 8 + 8 * qint64(columns)};
}

} // namespace Log
