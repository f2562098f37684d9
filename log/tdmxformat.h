#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QtEndian>
#include <QtGlobal>

#include <array>
#include <cstring>

namespace Log {

// Layout of a ".tdmx" recording file. Every integer and float is little-endian; the header length
// and every payload length are multiples of 8, so records start at offsets that are multiples of 8.
//
//   file header   64 fixed bytes, the JSON schema, zero padding
//   records       16-byte record header (payload length, type, flags, payload CRC, header CRC), payload
//   trailer       u64 offset of the footer record, "TDMXEND\n" (only on files closed in order with data)
namespace TdmxFormat {

inline constexpr char magic[8] = {'T', 'D', 'M', 'X', '\r', '\n', '\x1A', '\n'};
inline constexpr char endMarker[8] = {'T', 'D', 'M', 'X', 'E', 'N', 'D', '\n'};

inline constexpr quint16 version = 1;
inline constexpr quint16 littleEndianFlag = 0x0001;

inline constexpr qint64 fixedHeaderSize = 64;
inline constexpr qint64 recordHeaderSize = 16;
inline constexpr qint64 trailerSize = 16;
inline constexpr qint64 footerHeadSize = 32;
inline constexpr qint64 indexEntrySize = 32;
inline constexpr qint64 outOfOrderReportSize = 32;
inline constexpr qint64 timeAnchorSize = 16;
inline constexpr qint64 blockHeadSize = 8; // row count and column count in front of the rows

// An index entry closes once it holds this many rows (whole blocks are counted).
inline constexpr quint32 rowsPerIndexEntry = 4096;

// A value missing from a row: the quiet NaN with exactly this bit pattern.
inline constexpr quint64 missingValueBits = 0x7FF8000000000000ull;

// Offsets inside the fixed part of the file header.
inline constexpr int versionOffset = 8;
inline constexpr int flagsOffset = 10;
inline constexpr int headerLengthOffset = 12;
inline constexpr int anchorWallOffset = 16;
inline constexpr int anchorSteadyOffset = 24;
inline constexpr int createdOffset = 32;
inline constexpr int uuidOffset = 40;
inline constexpr int jsonLengthOffset = 56;
inline constexpr int jsonCrcOffset = 60;

enum RecordType : quint16 {
    DataBlock = 1,
    SchemaEpoch = 2, // reserved, never written
    Event = 3, // reserved, never written
    OutOfOrderReport = 4,
    TimeAnchor = 5,
    Footer = 6,
};

inline constexpr quint16 dataBlockFlags = 0;
inline constexpr quint16 otherRecordFlags = 1;

// Reason code of an out-of-order report: the timestamp was earlier than the last written one.
inline constexpr qint32 earlierThanLastWritten = 0;

/// The fields of the fixed header part that the writer fills in.
struct HeaderFields
{
    qint64 anchorWallUs = 0;
    qint64 anchorSteadyNs = 0;
    qint64 createdWallUs = 0;
    QByteArray sessionUuid; // 16 bytes in RFC 4122 order; anything else is written as zeros
};

/// 64 + jsonLength rounded up to a multiple of 8.
constexpr qint64 headerLengthFor(qint64 jsonLength)
{
    return ((jsonLength + 71) / 8) * 8;
}

/// Whole file header: fixed part, JSON text, zero padding.
QByteArray encodeHeader(const HeaderFields &fields, QByteArrayView json);

/// The 16-byte record header for `payload`.
std::array<char, recordHeaderSize> encodeRecordHeader(quint16 type, quint16 flags, QByteArrayView payload);

/// Trailer pointing at the footer record at `footerOffset`.
std::array<char, trailerSize> encodeTrailer(qint64 footerOffset);

/// Payload of a time anchor record.
QByteArray encodeTimeAnchor(qint64 wallUs, qint64 steadyNs);

/// Payload of an out-of-order report.
QByteArray encodeOutOfOrderReport(qint64 firstUs, qint64 lastUs, qint64 count);

template<typename T>
inline T readLittleEndian(const uchar *at)
{
    return qFromLittleEndian<T>(at);
}

inline double readDouble(const uchar *at)
{
    const quint64 bits = qFromLittleEndian<quint64>(at);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

template<typename T>
inline void appendLittleEndian(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian<T>(value, bytes);
    out.append(bytes, sizeof(T));
}

} // namespace TdmxFormat

/// One entry of the coarse index: consecutive data blocks holding at least rowsPerIndexEntry rows
/// (the last entry of a file may hold fewer).
struct TdmxIndexEntry
{
    qint64 firstTimeUs = 0; // first row of the entry's first block
    qint64 fileOffset = 0; // record header of the entry's first block
    qint64 lastTimeUs = 0; // last row of the entry's last block
    quint32 rows = 0;
    quint32 blocks = 0;

    friend bool operator==(const TdmxIndexEntry &a, const TdmxIndexEntry &b)
    {
        return a.firstTimeUs == b.firstTimeUs && a.fileOffset == b.fileOffset && a.lastTimeUs == b.lastTimeUs
            && a.rows == b.rows && a.blocks == b.blocks;
    }
};

/// Groups data blocks into index entries; the writer and the reader use the same rule.
class TdmxIndexBuilder
{
public:
    /// Adds a block of `rows` rows (at least 1) whose record header is at `fileOffset`.
    void addBlock(qint64 fileOffset, qint64 firstTimeUs, qint64 lastTimeUs, quint32 rows);
    /// Closes the open entry, if any, and returns every entry.
    QList<TdmxIndexEntry> finish();
    /// Entries closed so far.
    const QList<TdmxIndexEntry> &closedEntries() const { return m_entries; }
    bool hasOpenEntry() const { return m_hasOpenEntry; }

    /// Footer payload for `entries`, with the file's row total and first and last row time.
    static QByteArray encodeFooter(const QList<TdmxIndexEntry> &entries, qint64 totalRows, qint64 firstTimeUs,
                                   qint64 lastTimeUs);

private:
    QList<TdmxIndexEntry> m_entries;
    TdmxIndexEntry m_open;
    bool m_hasOpenEntry = false;
};

} // namespace Log
