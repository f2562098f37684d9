#include "log/archivebuilder.h"

#include "log/earliestextremes.h"
#include "log/minmaxsummary.h"
#include "log/recordingpaths.h"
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
#include <limits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

ArchiveResult ArchiveBuilder::convertRecording(const QString &tdmxPath, const QString &archiveRoot)
{
    ArchiveResult result;
    if (m_stopRequested.load())
        return stopped(result);

    TdmxReader reader;
    if (!reader.open(tdmxPath))
        return failWith(result, reader.error(), true);
    result.recovered = reader.status() != TdmxReader::Status::Complete;

    const QJsonObject schema = reader.schema();
    const QString runId = schema.value(QStringLiteral("session_id")).toString();
    const QString interfaceName =
        schema.value(QStringLiteral("interface")).toObject().value(QStringLiteral("name")).toString();
    const QStringList signalNames = reader.columnNames();
    if (interfaceName.isEmpty() || signalNames.isEmpty())
        return failWith(result, QStringLiteral("schema is missing an interface name or columns"), true);
    // The run id names the archive folder: only a canonical UUID keeps the path inside "archive".
    if (!isCanonicalUuid(runId))
        return failWith(result, QStringLiteral("the run id \"%1\" of the recording is not a UUID").arg(runId.left(64)),
                        true);
    // A NUL would cut the SQL text short at the C boundary.
    if (containsNul(interfaceName) || std::any_of(signalNames.begin(), signalNames.end(), containsNul))
        return failWith(result, QStringLiteral("schema holds a name with a NUL character"), true);
    for (const TdmxRecordRef &record : reader.records()) {
        if (record.type == TdmxFormat::SchemaEpoch)
            return failWith(result,
                            QStringLiteral("file contains a SchemaEpoch record; per-epoch archiving is not implemented yet"),
                            true);
    }

    const QString archiveFolder = archiveDirForRun(archiveRoot, runId);
    CreatedFolders createdFolders; // declared before the staging guard, so it ends after the staging files went
    if (!createdFolders.make(archiveFolder))
        return failWith(result, QStringLiteral("could not create %1").arg(archiveFolder));

    const QString finalPath = parquetPathFor(archiveFolder, tdmxPath);
    const QString partialPath = finalPath + partialSuffix;
    const QString stagingPath = finalPath + stagingSuffix;
    const QString spillPath = finalPath + spillSuffix;
    removeStagingFiles(finalPath);

    StagingGuard guard(this, finalPath);
    if (!guard.database.open(stagingPath)) {
        guard.release();
        return failWith(result, QStringLiteral("could not create the DuckDB staging database"));
    }
    if (!guard.connection.connect(guard.database)) {
        guard.release();
        return failWith(result, QStringLiteral("could not connect to DuckDB"));
    }
    const duckdb_connection connection = guard.connection.handle();
    setRunningConnection(connection);
    // A stop that came before the connection was registered found nothing to interrupt.
    if (m_stopRequested.load())
        return stopped(result);

    const auto queryFailed = [&](const QString &prefix, const QueryOutcome &outcome) {
        guard.release();
        QFile::remove(partialPath);
        if (m_stopRequested.load())
            return stopped(result);
        return failWith(result, prefix + outcome.error);
    };

    if (QueryOutcome outcome = runQuery(connection,
                                        QStringLiteral("SET memory_limit = %1; SET temp_directory = %2; SET threads = 1")
                                            .arg(sqlLiteral(QStringLiteral("1GB")), sqlLiteral(spillPath)));
        !outcome.ok)
        return queryFailed(QStringLiteral("could not limit DuckDB's memory: "), outcome);

    const QStringList columnNames = uniqueColumnNames(interfaceName, signalNames);
    QStringList definitions {QStringLiteral("t_us BIGINT")};
    for (const QString &name : columnNames)
        definitions << sqlIdentifier(name) + QStringLiteral(" DOUBLE");
    if (QueryOutcome outcome = runQuery(connection,
                                        QStringLiteral("CREATE TABLE staging (%1)").arg(definitions.join(QStringLiteral(", "))));
        !outcome.ok)
        return queryFailed(QStringLiteral("CREATE TABLE: "), outcome);

    // One transaction around the whole fill: the rows reach the table in vector-sized chunks.
    if (QueryOutcome outcome = runQuery(connection, QStringLiteral("BEGIN TRANSACTION")); !outcome.ok)
        return queryFailed(QStringLiteral("could not stage the recording for conversion: "), outcome);

    const idx_t columnCount = idx_t(signalNames.size());
    {
        DuckDbAppender appender;
        if (!appender.create(connection, QStringLiteral("staging"))) {
            guard.release();
            return failWith(result, QStringLiteral("could not create the appender"));
        }

        std::vector<DuckDbLogicalType> typeHandles;
        std::vector<duckdb_logical_type> types;
        typeHandles.reserve(columnCount + 1);
        typeHandles.emplace_back(DUCKDB_TYPE_BIGINT);
        for (idx_t c = 0; c < columnCount; ++c)
            typeHandles.emplace_back(DUCKDB_TYPE_DOUBLE);
        for (const DuckDbLogicalType &type : typeHandles)
            types.push_back(type.handle());
        DuckDbDataChunk chunk;
        if (!chunk.create(types.data(), types.size())) {
            guard.release();
            return failWith(result, QStringLiteral("could not stage the recording for conversion"));
        }

        const idx_t capacity = duckdb_vector_size();
        std::vector<double *> valueColumns(columnCount);
        qint64 *timeColumn = nullptr;
        const auto fetchColumns = [&] {
            timeColumn = static_cast<qint64 *>(chunk.columnData(0));
            for (idx_t c = 0; c < columnCount; ++c)
                valueColumns[c] = static_cast<double *>(chunk.columnData(c + 1));
        };
        fetchColumns();
        idx_t filled = 0;
        bool appendOk = true;
        const auto appendChunk = [&] {
            chunk.setSize(filled);
            appendOk = appender.append(chunk);
            chunk.reset();
            fetchColumns();
            filled = 0;
            return appendOk;
        };

        bool sorted = true;
        qint64 earliest = 0;
        qint64 latest = 0;
        for (const TdmxRecordRef &record : reader.records()) {
            if (record.type != TdmxFormat::DataBlock)
                continue;
            const TdmxBlockView block = reader.blockView(record);
            if (block.columns != columnCount || block.rows == 0)
                continue;
            for (quint32 row = 0; row < block.rows; ++row) {
                const qint64 time = block.rowTime(row);
                if (!isArchivableTime(time)) {
                    ++result.skippedRows;
                    continue;
                }
                if (result.rows == 0) {
                    result.firstTUs = time;
                    earliest = latest = time;
                } else {
                    if (time < result.lastTUs)
                        sorted = false;
                    earliest = std::min(earliest, time);
                    latest = std::max(latest, time);
                }
                result.lastTUs = time;
                ++result.rows;

                timeColumn[filled] = time;
                const uchar *values = block.firstRow + qint64(row) * block.stride + 8;
                for (idx_t c = 0; c < columnCount; ++c)
                    valueColumns[c][filled] = TdmxFormat::readDouble(values + 8 * c);
                if (++filled == capacity) {
                    if (!appendChunk())
                        break;
                    if (m_stopRequested.load())
                        return stopped(result);
                }
            }
            if (!appendOk)
                break;
        }
        if (appendOk && filled > 0)
            appendChunk();
        if (!appendOk || !appender.close()) {
            guard.release();
            return failWith(result, QStringLiteral("could not stage the recording for conversion"));
        }
        // The rows may be out of time order; the archive is sorted then, and its bounds are the
        // earliest and latest time, which the verification below compares against.
        if (!sorted) {
            result.firstTUs = earliest;
            result.lastTUs = latest;
        }
        if (result.rows == 0) {
            guard.release();
            return failWith(result, QStringLiteral("no samples to archive"), true);
        }

        if (QueryOutcome outcome = runQuery(connection, QStringLiteral("COMMIT")); !outcome.ok)
            return queryFailed(QStringLiteral("could not stage the recording for conversion: "), outcome);
        if (m_stopRequested.load())
            return stopped(result);

        const QStringList metadata {
            QStringLiteral("tm_format_version: %1").arg(sqlLiteral(QStringLiteral("1"))),
            QStringLiteral("tm_session_id: %1").arg(sqlLiteral(runId)),
            QStringLiteral("tm_interface: %1").arg(sqlLiteral(interfaceName)),
            QStringLiteral("tm_schema_epoch: %1").arg(sqlLiteral(QStringLiteral("0"))),
            QStringLiteral("tm_anchor_wall_us: %1").arg(sqlLiteral(QString::number(reader.anchorWallUs()))),
            QStringLiteral("tm_anchor_steady_ns: %1").arg(sqlLiteral(QString::number(reader.anchorSteadyNs()))),
            QStringLiteral("tm_columns: %1")
                .arg(sqlLiteral(QString::fromUtf8(
                    QJsonDocument(archivedColumns(schema.value(QStringLiteral("columns")).toArray(), columnNames))
                        .toJson(QJsonDocument::Compact)))),
        };
        const QString copy =
            QStringLiteral("COPY (SELECT make_timestamp(t_us) AS time, * EXCLUDE (t_us) FROM staging%4) TO %1 "
                           "(FORMAT PARQUET, COMPRESSION ZSTD, ROW_GROUP_SIZE %3, USE_TMP_FILE false, KV_METADATA { %2 })")
                .arg(sqlLiteral(partialPath), metadata.join(QStringLiteral(", ")),
                     QString::number(rowGroupSize(result.rows, spanOf(result.firstTUs, result.lastTUs))),
                     sorted ? QString() : QStringLiteral(" ORDER BY t_us"));
        if (QueryOutcome outcome = runQuery(connection, copy); !outcome.ok)
            return queryFailed(QStringLiteral("COPY TO PARQUET: "), outcome);
    }

    QueryOutcome check = runQuery(
        connection, QStringLiteral("SELECT count(*), epoch_us(min(time)), epoch_us(max(time)) FROM read_parquet(%1)")
                        .arg(sqlLiteral(partialPath)));
    if (!check.ok)
        return queryFailed(QStringLiteral("verification query: "), check);
    const qint64 count = check.result.int64At(0, 0);
    const qint64 earliest = check.result.int64At(1, 0);
    const qint64 latest = check.result.int64At(2, 0);
    check.result.reset();
    if (quint64(count) != result.rows || earliest != result.firstTUs || latest != result.lastTUs) {
        guard.release();
        QFile::remove(partialPath);
        return failWith(result, QStringLiteral("verification failed: archive has %1 rows [%2, %3], recording had %4 rows [%5, %6]")
                                    .arg(count)
                                    .arg(earliest)
                                    .arg(latest)
                                    .arg(result.rows)
                                    .arg(result.firstTUs)
                                    .arg(result.lastTUs));
    }
    // The min/max summary of the archive, made from the staging table, which holds exactly its rows;
    // an archive without one is summarised when it is first opened, so a failure here fails nothing.
    std::optional<MinMaxSummary> summary;
    if (MinMaxSummary::isWorthwhile(qint64(result.rows))) {
        const MinMaxSummary::QueryRunner run = [connection](const QString &sql, DuckDbResult &out, QString &error) {
            QueryOutcome outcome = runQuery(connection, sql);
            error = outcome.error;
            out = std::move(outcome.result);
            return outcome.ok;
        };
        QString error;
        if (registerEarliestExtremes(connection, error))
            summary = MinMaxSummary::build(run, QStringLiteral("staging"), QStringLiteral("time"), QStringLiteral("t_us"),
                                           columnNames,
                                           MinMaxSummary::cellWidthFor(qint64(result.rows), spanOf(result.firstTUs, result.lastTUs)),
                                           error);
    }
    guard.release();

    if (m_stopRequested.load()) {
        QFile::remove(partialPath);
        return stopped(result);
    }
    // The data must be on disk before a name or a sidecar says it is there.
    if (!syncPath(partialPath, false)) {
        QFile::remove(partialPath);
        return failWith(result, QStringLiteral("could not flush %1 to disk").arg(partialPath));
    }
    // The summary of an archive this one replaces describes other rows.
    QFile::remove(MinMaxSummary::sidecarPath(finalPath));
    // rename() replaces an archive of an earlier conversion atomically.
    if (std::rename(QFile::encodeName(partialPath).constData(), QFile::encodeName(finalPath).constData()) != 0) {
        QFile::remove(partialPath);
        return failWith(result, QStringLiteral("could not rename %1 to %2").arg(partialPath, finalPath));
    }
    if (summary) {
        if (const std::optional<SummaryStamp> stamp = SummaryStamp::of(finalPath))
            summary->write(MinMaxSummary::sidecarPath(finalPath), *stamp);
    }
    syncPath(archiveFolder, true);

    QJsonObject done {
        {QStringLiteral("parquet"), finalPath},
        {QStringLiteral("rows"), qint64(result.rows)},
        {QStringLiteral("first_t_us"), result.firstTUs},
        {QStringLiteral("last_t_us"), result.lastTUs},
        {QStringLiteral("recovered"), result.recovered},
        {QStringLiteral("skippedRows"), qint64(result.skippedRows)},
    };
    if (QString error; !writeWholeFile(doneSidecarPath(tdmxPath), QJsonDocument(done).toJson(QJsonDocument::Compact), &error))
        return failWith(result, QStringLiteral("archived, but could not write the .done sidecar: %1").arg(error));
    syncPath(QFileInfo(tdmxPath).absolutePath(), true);

    result.parquetPath = finalPath;
    result.ok = true;
    return result;
}

void ArchiveBuilder::buildPending(const QString &sessionsRoot, const QString &archiveRoot, const QStringList &skipPaths,
                                  bool retryPermanent)
{
    if (!m_stopRequested.load())
        removeArchiveTemporaries(archiveRoot);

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

    for (const QString &path : std::as_const(candidates)) {
        if (m_stopRequested.load())
            break;
        if (QFileInfo::exists(doneSidecarPath(path)))
            continue;
        if (skip.contains(QFileInfo(path).absoluteFilePath()))
            continue;
        if (isInActiveFolder(path))
            continue;
        if (!retryPermanent && isPermanentFailure(path))
            continue;

        const ArchiveResult result = convertRecording(path, archiveRoot);
        if (result.ok) {
            QFile::remove(failedSidecarPath(path));
            emit archived(path, result.parquetPath, result.rows);
        } else if (result.interrupted) {
            // Not a failure of the recording: it stays as it was and the next batch converts it.
            break;
        } else {
            qWarning() << "ArchiveBuilder:" << path << "failed:" << result.error;
            writeFailedSidecar(path, result);
            emit failed(path, result.error);
        }
    }
    emit finished();
}

void ArchiveBuilder::markActive(const QString &folder)
{
    QMutexLocker locker(&m_registryMutex);
    m_activeFolders.insert(cleanAbsolutePath(folder));
}

void ArchiveBuilder::releaseActive(const QString &folder)
{
    QMutexLocker locker(&m_registryMutex);
    m_activeFolders.remove(cleanAbsolutePath(folder));
}

bool ArchiveBuilder::isInActiveFolder(const QString &tdmxPath) const
{
    const QString key = cleanAbsolutePath(QFileInfo(tdmxPath).absolutePath());
    QMutexLocker locker(&m_registryMutex);
    return m_activeFolders.contains(key);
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

bool ArchiveBuilder::isPermanentFailure(const QString &tdmxPath)
{
    QFile file(failedSidecarPath(tdmxPath));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonValue permanent = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("permanent"));
    return permanent.isBool() && permanent.toBool();
}

void ArchiveBuilder::writeFailedSidecar(const QString &tdmxPath, const ArchiveResult &result)
{
    const QJsonObject failure {
        {QStringLiteral("reason"), result.error},
        {QStringLiteral("permanent"), result.permanent},
        {QStringLiteral("at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
    };
    const QString path = failedSidecarPath(tdmxPath);
    if (QString error; !writeWholeFile(path, QJsonDocument(failure).toJson(QJsonDocument::Compact), &error))
        qWarning().noquote() << "ArchiveBuilder: could not write" << path << "-" << error;
}

void ArchiveBuilder::removeArchiveTemporaries(const QString &archiveRoot)
{
    // Only the run folders this converter makes ("archive/<uuid>") and only the names it gives its
    // temporaries are touched; symbolic links are never followed.
    const QDir archive(QDir(archiveRoot).filePath(QStringLiteral("archive")));
    if (!archive.exists())
        return;
    const QStringList fileSuffixes {parquetSuffix + partialSuffix, parquetSuffix + stagingSuffix,
                                    parquetSuffix + stagingSuffix + walSuffix};
    const QString spillFolderSuffix = parquetSuffix + spillSuffix;
    for (const QFileInfo &run : archive.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        if (!isCanonicalUuid(run.fileName()))
            continue;
        const QDir runFolder(run.absoluteFilePath());
        for (const QFileInfo &entry :
             runFolder.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden)) {
            const QString name = entry.fileName();
            if (entry.isFile()) {
                for (const QString &suffix : fileSuffixes) {
                    if (name.endsWith(suffix) && name.size() > suffix.size()) {
                        QFile::remove(entry.absoluteFilePath());
                        break;
                    }
                }
            } else if (entry.isDir() && name.endsWith(spillFolderSuffix) && name.size() > spillFolderSuffix.size()) {
                QDir(entry.absoluteFilePath()).removeRecursively();
            }
        }
    }
}

} // namespace Log
