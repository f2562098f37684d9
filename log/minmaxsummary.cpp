/*
 * Condenses the rows of an archive file into time cells and stores them in a binary file that is
 * read back piece by piece. build() fills level 0 by SQL, batch by batch, addCoarserLevels()
 * derives the further levels from it, and write() lays out a prefix, a JSON header and one section
 * for the cells and each column. open() takes in only the header and the section positions;
 * cells() and extremes() then load a section on first use. The loaded flags keep the two ways
 * apart: a built summary has them set and never touches a file. Cells and extremes correspond by
 * position alone, so their order must stay the same throughout.
 */
#include "log/minmaxsummary.h"

#include "log/crc32c.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Log {

namespace {

constexpr char magic[8] = {'T', 'M', 'X', 'M', 'N', 'M', 'X', '1'};
constexpr qint64 prefixSize = 16; // magic, header length, header checksum
constexpr int formatVersion = 1;
// Index, rows, first and last time, 8 bytes each: the order in which write() appends them and
// loadCells() reads them.
constexpr qint64 cellRecordSize = 4 * 8;
// Minimum, maximum, their two times and the count, again 8 bytes each. Changing either record
// changes the file format.
constexpr qint64 extremesRecordSize = 5 * 8;
// Two doublings below the sign bit, so the doubling in cellWidthFor() cannot overflow, nor can the
// sum t % width + width in the SQL of build().
constexpr qint64 largestCellUs = qint64(1) << 61;
// Tested before the header is read, so that a damaged length does not lead to a huge allocation.
constexpr qint64 largestHeader = 16 * 1024 * 1024;
constexpr qint64 fallbackTail = 64 * 1024;
// A footer length above this is not believed, and the stamp falls back to the fixed tail.
constexpr qint64 largestFooter = 64 * 1024 * 1024;
/// Coarser levels are added while the coarsest has more cells than this.
constexpr qint64 fewestCellsToSplit = 16;
// Ends the coarsening where cells lie too far apart to join; open() refuses a file that claims
// more.
constexpr int mostLevels = 24;
/// Columns summarised by one statement: each statement reads the time and these columns once.
constexpr qsizetype columnsPerStatement = 16;

// Rounds down for a positive divisor, where C++ rounds towards zero: -5 / 4 gives quotient -1 and
// remainder -1, so the result is -2. With plain division the cells -3 to 3 would all fall into
// parent 0.
qint64 floorDiv(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// The byte order is fixed to little-endian, so a file reads the same on every machine.
void appendInt64(QByteArray &bytes, qint64 value)
{
    char buffer[8];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, 8);
}

// Stores the bit pattern, not a converted number, so infinities and negative zero come back
// exactly.
void appendDouble(QByteArray &bytes, double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, 8);
    appendInt64(bytes, qint64(bits));
}

qint64 int64At(const char *data)
{
    return qFromLittleEndian<qint64>(data);
}

double doubleAt(const char *data)
{
    const quint64 bits = qFromLittleEndian<quint64>(data);
    double value = 0.0;
    std::memcpy(&value, &bits, 8);
    return value;
}

// A power of two shares no bit with its predecessor: 8 & 7 is 0, while 12 & 11 is 8. Zero would
// pass that test and is excluded first.
bool isPowerOfTwo(qint64 value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// Reads length bytes at offset of the file at path; empty when that is not possible.
QByteArray readPiece(const QString &path, qint64 offset, qint64 length)
{
    // Opened anew for each piece, so a summary keeps no file handle between loads. A short read
    // gives nothing rather than part of a piece.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return {};
    QByteArray bytes = file.read(length);
    return bytes.size() == length ? bytes : QByteArray();
}

} // namespace

std::optional<SummaryStamp> SummaryStamp::of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    SummaryStamp stamp;
    stamp.size = file.size();
    // A Parquet file ends in its footer, its length and "PAR1"; the footer is taken whole.
    qint64 tail = std::min(stamp.size, fallbackTail);
    // 12 bytes is the least a Parquet file's framing takes: the mark at the start, the footer
    // length and the mark at the end, 4 bytes each.
    if (stamp.size >= 12 && file.seek(stamp.size - 8)) {
        const QByteArray end = file.read(8);
        // The unsigned 32-bit length is widened to 64 bits, so adding 8 below cannot wrap.
        const qint64 footer = end.size() == 8 ? qint64(qFromLittleEndian<quint32>(end.constData())) : -1;
        // A footer of 1000 bytes gives a tail of 1008. If a test fails the file still gets a
        // stamp, from the fallback tail.
        if (end.endsWith("PAR1") && footer >= 0 && footer + 8 <= stamp.size && footer <= largestFooter)
            tail = footer + 8;
    }
    // The tail is never longer than the file, so the position is not negative; an empty file gets
    // a stamp over no bytes.
    if (!file.seek(stamp.size - tail))
        return std::nullopt;
    const QByteArray bytes = file.read(tail);
    // A file that shrinks during the read gets no stamp instead of one over part of its tail.
    if (bytes.size() != tail)
        return std::nullopt;
    stamp.tailCrc = crc32c(0, bytes.constData(), bytes.size());
    return stamp;
}

QString MinMaxSummary::sidecarPath(const QString &parquetPath)
{
    return parquetPath + QStringLiteral(".minmax");
}

QString MinMaxSummary::cachedPath(const QString &parquetPath, const SummaryStamp &stamp)
{
    // The folder is not part of the hash, so a moved file still finds its summary, while a
    // rewritten one with a new stamp gets another path. The folder "summaries" is not created
    // here, and QSaveFile in write() does not create it either.
    QCryptographicHash identity(QCryptographicHash::Sha1);
    identity.addData(QFileInfo(parquetPath).fileName().toUtf8());
    // The dash keeps size and checksum apart: 12 and 3 would otherwise hash like 1 and 23.
    identity.addData(QByteArray::number(stamp.size) + '-' + QByteArray::number(stamp.tailCrc));
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("summaries/%1.minmax").arg(QString::fromLatin1(identity.result().toHex())));
}

qint64 MinMaxSummary::cellWidthFor(qint64 rows, qint64 spanUs)
{
    if (rows < 2 || spanUs <= 0)
        return 1;
    // Rows have one interval fewer than their number. For 1,000,001 rows over 10,000,000,000 us
    // this wants 1,280,000 us, and the loop goes past 2^20 = 1,048,576 to 2^21 = 2,097,152. The
    // product is taken in double because it could overflow 64 bits.
    const double wanted = double(rowsPerCell) * double(spanUs) / double(rows - 1);
    qint64 width = 1;
    while (double(width) < wanted && width < largestCellUs)
        width <<= 1;
    return width;
}

std::optional<MinMaxSummary> MinMaxSummary::build(const QueryRunner &run, const QString &fromSql,
                                                  const QString &timeColumn, const QString &timeUsSql,
                                                  const QStringList &columns, qint64 cellUs, QString &error)
{
    // A width of zero would also divide by zero in the SQL, and open() refuses any width that
    // fails this test.
    if (!isPowerOfTwo(cellUs) || cellUs > largestCellUs) {
        error = QStringLiteral("the cell width %1 is no power of two up to 2^61").arg(cellUs);
        return std::nullopt;
    }
    MinMaxSummary summary;
    summary.m_timeColumn = timeColumn;
    summary.m_columns = columns;
    summary.m_cellUs = cellUs;
    // Each column starts with one empty level, to which the reading loop appends one entry per
    // cell.
    summary.m_extremes = QList<QList<QList<SummaryExtremes>>>(columns.size(), QList<QList<SummaryExtremes>>(1));

    QList<SummaryCell> cells;
    // With width 4, t = -5 has remainder -1, which becomes 3; -5 - 3 = -8, divided by 4, is cell
    // -2, covering -8 up to but not including -4.
    const QString width = QString::number(cellUs);
    // A statement even without columns: it counts the rows of each cell.
    for (qsizetype first = 0; first == 0 || first < columns.size(); first += columnsPerStatement) {
        // mid() stops at the end of the list: 40 columns make batches of 16, 16 and 8. The names
        // v0, v1 and so on start again in each batch.
        const QStringList batch = columns.mid(first, columnsPerStatement);
        QStringList inner {QStringLiteral("%1 AS t").arg(timeUsSql)};
        // The cell is found by floor division, also for times before the epoch.
        QStringList outer {QStringLiteral("(t - (t % %1 + %1) % %1) // %1 AS c").arg(width), QStringLiteral("count(*)"),
                           QStringLiteral("min(t)"), QStringLiteral("max(t)")};
        // Each column adds five results after the four of the cell; the reading loop finds them by
        // this order, at 4 + 5 * k.
        for (qsizetype k = 0; k < batch.size(); ++k) {
            // As the window queries read them: NaN is no value.
            inner << QStringLiteral("nullif(%1::DOUBLE, 'NaN'::DOUBLE) AS v%2").arg(sqlIdentifier(batch.at(k))).arg(k);
            outer << QStringLiteral("min(v%1)").arg(k) << QStringLiteral("max(v%1)").arg(k)
                  << QStringLiteral("earliest_arg_min(t, v%1)").arg(k) << QStringLiteral("earliest_arg_max(t, v%1)").arg(k)
                  << QStringLiteral("count(v%1)").arg(k);
        }
        // The order by cell is essential: later batches are matched to the first by position, and
        // the coarser levels expect ascending indexes. The four texts are put in by one arg()
        // call, so a percent sign inside one of them is not taken for a placeholder.
        const QString sql = QStringLiteral("SELECT %1 FROM (SELECT %2 FROM %3 WHERE %4 IS NOT NULL) GROUP BY 1 ORDER BY 1")
                                .arg(outer.join(QStringLiteral(", ")), inner.join(QStringLiteral(", ")), fromSql, timeUsSql);
        DuckDbResult result;
        if (!run(sql, result, error))
            return std::nullopt;
        // Counts on across chunks, since it is the position in the whole result.
        qsizetype cell = 0;
        for (DuckDbChunk chunk = result.fetchChunk(); !chunk.isNull(); chunk = result.fetchChunk()) {
            for (idx_t row = 0; row < chunk.size(); ++row, ++cell) {
                const SummaryCell read {chunk.int64At(0, row), chunk.int64At(1, row), chunk.int64At(2, row),
                                        chunk.int64At(3, row)};
                // The first statement sets the cells. A later one must meet the same indexes and
                // row counts, or columns read from different contents would be combined.
                if (first == 0) {
                    cells << read;
                } else if (cell >= cells.size() || cells.at(cell).index != read.index || cells.at(cell).rows != read.rows) {
                    error = QStringLiteral("the file changed while it was summarised");
                    return std::nullopt;
                }
                for (qsizetype k = 0; k < batch.size(); ++k) {
                    const idx_t column = idx_t(4 + 5 * k);
                    SummaryExtremes extremes;
                    extremes.count = chunk.isValid(column + 4, row) ? chunk.int64At(column + 4, row) : 0;
                    // Without a value the extremes are NULL in the result, so the fields keep
                    // their defaults and count 0 marks them as meaningless.
                    if (extremes.count > 0) {
                        extremes.min = chunk.doubleAt(column, row);
                        extremes.max = chunk.doubleAt(column + 1, row);
                        extremes.minUs = chunk.int64At(column + 2, row);
                        extremes.maxUs = chunk.int64At(column + 3, row);
                    }
                    summary.m_extremes[first + k][0] << extremes;
                }
            }
        }
        // Catches a later batch that ended early; the test inside the loop sees only differing or
        // surplus cells.
        if (cell != cells.size()) {
            error = QStringLiteral("the file changed while it was summarised");
            return std::nullopt;
        }
    }
    summary.m_cells = {cells};
    summary.m_cellsLoaded = true;
    summary.m_columnLoaded = QList<bool>(columns.size(), true);
    for (qsizetype k = 0; k < columns.size(); ++k)
        summary.m_columnIndex.insert(columns.at(k), int(k));
    // Must come last, as it works on the cells and extremes set above. It also fills m_levelSizes,
    // without which levelCount() would be 0 and cells() would return nothing.
    summary.addCoarserLevels();
    return summary;
}

void MinMaxSummary::addCoarserLevels()
{
    // Twenty cells with indexes 0 to 19 become five with indexes 0 to 4, and coarsening stops
    // there, leaving level sizes of 20 and 5.
    while (m_cells.last().size() > fewestCellsToSplit && m_cells.size() < mostLevels) {
        // This reference is used only until m_cells grows at the end of the pass, because
        // appending may move the lists.
        const QList<SummaryCell> &finer = m_cells.last();
        QList<SummaryCell> coarser;
        QList<QList<SummaryExtremes>> coarserExtremes(m_columns.size());
        for (qsizetype i = 0; i < finer.size(); ++i) {
            const SummaryCell &cell = finer.at(i);
            const qint64 index = floorDiv(cell.index, qint64(1) << levelShift);
            // Looking at the last parent is enough because the cells ascend. The answer is kept
            // for the columns below: asked again after a new parent was added, it would be true
            // for every cell.
            const bool joins = !coarser.isEmpty() && coarser.last().index == index;
            if (joins) {
                SummaryCell &parent = coarser.last();
                parent.rows += cell.rows;
                parent.firstUs = std::min(parent.firstUs, cell.firstUs);
                parent.lastUs = std::max(parent.lastUs, cell.lastUs);
            } else {
                coarser << SummaryCell {index, cell.rows, cell.firstUs, cell.lastUs};
            }
            for (qsizetype k = 0; k < m_columns.size(); ++k) {
                // The last level of each column is still the finer one here, since the coarser
                // extremes are appended only after the pass.
                const SummaryExtremes &extremes = m_extremes.at(k).last().at(i);
                if (joins)
                    coarserExtremes[k].last().merge(extremes);
                else
                    coarserExtremes[k] << extremes;
            }
        }
        m_cells << coarser;
        for (qsizetype k = 0; k < m_columns.size(); ++k)
            m_extremes[k] << coarserExtremes.at(k);
    }
    m_levelSizes.clear();
    for (const QList<SummaryCell> &level : std::as_const(m_cells))
        m_levelSizes << level.size();
}

bool MinMaxSummary::write(const QString &path, const SummaryStamp &stamp, QString *error) const
{
    // The cells come first, then the columns in the order of m_columns; within a section the
    // levels follow one another, finest first, without separators.
    QList<QByteArray> sections;
    {
        QByteArray bytes;
        for (const QList<SummaryCell> &level : m_cells) {
            for (const SummaryCell &cell : level) {
                appendInt64(bytes, cell.index);
                appendInt64(bytes, cell.rows);
                appendInt64(bytes, cell.firstUs);
                appendInt64(bytes, cell.lastUs);
            }
        }
        sections << bytes;
    }
    for (const QList<QList<SummaryExtremes>> &column : m_extremes) {
        QByteArray bytes;
        for (const QList<SummaryExtremes> &level : column) {
            for (const SummaryExtremes &extremes : level) {
                // Entries with count 0 are written too, so the length of a section follows from
                // the number of cells alone, which open() relies on.
                appendDouble(bytes, extremes.min);
                appendDouble(bytes, extremes.max);
                appendInt64(bytes, extremes.minUs);
                appendInt64(bytes, extremes.maxUs);
                appendInt64(bytes, extremes.count);
            }
        }
        sections << bytes;
    }

    QJsonArray levels;
    for (qint64 size : m_levelSizes)
        levels.append(size);
    QJsonArray placed;
    qint64 offset = 0;
    for (const QByteArray &section : std::as_const(sections)) {
        // Offsets count from the end of the header, whose own length depends on them. With 25
        // cells over all levels and two columns, the sections start at 0, 800 and 1800.
        placed.append(QJsonArray {offset, qint64(section.size()), qint64(crc32c(0, section.constData(), section.size()))});
        offset += section.size();
    }
    const QJsonObject header {
        {QStringLiteral("format"), formatVersion},
        {QStringLiteral("size"), stamp.size},
        {QStringLiteral("tailCrc"), qint64(stamp.tailCrc)},
        {QStringLiteral("timeColumn"), m_timeColumn},
        {QStringLiteral("cellUs"), m_cellUs},
        {QStringLiteral("levels"), levels},
        {QStringLiteral("columns"), QJsonArray::fromStringList(m_columns)},
        {QStringLiteral("sections"), placed},
    };
    const QByteArray headerBytes = QJsonDocument(header).toJson(QJsonDocument::Compact);
    // The header length goes to byte 8 and its checksum to byte 12, where open() looks for them.
    QByteArray prefix(magic, sizeof magic);
    char buffer[4];
    qToLittleEndian(quint32(headerBytes.size()), buffer);
    prefix.append(buffer, 4);
    qToLittleEndian(crc32c(0, headerBytes.constData(), headerBytes.size()), buffer);
    prefix.append(buffer, 4);

    // QSaveFile writes to a temporary file and puts it in place on commit. Returning without a
    // commit discards it, so an earlier summary at this path survives a failure.
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly) && file.write(prefix) == prefix.size()
        && file.write(headerBytes) == headerBytes.size();
    for (const QByteArray &section : std::as_const(sections))
        written = written && file.write(section) == section.size();
    // Flushed before the commit, which would not notice a failed write of its own.
    if (!written || !file.flush() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

std::optional<MinMaxSummary> MinMaxSummary::open(const QString &path, QString *why)
{
    const auto refuse = [why](const QString &reason) -> std::optional<MinMaxSummary> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("cannot be read (%1)").arg(file.errorString()));
    const qint64 fileSize = file.size();
    const QByteArray prefix = file.read(prefixSize);
    if (prefix.size() != prefixSize || std::memcmp(prefix.constData(), magic, sizeof magic) != 0)
        return refuse(QStringLiteral("not a summary file"));
    // Held in 64 bits, so the sum with the prefix size cannot wrap before it is compared with the
    // file size.
    const qint64 headerSize = qFromLittleEndian<quint32>(prefix.constData() + 8);
    const quint32 headerCrc = qFromLittleEndian<quint32>(prefix.constData() + 12);
    if (headerSize > largestHeader || prefixSize + headerSize > fileSize)
        return refuse(QStringLiteral("header length %1 exceeds the file").arg(headerSize));
    const QByteArray headerBytes = file.read(headerSize);
    // The checksum is compared before the JSON is parsed, so a damaged header is refused without
    // being interpreted.
    if (headerBytes.size() != headerSize || crc32c(0, headerBytes.constData(), headerSize) != headerCrc)
        return refuse(QStringLiteral("header checksum mismatch"));
    const QJsonObject header = QJsonDocument::fromJson(headerBytes).object();
    // A missing or unparsable entry reads as 0, which is no known format.
    if (header.value(QStringLiteral("format")).toInteger() != formatVersion)
        return refuse(QStringLiteral("unknown format"));

    MinMaxSummary summary;
    summary.m_path = path;
    // A missing size becomes -1, which matches no real file. Nothing here compares the stamp with
    // the archive; stamp() hands it to the caller for that.
    summary.m_stamp.size = header.value(QStringLiteral("size")).toInteger(-1);
    summary.m_stamp.tailCrc = quint32(header.value(QStringLiteral("tailCrc")).toInteger());
    summary.m_timeColumn = header.value(QStringLiteral("timeColumn")).toString();
    summary.m_cellUs = header.value(QStringLiteral("cellUs")).toInteger();
    if (!isPowerOfTwo(summary.m_cellUs) || summary.m_cellUs > largestCellUs)
        return refuse(QStringLiteral("bad cell width"));
    const QJsonArray levels = header.value(QStringLiteral("levels")).toArray();
    if (levels.isEmpty() || levels.size() > mostLevels)
        return refuse(QStringLiteral("bad level count"));
    qint64 allCells = 0;
    for (const QJsonValue &level : levels) {
        // Bounding each level by what the file could hold keeps the sum and the section lengths
        // computed from it small enough for 64 bits.
        const qint64 size = level.toInteger(-1);
        if (size < 0 || size > fileSize / cellRecordSize)
            return refuse(QStringLiteral("bad level size"));
        summary.m_levelSizes << size;
        allCells += size;
    }
    for (const QJsonValue &column : header.value(QStringLiteral("columns")).toArray()) {
        // A repeated name would leave two sections for one entry of the index.
        if (!column.isString() || summary.m_columnIndex.contains(column.toString()))
            return refuse(QStringLiteral("bad column list"));
        summary.m_columnIndex.insert(column.toString(), int(summary.m_columns.size()));
        summary.m_columns << column.toString();
    }
    const QJsonArray sections = header.value(QStringLiteral("sections")).toArray();
    if (sections.size() != summary.m_columns.size() + 1)
        return refuse(QStringLiteral("bad section list"));
    const qint64 bodyStart = prefixSize + headerSize;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const QJsonArray entry = sections.at(i).toArray();
        const Section section {entry.at(0).toInteger(-1), entry.at(1).toInteger(-1), quint32(entry.at(2).toInteger())};
        // The length must match exactly, as the loaders step through a section record by record
        // without checking for its end: 25 cells need 800 bytes, and each column 1000.
        const qint64 expected = allCells * (i == 0 ? cellRecordSize : extremesRecordSize);
        // Written as a subtraction so that a huge offset cannot overflow. A section longer than
        // the body makes the right side negative, and every offset is then refused.
        if (section.offset < 0 || section.length != expected || section.offset > fileSize - bodyStart - section.length)
            return refuse(QStringLiteral("section %1 lies outside the file").arg(i));
        // From here on the offsets count from the start of the file, as readPiece() expects.
        summary.m_sections << Section {bodyStart + section.offset, section.length, section.crc};
    }
    summary.m_columnLoaded = QList<bool>(summary.m_columns.size(), false);
    summary.m_extremes = QList<QList<QList<SummaryExtremes>>>(summary.m_columns.size());
    return summary;
}

const QList<SummaryCell> *MinMaxSummary::cells(int level)
{
    // The first call loads all levels together. A failed load is not remembered, so the next call
    // tries again. The pointer returned leads into this summary and must not outlive it.
    if (level < 0 || level >= levelCount() || (!m_cellsLoaded && !loadCells()))
        return nullptr;
    return &m_cells.at(level);
}

const QList<SummaryExtremes> *MinMaxSummary::extremes(const QString &column, int level)
{
    const int index = m_columnIndex.value(column, -1);
    // The call of cells() checks the level and also makes sure the cells are loaded, which
    // loadColumn() needs to check the extremes against.
    if (index < 0 || !cells(level) || (!m_columnLoaded.at(index) && !loadColumn(index)))
        return nullptr;
    return &m_extremes.at(index).at(level);
}

bool MinMaxSummary::loadCells()
{
    const Section &section = m_sections.at(0);
    const QByteArray bytes = readPiece(m_path, section.offset, section.length);
    if (bytes.size() != section.length || crc32c(0, bytes.constData(), bytes.size()) != section.crc)
        return false;
    QList<QList<SummaryCell>> levels;
    const char *data = bytes.constData();
    for (int level = 0; level < levelCount(); ++level) {
        const qint64 width = cellWidth(level);
        QList<SummaryCell> cells;
        cells.reserve(m_levelSizes.at(level));
        for (qint64 i = 0; i < m_levelSizes.at(level); ++i, data += cellRecordSize) {
            const SummaryCell cell {int64At(data), int64At(data + 8), int64At(data + 16), int64At(data + 24)};
            // Rows inside the cell's own span, cells in ascending order.
            const __int128 start = __int128(cell.index) * width;
            // The start is computed in 128 bits because an index from the file times the width may
            // exceed 64: 2^40 times 2^30 is 2^70. For index 3 and width 4 the times must lie
            // within 12 to 15. An empty cell is refused, since only cells with rows are stored.
            if (cell.rows < 1 || cell.firstUs > cell.lastUs || cell.firstUs < start || cell.lastUs >= start + width
                || (!cells.isEmpty() && cells.last().index >= cell.index))
                return false;
            cells << cell;
        }
        levels << cells;
    }
    // Assigned only once every level has passed, so a refused section leaves the summary as it
    // was.
    m_cells = levels;
    m_cellsLoaded = true;
    return true;
}

bool MinMaxSummary::loadColumn(int column)
{
    // Section 0 holds the cells, so the columns are shifted by one.
    const Section &section = m_sections.at(column + 1);
    const QByteArray bytes = readPiece(m_path, section.offset, section.length);
    if (bytes.size() != section.length || crc32c(0, bytes.constData(), bytes.size()) != section.crc)
        return false;
    QList<QList<SummaryExtremes>> levels;
    const char *data = bytes.constData();
    for (int level = 0; level < levelCount(); ++level) {
        const QList<SummaryCell> &cells = m_cells.at(level);
        QList<SummaryExtremes> list;
        list.reserve(cells.size());
        for (const SummaryCell &cell : cells) {
            const SummaryExtremes extremes {doubleAt(data), doubleAt(data + 8), int64At(data + 16), int64At(data + 24),
                                            int64At(data + 32)};
            data += extremesRecordSize;
            // Measured against the first and last row of the cell, which is narrower than its
            // nominal span.
            const auto inCell = [&cell](qint64 us) { return us >= cell.firstUs && us <= cell.lastUs; };
            // NaN needs its own test because min > max is false when either is NaN. With count 0
            // the other fields are not looked at.
            if (extremes.count < 0 || extremes.count > cell.rows
                || (extremes.count > 0
                    && (std::isnan(extremes.min) || std::isnan(extremes.max) || extremes.min > extremes.max
                        || !inCell(extremes.minUs) || !inCell(extremes.maxUs))))
                return false;
            list << extremes;
        }
        levels << list;
    }
    // As with the cells, the column is kept and marked loaded only after all its levels have
    // passed.
    m_extremes[column] = levels;
    m_columnLoaded[column] = true;
    return true;
}

} // namespace Log
