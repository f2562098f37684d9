#include "log/archivebuilder.h"

#include "core/folderowner.h"
#include "log/earliestextremes.h"
#include "log/minmaxsummary.h"
#include "log/recordingpaths.h"
#include "log/runfolderlock.h"
#include "log/tdmxformat.h"
#include "log/tdmxreader.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace Log {

namespace {

const QString partialSuffix = QStringLiteral(".partial");
const QString stagingSuffix = QStringLiteral(".staging.duckdb");
const QString walSuffix = QStringLiteral(".wal");
const QString spillSuffix = QStringLiteral(".spill");
const QString parquetSuffix = QStringLiteral(".parquet");

const QString stoppedText = QStringLiteral("conversion stopped at exit; it is taken up again at the next start");

ArchiveResult failWith(ArchiveResult &result, const QString &error, bool permanent = false)
{
    result.ok = false;
    result.error = error;
    result.permanent = permanent;
    return result;
}

ArchiveResult stopped(ArchiveResult &result)
{
    result.interrupted = true;
    return failWith(result, stoppedText);
}

// Whether the disk that holds, or would hold, folder has no room left for this user.
bool hasNoRoom(const QString &folder)
{
    QString existing = QDir::cleanPath(folder);
    while (!QFileInfo::exists(existing) && QFileInfo(existing).path() != existing)
        existing = QFileInfo(existing).path();
    struct statvfs disk {};
    return ::statvfs(QFile::encodeName(existing).constData(), &disk) == 0 && disk.f_bavail == 0;
}

// fsync on a path; for a folder this makes a rename inside it durable.
bool syncPath(const QString &path, bool folder)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool containsNul(const QString &text)
{
    return text.contains(QChar(u'\0'));
}

// Writes bytes to path whole or not at all: a sidecar that exists is never empty or cut short.
bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    // Every byte is handed to the system before the commit: commit() would not notice a failure of
    // the buffered write that it makes itself (a full disk) and would put an empty file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        if (error)
            *error = file.errorString();
        return false; // the destructor removes the temporary file
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    FolderOwner::handOver(path);
    return true;
}

// The folders a conversion makes on its way to its archive folder; those still empty when it ends
// (it failed before writing anything into them) are removed again.
class CreatedFolders
{
public:
    CreatedFolders() = default;
    CreatedFolders(const CreatedFolders &) = delete;
    CreatedFolders &operator=(const CreatedFolders &) = delete;
    ~CreatedFolders()
    {
        // Deepest first; rmdir() leaves a folder that holds anything.
        for (auto it = m_folders.crbegin(); it != m_folders.crend(); ++it)
            QDir().rmdir(*it);
    }

    bool make(const QString &folder)
    {
        QStringList missing;
        for (QString path = QDir::cleanPath(folder); !QFileInfo::exists(path);) {
            missing.prepend(path);
            const QString parent = QFileInfo(path).path();
            if (parent == path)
                break;
            path = parent;
        }
        const bool made = QDir().mkpath(folder);
        for (const QString &path : std::as_const(missing)) {
            if (QFileInfo(path).isDir())
                m_folders.append(path);
        }
        return made;
    }

private:
    QStringList m_folders;
};

// Whether this process may not write the folder (read-only, or another user's).
bool mayNotWrite(const QString &folder)
{
    if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK, AT_EACCESS) == 0)
        return false;
    return errno == EACCES || errno == EPERM || errno == EROFS;
}

// Keeps a sidecar that cannot be written beside its recording, in a folder this process may not
// write, in the archive folder of the run (ArchiveBuilder::keptSidecarPath); false, leaving nothing
// behind, where the folder may be written (the failure is another: a full disk, say) or the sidecar
// cannot be kept either. kept is set to where it is.
bool keepInArchiveFolder(const QString &sidecarPath, const QString &archiveRoot, const QByteArray &content, QString *kept)
{
    if (!mayNotWrite(QFileInfo(sidecarPath).absolutePath()))
        return false;
    const QString path = ArchiveBuilder::keptSidecarPath(sidecarPath, archiveRoot);
    CreatedFolders folders;
    if (path.isEmpty() || !folders.make(QFileInfo(path).absolutePath()) || !writeWholeFile(path, content, nullptr))
        return false;
    syncPath(QFileInfo(path).absolutePath(), true);
    *kept = path;
    return true;
}

// last - first, saturated: row times may lie anywhere in the 64-bit range.
qint64 spanOf(qint64 first, qint64 last)
{
    qint64 span = 0;
    return __builtin_sub_overflow(last, first, &span) ? std::numeric_limits<qint64>::max() : span;
}

// The schema's column entries, each with the name of its Parquet column under "column": a signal
// whose name differs from an earlier one only in case has a column renamed "<name>~2".
QJsonArray archivedColumns(const QJsonArray &schemaColumns, const QStringList &parquetNames)
{
    QJsonArray columns;
    for (qsizetype i = 0; i < schemaColumns.size(); ++i) {
        QJsonObject column = schemaColumns.at(i).toObject();
        column.insert(QStringLiteral("column"), parquetNames.value(i));
        columns.append(column);
    }
    return columns;
}

// The appender on the staging table and its vector-sized chunk: a BIGINT time column and one
// DOUBLE column per signal, filled row by row and handed to DuckDB whole.
class StagingAppender
{
public:
    /// The appender on table "staging"; false when DuckDB refuses it.
    bool create(duckdb_connection connection) { return m_appender.create(connection, QStringLiteral("staging")); }

    /// The chunk of the time column and valueCount value columns; false when DuckDB refuses it.
    bool createChunk(idx_t valueCount)
    {
        std::vector<DuckDbLogicalType> typeHandles;
        std::vector<duckdb_logical_type> types;
        typeHandles.reserve(valueCount + 1);
        typeHandles.emplace_back(DUCKDB_TYPE_BIGINT);
        for (idx_t c = 0; c < valueCount; ++c)
            typeHandles.emplace_back(DUCKDB_TYPE_DOUBLE);
        for (const DuckDbLogicalType &type : typeHandles)
            types.push_back(type.handle());
        if (!m_chunk.create(types.data(), types.size()))
            return false;
        m_valueColumns.resize(valueCount);
        m_capacity = duckdb_vector_size();
        fetchColumns();
        return true;
    }

    idx_t valueCount() const { return idx_t(m_valueColumns.size()); }

    /// Writes one row (values: valueCount() doubles in recording byte order); true when the chunk
    /// is full then and must be appended.
    bool addRow(qint64 time, const uchar *values)
    {
        m_timeColumn[m_filled] = time;
        for (idx_t c = 0; c < m_valueColumns.size(); ++c)
            m_valueColumns[c][m_filled] = TdmxFormat::readDouble(values + 8 * c);
        return ++m_filled == m_capacity;
    }

    /// Hands the filled rows to DuckDB and starts an empty chunk; false when DuckDB refuses them.
    bool appendChunk()
    {
        m_chunk.setSize(m_filled);
        m_ok = m_appender.append(m_chunk);
        m_chunk.reset();
        fetchColumns();
        m_filled = 0;
        return m_ok;
    }

    /// Appends the rows left and closes the appender; false when any append or the close failed.
    bool finish()
    {
        if (m_ok && m_filled > 0)
            appendChunk();
        return m_ok && m_appender.close();
    }

private:
    void fetchColumns()
    {
        m_timeColumn = static_cast<qint64 *>(m_chunk.columnData(0));
        for (idx_t c = 0; c < m_valueColumns.size(); ++c)
            m_valueColumns[c] = static_cast<double *>(m_chunk.columnData(c + 1));
    }

    DuckDbAppender m_appender;
    DuckDbDataChunk m_chunk;
    qint64 *m_timeColumn = nullptr;
    std::vector<double *> m_valueColumns;
    idx_t m_capacity = 0;
    idx_t m_filled = 0;
    bool m_ok = true;
};

} // namespace

// Owns the DuckDB connection and database of one conversion; releasing it closes both and removes
// the staging files. Every exit after a successful connect releases it exactly once.
class StagingGuard
{
public:
    StagingGuard(ArchiveBuilder *builder, const QString &finalPath)
        : m_builder(builder)
        , m_finalPath(finalPath)
    {
    }
    ~StagingGuard() { release(); }
    StagingGuard(const StagingGuard &) = delete;
    StagingGuard &operator=(const StagingGuard &) = delete;

    DuckDbDatabase database;
    DuckDbConnection connection;

    /// Lets requestStop() interrupt the statements of the connection.
    void registerConnection() { m_builder->setRunningConnection(connection.handle()); }

    void release()
    {
        if (m_released)
            return;
        m_released = true;
        m_builder->setRunningConnection(nullptr);
        connection.disconnect();
        database.close();
        ArchiveBuilder::removeStagingFiles(m_finalPath);
    }

private:
    ArchiveBuilder *m_builder;
    QString m_finalPath;
    bool m_released = false;
};

ArchiveBuilder::ArchiveBuilder(QObject *parent)
    : QObject(parent)
{
}

ArchiveBuilder::~ArchiveBuilder() = default;

void ArchiveBuilder::setRunningConnection(duckdb_connection connection)
{
    QMutexLocker locker(&m_connectionMutex);
    m_runningConnection = connection;
}

void ArchiveBuilder::requestStop()
{
    m_stopRequested.store(true);
    QMutexLocker locker(&m_connectionMutex);
    if (m_runningConnection)
        duckdb_interrupt(m_runningConnection);
}

void ArchiveBuilder::resume()
{
    m_stopRequested.store(false);
}

namespace {

// One conversion of a recording into its archive, step by step. Each step returns false with the
// failure or the stop already in the result, so the steps chain with &&. The staging database is
// released before the folders the conversion made are looked at again (members end in reverse
// order), so a failed conversion leaves neither behind.
class RecordingConversion
{
public:
    RecordingConversion(ArchiveBuilder &builder, const QString &tdmxPath, ArchiveResult &result)
        : m_builder(builder)
        , m_tdmxPath(tdmxPath)
        , m_result(result)
    {
    }

    /// Reads the recording and refuses one that cannot become an archive (permanent failures).
    bool openRecording();
    /// Makes "archive/<run id>" and fixes the paths of the archive and its temporary files.
    bool prepareArchiveFolder(const QString &archiveRoot);
    /// Opens the throw-away DuckDB database, registers its connection for requestStop() and
    /// limits its memory.
    bool openStaging();
    /// Creates the staging table: the time and one DOUBLE column per signal, uniquely named.
    bool createStagingTable();
    /// Appends every archivable row in one transaction and takes the recording's time bounds.
    bool stageRows();
    /// Writes the staging table, in time order, to the ".partial" Parquet file with our metadata.
    bool copyToPartialArchive();
    /// Reads the ".partial" file back: its row count and time bounds must be the staged ones.
    bool verifyPartialArchive();
    /// Builds the min/max summary of a large archive from the staging table, then closes the
    /// staging database. Fails nothing: an archive without a summary gets one when first opened.
    void summariseAndCloseStaging();
    /// Flushes the ".partial" file, gives it its final name and writes the summary beside it.
    bool publishArchive();
    /// Writes the ".done" sidecar; only then is the conversion a success.
    bool writeDoneSidecar();

private:
    bool fail(const QString &error, bool permanent = false)
    {
        failWith(m_result, permanent ? error : withItsCause(error), permanent);
        return false;
    }
    // A step names what it could not do and DuckDB's or the system's words, which seldom say that
    // the disk is full, and never which one: the user is told so, with the folder that met it.
    QString withItsCause(const QString &error) const;
    bool stop()
    {
        stopped(m_result);
        return false;
    }
    // A failed statement: the staging database and the ".partial" file go; a statement that a stop
    // interrupted is reported as the stop.
    bool queryFailed(const QString &prefix, const QueryOutcome &outcome);
    bool releaseAndFail(const QString &error, bool permanent = false)
    {
        m_staging->release();
        return fail(error, permanent);
    }
    bool stopRequested() const { return m_builder.isStopRequested(); }
    // Appends the archivable rows of the data blocks; false only when stopped on request (a chunk
    // DuckDB refused ends the loop and shows in the appender).
    bool appendRows(StagingAppender &appender);
    // Counts a staged row and follows the first, last, earliest and latest time.
    void noteRowTime(qint64 time);
    QString metadataList() const;

    ArchiveBuilder &m_builder;
    const QString m_tdmxPath;
    ArchiveResult &m_result;

    TdmxReader m_reader;
    QJsonObject m_schema;
    QString m_runId;
    QString m_interfaceName;
    QStringList m_signalNames;
    QStringList m_columnNames;

    QString m_archiveRoot;
    QString m_archiveFolder;
    QString m_finalPath;
    QString m_partialPath;

    bool m_sorted = true;
    qint64 m_earliest = 0;
    qint64 m_latest = 0;
    std::optional<MinMaxSummary> m_summary;

    CreatedFolders m_createdFolders; // declared before the staging guard, so it ends after the staging files went
    std::optional<StagingGuard> m_staging;
    duckdb_connection m_connection = nullptr;
};

bool RecordingConversion::openRecording()
{
    if (!m_reader.open(m_tdmxPath))
        return fail(m_reader.error(), true);
    m_result.recovered = m_reader.status() != TdmxReader::Status::Complete;

    m_schema = m_reader.schema();
    m_runId = m_schema.value(QStringLiteral("session_id")).toString();
    m_interfaceName = m_schema.value(QStringLiteral("interface")).toObject().value(QStringLiteral("name")).toString();
    m_signalNames = m_reader.columnNames();
    if (m_interfaceName.isEmpty() || m_signalNames.isEmpty())
        return fail(QStringLiteral("schema is missing an interface name or columns"), true);
    // The run id names the archive folder: only a canonical UUID keeps the path inside "archive".
    if (!ArchiveBuilder::isCanonicalUuid(m_runId))
        return fail(QStringLiteral("the run id \"%1\" of the recording is not a UUID").arg(m_runId.left(64)), true);
    // A NUL would cut the SQL text short at the C boundary.
    if (containsNul(m_interfaceName) || std::any_of(m_signalNames.begin(), m_signalNames.end(), containsNul))
        return fail(QStringLiteral("schema holds a name with a NUL character"), true);
    for (const TdmxRecordRef &record : m_reader.records()) {
        if (record.type == TdmxFormat::SchemaEpoch)
            return fail(QStringLiteral("file contains a SchemaEpoch record; "
                                       "per-epoch archiving is not implemented yet"),
                        true);
    }
    return true;
}

bool RecordingConversion::prepareArchiveFolder(const QString &archiveRoot)
{
    m_archiveRoot = archiveRoot;
    m_archiveFolder = ArchiveBuilder::archiveDirForRun(archiveRoot, m_runId);
    if (!m_createdFolders.make(m_archiveFolder))
        return fail(QStringLiteral("could not create %1").arg(m_archiveFolder));
    m_finalPath = ArchiveBuilder::parquetPathFor(m_archiveFolder, m_tdmxPath);
    m_partialPath = m_finalPath + partialSuffix;
    ArchiveBuilder::removeStagingFiles(m_finalPath);
    return true;
}

bool RecordingConversion::openStaging()
{
    m_staging.emplace(&m_builder, m_finalPath);
    if (QString error; !m_staging->database.open(m_finalPath + stagingSuffix, &error)) {
        const QString step = QStringLiteral("could not create the DuckDB staging database");
        return releaseAndFail(error.isEmpty() ? step : step + QStringLiteral(": ") + error);
    }
    if (!m_staging->connection.connect(m_staging->database))
        return releaseAndFail(QStringLiteral("could not connect to DuckDB"));
    m_connection = m_staging->connection.handle();
    m_staging->registerConnection();
    // A stop that came before the connection was registered found nothing to interrupt.
    if (stopRequested())
        return stop();

    if (QueryOutcome outcome = ArchiveBuilder::runQuery(
                m_connection, QStringLiteral("SET memory_limit = %1; SET temp_directory = %2; SET threads = 1")
                                      .arg(sqlLiteral(QStringLiteral("1GB")), sqlLiteral(m_finalPath + spillSuffix)));
        !outcome.ok)
        return queryFailed(QStringLiteral("could not limit DuckDB's memory: "), outcome);
    return true;
}

bool RecordingConversion::createStagingTable()
{
    m_columnNames = ArchiveBuilder::uniqueColumnNames(m_interfaceName, m_signalNames);
    QStringList definitions {QStringLiteral("t_us BIGINT")};
    for (const QString &name : std::as_const(m_columnNames))
        definitions << sqlIdentifier(name) + QStringLiteral(" DOUBLE");
    if (QueryOutcome outcome = ArchiveBuilder::runQuery(
                m_connection, QStringLiteral("CREATE TABLE staging (%1)").arg(definitions.join(QStringLiteral(", "))));
        !outcome.ok)
        return queryFailed(QStringLiteral("CREATE TABLE: "), outcome);
    return true;
}

bool RecordingConversion::stageRows()
{
    const QString stagingFailed = QStringLiteral("could not stage the recording for conversion");
    // One transaction around the whole fill: the rows reach the table in vector-sized chunks.
    if (QueryOutcome outcome = ArchiveBuilder::runQuery(m_connection, QStringLiteral("BEGIN TRANSACTION")); !outcome.ok)
        return queryFailed(stagingFailed + QStringLiteral(": "), outcome);

    StagingAppender appender;
    if (!appender.create(m_connection))
        return releaseAndFail(QStringLiteral("could not create the appender"));
    if (!appender.createChunk(idx_t(m_signalNames.size())))
        return releaseAndFail(stagingFailed);
    if (!appendRows(appender))
        return false;
    if (!appender.finish())
        return releaseAndFail(stagingFailed);
    // The rows may be out of time order; the archive is sorted then, and its bounds are the
    // earliest and latest time, which the verification compares against.
    if (!m_sorted) {
        m_result.firstTUs = m_earliest;
        m_result.lastTUs = m_latest;
    }
    if (m_result.rows == 0)
        return releaseAndFail(QStringLiteral("no samples to archive"), true);

    if (QueryOutcome outcome = ArchiveBuilder::runQuery(m_connection, QStringLiteral("COMMIT")); !outcome.ok)
        return queryFailed(stagingFailed + QStringLiteral(": "), outcome);
    if (stopRequested())
        return stop();
    return true;
}

bool RecordingConversion::appendRows(StagingAppender &appender)
{
    for (const TdmxRecordRef &record : m_reader.records()) {
        if (record.type != TdmxFormat::DataBlock)
            continue;
        const TdmxBlockView block = m_reader.blockView(record);
        if (block.columns != appender.valueCount() || block.rows == 0)
            continue;
        for (quint32 row = 0; row < block.rows; ++row) {
            const qint64 time = block.rowTime(row);
            if (!ArchiveBuilder::isArchivableTime(time)) {
                ++m_result.skippedRows;
                continue;
            }
            noteRowTime(time);
            if (!appender.addRow(time, block.firstRow + qint64(row) * block.stride + 8))
                continue;
            if (!appender.appendChunk())
                return true;
            if (stopRequested())
                return stop();
        }
    }
    return true;
}

void RecordingConversion::noteRowTime(qint64 time)
{
    if (m_result.rows == 0) {
        m_result.firstTUs = time;
        m_earliest = m_latest = time;
    } else {
        if (time < m_result.lastTUs)
            m_sorted = false;
        m_earliest = std::min(m_earliest, time);
        m_latest = std::max(m_latest, time);
    }
    m_result.lastTUs = time;
    ++m_result.rows;
}

QString RecordingConversion::metadataList() const
{
    const QJsonArray columns = archivedColumns(m_schema.value(QStringLiteral("columns")).toArray(), m_columnNames);
    const QStringList metadata {
        QStringLiteral("tm_format_version: %1").arg(sqlLiteral(QStringLiteral("1"))),
        QStringLiteral("tm_session_id: %1").arg(sqlLiteral(m_runId)),
        QStringLiteral("tm_interface: %1").arg(sqlLiteral(m_interfaceName)),
        QStringLiteral("tm_schema_epoch: %1").arg(sqlLiteral(QStringLiteral("0"))),
        QStringLiteral("tm_anchor_wall_us: %1").arg(sqlLiteral(QString::number(m_reader.anchorWallUs()))),
        QStringLiteral("tm_anchor_steady_ns: %1").arg(sqlLiteral(QString::number(m_reader.anchorSteadyNs()))),
        QStringLiteral("tm_columns: %1")
            .arg(sqlLiteral(QString::fromUtf8(QJsonDocument(columns).toJson(QJsonDocument::Compact)))),
    };
    return metadata.join(QStringLiteral(", "));
}

bool RecordingConversion::copyToPartialArchive()
{
    const qint64 rowGroup = ArchiveBuilder::rowGroupSize(m_result.rows, spanOf(m_result.firstTUs, m_result.lastTUs));
    const QString copy =
        QStringLiteral("COPY (SELECT make_timestamp(t_us) AS time, * EXCLUDE (t_us) FROM staging%4) TO %1 "
                       "(FORMAT PARQUET, COMPRESSION ZSTD, ROW_GROUP_SIZE %3, USE_TMP_FILE false, KV_METADATA { %2 })")
            .arg(sqlLiteral(m_partialPath), metadataList(),
                 QString::number(rowGroup),
                 m_sorted ? QString() : QStringLiteral(" ORDER BY t_us"));
    if (QueryOutcome outcome = ArchiveBuilder::runQuery(m_connection, copy); !outcome.ok)
        return queryFailed(QStringLiteral("COPY TO PARQUET: "), outcome);
    return true;
}

bool RecordingConversion::verifyPartialArchive()
{
    QueryOutcome check = ArchiveBuilder::runQuery(
        m_connection, QStringLiteral("SELECT count(*), epoch_us(min(time)), epoch_us(max(time)) FROM read_parquet(%1)")
                              .arg(sqlLiteral(m_partialPath)));
    if (!check.ok)
        return queryFailed(QStringLiteral("verification query: "), check);
    const qint64 count = check.result.int64At(0, 0);
    const qint64 earliest = check.result.int64At(1, 0);
    const qint64 latest = check.result.int64At(2, 0);
    check.result.reset();
    if (quint64(count) == m_result.rows && earliest == m_result.firstTUs && latest == m_result.lastTUs)
        return true;
    m_staging->release();
    QFile::remove(m_partialPath);
    return fail(QStringLiteral("verification failed: archive has %1 rows [%2, %3], recording had %4 rows [%5, %6]")
                        .arg(count)
                        .arg(earliest)
                        .arg(latest)
                        .arg(m_result.rows)
                        .arg(m_result.firstTUs)
                        .arg(m_result.lastTUs));
}

void RecordingConversion::summariseAndCloseStaging()
{
    // Made from the staging table, which holds exactly the archive's rows.
    if (MinMaxSummary::isWorthwhile(qint64(m_result.rows))) {
        const duckdb_connection connection = m_connection;
        const MinMaxSummary::QueryRunner run = [connection](const QString &sql, DuckDbResult &out, QString &error) {
            QueryOutcome outcome = ArchiveBuilder::runQuery(connection, sql);
            error = outcome.error;
            out = std::move(outcome.result);
            return outcome.ok;
        };
        QString error;
        if (registerEarliestExtremes(m_connection, error))
            m_summary = MinMaxSummary::build(
                run, QStringLiteral("staging"), QStringLiteral("time"), QStringLiteral("t_us"), m_columnNames,
                MinMaxSummary::cellWidthFor(qint64(m_result.rows), spanOf(m_result.firstTUs, m_result.lastTUs)), error);
    }
    m_staging->release();
}

bool RecordingConversion::publishArchive()
{
    if (stopRequested()) {
        QFile::remove(m_partialPath);
        return stop();
    }
    // The data must be on disk before a name or a sidecar says it is there.
    if (!syncPath(m_partialPath, false)) {
        QFile::remove(m_partialPath);
        return fail(QStringLiteral("could not flush %1 to disk").arg(m_partialPath));
    }
    // The summary of an archive this one replaces describes other rows.
    QFile::remove(MinMaxSummary::sidecarPath(m_finalPath));
    // rename() replaces an archive of an earlier conversion atomically.
    if (std::rename(QFile::encodeName(m_partialPath).constData(), QFile::encodeName(m_finalPath).constData()) != 0) {
        QFile::remove(m_partialPath);
        return fail(QStringLiteral("could not rename %1 to %2").arg(m_partialPath, m_finalPath));
    }
    FolderOwner::handOver(m_finalPath);
    if (m_summary) {
        if (const std::optional<SummaryStamp> stamp = SummaryStamp::of(m_finalPath);
            stamp && m_summary->write(MinMaxSummary::sidecarPath(m_finalPath), *stamp))
            FolderOwner::handOver(MinMaxSummary::sidecarPath(m_finalPath));
    }
    syncPath(m_archiveFolder, true);
    return true;
}

bool RecordingConversion::writeDoneSidecar()
{
    const QJsonObject done {
        {QStringLiteral("parquet"), m_finalPath},
        {QStringLiteral("rows"), qint64(m_result.rows)},
        {QStringLiteral("first_t_us"), m_result.firstTUs},
        {QStringLiteral("last_t_us"), m_result.lastTUs},
        {QStringLiteral("recovered"), m_result.recovered},
        {QStringLiteral("skippedRows"), qint64(m_result.skippedRows)},
    };
    const QByteArray content = QJsonDocument(done).toJson(QJsonDocument::Compact);
    const QString sidecar = ArchiveBuilder::doneSidecarPath(m_tdmxPath);
    if (QString error; !writeWholeFile(sidecar, content, &error)) {
        // A run folder that cannot be written (left read-only by a crash, or another user's) would
        // have its recordings converted again at every start: the sidecar is kept beside the
        // archive instead, which this conversion has just written.
        QString kept;
        if (!keepInArchiveFolder(sidecar, m_archiveRoot, content, &kept))
            return fail(QStringLiteral("archived, but could not write the .done sidecar: %1").arg(error));
        m_result.note = QStringLiteral("archived as %1; its folder %2 cannot be marked as archived (%3), so this is "
                                       "noted in the archive folder instead (%4)")
                                .arg(m_finalPath, QFileInfo(m_tdmxPath).absolutePath(), error, kept);
    } else {
        syncPath(QFileInfo(m_tdmxPath).absolutePath(), true);
    }
    m_result.parquetPath = m_finalPath;
    m_result.ok = true;
    return true;
}

QString RecordingConversion::withItsCause(const QString &error) const
{
    if (m_archiveFolder.isEmpty())
        return error;
    const bool noRoom = error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))) || hasNoRoom(m_archiveFolder);
    if (!noRoom)
        return error;
    return QStringLiteral("%1 - the disk holding %2 is full").arg(error, QDir::toNativeSeparators(m_archiveFolder));
}

bool RecordingConversion::queryFailed(const QString &prefix, const QueryOutcome &outcome)
{
    m_staging->release();
    QFile::remove(m_partialPath);
    if (stopRequested())
        return stop();
    return fail(prefix + outcome.error);
}

} // namespace

ArchiveResult ArchiveBuilder::convertRecording(const QString &tdmxPath, const QString &archiveRoot)
{
    ArchiveResult result;
    if (m_stopRequested.load())
        return stopped(result);
    {
        RecordingConversion conversion(*this, tdmxPath, result);
        if (conversion.openRecording() && conversion.prepareArchiveFolder(archiveRoot) && conversion.openStaging()
            && conversion.createStagingTable() && conversion.stageRows() && conversion.copyToPartialArchive()
            && conversion.verifyPartialArchive()) {
            conversion.summariseAndCloseStaging();
            if (conversion.publishArchive())
                conversion.writeDoneSidecar();
        }
    } // the staging files and the empty folders of a failed conversion go here
    return result;
}

void ArchiveBuilder::buildPending(const QString &sessionsRoot, const QString &archiveRoot, const QStringList &skipPaths,
                                  bool retryPermanent)
{
    if (!m_stopRequested.load())
        removeArchiveTemporaries(archiveRoot, m_heldFolders.folders());

    QSet<QString> skip;
    for (const QString &path : skipPaths)
        skip.insert(QFileInfo(path).absoluteFilePath());

    // Collect first: the batch writes sidecars into the folders it walks.
    QStringList candidates;
    if (!sessionsRoot.isEmpty() && QFileInfo(sessionsRoot).isDir()) {
        QDirIterator it(sessionsRoot, {QStringLiteral("*.tdmx")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            candidates << it.next();
    }

    // Run folders that could not be held for a reason of their own, told once per batch.
    QSet<QString> unholdable;
    for (const QString &path : std::as_const(candidates)) {
        if (m_stopRequested.load())
            break;
        if (skip.contains(QFileInfo(path).absoluteFilePath()))
            continue;
        // Still being written by this process.
        if (isInActiveFolder(path))
            continue;
        // Converted for good: its folder is not even held, which would write into it at every batch
        // (and fail in a folder this user may only read).
        if (isArchived(path, archiveRoot))
            continue;
        // Recorded, waiting for its conversion or being converted by another copy of the program,
        // or by another converter here: it is theirs.
        std::optional<RunFolderLock> hold;
        if (!m_heldFolders.containsFolderOf(path)) {
            const QString folder = QFileInfo(path).absolutePath();
            hold.emplace(folder);
            if (!hold->isHeld()) {
                if (!hold->error().isEmpty() && !unholdable.contains(folder)) {
                    unholdable.insert(folder);
                    const QString reason = QStringLiteral("the folder %1 cannot be marked as being converted: %2")
                                                   .arg(folder, hold->error());
                    qWarning() << "ArchiveBuilder:" << path << "failed:" << reason;
                    emit failed(path, reason);
                }
                continue;
            }
        }
        // A conversion that ended after the first look, before the hold, is not made a second time.
        if (isArchived(path, archiveRoot))
            continue;
        if (!retryPermanent && isPermanentFailure(path, archiveRoot))
            continue;

        const ArchiveResult result = convertRecording(path, archiveRoot);
        if (result.ok) {
            QFile::remove(failedSidecarPath(path));
            if (const QString kept = keptSidecarPath(failedSidecarPath(path), archiveRoot); !kept.isEmpty())
                QFile::remove(kept);
            emit archived(path, result.parquetPath, result.rows);
            if (!result.note.isEmpty()) {
                qWarning() << "ArchiveBuilder:" << path << result.note;
                emit archivedUnmarked(path, result.note);
            }
        } else if (result.interrupted) {
            // Not a failure of the recording: it stays as it was and the next batch converts it.
            break;
        } else {
            qWarning() << "ArchiveBuilder:" << path << "failed:" << result.error;
            writeFailedSidecar(path, result, archiveRoot);
            emit failed(path, result.error);
        }
    }
    emit finished();
}

void RunFolderSet::insert(const QString &folder)
{
    QMutexLocker locker(&m_mutex);
    m_folders.insert(ArchiveBuilder::cleanAbsolutePath(folder));
}

void RunFolderSet::remove(const QString &folder)
{
    QMutexLocker locker(&m_mutex);
    m_folders.remove(ArchiveBuilder::cleanAbsolutePath(folder));
}

bool RunFolderSet::containsFolderOf(const QString &filePath) const
{
    const QString key = ArchiveBuilder::cleanAbsolutePath(QFileInfo(filePath).absolutePath());
    QMutexLocker locker(&m_mutex);
    return m_folders.contains(key);
}

QSet<QString> RunFolderSet::folders() const
{
    QMutexLocker locker(&m_mutex);
    return m_folders;
}

void ArchiveBuilder::markActive(const QString &folder)
{
    m_activeFolders.insert(folder);
}

void ArchiveBuilder::releaseActive(const QString &folder)
{
    m_activeFolders.remove(folder);
}

bool ArchiveBuilder::isInActiveFolder(const QString &tdmxPath) const
{
    return m_activeFolders.containsFolderOf(tdmxPath);
}

void ArchiveBuilder::markHeld(const QString &folder)
{
    m_heldFolders.insert(folder);
}

void ArchiveBuilder::releaseHeld(const QString &folder)
{
    m_heldFolders.remove(folder);
}

QString ArchiveBuilder::archiveDirForRun(const QString &archiveRoot, const QString &runId)
{
    return QDir(archiveRoot).filePath(QStringLiteral("archive/%1").arg(runId));
}

QString ArchiveBuilder::parquetPathFor(const QString &archiveFolder, const QString &tdmxPath)
{
    static const QRegularExpression writerName(QStringLiteral("^(.*)-(\\d{3})$"));
    const QString baseName = QFileInfo(tdmxPath).completeBaseName();
    const QRegularExpressionMatch match = writerName.match(baseName);
    const QString fileName = match.hasMatch()
        ? QStringLiteral("%1-%2.parquet").arg(sanitizeInterfaceName(match.captured(1))).arg(match.captured(2).toInt())
        : sanitizeInterfaceName(baseName) + parquetSuffix;
    return QDir(archiveFolder).filePath(fileName);
}

QString ArchiveBuilder::doneSidecarPath(const QString &tdmxPath)
{
    return tdmxPath + QStringLiteral(".done");
}

QString ArchiveBuilder::failedSidecarPath(const QString &tdmxPath)
{
    return tdmxPath + QStringLiteral(".failed");
}

QString ArchiveBuilder::qualifiedColumnName(const QString &interfaceName, const QString &signalName)
{
    return interfaceName + QStringLiteral("::") + signalName;
}

QStringList ArchiveBuilder::uniqueColumnNames(const QString &interfaceName, const QStringList &signalNames)
{
    QSet<QString> taken {QStringLiteral("time"), QStringLiteral("t_us")};
    QStringList names;
    names.reserve(signalNames.size());
    for (const QString &signal : signalNames) {
        const QString base = qualifiedColumnName(interfaceName, signal);
        QString name = base;
        for (int n = 2; taken.contains(name.toCaseFolded()); ++n)
            name = base + QStringLiteral("~%1").arg(n);
        taken.insert(name.toCaseFolded());
        names << name;
    }
    return names;
}

bool ArchiveBuilder::isArchivableTime(qint64 timeUs)
{
    return timeUs >= earliestArchivableUs && timeUs <= latestArchivableUs;
}

bool ArchiveBuilder::isCanonicalUuid(const QString &text)
{
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    return uuid.match(text).hasMatch();
}

QueryOutcome ArchiveBuilder::runQuery(duckdb_connection connection, const QString &sql)
{
    QueryOutcome outcome;
    outcome.ok = outcome.result.run(connection, sql);
    if (!outcome.ok) {
        outcome.error = outcome.result.errorText();
        outcome.result.reset();
    }
    return outcome;
}

void ArchiveBuilder::removeStagingFiles(const QString &finalPath)
{
    QFile::remove(finalPath + stagingSuffix);
    QFile::remove(finalPath + stagingSuffix + walSuffix);
    const QString spill = finalPath + spillSuffix;
    const QFileInfo spillInfo(spill);
    if (spillInfo.isDir() && !spillInfo.isSymLink())
        QDir(spill).removeRecursively();
}

qint64 ArchiveBuilder::rowGroupSize(quint64 rows, qint64 spanUs)
{
    constexpr qint64 smallest = 2048;
    constexpr qint64 largest = 122880;
    if (rows < 2 || spanUs <= 0)
        return smallest;
    const double perWindow = double(rows - 1) / double(spanUs) * 120'000'000.0;
    if (perWindow >= double(largest))
        return largest;
    return std::max(smallest, qint64(std::llround(perWindow)));
}

QString ArchiveBuilder::cleanAbsolutePath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString ArchiveBuilder::keptSidecarPath(const QString &sidecarPath, const QString &archiveRoot)
{
    const QFileInfo sidecar(sidecarPath);
    const QString runId = sidecar.absoluteDir().dirName();
    if (archiveRoot.isEmpty() || !isCanonicalUuid(runId))
        return {};
    return QDir(archiveDirForRun(archiveRoot, runId)).filePath(sidecar.fileName());
}

bool ArchiveBuilder::isArchived(const QString &tdmxPath, const QString &archiveRoot)
{
    if (QFileInfo::exists(doneSidecarPath(tdmxPath)))
        return true;
    const QString kept = keptSidecarPath(doneSidecarPath(tdmxPath), archiveRoot);
    return !kept.isEmpty() && QFileInfo::exists(kept);
}

bool ArchiveBuilder::isPermanentFailure(const QString &tdmxPath, const QString &archiveRoot)
{
    QFile file(failedSidecarPath(tdmxPath));
    if (!file.exists())
        file.setFileName(keptSidecarPath(failedSidecarPath(tdmxPath), archiveRoot));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    const QJsonValue permanent = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("permanent"));
    return permanent.isBool() && permanent.toBool();
}

void ArchiveBuilder::writeFailedSidecar(const QString &tdmxPath, const ArchiveResult &result, const QString &archiveRoot)
{
    const QJsonObject failure {
        {QStringLiteral("reason"), result.error},
        {QStringLiteral("permanent"), result.permanent},
        {QStringLiteral("at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
    };
    const QString path = failedSidecarPath(tdmxPath);
    const QByteArray content = QJsonDocument(failure).toJson(QJsonDocument::Compact);
    QString error;
    // A folder that cannot be written would otherwise have its recording retried, and told, at every
    // start, however its failure was classed.
    if (QString kept; writeWholeFile(path, content, &error) || keepInArchiveFolder(path, archiveRoot, content, &kept))
        return;
    qWarning().noquote() << "ArchiveBuilder: could not write" << path << "-" << error;
}

namespace {

// The temporaries a conversion leaves in the archive folder of a run when it is cut short.
QFileInfoList temporariesIn(const QDir &archiveFolder)
{
    const QStringList fileSuffixes {parquetSuffix + partialSuffix, parquetSuffix + stagingSuffix,
                                    parquetSuffix + stagingSuffix + walSuffix};
    const QString spillFolderSuffix = parquetSuffix + spillSuffix;
    QFileInfoList temporaries;
    for (const QFileInfo &entry :
         archiveFolder.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden)) {
        const QString name = entry.fileName();
        if (entry.isFile()) {
            const bool temporary = std::any_of(fileSuffixes.cbegin(), fileSuffixes.cend(), [&name](const QString &suffix) {
                return name.endsWith(suffix) && name.size() > suffix.size();
            });
            if (temporary)
                temporaries << entry;
        } else if (entry.isDir() && name.endsWith(spillFolderSuffix) && name.size() > spillFolderSuffix.size()) {
            temporaries << entry;
        }
    }
    return temporaries;
}

} // namespace

void ArchiveBuilder::removeArchiveTemporaries(const QString &archiveRoot, const QSet<QString> &ownFolders)
{
    // Only the run folders this converter makes ("archive/<uuid>") and only the names it gives its
    // temporaries are touched; symbolic links are never followed. The temporaries of a run may belong
    // to a conversion running now, in another process: they go only while this converter holds the
    // run's recording folder, and that is taken only where there is something to remove.
    const QDir archive(QDir(archiveRoot).filePath(QStringLiteral("archive")));
    if (!archive.exists())
        return;
    for (const QFileInfo &run : archive.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        if (!isCanonicalUuid(run.fileName()))
            continue;
        const QDir archiveFolder(run.absoluteFilePath());
        if (temporariesIn(archiveFolder).isEmpty())
            continue;
        // Without its recording folder, no conversion of the run can run.
        const QString recorded = cleanAbsolutePath(runDirectory(archiveRoot, run.fileName()));
        std::optional<RunFolderLock> hold;
        if (!ownFolders.contains(recorded) && QFileInfo(recorded).isDir()) {
            hold.emplace(recorded);
            if (!hold->isHeld())
                continue;
        }
        for (const QFileInfo &entry : temporariesIn(archiveFolder)) {
            if (entry.isDir())
                QDir(entry.absoluteFilePath()).removeRecursively();
            else
                QFile::remove(entry.absoluteFilePath());
        }
    }
}

} // namespace Log
