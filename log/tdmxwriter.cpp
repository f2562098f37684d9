/*
 * Turns batches of samples into one recording of framed records. initialize() or
 * initializeOnDevice() sets the device, and begin() writes the header and first time anchor and
 * starts the tick. From then on appendBatch() lays rows into m_block, and flush() sends them as a
 * data block and enters it in m_index, from which shutdown() builds the footer. Records go through
 * writeRecord(), which closes the device when a failed write cannot be undone, so a step that
 * follows a write has to ask isOpen() again. Run data and columns are read while opening and must
 * be set before.
 */
#include "log/tdmxwriter.h"

#include "core/folderowner.h"
#include "core/monotonicclock.h"
#include "log/recordingpaths.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUuid>

#include <chrono>

namespace Log {

using namespace TdmxFormat;

namespace {

constexpr int tickIntervalMs = 250;
// A tick leaves the buffered rows to the next one only when a block went out this shortly before it
// (a batch filled the buffer), so that no row waits for the disk longer than a tick and this gap.
constexpr qint64 blockGapMs = 50;
// This and the next interval are compared with >, so an anchor is due from 60,000 ms on and a sync
// from 30,000 ms on. Both are looked at only on a tick, which adds up to about one tick.
constexpr qint64 anchorIntervalMs = 59'999;
constexpr qint64 syncIntervalMs = 29'999;
constexpr qsizetype blockBytesThreshold = 65'535; // rows beyond this are written at once

// Wall time, which can jump when the system clock is set: used for times stored in the file, not
// for the schedule.
qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 steadyNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Takes raw bits instead of a double, so that the missing-value pattern reaches the file bit for
// bit.
void putWord(char *at, quint64 bits)
{
    qToLittleEndian<quint64>(bits, at);
}

void putDouble(char *at, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian<quint64>(bits, at);
}

} // namespace

TdmxWriter::TdmxWriter(QObject *parent)
    : QObject(parent)
{
}

TdmxWriter::~TdmxWriter()
{
    if (isOpen())
        shutdown();
}

void TdmxWriter::setScheduleClock(Clock clock)
{
    m_scheduleClock = std::move(clock);
}

// Only the schedule follows a clock that was set; the times stored in the file still come from the
// real clocks.
qint64 TdmxWriter::scheduleNowMs() const
{
    return m_scheduleClock ? m_scheduleClock() : steadyNowMs();
}

void TdmxWriter::setLogRoot(const QString &logRoot)
{
    m_logRoot = logRoot;
}

void TdmxWriter::setRunInfo(const QString &runId, const QDateTime &runStart, const QString &interfaceName,
                            const QString &deviceId)
{
    m_runId = runId;
    m_runStart = runStart;
    m_interfaceName = interfaceName;
    m_deviceId = deviceId;
}

// Call this before opening: begin() writes the schema once, and rows already in m_block keep the
// width of the old column count. Clearing the mapped names makes the next batch with names rebuild
// its mapping.
void TdmxWriter::setColumns(const QList<DataSignal> &columns)
{
    m_columns = columns;
    m_columnByName.clear();
    for (int i = 0; i < columns.size(); ++i)
        m_columnByName.insert(columns.at(i).name(), i); // a repeated name maps to its last column
    m_columnCount = int(columns.size());
    m_mappedNames.clear();
    m_mapping.clear();
    m_namesMatchColumns = false;
}

// Disabling only turns new batches away; rows already buffered still go out with the next tick.
void TdmxWriter::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
}

QString TdmxWriter::statusText(int status)
{
    switch (status) {
    case Idle:
        return QStringLiteral("Idle");
    case Logging:
        return QStringLiteral("Logging");
    case Error:
        return QStringLiteral("Error");
    case Flushing:
        return QStringLiteral("Flushing");
    }
    return QStringLiteral("Unknown");
}

void TdmxWriter::initialize()
{
    if (m_columnCount == 0) {
        reportError(QStringLiteral("no signals configured for interface '%1'").arg(m_interfaceName));
        return;
    }
    if (m_logRoot.isEmpty()) {
        reportError(QStringLiteral("no log root set for interface '%1'").arg(m_interfaceName));
        return;
    }
    if (openFile())
        begin();
}

// No path is set here, so there is no fileCreated for a device on a fresh writer. A device that is
// not a QFileDevice is never synced.
void TdmxWriter::initializeOnDevice(QIODevice *device)
{
    if (m_columnCount == 0) {
        reportError(QStringLiteral("no signals configured for interface '%1'").arg(m_interfaceName));
        return;
    }
    m_device = device;
    begin();
}

bool TdmxWriter::openFile()
{
    const QString folder = QDir::cleanPath(runDirectory(m_logRoot, m_runId));
    // The entry of each folder made in its parent must reach the disk as well.
    if (!makeFolders(folder, &m_foldersToSync)) {
        reportError(QStringLiteral("could not create log directory: %1").arg(folder));
        return false;
    }

    const QString cleanedName = sanitizeInterfaceName(m_interfaceName);
    // NewOnly makes the open fail on an existing name, so each recording takes the first free
    // number and earlier files stay untouched.
    for (int sequence = 0; sequence < maxRecordingSequence; ++sequence) {
        const QString path = QDir(folder).filePath(recordingFileName(cleanedName, sequence));
        m_file.setFileName(path);
        // Unbuffered: every record goes to the operating system as soon as it is written.
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            FolderOwner::handOver(path);
            m_filePath = path;
            m_device = &m_file;
            return true;
        }
        const QFileInfo info(path);
        // Only a taken name moves on to the next number; any other failure ends the search.
        // exists() follows links and is false for a dangling one, which still blocks the name,
        // hence the second test.
        if (!info.exists() && !info.isSymLink()) {
            reportError(QStringLiteral("could not open %1: %2").arg(path, m_file.errorString()));
            return false;
        }
        qCritical() << "TdmxWriter: refusing to overwrite existing file" << path;
    }
    reportError(QStringLiteral("exhausted 1000 sequence numbers for interface '%1'").arg(m_interfaceName));
    return false;
}

// Writes everything that must precede the first row. Only a failed header makes it return false; a
// failed sync or anchor is reported and leaves the status at Error, while the tick still starts.
bool TdmxWriter::begin()
{
    m_records.setDevice(m_device);

    const MonotonicClock &clock = MonotonicClock::instance();
    const QUuid uuid = QUuid::fromString(m_runId);
    HeaderFields fields;
    fields.anchorWallUs = clock.anchorEpochUs;
    fields.anchorSteadyNs = clock.anchorSteadyNs;
    fields.createdWallUs = nowMs() * 1000;
    // A run id that is no UUID gives 16 zero bytes, so the field keeps its length.
    fields.sessionUuid = uuid.isNull() ? QByteArray(16, '\0') : uuid.toRfc4122();

    if (!m_records.writeHeader(encodeHeader(fields, schemaJson()))) {
        const QString error = m_records.errorString();
        closeDevice();
        reportError(QStringLiteral("short write on header: %1").arg(error));
        return false;
    }

    // A new file is durable only once its header and its name in the folder (and the names of any
    // folders just made) have reached the disk.
    syncNow();
    for (const QString &folder : std::as_const(m_foldersToSync)) {
        if (const int error = FileSyncer::syncDirectory(folder))
            reportError(QStringLiteral("fsync failed on folder %1: %2").arg(folder, FileSyncer::errorText(error)));
    }

    if (!m_filePath.isEmpty())
        emit fileCreated(m_runId, m_filePath);

    // Room for a buffer just under the threshold plus one more row, so that small batches cause no
    // reallocation. A larger batch makes the array grow.
    m_block.reserve(blockHeadSize + blockBytesThreshold + 8 + 8 * qsizetype(m_columnCount) + 1);
    m_block.resize(blockHeadSize);
    writeTimeAnchor();

    const qint64 now = scheduleNowMs();
    m_lastBlockMs = now;
    m_lastAnchorMs = now;
    m_lastSyncMs = now;

    m_tickTimer = new QTimer(this);
    // A coarse timer may come a few percent early or late, which the block gap does not cover.
    m_tickTimer->setTimerType(Qt::PreciseTimer);
    m_tickTimer->setInterval(tickIntervalMs);
    connect(m_tickTimer, &QTimer::timeout, this, &TdmxWriter::onTick);
    m_tickTimer->start();

    // A failure while starting stays visible as the status.
    if (m_status != Error)
        setStatus(Logging);
    return true;
}

// Columns are listed in the order of m_columns, which is also the order of the values in each row;
// a reader depends on the two agreeing.
QByteArray TdmxWriter::schemaJson() const
{
    QJsonArray columns;
    for (const DataSignal &signal : m_columns) {
        QJsonObject column{
            {QStringLiteral("name"), signal.name()},
            {QStringLiteral("type"), dataTypeToString(signal.dataType())},
            {QStringLiteral("unit"), signal.unit()},
            {QStringLiteral("min"), signal.minValue()},
            {QStringLiteral("max"), signal.maxValue()},
        };
        if (!signal.description().isEmpty())
            column.insert(QStringLiteral("description"), signal.description());
        columns.append(column);
    }
    // QJsonObject keeps its keys sorted, so the members come out in ascending key order.
    const QJsonObject schema{
        {QStringLiteral("schema_epoch"), 0},
        {QStringLiteral("session_id"), m_runId},
        {QStringLiteral("session_start_wall_us"), qint64(m_runStart.toMSecsSinceEpoch()) * 1000},
        {QStringLiteral("device_id"), m_deviceId},
        {QStringLiteral("interface"), QJsonObject{{QStringLiteral("name"), m_interfaceName}}},
        {QStringLiteral("columns"), columns},
    };
    return QJsonDocument(schema).toJson(QJsonDocument::Compact);
}

// Builds the rows directly in their file layout, a time and then one 8-byte value per column. The
// buffer grows once for the whole batch, and each new byte must then be filled, since resize()
// does not promise its content.
void TdmxWriter::appendBatch(const DataBatch &batch, const QStringList &signalNames)
{
    if (!m_enabled || !isOpen())
        return;
    if (signalNames != m_mappedNames)
        rebuildMapping(signalNames);

    const qsizetype rowBytes = 8 + 8 * qsizetype(m_columnCount);
    qsizetype at = m_block.size();
    m_block.resize(at + rowBytes * batch.samples.size());
    for (const DataSample &sample : batch.samples) {
        qint64 time = sample.timestamp;
        // Times in the file never decrease: a late sample keeps its values but takes the last
        // written time, and its own time goes into the report. After 500, the times 480, 510, 490
        // are stored as 500, 510, 510, with count 2, first 480 and last 490. m_lastWrittenTime
        // outlives a flush, so the order also holds between blocks.
        if (time < m_lastWrittenTime) {
            if (m_outOfOrderCount == 0)
                m_firstOutOfOrder = time;
            m_lastOutOfOrder = time;
            ++m_outOfOrderCount;
            time = m_lastWrittenTime;
        }
        m_lastWrittenTime = time;
        if (m_bufferedRows == 0)
            m_bufferFirstTime = time;
        m_bufferLastTime = time;

        char *row = m_block.data() + at;
        at += rowBytes;
        qToLittleEndian<qint64>(time, row);
        writeRowValues(row + 8, sample.values);
        ++m_bufferedRows;
    }

    // Checked after the whole batch, so a block may be much larger than the threshold. With 3
    // columns a row has 32 bytes: 2047 rows make 65,504 bytes and wait, 2048 make 65,536 and are
    // written.
    if (m_block.size() - blockHeadSize > blockBytesThreshold)
        flush();
}

// Sets every column of the row. Surplus values are ignored, and columns that no value reaches get
// the missing-value bits.
void TdmxWriter::writeRowValues(char *row, const QList<double> &values) const
{
    const qsizetype mapped = qMin(values.size(), m_mapping.size());
    if (m_namesMatchColumns && Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        // The usual case: value i belongs to column i, so the values go over as they are.
        const qsizetype copied = qMin<qsizetype>(mapped, m_columnCount);
        std::memcpy(row, values.constData(), size_t(copied) * 8);
        for (qsizetype column = copied; column < m_columnCount; ++column)
            putWord(row + 8 * column, missingValueBits);
        return;
    }
    // All columns start as missing because the names may skip some. For columns A, B, C and names
    // C, A the mapping is 2, 0, so the values 5, 7 become 7, missing, 5.
    for (int column = 0; column < m_columnCount; ++column)
        putWord(row + 8 * column, missingValueBits);
    for (qsizetype i = 0; i < mapped; ++i) {
        if (const int column = m_mapping.at(i); column >= 0)
            putDouble(row + 8 * column, values.at(i));
    }
}

// Runs only when the list of names differs from the last one. Unknown names map to -1. Extra
// unknown names behind the last column still allow the plain copy: A, B, C, X on columns A, B, C
// gives 0, 1, 2, -1.
void TdmxWriter::rebuildMapping(const QStringList &signalNames)
{
    m_mappedNames = signalNames;
    m_mapping.resize(signalNames.size());
    m_namesMatchColumns = true;
    for (qsizetype i = 0; i < signalNames.size(); ++i) {
        m_mapping[i] = m_columnByName.value(signalNames.at(i), -1);
        if (m_mapping[i] != (i < m_columnCount ? i : -1))
            m_namesMatchColumns = false;
    }
}

void TdmxWriter::flush()
{
    if (!isOpen() || m_bufferedRows == 0)
        return;

    const quint32 rows = m_bufferedRows;
    // Taken before the write, because the index needs the offset where this block starts.
    const qint64 offset = bytesWritten();
    qToLittleEndian<quint32>(rows, m_block.data());
    qToLittleEndian<quint32>(quint32(m_columnCount), m_block.data() + 4);
    // Cleared before the write, so the buffer counts as empty whether or not the write succeeds.
    m_bufferedRows = 0;

    const bool written = writeRecord(DataBlock, m_block);
    m_block.resize(blockHeadSize); // keeps the capacity for the next block
    if (!written)
        return; // reported; the rows of this block are lost

    m_index.addBlock(offset, m_bufferFirstTime, m_bufferLastTime, rows);
    m_totalRows += rows;
    m_lastBlockMs = scheduleNowMs();
    if (m_status == Error) {
        qWarning() << "TdmxWriter: writing" << m_filePath << "again after a failure";
        setStatus(Logging);
    }
    emit currentFileSizeChanged(bytesWritten());
}

// Rows go first, so an out-of-order report follows the block with the adjusted rows when that
// block is due. If a batch caused a block 40 ms ago, the rows since then wait for the next tick.
void TdmxWriter::onTick()
{
    const qint64 now = scheduleNowMs();
    if (m_bufferedRows > 0 && now - m_lastBlockMs >= blockGapMs)
        flush();
    if (m_outOfOrderCount != 0)
        writeOutOfOrderReport();
    if (now - m_lastAnchorMs > anchorIntervalMs) {
        writeTimeAnchor();
        // Set even when the anchor failed, so the next try comes a full interval later.
        m_lastAnchorMs = now;
    }
    collectBackgroundSync();
    if (now - m_lastSyncMs > syncIntervalMs)
        requestSync();
}

// Restarts the interval first, even when a pending sync or a device without a descriptor means
// that none is started.
void TdmxWriter::requestSync()
{
    m_lastSyncMs = scheduleNowMs();
    if (!isOpen())
        return;
    collectBackgroundSync();
    auto file = qobject_cast<QFileDevice *>(m_device);
    if (file && file->handle() >= 0 && !m_syncer.isPending()) {
        file->flush();
        m_syncer.start(file->handle());
    }
}

// The timer stops even when a failed write has closed the device already; in that case the status
// stays Error. Otherwise it ends as Idle, whatever failed on the way.
void TdmxWriter::shutdown()
{
    stopTimer();
    if (!isOpen())
        return;

    flush();
    if (m_outOfOrderCount != 0)
        writeOutOfOrderReport();

    const QList<TdmxIndexEntry> entries = m_index.finish();
    // Without any indexed block the file gets neither footer nor trailer. The trailer stores the
    // footer's offset, so it is written only after a whole footer.
    if (isOpen() && !entries.isEmpty()) {
        const qint64 footerOffset = bytesWritten();
        const QByteArray footer =
            TdmxIndexBuilder::encodeFooter(entries, m_totalRows, entries.first().firstTimeUs, entries.last().lastTimeUs);
        if (writeRecord(Footer, footer) && !m_records.writeTrailer(footerOffset))
            reportError(QStringLiteral("short write: %1").arg(m_records.errorString()));
    }

    if (isOpen())
        syncNow();
    closeDevice();
    if (m_status != Idle)
        setStatus(Idle);
}

// Reports its own failures, so callers need not. After a failure that was undone the device stays
// open and later records are tried again, which lets recording resume once a full disk has room.
bool TdmxWriter::writeRecord(quint16 type, QByteArrayView payload)
{
    if (!isOpen())
        return false;
    const quint16 flags = type == DataBlock ? dataBlockFlags : otherRecordFlags;
    if (m_records.writeRecord(type, flags, payload))
        return true;
    reportError(QStringLiteral("short write: %1").arg(m_records.errorString()));
    // The file could not be cut back to its last whole record: stop here rather than append records
    // at offsets that the index and footer would misstate. The file ends without footer.
    if (m_records.isBroken())
        closeDevice();
    return false;
}

void TdmxWriter::writeTimeAnchor()
{
    writeRecord(TimeAnchor, encodeTimeAnchor(nowMs() * 1000, steadyNowNs()));
}

// The count restarts even when the write failed; that report is then lost, not repeated.
void TdmxWriter::writeOutOfOrderReport()
{
    writeRecord(OutOfOrderReport, encodeOutOfOrderReport(m_firstOutOfOrder, m_lastOutOfOrder, m_outOfOrderCount));
    m_outOfOrderCount = 0;
}

void TdmxWriter::collectBackgroundSync()
{
    if (const auto result = m_syncer.takeResult(); result && *result != 0)
        reportError(QStringLiteral("fsync failed: %1").arg(FileSyncer::errorText(*result)));
}

// Blocks until the data is on disk, unlike requestSync(). The background sync is finished first so
// that its error is still reported.
void TdmxWriter::syncNow()
{
    if (const auto result = m_syncer.finish(); result && *result != 0)
        reportError(QStringLiteral("fsync failed: %1").arg(FileSyncer::errorText(*result)));
    auto file = qobject_cast<QFileDevice *>(m_device);
    if (!file || file->handle() < 0)
        return;
    file->flush();
    if (const int error = FileSyncer::syncNow(file->handle()))
        reportError(QStringLiteral("fsync failed: %1").arg(FileSyncer::errorText(error)));
    m_lastSyncMs = scheduleNowMs();
}

// Closes only the writer's own file; a device passed in is just let go. bytesWritten() stays
// readable.
void TdmxWriter::closeDevice()
{
    if (!m_device)
        return;
    // The descriptor must outlive a sync that still runs on it.
    if (const auto result = m_syncer.finish(); result && *result != 0)
        reportError(QStringLiteral("fsync failed: %1").arg(FileSyncer::errorText(*result)));
    if (m_device == &m_file)
        m_file.close();
    m_device = nullptr;
    m_records.detach();
}

void TdmxWriter::stopTimer()
{
    if (m_tickTimer) {
        m_tickTimer->stop();
        // Deferred deletion keeps the timer alive should a slot reached from its own timeout call
        // shutdown().
        m_tickTimer->deleteLater();
        m_tickTimer = nullptr;
    }
}

void TdmxWriter::reportError(const QString &message)
{
    // A full disk fails every write until room is made: the log gets the fault when it begins, not a
    // line per tick. Every failure is still reported to the owner.
    if (m_status != Error)
        qCritical() << "TdmxWriter:" << message;
    setStatus(Error);
    emit errorOccurred(message);
}

void TdmxWriter::setStatus(Status status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

} // namespace Log
