/*
 * Turns the parts of a recording into little-endian bytes and groups its data blocks into the
 * index kept in the footer. The functions only build bytes; placing them in a file is left to the
 * caller. Blocks go through addBlock in file order, finish hands over the entries, and
 * encodeFooter packs them into a payload. That payload needs a record header like any other, and
 * the trailer then stores the offset of that footer record.
 */
#include "log/tdmxformat.h"

#include "log/crc32c.h"

namespace Log {
namespace TdmxFormat {

QByteArray encodeHeader(const HeaderFields &fields, QByteArrayView json)
{
    const qint64 length = headerLengthFor(json.size());
    QByteArray header;
    header.reserve(length);
    header.append(magic, sizeof magic);
    appendLittleEndian<quint16>(header, version);
    appendLittleEndian<quint16>(header, littleEndianFlag);
    appendLittleEndian<quint32>(header, quint32(length));
    appendLittleEndian<qint64>(header, fields.anchorWallUs);
    appendLittleEndian<qint64>(header, fields.anchorSteadyNs);
    appendLittleEndian<qint64>(header, fields.createdWallUs);
    // The field must take exactly 16 bytes, or the JSON length and CRC behind it would move off
    // their fixed offsets.
    if (fields.sessionUuid.size() == 16)
        header.append(fields.sessionUuid);
    else
        header.append(16, '\0');
    appendLittleEndian<quint32>(header, quint32(json.size()));
    appendLittleEndian<quint32>(header, crc32c(0, json.data(), json.size()));
    header.append(json.data(), json.size());
    // A schema of 10 bytes gives a length of 80, so 6 zeros follow it. The reader treats a nonzero
    // byte here as damage.
    header.append(length - header.size(), '\0');
    return header;
}

std::array<char, recordHeaderSize> encodeRecordHeader(quint16 type, quint16 flags, QByteArrayView payload)
{
    std::array<char, recordHeaderSize> header{};
    qToLittleEndian<quint32>(quint32(payload.size()), header.data());
    qToLittleEndian<quint16>(type, header.data() + 4);
    qToLittleEndian<quint16>(flags, header.data() + 6);
    qToLittleEndian<quint32>(payload.isEmpty() ? 0 : crc32c(0, payload.data(), payload.size()), header.data() + 8);
    // Comes last because it covers the 12 bytes before it, payload CRC included. The reader checks
    // it before it uses the length.
    qToLittleEndian<quint32>(crc32c(0, header.data(), 12), header.data() + 12);
    return header;
}

std::array<char, trailerSize> encodeTrailer(qint64 footerOffset)
{
    std::array<char, trailerSize> trailer{};
    qToLittleEndian<quint64>(quint64(footerOffset), trailer.data());
    std::memcpy(trailer.data() + 8, endMarker, sizeof endMarker);
    return trailer;
}

QByteArray encodeTimeAnchor(qint64 wallUs, qint64 steadyNs)
{
    QByteArray payload;
    payload.reserve(timeAnchorSize);
    appendLittleEndian<qint64>(payload, wallUs);
    appendLittleEndian<qint64>(payload, steadyNs);
    return payload;
}

QByteArray encodeOutOfOrderReport(qint64 firstUs, qint64 lastUs, qint64 count)
{
    QByteArray payload;
    payload.reserve(outOfOrderReportSize);
    appendLittleEndian<quint64>(payload, quint64(firstUs));
    appendLittleEndian<quint64>(payload, quint64(lastUs));
    appendLittleEndian<quint64>(payload, quint64(count));
    appendLittleEndian<qint32>(payload, earlierThanLastWritten);
    // Four zero bytes bring the payload from 28 to 32, keeping it a multiple of 8.
    appendLittleEndian<quint32>(payload, 0);
    return payload;
}

} // namespace TdmxFormat

void TdmxIndexBuilder::addBlock(qint64 fileOffset, qint64 firstTimeUs, qint64 lastTimeUs, quint32 rows)
{
    if (!m_hasOpenEntry) {
        m_open = TdmxIndexEntry{firstTimeUs, fileOffset, lastTimeUs, 0, 0};
        m_hasOpenEntry = true;
    }
    m_open.rows += rows;
    m_open.blocks += 1;
    m_open.lastTimeUs = lastTimeUs;
    // Tested after the whole block is counted, so a block is never split: three blocks of 1500
    // rows close one entry of 4500.
    if (m_open.rows >= TdmxFormat::rowsPerIndexEntry) {
        m_entries.append(m_open);
        m_hasOpenEntry = false;
    }
}

QList<TdmxIndexEntry> TdmxIndexBuilder::finish()
{
    // Clearing the flag keeps a second call from appending the same entry again.
    if (m_hasOpenEntry) {
        m_entries.append(m_open);
        m_hasOpenEntry = false;
    }
    return m_entries;
}

QByteArray TdmxIndexBuilder::encodeFooter(const QList<TdmxIndexEntry> &entries, qint64 totalRows, qint64 firstTimeUs,
                                          qint64 lastTimeUs)
{
    using namespace TdmxFormat;
    QByteArray payload;
    // Head and entries are 32 bytes each, so three entries make 128 bytes.
    payload.reserve(footerHeadSize + entries.size() * indexEntrySize);
    appendLittleEndian<quint32>(payload, quint32(entries.size()));
    appendLittleEndian<quint32>(payload, rowsPerIndexEntry);
    appendLittleEndian<qint64>(payload, totalRows);
    appendLittleEndian<qint64>(payload, firstTimeUs);
    appendLittleEndian<qint64>(payload, lastTimeUs);
    // The field order must match the offsets 0, 8, 16, 24 and 28 that loadFooterIndex reads.
    for (const TdmxIndexEntry &entry : entries) {
        appendLittleEndian<qint64>(payload, entry.firstTimeUs);
        appendLittleEndian<qint64>(payload, entry.fileOffset);
        appendLittleEndian<qint64>(payload, entry.lastTimeUs);
        appendLittleEndian<quint32>(payload, entry.rows);
        appendLittleEndian<quint32>(payload, entry.blocks);
    }
    return payload;
}

} // namespace Log
