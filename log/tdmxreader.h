#pragma once

#include "log/tdmxformat.h"

#include <QByteArrayView>
#include <QFile>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

namespace Log {

/// One record that passed its checks. The payload points into the reader's mapping.
struct TdmxRecordRef
{
    quint16 type = 0;
    quint16 flags = 0;
    qint64 fileOffset = 0; // offset of the record header
    const uchar *payload = nullptr; // just behind the record header
    quint32 payloadLength = 0;
};

/// A stretch of the file that was skipped as damaged; `end` is exclusive.
struct TdmxDamagedRange
{
    qint64 start = 0;
    qint64 end = 0;

    friend bool operator==(const TdmxDamagedRange &a, const TdmxDamagedRange &b)
    {
        return a.start == b.start && a.end == b.end;
    }
};

/// The rows of one data block, read in place. Row i holds its time (wall microseconds) followed by
/// `columns` doubles.
struct TdmxBlockView
{
    quint32 rows = 0;
    quint32 columns = 0;
    const uchar *firstRow = nullptr;
    qint64 stride = 0;

    /// Time of row i (i below rows).
    qint64 rowTime(quint32 i) const { return TdmxFormat::readLittleEndian<qint64>(firstRow + qint64(i) * stride); }
    /// First column value of row i (i below rows); the others follow it.
    const double *rowValues(quint32 i) const
    {
        return reinterpret_cast<const double *>(firstRow + qint64(i) * stride + 8);
    }
};

/// The CRC-32C of stretches of one buffer that may overlap, each read about once: running CRCs
/// from an origin are kept every checkpointSpacing bytes up to the farthest end asked for, and the
/// CRC of a stretch follows from the running CRCs at its two ends. Stretches must be asked for in
/// ascending order of their start; a start beyond everything read so far begins afresh there.
class OverlappingCrcs
{
public:
    static constexpr qint64 checkpointSpacing = 64;

    explicit OverlappingCrcs(const uchar *data = nullptr) : m_data(data) {}
    void reset(const uchar *data);
    /// Whether offset lies inside what was read already.
    bool covers(qint64 offset) const { return !m_checkpoints.empty() && offset < m_reach; }
    /// The CRC-32C of [start, end).
    quint32 crcOf(qint64 start, qint64 end);

private:
    struct Running
    {
        qint64 offset = -1;
        quint32 crc = 0;
    };
    // The running CRC at offset, continued from `near` when that lies between offset and the
    // checkpoint below it.
    quint32 runningAt(qint64 offset, Running &near) const;

    const uchar *m_data = nullptr;
    qint64 m_firstCheckpoint = 0; // offset of m_checkpoints.front()
    std::deque<quint32> m_checkpoints; // running CRC from the origin at every checkpoint
    qint64 m_reach = 0;
    Running m_lastStart;
    Running m_lastEnd;
};

/// How a recording file ends: whether its writer closed it in order and when its last row was taken.
struct TdmxEnding
{
    /// The header and schema are usable; nothing else is known of a file that is not readable.
    bool readable = false;
    /// The file ends with the end marker: its writer closed it in order.
    bool endMarker = false;
    /// The file holds at least one row; lastRowUs is its last row's time (wall microseconds).
    bool hasRows = false;
    qint64 lastRowUs = 0;
};

/// Opens a recording file, checks its header and schema, and walks and checks every record.
/// Damage in the record area is skipped and listed, never fatal; only an unusable header or schema
/// makes opening fail. Record references and block views point into the read-only mapping and stay
/// valid until close() or destruction. Never writes and logs nothing.
class TdmxReader
{
public:
    enum class Status {
        Closed = 0, ///< constructed or closed
        Complete = 1, ///< ends with the end marker and nothing was damaged
        Unterminated = 2, ///< no end marker (the writer did not close it in order) and nothing was damaged
        Damaged = 3, ///< at least one damaged stretch was skipped
        Failed = 4, ///< the last open failed; error() says why
    };

    TdmxReader();
    ~TdmxReader();
    TdmxReader(const TdmxReader &) = delete;
    TdmxReader &operator=(const TdmxReader &) = delete;

    /// Maps the file at `path` and reads it. True when header and schema are usable, even when
    /// records were skipped.
    bool open(const QString &path);
    /// How the file at `path` ends. A file closed in order is judged by its trailer and footer
    /// alone; any other is read whole, so that its last row is the last one that passes its checks.
    static TdmxEnding readEnding(const QString &path);
    /// Reads a recording that is already in memory; `data` must stay valid until close().
    bool openData(QByteArrayView data);
    /// Unmaps and closes the file and forgets everything read from it.
    void close();

    /// Called by the following opens for every data block the scan accepts, in file order, right
    /// after its checks, while its bytes are still in the processor cache. Taking the rows apart here
    /// spares a second trip through memory over the whole file. The view stays valid like blockView().
    using BlockHandler = std::function<void(const TdmxBlockView &view)>;
    void setBlockHandler(BlockHandler handler) { m_blockHandler = std::move(handler); }

    Status status() const { return m_status; }
    /// Reason of the last failed open.
    QString error() const { return m_error; }
    /// Start of the mapped bytes; null when closed.
    const uchar *mapping() const { return m_mapping; }
    qint64 fileSize() const { return m_fileSize; }

    quint16 version() const { return m_version; }
    quint16 flags() const { return m_flags; }
    /// Header length; records start at this offset.
    quint32 headerLength() const { return m_headerLength; }
    qint64 anchorWallUs() const { return m_anchorWallUs; }
    qint64 anchorSteadyNs() const { return m_anchorSteadyNs; }
    qint64 createdWallUs() const { return m_createdWallUs; }
    /// The 16 session UUID bytes of the header, in RFC 4122 order.
    QByteArray sessionUuid() const { return m_sessionUuid; }
    QJsonObject schema() const { return m_schema; }
    /// The "name" of every schema column, in column order.
    QStringList columnNames() const { return m_columnNames; }

    /// Every accepted record, in file order.
    const QList<TdmxRecordRef> &records() const { return m_records; }
    /// The footer's index, or the index rebuilt from the accepted data blocks.
    const QList<TdmxIndexEntry> &indexEntries() const { return m_indexEntries; }
    /// Stretches skipped as damaged, in file order.
    const QList<TdmxDamagedRange> &damagedRanges() const { return m_damagedRanges; }
    bool hasEndMarker() const { return m_hasEndMarker; }
    /// Rows of all accepted data blocks.
    qint64 dataRows() const { return m_dataRows; }
    /// Time of the first and of the last accepted row.
    qint64 firstDataTUs() const { return m_firstDataTUs; }
    qint64 lastDataTUs() const { return m_lastDataTUs; }

    /// The rows of a data block; an empty view for any other record.
    TdmxBlockView blockView(const TdmxRecordRef &record) const;

private:
    void reset();
    bool map(const QString &path);
    bool read();
    bool fail(const QString &message);
    bool parseHeader();
    bool readTrailer();
    void checkHeaderPadding();
    bool checkRecordAt(qint64 pos, qint64 end);
    void scanRecords();
    void markDamaged(qint64 start, qint64 end);
    void prefetch(qint64 start, qint64 end) const;
    bool loadFooterIndex(const TdmxRecordRef &footer);
    bool footerIndexMatchesBlocks() const;
    void buildIndexFromBlocks();

    BlockHandler m_blockHandler;
    OverlappingCrcs m_damagedStretch;
    QFile m_file;
    const uchar *m_mapping = nullptr;
    uchar *m_fileMapping = nullptr; // what QFile::map returned, for unmapping
    qint64 m_fileSize = 0;
    Status m_status = Status::Closed;
    QString m_error;

    quint16 m_version = 0;
    quint16 m_flags = 0;
    quint32 m_headerLength = 0;
    qint64 m_anchorWallUs = 0;
    qint64 m_anchorSteadyNs = 0;
    qint64 m_createdWallUs = 0;
    QByteArray m_sessionUuid;
    QJsonObject m_schema;
    QStringList m_columnNames;

    QList<TdmxRecordRef> m_records;
    QList<TdmxIndexEntry> m_indexEntries;
    QList<TdmxDamagedRange> m_damagedRanges;
    bool m_hasEndMarker = false;
    bool m_indexFromFooter = false;
    qint64 m_dataRows = 0;
    qint64 m_firstDataTUs = 0;
    qint64 m_lastDataTUs = 0;
};

} // namespace Log
