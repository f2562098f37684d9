#include "log/logmanager.h"

#include "log/archivebuilder.h"
#include "log/filesyncer.h"
#include "log/recordingpaths.h"
#include "log/runfolderlock.h"
#include "log/tdmxwriter.h"

#include <QDebug>
#include <QDir>
#include <QThread>

#include <cmath>

namespace Log {

LogManager::LogManager(QObject *parent)
    : QObject(parent)
    , m_archiveThread(new QThread(this))
    , m_archiveBuilder(new ArchiveBuilder)
{
    m_archiveThread->setObjectName(QStringLiteral("tdmx-archive"));
    m_archiveBuilder->moveToThread(m_archiveThread);
    connect(m_archiveThread, &QThread::finished, m_archiveBuilder, &QObject::deleteLater);
    connect(this, &LogManager::archiveRequested, m_archiveBuilder, &ArchiveBuilder::buildPending, Qt::QueuedConnection);
    connect(m_archiveBuilder, &ArchiveBuilder::finished, this, &LogManager::onArchiveBatchFinished, Qt::QueuedConnection);
    connect(m_archiveBuilder, &ArchiveBuilder::archived, this, &LogManager::onArchived, Qt::QueuedConnection);
    connect(m_archiveBuilder, &ArchiveBuilder::failed, this, &LogManager::onArchiveFailed, Qt::QueuedConnection);
    connect(m_archiveBuilder, &ArchiveBuilder::archivedUnmarked, this, &LogManager::archivedUnmarked,
            Qt::QueuedConnection);
    m_archiveThread->start(QThread::InheritPriority);
}

LogManager::~LogManager()
{
    // Close every recording first: a file is never left half written by the exit. Its conversion is
    // not requested here; the next start takes it up with the other pending recordings.
    stopRun(false);

    // Stop the archive work between files and interrupt a running DuckDB query; the thread is never
    // terminated, because that could cut a file or DuckDB's own state in half.
    m_archiveBuilder->requestStop();
    m_archiveThread->quit();
    if (!m_archiveThread->wait(archiveStopWaitMs)) {
        qWarning() << "LogManager::~LogManager - archive thread did not stop within" << archiveStopWaitMs
                   << "ms; it is left to end with the process";
        // A running QThread must not be destroyed: let go of it instead of deleting it with us.
        m_archiveThread->setParent(nullptr);
    }
    m_archiveBuilder = nullptr; // deleted on its thread when that finished

    if (!m_pendingArchives.isEmpty()) {
        // A conversion still running keeps its run folder held until the process ends with it.
        if (m_archiveThread->isRunning()) {
            for (const PendingArchive &request : std::as_const(m_pendingArchives)) {
                if (request.hold)
                    new std::shared_ptr<RunFolderLock>(request.hold); // let go of by the process's end
            }
        }
        m_pendingArchives.clear();
        emit archivingChanged(false);
    }
}

void LogManager::onLoggerConfigChanged(const LoggingConfig &logConfig)
{
    if (!logConfig.enabled) {
        stopRun();
        m_recording = false;
        return;
    }
    m_recording = true;

    if (!logConfig.sessionId.isEmpty() && logConfig.sessionId != m_runId) {
        stopRun();
        startRun(logConfig);
        return;
    }
    m_config = logConfig;
    m_config.enabled = true;
    if (logConfig.sessionId.isEmpty()) {
        // A configuration without run id during a run keeps the run: writers made later still take
        // its id, so that their files go into its folder instead of the bare "sessions" folder.
        if (!m_runId.isEmpty())
            m_config.sessionId = m_runId;
        archivePendingRecordings();
    }
}

void LogManager::setSignalFilter(const QStringList &selectedSignals)
{
    m_signalFilter = selectedSignals;
}

void LogManager::addInterface(const QString &interfaceName, const QList<DataSignal> &dataSignals)
{
    QStringList names;
    names.reserve(dataSignals.size());
    for (const DataSignal &signal : dataSignals)
        names << signal.name();
    m_signalNames.insert(interfaceName, names);
    m_columns.insert(interfaceName, dataSignals);
}

void LogManager::removeInterface(const QString &interfaceName)
{
    releaseInterface(interfaceName);
    m_signalNames.remove(interfaceName);
    m_columns.remove(interfaceName);
    m_openFailures.remove(interfaceName);
    m_reportedFailures.remove(interfaceName);
    if (TdmxWriter *writer = m_writers.take(interfaceName)) {
        writer->shutdown();
        writer->deleteLater();
        publishStatistics();
    }
}

void LogManager::onBatchReceived(const QString &instanceName, const DataBatch &batch)
{
    const auto held = m_held.find(instanceName);
    if (held != m_held.end()) {
        held->append(batch);
        return;
    }
    recordBatch(instanceName, batch);
}

void LogManager::holdInterface(const QString &interfaceName)
{
    if (!m_held.contains(interfaceName))
        m_held.insert(interfaceName, {});
}

void LogManager::releaseInterface(const QString &interfaceName)
{
    const QList<DataBatch> batches = m_held.take(interfaceName);
    for (const DataBatch &batch : batches)
        recordBatch(interfaceName, batch);
}

void LogManager::releaseAllHeld()
{
    const QStringList names = m_held.keys();
    for (const QString &name : names)
        releaseInterface(name);
}

void LogManager::recordBatch(const QString &instanceName, const DataBatch &batch)
{
    if (!m_recording || m_runId.isEmpty())
        return;
    const auto names = m_signalNames.constFind(instanceName);
    if (names == m_signalNames.constEnd() || batch.samples.isEmpty())
        return;

    if (m_signalFilter.isEmpty()) {
        if (TdmxWriter *writer = writerFor(instanceName))
            writer->appendBatch(batch, *names);
        return;
    }

    QStringList selectedNames;
    QList<int> positions;
    for (int i = 0; i < names->size(); ++i) {
        if (m_signalFilter.contains(names->at(i))) {
            selectedNames << names->at(i);
            positions << i;
        }
    }
    if (positions.isEmpty())
        return;
    DataBatch selected;
    selected.instanceName = batch.instanceName;
    selected.samples.reserve(batch.samples.size());
    for (const DataSample &sample : batch.samples) {
        DataSample row;
        row.timestamp = sample.timestamp;
        row.values.reserve(positions.size());
        for (int p : std::as_const(positions))
            row.values << (p < sample.values.size() ? sample.values.at(p) : std::nan(""));
        selected.samples << row;
    }
    if (TdmxWriter *writer = writerFor(instanceName))
        writer->appendBatch(selected, selectedNames);
}

void LogManager::flush()
{
    for (TdmxWriter *writer : std::as_const(m_writers))
        writer->flush();
}

void LogManager::archivePendingRecordings()
{
    archivePendingRecordingsIn(m_config.filePath);
}

void LogManager::archivePendingRecordingsIn(const QString &logRoot)
{
    if (logRoot.isEmpty())
        return;
    requestArchive(QDir(logRoot).filePath(QStringLiteral("sessions")), logRoot, false, QString());
}

void LogManager::retryArchiving(const QString &logRoot, const QString &runId)
{
    if (logRoot.isEmpty() || runId.isEmpty())
        return;
    requestArchive(runDirectory(logRoot, runId), logRoot, true, runId);
}

void LogManager::stopArchiving()
{
    m_archiveStopped = true;
    for (PendingArchive &request : m_pendingArchives)
        request.stopped = true;
    m_archiveBuilder->requestStop();
}

void LogManager::resumeArchiving()
{
    m_archiveStopped = false;
    m_archiveBuilder->resume();
}

void LogManager::onFileCreated(const QString &sessionId, const QString &filePath)
{
    Q_UNUSED(sessionId)
    Q_UNUSED(filePath)
    publishStatistics();
}

void LogManager::onArchiveBatchFinished()
{
    if (m_pendingArchives.isEmpty()) {
        qWarning() << "LogManager::onArchiveBatchFinished - unmatched finished() from the archive thread; archiving "
                      "state may be unreliable.";
        return;
    }
    PendingArchive request = m_pendingArchives.takeFirst();
    // Let go of before anyone hears that the conversion ended.
    if (request.hold) {
        m_archiveBuilder->releaseHeld(request.heldFolder);
        request.hold.reset();
    }
    // A batch that the quit stopped may have left recordings of its run unconverted.
    if (!request.runId.isEmpty() && !request.stopped)
        emit runArchived(request.runId, request.archived, request.failed);
    if (m_pendingArchives.isEmpty())
        emit archivingChanged(false);
}

void LogManager::startRun(const LoggingConfig &config)
{
    m_runId = config.sessionId;
    m_runStart = config.sessionStart;
    m_deviceId = config.deviceId;
    m_config = config;
    m_openFailures.clear();
    m_reportedFailures.clear();
    m_runFolder = runDirectory(config.filePath, m_runId);
    m_archiveBuilder->markActive(m_runFolder);
}

void LogManager::stopRun(bool requestConversion)
{
    if (m_runId.isEmpty())
        return;
    // What came before the end belongs to the run.
    releaseAllHeld();
    for (TdmxWriter *writer : std::as_const(m_writers)) {
        writer->shutdown();
        writer->deleteLater();
    }
    m_writers.clear();
    m_openFailures.clear();
    m_reportedFailures.clear();
    const QString runId = std::exchange(m_runId, QString());

    const QString runFolder = std::exchange(m_runFolder, QString());
    // The run's own conversion keeps the folder held: a converter of another copy that found it
    // let go of before that would take the just-closed recording for one left unconverted.
    std::shared_ptr<RunFolderLock> hold = std::exchange(m_runFolderLock, nullptr);
    m_archiveBuilder->releaseActive(runFolder);
    publishStatistics();
    emit runStopped(runId);
    if (requestConversion && !m_config.filePath.isEmpty())
        requestArchive(runFolder, m_config.filePath, false, runId, std::move(hold));
    else if (hold)
        m_archiveBuilder->releaseHeld(runFolder);
}

// Taken before the run's first recording file is made, so that no other converter ever sees a file
// of the run unheld while it is being written or waits for its conversion.
void LogManager::holdRunFolder()
{
    QStringList changed;
    if (m_runFolderLock || m_runFolder.isEmpty() || !makeFolders(m_runFolder, &changed))
        return;
    // The writer finds the folders made here: their entries reach the disk now, the run folder's
    // own once the writer has made its file in it.
    changed.removeFirst();
    for (const QString &folder : std::as_const(changed))
        FileSyncer::syncDirectory(folder);
    auto hold = std::make_shared<RunFolderLock>(m_runFolder);
    if (!hold->isHeld())
        return;
    m_runFolderLock = std::move(hold);
    m_archiveBuilder->markHeld(m_runFolder);
}

void LogManager::requestArchive(const QString &sessionsRoot, const QString &archiveRoot, bool retryPermanent,
                                const QString &runId, std::shared_ptr<RunFolderLock> hold)
{
    QStringList skipPaths;
    for (TdmxWriter *writer : std::as_const(m_writers)) {
        if (!writer->filePath().isEmpty())
            skipPaths << writer->filePath();
    }
    const QString heldFolder = hold ? sessionsRoot : QString();
    m_pendingArchives.append({runId, 0, 0, std::move(hold), heldFolder, m_archiveStopped});
    if (m_pendingArchives.size() == 1)
        emit archivingChanged(true);
    emit archiveRequested(sessionsRoot, archiveRoot, skipPaths, retryPermanent);
}

TdmxWriter *LogManager::writerFor(const QString &interfaceName)
{
    if (TdmxWriter *writer = m_writers.value(interfaceName))
        return writer;
    if (m_openFailures.contains(interfaceName))
        return nullptr;

    auto *writer = new TdmxWriter(this);
    writer->setLogRoot(m_config.filePath);
    writer->setRunInfo(m_config.sessionId, m_runStart, interfaceName, m_deviceId);
    writer->setColumns(m_columns.value(interfaceName));
    writer->setEnabled(m_config.enabled);
    connect(writer, &TdmxWriter::fileCreated, this, &LogManager::onFileCreated, Qt::UniqueConnection);
    connect(writer, &TdmxWriter::errorOccurred, this,
            [this, interfaceName](const QString &message) { relayWriterError(interfaceName, message); });
    connect(writer, &TdmxWriter::currentFileSizeChanged, this, &LogManager::publishStatistics);
    // In the map before it opens its file, so that the statistics published on the way include it.
    m_writers.insert(interfaceName, writer);
    holdRunFolder();
    writer->initialize();

    if (writer->filePath().isEmpty()) {
        m_writers.remove(interfaceName);
        m_openFailures.insert(interfaceName);
        delete writer;
        return nullptr;
    }
    return writer;
}

void LogManager::relayWriterError(const QString &interfaceName, const QString &message)
{
    if (m_reportedFailures.contains(interfaceName))
        return;
    m_reportedFailures.insert(interfaceName);
    emit recordingFailed(interfaceName, message);
}

void LogManager::publishStatistics()
{
    QVariantMap byInterface;
    qint64 total = 0;
    for (auto it = m_writers.cbegin(); it != m_writers.cend(); ++it) {
        const qint64 bytes = it.value()->bytesWritten();
        byInterface.insert(it.key(), QVariantMap {{QStringLiteral("bytes"), bytes}, {QStringLiteral("path"), it.value()->filePath()}});
        total += bytes;
    }
    emit fileLogStatsChanged(byInterface, total);
}

void LogManager::onArchived()
{
    if (!m_pendingArchives.isEmpty())
        ++m_pendingArchives.first().archived;
}

void LogManager::onArchiveFailed(const QString &tdmxPath, const QString &reason)
{
    if (!m_pendingArchives.isEmpty())
        ++m_pendingArchives.first().failed;
    emit archiveFailed(tdmxPath, reason);
}

} // namespace Log
