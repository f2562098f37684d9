#include "parquetqueryworker.h"

#include "log/earliestextremes.h"
#include "logdatasourceinterface.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include <algorithm>
#include <limits>
#include <map>

using Log::sqlIdentifier;
using Log::sqlLiteral;

ParquetQueryWorker::ParquetQueryWorker(std::atomic_bool *stopFlag)
    : m_stopFlag(stopFlag)
{
}

ParquetQueryWorker::~ParquetQueryWorker()
{
    closeConnection();
}

// --- connection, statements and cancellation ---------------------------------------------------

bool ParquetQueryWorker::ensureConnection(QString &error)
{
    if (m_connection.isConnected())
        return true;
    if (!m_database.open(QString())) {
        error = QStringLiteral("could not create the DuckDB instance");
        return false;
    }
    {
        Log::DuckDbConnection connection;
        if (!connection.connect(m_database)) {
            m_database.close();
            error = QStringLiteral("could not connect to DuckDB");
            return false;
        }
        if (!Log::registerEarliestExtremes(connection.handle(), error)) {
            connection.disconnect();
            m_database.close();
            return false;
        }
        QMutexLocker locker(&m_cancelMutex);
        m_connection = std::move(connection);
    }
    QueryResult result;
    // Footers are read once per file and kept (DuckDB checks the file's modification time), so a
    // narrow window costs little more than its row groups. The memory limit holds for searches over
    // whole recordings too: what does not fit spills into a folder of this worker.
    const QString settings = QStringLiteral("SET TimeZone = 'UTC'; SET parquet_metadata_cache = true; SET memory_limit = %1%2")
                                 .arg(sqlLiteral(QStringLiteral("256MB")),
                                      m_spillFolder.isValid()
                                          ? QStringLiteral("; SET temp_directory = %1").arg(sqlLiteral(m_spillFolder.path()))
                                          : QString());
    if (!runQuery(settings, 0, result, true)) {
        error = result.error.isEmpty() ? QStringLiteral("query failed") : result.error;
        closeConnection();
        return false;
    }
    return true;
}

void ParquetQueryWorker::closeConnection()
{
    {
        QMutexLocker locker(&m_cancelMutex);
        m_connection.disconnect();
    }
    m_database.close();
}

bool ParquetQueryWorker::runQuery(const QString &sql, quint64 requestId, QueryResult &result, bool retryOnInterrupt)
{
    {
        QMutexLocker locker(&m_cancelMutex);
        if (isStopping() || (requestId != 0 && m_cancelledIds.contains(requestId))) {
            result.cancelled = true;
            return false;
        }
        m_runningRequestId = requestId;
        m_statementRunning = true;
    }

    result.ok = result.result.run(m_connection.handle(), sql);
    result.interrupted = false;
    result.error.clear();
    if (!result.ok) {
        result.error = result.result.errorText();
        result.interrupted = result.result.errorType() == DUCKDB_ERROR_INTERRUPT
            || result.error.contains(QLatin1String("INTERRUPT"), Qt::CaseInsensitive);
    }

    bool cancelledMeanwhile = false;
    {
        QMutexLocker locker(&m_cancelMutex);
        m_runningRequestId = 0;
        m_statementRunning = false;
        cancelledMeanwhile = isStopping() || (requestId != 0 && m_cancelledIds.contains(requestId));
    }
    if (cancelledMeanwhile) {
        // Whatever the statement gave, nobody waits for it any more.
        result.cancelled = true;
        result.result.reset();
        return false;
    }
    if (result.ok)
        return true;
    if (result.interrupted && retryOnInterrupt) {
        result.result.reset();
        return runQuery(sql, requestId, result, false);
    }
    return false;
}

QStringList ParquetQueryWorker::cachedFiles()
{
    QStringList files;
    if (!m_connection.isConnected())
        return files;
    QueryResult result;
    if (!runQuery(QStringLiteral("SELECT DISTINCT path FROM duckdb_external_file_cache() ORDER BY path"), 0, result, true))
        return files;
    for (Log::DuckDbChunk chunk = result.result.fetchChunk(); !chunk.isNull(); chunk = result.result.fetchChunk()) {
        for (idx_t row = 0; row < chunk.size(); ++row)
            files << chunk.textAt(0, row);
    }
    return files;
}

bool ParquetQueryWorker::droppedAsCancelled(quint64 requestId)
{
    {
        QMutexLocker locker(&m_cancelMutex);
        if (!m_cancelledIds.contains(requestId))
            return false;
    }
    forgetCancelledUpTo(requestId);
    return true;
}

void ParquetQueryWorker::forgetCancelledUpTo(quint64 requestId)
{
    QMutexLocker locker(&m_cancelMutex);
    m_cancelledIds.removeIf([requestId](quint64 id) { return id <= requestId; });
}

void ParquetQueryWorker::cancelRequest(quint64 requestId)
{
    QMutexLocker locker(&m_cancelMutex);
    m_cancelledIds.insert(requestId);
    if (m_connection.isConnected() && m_statementRunning && requestId == m_runningRequestId)
        duckdb_interrupt(m_connection.handle());
}

void ParquetQueryWorker::requestStop()
{
    QMutexLocker locker(&m_cancelMutex);
    if (m_stopFlag)
        m_stopFlag->store(true);
    if (m_connection.isConnected() && m_statementRunning)
        duckdb_interrupt(m_connection.handle());
}

bool ParquetQueryWorker::failedSilently(quint64 requestId, const QueryResult &result)
{
    forgetCancelledUpTo(requestId);
    return result.cancelled || result.interrupted || isStopping();
}

// --- SQL text ------------------------------------------------------------------------------------

QString ParquetQueryWorker::nullIfNaN(const QString &expression)
{
    return QStringLiteral("nullif(%1::DOUBLE, 'NaN'::DOUBLE)").arg(expression);
}

QString ParquetQueryWorker::timestampLiteral(qint64 us) const
{
    return QStringLiteral("make_timestamp(%1)%2")
        .arg(us)
        .arg(m_timeColumnHasTimeZone ? QStringLiteral("::TIMESTAMPTZ") : QString());
}

QString ParquetQueryWorker::bucketExpression(qint64 bucketOriginUs, double bucketWidthUs) const
{
    // One multi-argument arg(): text put in first must not be searched for placeholders again.
    return QStringLiteral("floor((epoch_us(%1) - %2) / %3)::BIGINT")
        .arg(sqlIdentifier(m_timeColumn), QString::number(bucketOriginUs), QString::number(bucketWidthUs, 'f', 6));
}

QString ParquetQueryWorker::overviewCacheKey(const QString &name, qint64 t0Us, qint64 t1Us, int maxPoints)
{
    return QStringList {name, QString::number(t0Us), QString::number(t1Us), QString::number(maxPoints)}.join(QLatin1Char('@'));
}

QString ParquetQueryWorker::globEscaped(const QString &path)
{
    QString escaped;
    escaped.reserve(path.size() + 8);
    for (const QChar c : path) {
        if (c == QLatin1Char('[') || c == QLatin1Char('*') || c == QLatin1Char('?'))
            escaped += QLatin1Char('[') + c + QLatin1Char(']');
        else
            escaped += c;
    }
    return escaped;
}

std::optional<QString> ParquetQueryWorker::unreadablePathReason(const QString &path)
{
    const bool hasGlobCharacter = path.contains(QLatin1Char('[')) || path.contains(QLatin1Char('*'))
        || path.contains(QLatin1Char('?'));
    if (hasGlobCharacter && path.contains(QLatin1Char('\\')))
        return QStringLiteral("cannot read a path that holds a backslash together with [, * or ?: %1").arg(path);
    return std::nullopt;
}

QString ParquetQueryWorker::sqlFileList(const QStringList &files)
{
    QStringList literals;
    literals.reserve(files.size());
    for (const QString &file : files)
        literals << sqlLiteral(globEscaped(file));
    return QLatin1Char('[') + literals.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString ParquetQueryWorker::parquetSource(const QStringList &files, bool withRowIds)
{
    return QStringLiteral("read_parquet(%1, union_by_name = true%2)")
        .arg(sqlFileList(files),
             withRowIds ? QStringLiteral(", filename = true, file_row_number = true") : QString());
}

// --- gap thresholds and row groups ---------------------------------------------------------------

qint64 ParquetQueryWorker::medianOf(QList<qint64> values)
{
    if (values.isEmpty())
        return 0;
    const auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

qint64 ParquetQueryWorker::gapThresholdFromInterval(qint64 intervalUs)
{
    if (intervalUs <= 0)
        return std::numeric_limits<qint64>::max();
    if (intervalUs > std::numeric_limits<qint64>::max() / 5)
        return std::numeric_limits<qint64>::max();
    return 5 * intervalUs;
}

qint64 ParquetQueryWorker::globalGapThreshold() const
{
    return gapThresholdFromInterval(m_metadata.medianIntervalUs);
}

qint64 ParquetQueryWorker::gapThresholdFor(const QString &column) const
{
    const int group = m_columnGroup.value(column, -1);
    return group >= 0 ? m_interfaceGroups.at(group).gapThresholdUs : globalGapThreshold();
}

int ParquetQueryWorker::groupIndexOf(const QString &column) const
{
    return m_columnGroup.value(column, -2);
}

qint64 ParquetQueryWorker::rowGroupCountInRange(const QString &column, qint64 t0Us, qint64 t1Us) const
{
    const int group = m_columnGroup.value(column, -1);
    const QList<RowGroupSpan> &spans = group >= 0 ? m_interfaceGroups.at(group).spans : m_rowGroupSpans;
    return std::count_if(spans.begin(), spans.end(),
                         [&](const RowGroupSpan &span) { return span.t1Us >= t0Us && span.t0Us <= t1Us; });
}

// --- opening -------------------------------------------------------------------------------------

void ParquetQueryWorker::doOpen(const QStringList &files)
{
    const std::optional<QString> failure = openFileSet(files);
    if (isStopping())
        return;
    if (failure) {
        emit openFailed(*failure);
        return;
    }
    emit openSucceeded(m_metadata);
    const bool anyWanted = std::any_of(m_summaries.cbegin(), m_summaries.cend(),
                                       [](const FileSummary &summary) { return summary.wanted; });
    if (anyWanted)
        QMetaObject::invokeMethod(this, &ParquetQueryWorker::buildWantedSummaries, Qt::QueuedConnection);
}

// DuckDB's first line: the lines after it quote the statement, which is no text for the user.
static QString openFailureText(const QueryResult &result)
{
    const QString line = result.error.section(QLatin1Char('\n'), 0, 0).trimmed();
    return line.isEmpty() ? QStringLiteral("query failed") : line;
}

std::optional<QString> ParquetQueryWorker::openFileSet(const QStringList &files)
{
    // DuckDB keeps what it read of every file (footers, cached reads) for as long as its database
    // lives: another set of files starts on a new one, so that nothing of the last set stays held.
    // The same set opened again keeps it, which is what makes reopening cheap.
    if (files != m_files)
        closeConnection();
    m_isOpen = false;
    m_overviewCache.clear();
    m_signalColumns.clear();
    m_signalColumnSet.clear();
    m_interfaceByFile.clear();
    m_interfaceGroups.clear();
    m_columnGroup.clear();
    m_rowGroupSpans.clear();
    m_files.clear();
    m_fileSpans.clear();
    m_columnsOfFile.clear();
    m_summaries.clear();
    m_finestCellUs = 0;
    m_metadata = ParquetSessionMetadata();

    QString error;
    if (!ensureConnection(error))
        return error;
    if (std::optional<QString> nothingReadable = screenFiles(files))
        return nothingReadable;
    m_timeColumn.clear();
    m_timeColumnHasTimeZone = false;

    static const QStringList numericTypes {
        QStringLiteral("BOOLEAN"),  QStringLiteral("TINYINT"),   QStringLiteral("SMALLINT"), QStringLiteral("INTEGER"),
        QStringLiteral("BIGINT"),   QStringLiteral("HUGEINT"),   QStringLiteral("UTINYINT"), QStringLiteral("USMALLINT"),
        QStringLiteral("UINTEGER"), QStringLiteral("UBIGINT"),   QStringLiteral("FLOAT"),    QStringLiteral("DOUBLE")};

    QStringList signalList;
    {
        QueryResult schema;
        if (!runQuery(QStringLiteral("DESCRIBE SELECT * FROM %1").arg(parquetSource(m_files, false)), 0, schema, true))
            return openFailureText(schema);
        for (Log::DuckDbChunk chunk = schema.result.fetchChunk(); !chunk.isNull(); chunk = schema.result.fetchChunk()) {
            for (idx_t row = 0; row < chunk.size(); ++row) {
                const QString name = chunk.textAt(0, row);
                const QString type = chunk.textAt(1, row);
                if (type.startsWith(QLatin1String("TIMESTAMP"))) {
                    if (m_timeColumn.isEmpty() || name.compare(QLatin1String("timestamp"), Qt::CaseInsensitive) == 0) {
                        m_timeColumn = name;
                        m_timeColumnHasTimeZone = type.contains(QLatin1String("TIME ZONE")) || type.contains(QLatin1String("TZ"));
                    }
                } else if (numericTypes.contains(type) || type.startsWith(QLatin1String("DECIMAL"))) {
                    signalList << name;
                }
            }
        }
    }
    if (m_timeColumn.isEmpty())
        return QStringLiteral("no TIMESTAMP column found in the Parquet files");
    if (signalList.isEmpty())
        return QStringLiteral("no numeric signal columns found in the Parquet files");
    m_signalColumns = signalList;
    m_signalColumnSet = QSet<QString>(signalList.begin(), signalList.end());

    QList<RowGroupInfo> rowGroups;
    {
        const QString tz = m_timeColumnHasTimeZone ? QStringLiteral("::TIMESTAMPTZ") : QStringLiteral("::TIMESTAMP");
        QueryResult index;
        const QString sql = QStringLiteral("SELECT epoch_us(stats_min_value%1) AS t0, epoch_us(stats_max_value%1) AS t1, "
                                           "row_group_num_rows, file_name FROM parquet_metadata(%2) "
                                           "WHERE path_in_schema = %3 AND stats_min_value IS NOT NULL ORDER BY t0")
                                .arg(tz, sqlFileList(m_files), sqlLiteral(m_timeColumn));
        if (!runQuery(sql, 0, index, true))
            return openFailureText(index);
        for (Log::DuckDbChunk chunk = index.result.fetchChunk(); !chunk.isNull(); chunk = index.result.fetchChunk()) {
            for (idx_t row = 0; row < chunk.size(); ++row) {
                if (!chunk.isValid(0, row) || !chunk.isValid(1, row))
                    continue;
                rowGroups << RowGroupInfo {chunk.int64At(0, row), chunk.int64At(1, row), chunk.int64At(2, row),
                                           chunk.textAt(3, row)};
            }
        }
    }
    if (rowGroups.isEmpty())
        return QStringLiteral("the Parquet files carry no row-group statistics for column '%1'; they cannot be "
                              "indexed without a scan")
            .arg(m_timeColumn);

    QList<FileColumn> fileColumns;
    if (const std::optional<QString> clash = readPerFileColumns(fileColumns))
        return clash;

    m_metadata.rangeStartUs = rowGroups.first().t0Us;
    m_metadata.rangeEndUs = rowGroups.first().t1Us;
    for (const RowGroupInfo &group : std::as_const(rowGroups)) {
        m_metadata.rangeEndUs = std::max(m_metadata.rangeEndUs, group.t1Us);
        m_metadata.totalRows += group.numRows;
        m_rowGroupSpans << RowGroupSpan {group.t0Us, group.t1Us, group.numRows};
        const auto span = m_fileSpans.find(group.fileName);
        if (span == m_fileSpans.end()) {
            m_fileSpans.insert(group.fileName, RowGroupSpan {group.t0Us, group.t1Us, group.numRows});
        } else {
            span->t0Us = std::min(span->t0Us, group.t0Us);
            span->t1Us = std::max(span->t1Us, group.t1Us);
            span->rows += group.numRows;
        }
    }
    m_metadata.rowGroupCount = rowGroups.size();
    m_metadata.fileCount = m_files.size();
    m_metadata.signalNames = m_signalColumns;

    readKeyValueMetadata();

    QList<qint64> intervals;
    for (const RowGroupInfo &group : std::as_const(rowGroups)) {
        if (group.numRows > 1 && group.t1Us > group.t0Us)
            intervals << (group.t1Us - group.t0Us) / (group.numRows - 1);
    }
    m_metadata.medianIntervalUs = medianOf(intervals);

    buildInterfaceGroups(rowGroups, fileColumns);
    for (const FileColumn &column : std::as_const(fileColumns))
        m_columnsOfFile[column.file].insert(column.name);
    findGaps();
    readSummaries();

    const double nan = std::numeric_limits<double>::quiet_NaN();
    double min = nan;
    double max = nan;
    qint64 count = 0;
    {
        QueryResult stats;
        const QString sql = QStringLiteral("SELECT min(TRY_CAST(stats_min_value AS DOUBLE)), max(TRY_CAST(stats_max_value AS "
                                           "DOUBLE)), sum(row_group_num_rows) FROM parquet_metadata(%1) WHERE "
                                           "path_in_schema <> %2")
                                .arg(sqlFileList(m_files), sqlLiteral(m_timeColumn));
        if (runQuery(sql, 0, stats, true)) {
            Log::DuckDbChunk chunk = stats.result.fetchChunk();
            if (!chunk.isNull() && chunk.size() > 0) {
                min = chunk.doubleAt(0, 0);
                max = chunk.doubleAt(1, 0);
                count = chunk.int64At(2, 0);
            }
        }
    }
    m_metadata.globalStats = LogAnalysis::windowStatsMap(count, m_metadata.totalRows, {}, min, max);

    m_isOpen = true;
    return std::nullopt;
}

std::optional<QString> ParquetQueryWorker::unreadableFileReason(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be read (%1)").arg(file.errorString());
    // A Parquet file starts and ends with "PAR1"; its footer sits in front of the last four bytes.
    constexpr qint64 shortestParquetFile = 12;
    const qint64 size = file.size();
    if (size == 0)
        return QStringLiteral("empty file");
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

std::optional<QString> ParquetQueryWorker::screenFiles(const QStringList &files)
{
    QStringList unreadable;
    const auto setAside = [&unreadable](const QString &file, const QString &reason) {
        unreadable << QStringLiteral("%1: %2").arg(QFileInfo(file).fileName(), reason);
    };
    QStringList candidates;
    for (const QString &file : files) {
        if (const std::optional<QString> reason = unreadableFileReason(file))
            setAside(file, *reason);
        else
            candidates << file;
    }
    // A footer that DuckDB cannot parse in a file that ends as a Parquet file should: one statement
    // over all files, and one per file only when that fails.
    const auto footersReadable = [this](const QStringList &set) {
        QueryResult result;
        return runQuery(QStringLiteral("SELECT count(*) FROM parquet_file_metadata(%1)").arg(sqlFileList(set)), 0, result,
                        true);
    };
    if (!candidates.isEmpty() && !footersReadable(candidates)) {
        QStringList readable;
        for (const QString &file : std::as_const(candidates)) {
            if (isStopping())
                break;
            if (footersReadable({file}))
                readable << file;
            else
                setAside(file, QStringLiteral("damaged Parquet footer"));
        }
        candidates = readable;
    }
    m_files = candidates;
    m_metadata.unreadableFiles = unreadable;
    if (m_files.isEmpty())
        return QStringLiteral("None of the Parquet files can be read.\n%1").arg(unreadable.join(QLatin1Char('\n')));
    return std::nullopt;
}

void ParquetQueryWorker::readKeyValueMetadata()
{
    QueryResult result;
    const QString sql = QStringLiteral("SELECT decode(key) AS k, decode(value) AS v, file_name FROM parquet_kv_metadata(%1) "
                                       "WHERE decode(key) IN ('tm_interface', 'tm_columns')")
                            .arg(sqlFileList(m_files));
    if (!runQuery(sql, 0, result, true))
        return;
    QHash<QString, QString> columnsByFile;
    for (Log::DuckDbChunk chunk = result.result.fetchChunk(); !chunk.isNull(); chunk = result.result.fetchChunk()) {
        for (idx_t row = 0; row < chunk.size(); ++row) {
            const QString key = chunk.textAt(0, row);
            const QString value = chunk.textAt(1, row);
            const QString file = chunk.textAt(2, row);
            if (key == QLatin1String("tm_interface"))
                m_interfaceByFile.insert(file, value);
            else if (key == QLatin1String("tm_columns"))
                columnsByFile.insert(file, value);
        }
    }

    std::map<QString, QStringList> signalsByInterface;
    QVariantMap units;
    for (auto it = m_interfaceByFile.cbegin(); it != m_interfaceByFile.cend(); ++it) {
        const QJsonArray columns = QJsonDocument::fromJson(columnsByFile.value(it.key()).toUtf8()).array();
        for (const QJsonValue &element : columns) {
            const QJsonObject column = element.toObject();
            const QString name = column.value(QStringLiteral("name")).toString();
            if (name.isEmpty())
                continue;
            const QString key = it.value() + QStringLiteral("::") + name;
            if (!m_signalColumnSet.contains(key))
                continue;
            QStringList &list = signalsByInterface[it.value()];
            if (!list.contains(key))
                list << key;
            const QString unit = column.value(QStringLiteral("unit")).toString();
            if (!unit.isEmpty())
                units.insert(key, unit);
        }
    }
    m_metadata.signalUnits = units;
    for (const auto &[name, names] : signalsByInterface)
        m_metadata.interfaces << QVariantMap {{QStringLiteral("name"), name}, {QStringLiteral("signals"), names}};
}

std::optional<QString> ParquetQueryWorker::readPerFileColumns(QList<FileColumn> &columns)
{
    QueryResult result;
    const QString sql =
        QStringLiteral("SELECT file_name, name FROM parquet_schema(%1) WHERE coalesce(num_children, 0) = 0")
            .arg(sqlFileList(m_files));
    if (!runQuery(sql, 0, result, true)) {
        qWarning().noquote() << "ParquetQueryWorker: could not read per-file schemas:" << result.error;
        return std::nullopt;
    }
    // DuckDB binds column names without regard to case, so "Press::x" and "press::x" in two files
    // would be read as one column holding the rows of both.
    QHash<QString, QString> spellingByFolded;
    for (Log::DuckDbChunk chunk = result.result.fetchChunk(); !chunk.isNull(); chunk = result.result.fetchChunk()) {
        for (idx_t row = 0; row < chunk.size(); ++row) {
            const FileColumn column {chunk.textAt(0, row), chunk.textAt(1, row)};
            const QString folded = column.name.toCaseFolded();
            const QString seen = spellingByFolded.value(folded);
            if (seen.isNull())
                spellingByFolded.insert(folded, column.name);
            else if (seen != column.name)
                return QStringLiteral("the columns \"%1\" and \"%2\" differ only in letter case, so they cannot be "
                                      "told apart")
                    .arg(seen, column.name);
            columns << column;
        }
    }
    return std::nullopt;
}

void ParquetQueryWorker::buildInterfaceGroups(const QList<RowGroupInfo> &rowGroups, const QList<FileColumn> &columns)
{
    QHash<QString, int> groupOfFile;
    for (const QString &file : std::as_const(m_files)) {
        const QString name = m_interfaceByFile.value(file);
        auto existing = std::find_if(m_interfaceGroups.begin(), m_interfaceGroups.end(),
                                     [&](const InterfaceGroup &group) { return group.name == name; });
        int index = int(existing - m_interfaceGroups.begin());
        if (existing == m_interfaceGroups.end()) {
            m_interfaceGroups << InterfaceGroup {name, {}, 0, {}, 0, 0};
            index = int(m_interfaceGroups.size() - 1);
        }
        m_interfaceGroups[index].files << file;
        groupOfFile.insert(file, index);
    }

    QList<QList<qint64>> intervals(m_interfaceGroups.size());
    QList<QList<double>> meanIntervals(m_interfaceGroups.size());
    for (const RowGroupInfo &rowGroup : rowGroups) {
        const auto found = groupOfFile.constFind(rowGroup.fileName);
        if (found == groupOfFile.cend())
            continue;
        m_interfaceGroups[*found].spans << RowGroupSpan {rowGroup.t0Us, rowGroup.t1Us, rowGroup.numRows};
        if (rowGroup.numRows > 1 && rowGroup.t0Us < rowGroup.t1Us) {
            intervals[*found] << (rowGroup.t1Us - rowGroup.t0Us) / (rowGroup.numRows - 1);
            meanIntervals[*found] << double(rowGroup.t1Us - rowGroup.t0Us) / double(rowGroup.numRows - 1);
        }
    }
    for (qsizetype i = 0; i < m_interfaceGroups.size(); ++i) {
        InterfaceGroup &group = m_interfaceGroups[i];
        const qint64 median = medianOf(intervals.at(i));
        group.gapThresholdUs = median > 0 ? gapThresholdFromInterval(median) : globalGapThreshold();
        group.measuredRowGroups = meanIntervals.at(i).size();
        if (median > 0) {
            QList<double> &means = meanIntervals[i];
            const auto middle = means.begin() + means.size() / 2;
            std::nth_element(means.begin(), middle, means.end());
            group.typicalIntervalUs = *middle;
        }
    }

    for (const FileColumn &column : columns) {
        if (!m_signalColumnSet.contains(column.name))
            continue;
        const auto found = groupOfFile.constFind(column.file);
        if (found == groupOfFile.cend())
            continue;
        const auto mapped = m_columnGroup.constFind(column.name);
        if (mapped == m_columnGroup.cend())
            m_columnGroup.insert(column.name, *found);
        else if (*mapped != *found)
            m_columnGroup.insert(column.name, -1);
    }
}
