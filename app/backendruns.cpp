// Backend: the history of recording runs, archive outcomes and what the logging views list.
#include "app/backend.h"

#include "com/commanager.h"
#include "core/loggingsession.h"
#include "log/archivebuilder.h"
#include "log/recordingpaths.h"
#include "log/tdmxreader.h"
#include "storage/databaselockwatch.h"
#include "storage/sqlitedataaccess.h"
#include "storage/unstoredchanges.h"
#include "storage/writequeue.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

const QString RecordingSource = QStringLiteral("Recording");
// The last attempt at exit may hold the window: it is closing.
constexpr int ExitWaitMs = 5000;

// The JSON object of a sidecar; empty when the file is missing, unreadable or holds no object. A
// recording whose folder cannot be written has its sidecars kept in the archive folder below logRoot.
QJsonObject readSidecar(const QString &path, const QString &logRoot)
{
    QFile file(path);
    if (!file.exists())
        file.setFileName(Log::ArchiveBuilder::keptSidecarPath(path, logRoot));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// "Demo-0" -> "Demo", "a-b-3" -> "a-b"; a "-" in first place is part of the name.
QString interfaceOfRecording(const QFileInfo &file)
{
    const QString base = file.completeBaseName();
    const int dash = base.lastIndexOf(QLatin1Char('-'));
    return dash > 0 ? base.left(dash) : base;
}

QFileInfoList filesMatching(const QString &folder, const QString &pattern)
{
    return QDir(folder).entryInfoList({pattern}, QDir::Files, QDir::Name);
}

} // namespace

Backend::RecordedEnd Backend::readRecordedEnd(const QString &runFolder)
{
    RecordedEnd recorded;
    if (runFolder.isEmpty())
        return recorded;
    const QFileInfoList files = filesMatching(runFolder, QStringLiteral("*.tdmx"));
    recorded.stopped = !files.isEmpty();
    std::optional<qint64> lastSampleUs;
    for (const QFileInfo &file : files) {
        const Log::TdmxEnding ending = Log::TdmxReader::readEnding(file.filePath());
        recorded.stopped = recorded.stopped && ending.endMarker;
        if (ending.hasRows)
            lastSampleUs = std::max(lastSampleUs.value_or(ending.lastRowUs), ending.lastRowUs);
    }
    if (lastSampleUs)
        recorded.lastSample = QDateTime::fromMSecsSinceEpoch(*lastSampleUs / 1000, Qt::UTC);
    return recorded;
}

bool Backend::recoverInterruptedRuns()
{
    const QList<LoggingSession> active =
            m_dataAccess->getLoggingSessionsByStatus(int(Enums::LoggingSessionStatus::Active));
    // A run whose end waits for the database was ended, not left open.
    QList<LoggingSession> runs;
    QHash<QString, QString> folders;
    for (const LoggingSession &run : active) {
        const bool endWaits = std::any_of(m_pendingRunStates.cbegin(), m_pendingRunStates.cend(),
                                          [&run](const PendingRunState &pending) {
                                              return pending.change.runId == run.sessionId();
                                          });
        if (endWaits)
            continue;
        runs << run;
        folders.insert(run.sessionId(), existingRunDirectory(run.sessionId()));
    }
    if (runs.isEmpty()) {
        m_runsRecovered = true;
        return false;
    }

    m_runsLeftActive = runs;
    m_recordedEnds = std::make_shared<QHash<QString, RecordedEnd>>();
    m_runEndReader = QThread::create([folders, ends = m_recordedEnds] {
        for (auto it = folders.cbegin(); it != folders.cend(); ++it)
            ends->insert(it.key(), readRecordedEnd(it.value()));
    });
    m_runEndReader->setObjectName(QStringLiteral("run-end-reader"));
    // A quit during the read ends the start there (continueStart): the runs are still ended as their
    // files show, but nothing more starts (the log thread, conversions) while the program goes.
    QObject::connect(m_runEndReader, &QThread::finished, this, [this] {
        // Finished at exit already.
        if (!m_runEndReader)
            return;
        finishRunEndRead(-1);
        continueStart();
    });
    m_runEndReader->start();
    return true;
}

bool Backend::finishRunEndRead(int waitMs)
{
    if (!m_runEndReader)
        return true;
    if (!m_runEndReader->wait(waitMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(waitMs)))
        return false;
    delete std::exchange(m_runEndReader, nullptr);
    endRunsLeftActive(std::exchange(m_runsLeftActive, {}), *std::exchange(m_recordedEnds, nullptr));
    m_runsRecovered = true;
    return true;
}

void Backend::endRunsLeftActive(const QList<LoggingSession> &runs, const QHash<QString, RecordedEnd> &ends)
{
    // A run still marked active was either stopped while its end could not be stored (a quit on a
    // full disk) or never stopped in order (a crash, a kill, a power cut, or a quit whose end marker
    // a full disk refused). Its recording files tell only whether every one of them was closed in
    // order; what cut the others short they cannot tell, and neither is it claimed. Either way the
    // run ends at its last sample, the nearest the files come to when recording ended.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QStringList cutShort;
    for (const LoggingSession &run : runs) {
        const RecordedEnd recorded = ends.value(run.sessionId());
        // Samples taken just before recording was switched on must not give the run a negative length.
        QDateTime end = recorded.lastSample;
        if (end.isValid() && run.startTime().isValid() && end < run.startTime())
            end = run.startTime();
        if (recorded.stopped) {
            qInfo().noquote() << "Backend::recoverInterruptedRuns - run" << run.sessionId()
                              << "was stopped, but its end was not stored; storing it as Completed at its last sample"
                              << end.toString(Qt::ISODate);
            storeRunState({run.sessionId(), int(Enums::LoggingSessionStatus::Completed), end,
                           QStringLiteral("Completed"),
                           QStringLiteral("Stopped, but its end could not be stored then; the end is taken from its "
                                          "recording files."),
                           end},
                          run.name());
            continue;
        }
        qWarning().noquote() << "Backend::recoverInterruptedRuns - marking run" << run.sessionId()
                             << "as Interrupted; it was left Active by an earlier run of the application.";
        const QString dataEnd = end.isValid() ? end.toString(Qt::ISODate) : QString();
        storeRunState({run.sessionId(), int(Enums::LoggingSessionStatus::Interrupted), end,
                       QStringLiteral("Interrupted"),
                       dataEnd.isEmpty()
                               ? QStringLiteral("Still marked active at startup; no recording file of it holds data.")
                               : QStringLiteral("Still marked active at startup; its recording files end without "
                                                "their end marker. The data end at %1.")
                                         .arg(dataEnd),
                       now},
                      run.name());
        const QString name = run.name().isEmpty() ? run.sessionId() : run.name();
        cutShort << (dataEnd.isEmpty() ? tr("- %1: no data").arg(name) : tr("- %1: data up to %2").arg(name, dataEnd));
    }
    if (cutShort.isEmpty())
        return;
    const QString message = cutShort.size() == 1 ? tr("A recording was interrupted")
                                                 : tr("%1 recordings were interrupted").arg(cutShort.size());
    notify(RecordingSource, message, Enums::NotificationSeverity::Warning,
           tr("The recording files end without their end marker: recording did not end in order, and the files "
              "do not tell why. The data they hold has been kept and will be archived:\n%1")
                   .arg(cutShort.join(QLatin1Char('\n'))));
}

void Backend::storeRunStatesNotedAtLastQuit(const QList<RunStateChange> &noted)
{
    for (const RunStateChange &change : noted) {
        qInfo().noquote() << "Backend::storeRunStatesNotedAtLastQuit - storing the" << change.eventType
                          << "state of run" << change.runId << "that the last quit could not store";
        storeRunState(change, m_dataAccess->getLoggingSession(change.runId).name());
    }
}

void Backend::storeRunState(const RunStateChange &change, const QString &runName)
{
    const QString what = runName.isEmpty() ? tr("The end of a recording") : tr("The end of recording \"%1\"").arg(runName);
    m_pendingRunStates.append({change, what});
    // Earlier changes still wait for the database: this one is stored after them, in order.
    if (m_pendingRunStates.size() == 1)
        writeRunStates(-1);
    if (!m_pendingRunStates.isEmpty())
        emit waitingChangesChanged();
}

bool Backend::writePendingRunStates(int waitMs)
{
    const qsizetype waiting = m_pendingRunStates.size();
    const bool written = writeRunStates(waitMs);
    if (m_pendingRunStates.size() != waiting)
        emit waitingChangesChanged();
    return written;
}

bool Backend::writeRunStates(int waitMs)
{
    while (!m_pendingRunStates.isEmpty()) {
        WriteFailure failure;
        if (!m_dataAccess->recordRunState(m_pendingRunStates.constFirst().change, waitMs, &failure)) {
            // The quit question names the cause and offers a wait only where one can end.
            const bool causeChanged = failure.cause != m_runStateRefusal.cause;
            m_runStateRefusal = failure;
            if (causeChanged)
                emit waitingChangesChanged();
            if (!m_runStateFailureShown) {
                m_runStateFailureShown = true;
                qWarning().noquote() << "Backend::writePendingRunStates - the state of run"
                                     << m_pendingRunStates.constFirst().change.runId << "was not stored:"
                                     << failure.reason;
                notify(RecordingSource, tr("The end of a recording could not be stored yet"),
                       Enums::NotificationSeverity::Error,
                       tr("%1\n\nThe recorded data is not affected. Tandemix keeps trying and stores it as soon as "
                          "the database can be written again.")
                               .arg(failure.reason));
            }
            m_runStateRetryTimer->start();
            return false;
        }
        m_pendingRunStates.removeFirst();
    }
    m_runStateRetryTimer->stop();
    if (m_runStateFailureShown) {
        m_runStateFailureShown = false;
        notify(RecordingSource, tr("The end of the recording was stored"), Enums::NotificationSeverity::Success);
    }
    return true;
}

Backend::LeftAtExit Backend::storePendingRunStates()
{
    endStart();
    // A long recording read whole may outlast the exit's patience: its run then stays active, and
    // the next start reads it again.
    if (!finishRunEndRead(ExitWaitMs)) {
        QObject::disconnect(m_runEndReader, nullptr, this, nullptr);
        qWarning("Backend::storePendingRunStates - the recordings of runs left active are still being read; those "
                 "runs stay active, and the next start ends them");
    }
    if (writePendingRunStates(m_waitForChangesAtExit ? ExitWaitMs : 0))
        return {};
    LeftAtExit left;
    QList<RunStateChange> unstored;
    for (const PendingRunState &pending : std::as_const(m_pendingRunStates)) {
        unstored << pending.change;
        left.unstored << pending.what;
    }
    left.noted = UnstoredChanges::note(SqliteDataAccess::databasePath(), {}, unstored);
    return left;
}

Backend::LeftAtExit Backend::storeWaitingChanges()
{
    WriteQueue *queue = WriteQueue::instance();
    if (queue->writeWaiting(m_waitForChangesAtExit ? ExitWaitMs : 0))
        return {};
    // A change may have reached the database all the same: a write that got through as the database
    // was let go while its outcome was taken as refused, or the same change stored by another copy.
    LeftAtExit left;
    QList<CheckedChange> unstored;
    for (const CheckedChange &change : queue->waiting()) {
        if (change.check.isStored())
            continue;
        unstored << change;
        left.unstored << change.what;
    }
    left.noted = UnstoredChanges::note(SqliteDataAccess::databasePath(), unstored);
    return left;
}

// Recordings that a quit, a crash, a kill or a failed conversion left without archive are converted
// in the background, on the archive thread, without holding up the start. They may lie below any
// root the program has recorded into: the default folder, each session's own folder and the root of
// every stored run.
void Backend::archiveRecordingsLeftUnconverted()
{
    QStringList candidates{QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/logs/"),
                           m_logConfig.filePath};
    candidates += m_dataAccess->recordingRoots();
    QSet<QString> seen;
    for (const QString &candidate : std::as_const(candidates)) {
        // A relative text (kept from before folders were checked) was never recorded into as such.
        if (!isUsableLogRoot(candidate))
            continue;
        const QString root = normalizeLogRoot(candidate);
        const QString key = QDir::cleanPath(QDir(root).absolutePath());
        if (seen.contains(key))
            continue;
        seen.insert(key);
        m_comManager->archivePendingRecordings(root);
    }
}

void Backend::onLogRunStopped(const QString &sessionId)
{
    if (!m_loggingEnabled || sessionId != m_logConfig.sessionId) {
        dropRunIfNothingRecorded(sessionId);
        return;
    }

    qWarning().noquote() << "Backend::onLogRunStopped - the log thread ended run" << sessionId
                         << "while this session was still marked as recording. Reconciling.";
    const QDateTime now = QDateTime::currentDateTimeUtc();
    storeRunState({sessionId, int(Enums::LoggingSessionStatus::Interrupted), now, QStringLiteral("Interrupted"),
                   QStringLiteral("The logging subsystem stopped the recording; it was not stopped by the user."), now},
                  formatRunName(m_logConfig.sessionStart));
    m_loggingEnabled = false;
    m_logConfig.enabled = false;
    m_logConfig.sessionId.clear();
    m_logConfig.sessionStart = QDateTime();
    m_runLogRoot.clear();
    emit runStartTimeChanged();
    emit loggingEnabledChanged();
    notify(RecordingSource, tr("Recording stopped unexpectedly"), Enums::NotificationSeverity::Warning,
           tr("The recording was ended by the logging subsystem rather than by you. Everything captured up to that "
              "point has been written and will be archived."));
}

// Recording switched off before any interface delivered data leaves a run without a single
// recording file: it is not kept among the finished recordings, and the user is told why it is not
// listed. The log thread reports the stop once every writer of the run is closed, so no file of it
// can still be on its way then. A run continued in a new one is announced as such instead, and one
// ended by quitting keeps the history of the quit.
void Backend::dropRunIfNothingRecorded(const QString &runId)
{
    const auto switchedOff = m_switchedOffRuns.constFind(runId);
    if (switchedOff == m_switchedOffRuns.cend())
        return;
    const SwitchedOffRun run = *switchedOff;
    m_switchedOffRuns.erase(switchedOff);
    // Its end still waits for the database: what is stored of it is not settled yet.
    for (const PendingRunState &pending : std::as_const(m_pendingRunStates)) {
        if (pending.change.runId == runId)
            return;
    }
    if (run.logRoot.isEmpty())
        return;
    const QString folder = Log::runDirectory(run.logRoot, runId);
    if (!filesMatching(folder, QStringLiteral("*.tdmx")).isEmpty())
        return;
    if (!m_dataAccess->deleteLoggingSession(runId))
        return;
    QDir().rmdir(folder);
    emit runDropped(runId);
    notify(RecordingSource, tr("Nothing was recorded"), Enums::NotificationSeverity::Warning,
           tr("No interface delivered data while %1 was on, so it holds nothing and is not kept among the "
              "recordings. Connect an interface before you start recording.")
                   .arg(run.name));
}

void Backend::onRunArchived(const QString &runId, int archived, int failed)
{
    if (!m_announceOnArchive.remove(runId) || failed > 0)
        return;
    const QString name = m_dataAccess->getLoggingSession(runId).name();
    const QString displayName = name.isEmpty() ? runId : name;
    const QString message = archived > 0 ? tr("Recording ready: %1").arg(displayName)
                                         : tr("Recording ready: %1 (no data was recorded)").arg(displayName);
    notify(RecordingSource, message, Enums::NotificationSeverity::Success);
}

void Backend::onArchiveFailed(const QString &tdmxPath, const QString &reason)
{
    // Copies on other data folders may record into the same log folder: the start converts what they
    // left, but a failure among it is theirs to tell, not this user's.
    if (isRecordingOfAnotherDatabase(tdmxPath)) {
        qInfo().noquote() << "Backend::onArchiveFailed - not telling of" << tdmxPath
                          << "which belongs to a run of another database:" << reason;
        return;
    }
    m_pendingArchiveFailures.append({tdmxPath, reason});
}

// A recording in a run folder whose run this database does not know, while the database answers.
bool Backend::isRecordingOfAnotherDatabase(const QString &tdmxPath)
{
    const QString runId = QFileInfo(tdmxPath).absoluteDir().dirName();
    if (!Log::ArchiveBuilder::isCanonicalUuid(runId))
        return false;
    const bool known = !m_dataAccess->getLoggingSession(runId).sessionId().isEmpty();
    return !known && !DatabaseLockWatch::instance()->isBlocked();
}

void Backend::onComArchivingChanged(bool archiving)
{
    if (archiving == m_archiving)
        return;
    m_archiving = archiving;
    emit archivingChanged();
    if (!archiving) {
        reportArchivesUnmarked();
        reportArchiveFailures();
    }
}

void Backend::onArchivedUnmarked(const QString &tdmxPath, const QString &note)
{
    if (isRecordingOfAnotherDatabase(tdmxPath)) {
        qInfo().noquote() << "Backend::onArchivedUnmarked - not telling of" << tdmxPath
                          << "which belongs to a run of another database:" << note;
        return;
    }
    m_pendingUnmarkedArchives.append({tdmxPath, note});
}

// Told once: the mark kept in the archive folder keeps later starts from converting them again.
void Backend::reportArchivesUnmarked()
{
    if (m_pendingUnmarkedArchives.isEmpty())
        return;
    QStringList lines;
    for (const auto &[path, note] : std::as_const(m_pendingUnmarkedArchives))
        lines << QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), note);
    const int count = m_pendingUnmarkedArchives.size();
    m_pendingUnmarkedArchives.clear();
    const QString message = count == 1 ? tr("A recording was archived, but its folder cannot be written")
                                       : tr("%1 recordings were archived, but their folders cannot be written").arg(count);
    notify(RecordingSource, message, Enums::NotificationSeverity::Warning,
           tr("%1\n\nThe archive is complete and can be analysed. Tandemix does not convert these recordings "
              "again.")
                   .arg(lines.join(QLatin1Char('\n'))));
}

void Backend::reportArchiveFailures()
{
    if (m_pendingArchiveFailures.isEmpty())
        return;

    QStringList lines;
    bool allPermanent = true;
    for (const auto &[path, reason] : std::as_const(m_pendingArchiveFailures)) {
        lines << QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), reason);
        const QString runId = QFileInfo(path).absoluteDir().dirName();
        const QString logRoot = Log::ArchiveBuilder::isCanonicalUuid(runId) ? runLogRoot(runId) : QString();
        const QJsonObject sidecar = readSidecar(Log::ArchiveBuilder::failedSidecarPath(path), logRoot);
        if (!sidecar.value(QStringLiteral("permanent")).toBool())
            allPermanent = false;
    }
    const int count = m_pendingArchiveFailures.size();
    m_pendingArchiveFailures.clear();

    const QString message = count == 1 ? tr("A recording could not be archived")
                                       : tr("%1 recordings could not be archived").arg(count);
    const QString closing =
            allPermanent ? tr("The recording is unharmed and still on disk, but its contents cannot be converted, so "
                              "it is not retried automatically. You can still retry from the recording's Analysis "
                              "tab.")
                         : tr("The recording is unharmed and still on disk. Retry from the recording's Analysis tab "
                              "once the cause is fixed; it is also retried the next time Tandemix starts.");
    notify(RecordingSource, message, Enums::NotificationSeverity::Error,
           tr("Could not be converted for analysis:\n%1\n\n%2").arg(lines.join(QLatin1Char('\n')), closing));
}

// Only a canonical UUID may name a run folder: anything else could climb out of "sessions" or
// "archive" once it is joined into a path.
QString Backend::runLogRoot(const QString &runId)
{
    if (runId.isEmpty())
        return QString();
    if (!Log::ArchiveBuilder::isCanonicalUuid(runId)) {
        qWarning().noquote() << "Backend::runLogRoot - refusing a run id that is not a UUID:" << runId.left(64);
        return QString();
    }
    const LoggingSession run = m_dataAccess->getLoggingSession(runId);
    if (run.sessionId().isEmpty())
        return QString();
    const QString root = run.loggingConfig().filePath;
    return root.isEmpty() ? m_logConfig.filePath : root;
}

QString Backend::existingRunDirectory(const QString &runId)
{
    const QString root = runLogRoot(runId);
    if (root.isEmpty())
        return QString();
    const QString folder = Log::runDirectory(root, runId);
    return QFileInfo(folder).isDir() ? folder : QString();
}

QVariantList Backend::loggingArchive()
{
    return readLoggingArchive().value(QStringLiteral("groups")).toList();
}

QVariantMap Backend::readLoggingArchive()
{
    bool read = false;
    const QVariantList groups = m_dataAccess->getLoggingArchive(&read);
    return {{QStringLiteral("read"), read}, {QStringLiteral("groups"), groups}};
}

QVariantMap Backend::readLoggingRun(const QString &runId)
{
    const DatabaseLockWatch *lockWatch = DatabaseLockWatch::instance();
    QVariantMap answer{{QStringLiteral("read"), false},
                       {QStringLiteral("run"), QVariantMap()},
                       {QStringLiteral("artifacts"), QVariantMap()},
                       {QStringLiteral("events"), QVariantList()},
                       {QStringLiteral("archivePath"), QString()}};
    // Once a read meets the lock, the others would come back short as well: they are not tried.
    if (lockWatch->isBlocked())
        return answer;
    answer.insert(QStringLiteral("run"), loggingSession(runId));
    if (lockWatch->isBlocked())
        return answer;
    answer.insert(QStringLiteral("artifacts"), loggingSessionArtifacts(runId));
    answer.insert(QStringLiteral("events"), loggingSessionEvents(runId));
    answer.insert(QStringLiteral("archivePath"), loggingSessionArchivePath(runId));
    answer.insert(QStringLiteral("read"), !lockWatch->isBlocked());
    return answer;
}

QVariantMap Backend::loggingSession(const QString &runId)
{
    const LoggingSession run = m_dataAccess->getLoggingSession(runId);
    if (run.sessionId().isEmpty())
        return {};

    QString parentName = QStringLiteral("Archived");
    if (run.parentSessionId() > 0) {
        const SessionDetailsDto parent = m_dataAccess->getSessionById(run.parentSessionId());
        if (parent.id() > 0)
            parentName = parent.name();
    }
    return {{QStringLiteral("runId"), run.sessionId()},
            {QStringLiteral("name"), run.name()},
            {QStringLiteral("startTime"), run.startTime().toSecsSinceEpoch()},
            {QStringLiteral("endTime"), run.endTime().isValid() ? QVariant(run.endTime().toSecsSinceEpoch()) : QVariant()},
            {QStringLiteral("status"), run.status()},
            {QStringLiteral("measurement"), run.measurement()},
            {QStringLiteral("parentSessionId"), run.parentSessionId()},
            {QStringLiteral("parentSessionName"), parentName},
            {QStringLiteral("filePath"), run.loggingConfig().filePath}};
}

QVariantList Backend::loggingSessionEvents(const QString &runId)
{
    return m_dataAccess->getLoggingSessionEvents(runId);
}

QVariantMap Backend::loggingSessionArtifacts(const QString &runId)
{
    const QString root = runLogRoot(runId);
    if (root.isEmpty())
        return {};

    qint64 recordedBytes = 0;
    QVariantList recordings;
    const QString recordingDir = existingRunDirectory(runId);
    if (!recordingDir.isEmpty()) {
        for (const QFileInfo &file : filesMatching(recordingDir, QStringLiteral("*.tdmx"))) {
            recordedBytes += file.size();
            QVariantMap entry{{QStringLiteral("path"), file.absoluteFilePath()},
                              {QStringLiteral("name"), file.fileName()},
                              {QStringLiteral("bytes"), file.size()},
                              {QStringLiteral("interface"), interfaceOfRecording(file)},
                              {QStringLiteral("archived"), false},
                              {QStringLiteral("failed"), false}};
            const QJsonObject done = readSidecar(Log::ArchiveBuilder::doneSidecarPath(file.absoluteFilePath()), root);
            if (!done.isEmpty()) {
                entry.insert(QStringLiteral("archived"), true);
                entry.insert(QStringLiteral("rows"), done.value(QStringLiteral("rows")).toInteger());
                entry.insert(QStringLiteral("firstTUs"), done.value(QStringLiteral("first_t_us")).toInteger());
                entry.insert(QStringLiteral("lastTUs"), done.value(QStringLiteral("last_t_us")).toInteger());
                entry.insert(QStringLiteral("recovered"), done.value(QStringLiteral("recovered")).toBool());
                entry.insert(QStringLiteral("skippedRows"), done.value(QStringLiteral("skippedRows")).toInteger());
                entry.insert(QStringLiteral("parquet"), done.value(QStringLiteral("parquet")).toString());
            }
            // A failure noted beside a recording whose folder could not be written since stays there.
            const QJsonObject failed = readSidecar(Log::ArchiveBuilder::failedSidecarPath(file.absoluteFilePath()), root);
            if (!failed.isEmpty() && done.isEmpty()) {
                entry.insert(QStringLiteral("failed"), true);
                entry.insert(QStringLiteral("failReason"), failed.value(QStringLiteral("reason")).toString());
                entry.insert(QStringLiteral("permanent"), failed.value(QStringLiteral("permanent")).toBool());
            }
            recordings << entry;
        }
    }

    qint64 archiveBytes = 0;
    QVariantList archive;
    QString archiveDir;
    const QFileInfo archiveFolder(Log::ArchiveBuilder::archiveDirForRun(root, runId));
    if (archiveFolder.isDir()) {
        archiveDir = archiveFolder.absoluteFilePath();
        for (const QFileInfo &file : filesMatching(archiveDir, QStringLiteral("*.parquet"))) {
            archiveBytes += file.size();
            archive << QVariantMap{{QStringLiteral("path"), file.absoluteFilePath()},
                                   {QStringLiteral("name"), file.fileName()},
                                   {QStringLiteral("bytes"), file.size()}};
        }
    }

    return {{QStringLiteral("logRoot"), root},
            {QStringLiteral("recordingDir"), recordingDir},
            {QStringLiteral("archiveDir"), archiveDir},
            {QStringLiteral("recordings"), recordings},
            {QStringLiteral("archive"), archive},
            {QStringLiteral("recordedBytes"), recordedBytes},
            {QStringLiteral("archiveBytes"), archiveBytes}};
}

QString Backend::loggingSessionArchivePath(const QString &runId)
{
    const QString root = runLogRoot(runId);
    if (root.isEmpty())
        return QString();
    const QFileInfo folder(Log::ArchiveBuilder::archiveDirForRun(root, runId));
    if (!folder.isDir() || filesMatching(folder.absoluteFilePath(), QStringLiteral("*.parquet")).isEmpty())
        return QString();
    return folder.absoluteFilePath();
}

void Backend::retryArchiving(const QString &runId)
{
    const QString root = runLogRoot(runId);
    if (root.isEmpty())
        return;
    m_comManager->retryArchiving(root, runId);
}

// While another program holds the database the folder waits with the user's other changes; the
// list shows it once the database answers and is read again.
bool Backend::registerExternalLogSession(const QString &path)
{
    return WriteQueue::instance()->write(
            this, tr("The folder %1 added to the recordings").arg(path),
            [this, path] { return m_dataAccess->registerExternalLogSession(path); }, StoredCheck::logFolder(path, true));
}

bool Backend::unregisterExternalLogSession(const QString &path)
{
    return WriteQueue::instance()->write(
            this, tr("The folder %1 removed from the recordings").arg(path),
            [this, path] { return m_dataAccess->unregisterExternalLogSession(path); },
            StoredCheck::logFolder(path, false));
}

QStringList Backend::getExternalLogFolders()
{
    return m_dataAccess->getExternalLogFolders();
}

QVariantMap Backend::readExternalLogFolders()
{
    return DatabaseLockWatch::readAnswer(QStringLiteral("folders"), getExternalLogFolders());
}

// The desktop opener runs what it is given (scripts, .desktop files), so only folders go to it.
void Backend::openFolder(const QString &path)
{
    if (path.isEmpty())
        return;
    const QFileInfo folder(path);
    if (!folder.isDir()) {
        qWarning().noquote() << "Backend::openFolder - not an existing folder, not opened:" << path;
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder.absoluteFilePath()));
}
