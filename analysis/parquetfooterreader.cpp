/*
 * Fills a ParquetFileSet from the footers of Parquet files through DuckDB's metadata functions, so
 * no sample data is scanned. The work is a fixed chain: files and then schemas are screened, which
 * narrows m_set.files, and the later queries name just the files left. The time column found in
 * the schema drives the row-group query, whose spans give the ranges, intervals and gap
 * thresholds. Steps that can stop the open return a text for the user, and an empty optional means
 * go on. The extremes and count of the values gathered with the row groups wait in members until
 * the last step.
 */
#include "parquetfooterreader.h"

#include "logdatasourceinterface.h"
#include "parquetconnection.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <limits>
#include <map>

using Log::sqlLiteral;

namespace {

// DuckDB's first line: the lines after it quote the statement, which is no text for the user.
QString openFailureText(const QueryResult &result)
{
    // An error text with an empty first line still gives the user some words, since callers show
    // the result as it is.
    const QString line = result.error.section(QLatin1Char('\n'), 0, 0).trimmed();
    return line.isEmpty() ? QStringLiteral("query failed") : line;
}

} // namespace

ParquetFooterReader::ParquetFooterReader(ParquetConnection &connection, ParquetFileSet &set)
    : m_connection(connection)
    , m_set(set)
{
}

// Expects a freshly made set: rows are added to totalRows, spans are appended and a time column
// already named would be kept. After a failure the set stays partly filled, with the list of
// unreadable files among what it holds.
std::optional<QString> ParquetFooterReader::read(const QStringList &files)
{
    if (std::optional<QString> nothingReadable = screenFiles(files))
        return nothingReadable;
    reportProgress(0.4);
    // Filled per file and column, then cut down by screenSchemas to the files kept. It stays empty
    // when the per-file query fails, and the open goes on without it.
    QList<FileColumn> fileColumns;
    readPerFileColumns(fileColumns);
    if (std::optional<QString> nothingJoins = screenSchemas(fileColumns))
        return nothingJoins;
    reportProgress(0.5);
    if (std::optional<QString> failure = readSchema())
        return failure;
    reportProgress(0.6);

    QList<RowGroupInfo> rowGroups;
    if (std::optional<QString> failure = readRowGroups(rowGroups))
        return failure;
    reportProgress(0.7);

    ParquetSessionMetadata &metadata = m_set.metadata;
    // readRowGroups has sorted the groups by start and fails on an empty list, so the first one
    // exists and holds the earliest start. The end has to be searched for: a group over 0 to 90
    // ends after one over 10 to 50 that follows it.
    metadata.rangeStartUs = rowGroups.first().t0Us;
    metadata.rangeEndUs = rowGroups.first().t1Us;
    for (const RowGroupInfo &group : std::as_const(rowGroups)) {
        metadata.rangeEndUs = std::max(metadata.rangeEndUs, group.t1Us);
        metadata.totalRows += group.numRows;
        m_set.rowGroupSpans << RowGroupSpan {group.t0Us, group.t1Us, group.numRows, group.fileName};
        const auto span = m_set.fileSpans.find(group.fileName);
        if (span == m_set.fileSpans.end()) {
            m_set.fileSpans.insert(group.fileName, RowGroupSpan {group.t0Us, group.t1Us, group.numRows});
        } else {
            span->t0Us = std::min(span->t0Us, group.t0Us);
            span->t1Us = std::max(span->t1Us, group.t1Us);
            span->rows += group.numRows;
        }
    }
    // Counts the row groups whose time column has both a minimum and a maximum; groups without
    // them were passed over in readRowGroups.
    metadata.rowGroupCount = rowGroups.size();
    metadata.fileCount = m_set.files.size();
    metadata.signalNames = m_set.signalColumns;

    readKeyValueMetadata();
    reportProgress(0.8);

    QList<qint64> intervals;
    for (const RowGroupInfo &group : std::as_const(rowGroups)) {
        // n rows enclose n - 1 intervals, so 1001 rows over 10,000,000 us give 10,000 us. A group
        // of one row would divide by zero, and one whose rows share a single time says nothing
        // about the rate.
        if (group.numRows > 1 && group.t1Us > group.t0Us)
            intervals << (group.t1Us - group.t0Us) / (group.numRows - 1);
    }
    metadata.medianIntervalUs = ParquetFileSet::medianOf(intervals);

    // Has to follow readKeyValueMetadata, because files are grouped by the interface names read
    // there.
    buildInterfaceGroups(rowGroups, fileColumns);
    // Takes in the time column and columns of other types too, not just the signals.
    for (const FileColumn &column : std::as_const(fileColumns))
        m_set.columnsOfFile[column.file].insert(column.name);
    readGlobalStatistics();
    return std::nullopt;
}

// Looks at the file's size and its first and last four bytes without asking DuckDB, which sorts
// out plain misfits before a statement covers many files. The tail alone decides whether a file
// passes; the head serves to tell a truncated Parquet file from some other kind of file.
std::optional<QString> ParquetFooterReader::unreadableFileReason(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be read (%1)").arg(file.errorString());
    // A Parquet file starts and ends with "PAR1"; its footer sits in front of the last four bytes.
    constexpr qint64 shortestParquetFile = 12;
    const qint64 size = file.size();
    if (size == 0)
        return QStringLiteral("empty file");
    // The opening mark, the four-byte footer length and the closing mark take twelve bytes before
    // there is any footer, so nothing shorter can be valid. The check also keeps the seek to size
    // - 4 from going negative.
    if (size < shortestParquetFile)
        return QStringLiteral("too short to be a Parquet file");
    const QByteArray head = file.read(4);
    if (!file.seek(size - 4))
        return QStringLiteral("cannot be read (%1)").arg(file.errorString());
    const QByteArray tail = file.read(4);
    if (tail == "PAR1")
        return std::nullopt;
    if (head == "PAR1")
        return QStringLiteral("incomplete Parquet file (no footer; the file was cut short)");
    return QStringLiteral("not a Parquet file (no footer)");
}

// Keeps the readable files in the order given and notes a reason for each one set aside, so one
// bad file does not stop the open. It returns a text when no file is left or when the open is
// cancelled in the first loop.
std::optional<QString> ParquetFooterReader::screenFiles(const QStringList &files)
{
    QStringList unreadable;
    const auto setAside = [&unreadable](const QString &file, const QString &reason) {
        unreadable << QStringLiteral("%1: %2").arg(QFileInfo(file).fileName(), reason);
    };
    QStringList candidates;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString &file = files.at(i);
        if (const std::optional<QString> reason = unreadableFileReason(file))
            setAside(file, *reason);
        else
            candidates << file;
        // Tests for cancellation after files 256, 512 and so on, so that a long list can be given
        // up midway without asking for each file. This loop covers the first fifth of the progress
        // range.
        if (i % 256 == 255) {
            if (m_connection.isOpenCancelled() || m_connection.isStopping())
                return QStringLiteral("cancelled");
            reportProgress(0.2 * double(i) / double(files.size()));
        }
    }
    reportProgress(0.2);
    // A footer that DuckDB cannot parse in a file that ends as a Parquet file should: one statement
    // over all files, and one per file only when that fails.
    const auto footersReadable = [this](const QStringList &set) {
        // The count itself is thrown away: whether the statement runs is the answer, as DuckDB
        // must parse the footers to deliver it.
        QueryResult result;
        return m_connection.run(
            QStringLiteral("SELECT count(*) FROM parquet_file_metadata(%1)").arg(ParquetFileSet::sqlFileList(set)), 0,
            result, true);
    };
    // One damaged footer fails the joint statement without sorting the good files from the bad.
    // With 500 files the usual cost is one statement, and 501 when a footer is damaged.
    if (!candidates.isEmpty() && !footersReadable(candidates)) {
        QStringList readable;
        for (const QString &file : std::as_const(candidates)) {
            if (m_connection.isStopping() || m_connection.isOpenCancelled())
                break;
            if (footersReadable({file}))
                readable << file;
            else
                setAside(file, QStringLiteral("damaged Parquet footer"));
        }
        candidates = readable;
    }
    // Stored before the test for an empty list, so the reasons are in the metadata even when the
    // open fails here.
    m_set.files = candidates;
    m_set.metadata.unreadableFiles = unreadable;
    if (m_set.files.isEmpty())
        return QStringLiteral("None of the Parquet files can be read.\n%1").arg(unreadable.join(QLatin1Char('\n')));
    return std::nullopt;
}

// Lets DuckDB describe the files as one table and sorts its columns by type name: a timestamp may
// become the time column, a number becomes a signal, and the rest, such as text, is ignored. Both
// a time column and at least one signal are required.
std::optional<QString> ParquetFooterReader::readSchema()
{
    // Matched by exact name. BOOLEAN is among them, so on/off columns count as signals.
    static const QStringList numericTypes {
        QStringLiteral("BOOLEAN"),  QStringLiteral("TINYINT"),   QStringLiteral("SMALLINT"), QStringLiteral("INTEGER"),
        QStringLiteral("BIGINT"),   QStringLiteral("HUGEINT"),   QStringLiteral("UTINYINT"), QStringLiteral("USMALLINT"),
        QStringLiteral("UINTEGER"), QStringLiteral("UBIGINT"),   QStringLiteral("FLOAT"),    QStringLiteral("DOUBLE")};

    QStringList signalList;
    QueryResult schema;
    if (!m_connection.run(QStringLiteral("DESCRIBE SELECT * FROM %1").arg(ParquetFileSet::parquetSource(m_set.files, false)),
                          0, schema, true))
        return openFailureText(schema);
    for (Log::DuckDbChunk chunk = schema.result.fetchChunk(); !chunk.isNull(); chunk = schema.result.fetchChunk()) {
        for (idx_t row = 0; row < chunk.size(); ++row) {
            const QString name = chunk.textAt(0, row);
            const QString type = chunk.textAt(1, row);
            if (type.startsWith(QLatin1String("TIMESTAMP"))) {
                // The first timestamp column is taken until one called "timestamp" turns up: with
                // "start" followed by "Timestamp", the second wins. In the reverse order "start"
                // changes nothing. The two flags are set along with the name, so they describe the
                // same column.
                if (m_set.timeColumn.isEmpty() || name.compare(QLatin1String("timestamp"), Qt::CaseInsensitive) == 0) {
                    m_set.timeColumn = name;
                    m_set.timeColumnHasTimeZone = type.contains(QLatin1String("TIME ZONE")) || type.contains(QLatin1String("TZ"));
                    m_set.timeColumnInNanoseconds = type == QLatin1String("TIMESTAMP_NS");
                }
            } else if (numericTypes.contains(type) || type.startsWith(QLatin1String("DECIMAL"))) {
                // DECIMAL is matched by its beginning because the type text carries width and
                // scale, as in DECIMAL(18,3).
                signalList << name;
            }
        }
    }
    if (m_set.timeColumn.isEmpty())
        return QStringLiteral("no TIMESTAMP column found in the Parquet files");
    if (signalList.isEmpty())
        return QStringLiteral("no numeric signal columns found in the Parquet files");
    // The list keeps the column order, the set answers lookups in the later steps; both must hold
    // the same names.
    m_set.signalColumns = signalList;
    m_set.signalColumnSet = QSet<QString>(signalList.begin(), signalList.end());
    return std::nullopt;
}

// Fills rowGroups sorted by start time and collects m_valueMin, m_valueMax and m_valueCount for
// readGlobalStatistics on the way. Needs the time column and its time zone flag from readSchema.
std::optional<QString> ParquetFooterReader::readRowGroups(QList<RowGroupInfo> &rowGroups)
{
    // One pass over the column chunks of every row group: those of the time column give the row
    // groups' spans, the others the extremes and count of the whole set's values.
    const QString tz = m_set.timeColumnHasTimeZone ? QStringLiteral("::TIMESTAMPTZ") : QStringLiteral("::TIMESTAMP");
    QueryResult index;
    // The result has one row per column chunk. DuckDB gives the statistics as text, and the CASE
    // guards keep a signal's number from being cast to a timestamp, which would fail the
    // statement. TRY_CAST turns a bound that is no number into NULL. The three values go into one
    // arg() call, so a "%1" inside a path or column name is not replaced in turn.
    const QString sql = QStringLiteral("SELECT path_in_schema = %3, CASE WHEN path_in_schema = %3 THEN epoch_us(stats_min_value%1) END, "
                                       "CASE WHEN path_in_schema = %3 THEN epoch_us(stats_max_value%1) END, row_group_num_rows, "
                                       "file_name, CASE WHEN path_in_schema <> %3 THEN TRY_CAST(stats_min_value AS DOUBLE) END, "
                                       "CASE WHEN path_in_schema <> %3 THEN TRY_CAST(stats_max_value AS DOUBLE) END "
                                       "FROM parquet_metadata(%2)")
                            .arg(tz, ParquetFileSet::sqlFileList(m_set.files), sqlLiteral(m_set.timeColumn));
    if (!m_connection.run(sql, 0, index, true))
        return openFailureText(index);
    // NaN stands for "no value yet": fmin and fmax return the other operand when one is NaN, so
    // the first bound replaces it and a NaN bound later on is ignored. Without any numeric bounds
    // both stay NaN.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    m_valueMin = nan;
    m_valueMax = nan;
    m_valueCount = 0;
    for (Log::DuckDbChunk chunk = index.result.fetchChunk(); !chunk.isNull(); chunk = index.result.fetchChunk()) {
        for (idx_t row = 0; row < chunk.size(); ++row) {
            // A chunk of the time column ends here even when it lacks a bound: it then yields no
            // span, but must not be counted among the signal values below.
            if (chunk.isValid(0, row) && chunk.int64At(0, row) != 0) {
                if (chunk.isValid(1, row) && chunk.isValid(2, row))
                    rowGroups << RowGroupInfo {chunk.int64At(1, row), chunk.int64At(2, row), chunk.int64At(3, row),
                                               chunk.textAt(4, row)};
                continue;
            }
            // The rows are counted once per column chunk: a row group of 1000 rows with three
            // columns besides the time adds 3000.
            m_valueCount += chunk.int64At(3, row);
            if (chunk.isValid(5, row))
                m_valueMin = std::fmin(m_valueMin, chunk.doubleAt(5, row));
            if (chunk.isValid(6, row))
                m_valueMax = std::fmax(m_valueMax, chunk.doubleAt(6, row));
        }
    }
    // read() takes the start of the whole range from the first element, so this order must stay.
    // Groups with the same start keep the order of the query.
    std::stable_sort(rowGroups.begin(), rowGroups.end(),
                     [](const RowGroupInfo &a, const RowGroupInfo &b) { return a.t0Us < b.t0Us; });
    // Reached when no row group has both time bounds. If just some lack them, the open goes on
    // with the others.
    if (rowGroups.isEmpty())
        return QStringLiteral("the Parquet files carry no row-group statistics for column '%1'; they cannot be "
                              "indexed without a scan")
            .arg(m_set.timeColumn);
    return std::nullopt;
}

// Reads the interface name and column descriptions that files may carry as key-value metadata.
// These are extras: if the query fails, the set simply has no interfaces or units, and the open
// continues.
void ParquetFooterReader::readKeyValueMetadata()
{
    QueryResult result;
    const QString sql = QStringLiteral("SELECT decode(key) AS k, decode(value) AS v, file_name FROM parquet_kv_metadata(%1) "
                                       "WHERE decode(key) IN ('tm_interface', 'tm_columns')")
                            .arg(ParquetFileSet::sqlFileList(m_set.files));
    if (!m_connection.run(sql, 0, result, true))
        return;
    QHash<QString, QString> columnsByFile;
    for (Log::DuckDbChunk chunk = result.result.fetchChunk(); !chunk.isNull(); chunk = result.result.fetchChunk()) {
        for (idx_t row = 0; row < chunk.size(); ++row) {
            const QString key = chunk.textAt(0, row);
            const QString value = chunk.textAt(1, row);
            const QString file = chunk.textAt(2, row);
            // The two keys of a file can arrive in either order, so both are gathered by file
            // first and joined afterwards.
            if (key == QLatin1String("tm_interface"))
                m_set.interfaceByFile.insert(file, value);
            else if (key == QLatin1String("tm_columns"))
                columnsByFile.insert(file, value);
        }
    }

    std::map<QString, QStringList> signalsByInterface;
    QVariantMap units;
    // Starts from the files that name an interface, so column descriptions in other files are
    // passed over. Missing or malformed JSON gives an empty array and thus no signals.
    for (auto it = m_set.interfaceByFile.cbegin(); it != m_set.interfaceByFile.cend(); ++it) {
        const QJsonArray columns = QJsonDocument::fromJson(columnsByFile.value(it.key()).toUtf8()).array();
        for (const QJsonValue &element : columns) {
            const QJsonObject column = element.toObject();
            const QString name = column.value(QStringLiteral("name")).toString();
            if (name.isEmpty())
                continue;
            // Signal columns carry their interface as a prefix: interface "Press" and name "x"
            // give "Press::x". Descriptions without such a column in the set are dropped before
            // the map is touched, so an interface with no held signal gets no entry.
            const QString key = it.value() + QStringLiteral("::") + name;
            if (!m_set.signalColumnSet.contains(key))
                continue;
            QStringList &list = signalsByInterface[it.value()];
            if (!list.contains(key))
                list << key;
            const QString unit = column.value(QStringLiteral("unit")).toString();
            if (!unit.isEmpty())
                units.insert(key, unit);
        }
    }
    m_set.metadata.signalUnits = units;
    // std::map hands out the interfaces sorted by name, which hides the arbitrary order of the
    // hash walked above.
    for (const auto &[name, names] : signalsByInterface)
        m_set.metadata.interfaces << QVariantMap {{QStringLiteral("name"), name}, {QStringLiteral("signals"), names}};
}

void ParquetFooterReader::readPerFileColumns(QList<FileColumn> &columns)
{
    QueryResult result;
    // Nodes with children, the schema's root among them, are filtered out, leaving the leaf
    // columns. Times can be marked by the old INT96 type, the converted type or the logical type;
    // coalesce keeps a missing mark from turning the whole test into NULL. The "%" of the LIKE
    // patterns survives arg() because no digit follows it.
    const QString sql = QStringLiteral("SELECT file_name, name, (type = 'INT96' OR coalesce(converted_type, '') LIKE 'TIMESTAMP%' "
                                       "OR coalesce(logical_type, '') LIKE 'TimestampType%')::BIGINT "
                                       "FROM parquet_schema(%1) WHERE coalesce(num_children, 0) = 0")
                            .arg(ParquetFileSet::sqlFileList(m_set.files));
    if (!m_connection.run(sql, 0, result, true)) {
        // An open that was cancelled (another folder picked) or a source that goes is no fault.
        if (!result.cancelled)
            qWarning().noquote() << "ParquetQueryWorker: could not read per-file schemas:" << result.error;
        return;
    }
    for (Log::DuckDbChunk chunk = result.result.fetchChunk(); !chunk.isNull(); chunk = result.result.fetchChunk()) {
        for (idx_t row = 0; row < chunk.size(); ++row)
            columns << FileColumn {chunk.textAt(0, row), chunk.textAt(1, row), chunk.isValid(2, row) && chunk.int64At(2, row) != 0};
    }
}

// Leaves out files that cannot be joined with the rest: those without a usable time column and
// those whose column names clash by letter case. It must run before readSchema, which describes
// the remaining files as one table. With no per-file columns it lets the files pass unchecked.
std::optional<QString> ParquetFooterReader::screenSchemas(QList<FileColumn> &columns)
{
    if (columns.isEmpty())
        return std::nullopt;
    // The time column as the schema of the whole set names it: the first column of times, or one
    // called "timestamp". DuckDB binds names without regard to case.
    QString timeColumn;
    for (const FileColumn &column : std::as_const(columns)) {
        if (column.holdsTimes
            && (timeColumn.isEmpty() || column.name.compare(QLatin1String("timestamp"), Qt::CaseInsensitive) == 0))
            timeColumn = column.name;
    }
    if (timeColumn.isEmpty())
        return std::nullopt; // told by readSchema for the whole set

    QHash<QString, QString> reasons;
    QHash<QString, bool> hasTime;
    // "Press::x" and "press::x" in two files would be read as one column holding the rows of both.
    QHash<QString, QString> spellingByFolded;
    for (const FileColumn &column : std::as_const(columns)) {
        if (column.name.compare(timeColumn, Qt::CaseInsensitive) == 0) {
            // Three outcomes are kept apart: no entry means the file lacks the column, false that
            // it has one of another type, true that it fits.
            hasTime[column.file] = column.holdsTimes;
            continue;
        }
        // The first spelling met becomes the reference: once "Press::x" is seen, a file with
        // "press::x" is left out. A file with several clashes keeps the reason for its first.
        const QString folded = column.name.toCaseFolded();
        const QString seen = spellingByFolded.value(folded);
        if (seen.isNull())
            spellingByFolded.insert(folded, column.name);
        else if (seen != column.name && !reasons.contains(column.file))
            reasons.insert(column.file, QStringLiteral("its column \"%1\" differs from \"%2\" of another file only in "
                                                       "letter case, so the two cannot be told apart")
                                            .arg(column.name, seen));
    }
    QStringList kept;
    for (const QString &file : std::as_const(m_set.files)) {
        const auto time = hasTime.constFind(file);
        if (time == hasTime.cend())
            reasons.insert(file, QStringLiteral("no time column \"%1\"").arg(timeColumn));
        else if (!*time)
            reasons.insert(file, QStringLiteral("its column \"%1\" holds no times").arg(timeColumn));
        const auto reason = reasons.constFind(file);
        if (reason == reasons.cend())
            kept << file;
        else
            m_set.metadata.unreadableFiles << QStringLiteral("%1: %2").arg(QFileInfo(file).fileName(), *reason);
    }
    if (kept.size() == m_set.files.size())
        return std::nullopt;
    // Files and columns are cut down together; otherwise the later steps would still record
    // columns of files that are no longer in the set.
    m_set.files = kept;
    const QSet<QString> keptSet(kept.cbegin(), kept.cend());
    columns.removeIf([&keptSet](const FileColumn &column) { return !keptSet.contains(column.file); });
    if (kept.isEmpty())
        return QStringLiteral("None of the Parquet files can be read.\n%1").arg(m_set.metadata.unreadableFiles.join(QLatin1Char('\n')));
    return std::nullopt;
}

// Sorts the files into groups by interface, in order of first appearance, with files that name
// none sharing the group of the empty name. It then derives each group's gap threshold from its
// own row groups and maps the signal columns to groups. The map stores positions in
// interfaceGroups, so that list must not be reordered afterwards without updating it.
void ParquetFooterReader::buildInterfaceGroups(const QList<RowGroupInfo> &rowGroups, const QList<FileColumn> &columns)
{
    QList<InterfaceGroup> &groups = m_set.interfaceGroups;
    QHash<QString, int> groupOfFile;
    for (const QString &file : std::as_const(m_set.files)) {
        const QString name = m_set.interfaceByFile.value(file);
        auto existing = std::find_if(groups.begin(), groups.end(), [&](const InterfaceGroup &group) { return group.name == name; });
        // Worked out before a group is appended, since growing the list can invalidate both
        // iterators.
        int index = int(existing - groups.begin());
        if (existing == groups.end()) {
            groups << InterfaceGroup {name, {}, 0, {}, 0, 0};
            index = int(groups.size() - 1);
        }
        groups[index].files << file;
        groupOfFile.insert(file, index);
    }

    QList<QList<qint64>> intervals(groups.size());
    QList<QList<double>> meanIntervals(groups.size());
    for (const RowGroupInfo &rowGroup : rowGroups) {
        const auto found = groupOfFile.constFind(rowGroup.fileName);
        if (found == groupOfFile.cend())
            continue;
        groups[*found].spans << RowGroupSpan {rowGroup.t0Us, rowGroup.t1Us, rowGroup.numRows, rowGroup.fileName};
        if (rowGroup.numRows > 1 && rowGroup.t0Us < rowGroup.t1Us) {
            // The whole-number quotient feeds the threshold, the fractional one the typical
            // interval: 4 rows over 1000 us give 333 and 333.33.
            intervals[*found] << (rowGroup.t1Us - rowGroup.t0Us) / (rowGroup.numRows - 1);
            meanIntervals[*found] << double(rowGroup.t1Us - rowGroup.t0Us) / double(rowGroup.numRows - 1);
        }
    }
    for (qsizetype i = 0; i < groups.size(); ++i) {
        InterfaceGroup &group = groups[i];
        const qint64 median = ParquetFileSet::medianOf(intervals.at(i));
        // Without a positive median of its own, a group falls back on the threshold of the whole
        // set.
        group.gapThresholdUs = median > 0 ? ParquetFileSet::gapThresholdFromInterval(median) : m_set.globalGapThreshold();
        group.measuredRowGroups = meanIntervals.at(i).size();
        if (median > 0) {
            QList<double> &means = meanIntervals[i];
            const auto middle = means.begin() + means.size() / 2;
            // Puts just the middle value in its place, which is cheaper than a full sort. With an
            // even count it is the upper of the two middle ones: 10, 20, 30, 40 gives 30.
            std::nth_element(means.begin(), middle, means.end());
            group.typicalIntervalUs = *middle;
        }
    }

    for (const FileColumn &column : columns) {
        if (!m_set.signalColumnSet.contains(column.name))
            continue;
        const auto found = groupOfFile.constFind(column.file);
        if (found == groupOfFile.cend())
            continue;
        // The mark -1 is final, as no group has that index: a column seen in groups 0 and 1
        // becomes -1, and a further file of group 0 leaves it so.
        const auto mapped = m_set.columnGroup.constFind(column.name);
        if (mapped == m_set.columnGroup.cend())
            m_set.columnGroup.insert(column.name, *found);
        else if (*mapped != *found)
            m_set.columnGroup.insert(column.name, -1);
    }
}

// Needs no query of its own: it uses the totals left by readRowGroups and the row count summed in
// read(), so it must come after both.
void ParquetFooterReader::readGlobalStatistics()
{
    m_set.metadata.globalStats = LogAnalysis::windowStatsMap(m_valueCount, m_set.metadata.totalRows, {}, m_valueMin, m_valueMax);
}
