// Backend: switching recording on and off, runs and their records, disk space and failures.
#include "app/backend.h"

#include "app/sessiondetails.h"
#include "app/sessiondetailsmanager.h"
#include "com/commanager.h"
#include "core/folderowner.h"
#include "core/loggingsession.h"
#include "storage/databaselockwatch.h"
#include "storage/sqlitedataaccess.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>
#include <QUuid>

namespace {

const QString RecordingSource = QStringLiteral("Recording");
constexpr qint64 AlmostFullBytes = 524288000; // 500 MiB
constexpr qint64 LowBytes = 2147483648; // 2 GiB
constexpr int DiskSpaceIntervalMs = 30000;
constexpr int RunStateRetryIntervalMs = 2000;

qint64 freeBytesOfVolume(const QString &folder)
{
    const QStorageInfo storage(folder);
    if (!storage.isValid() || !storage.isReady())
        return -1;
    return storage.bytesAvailable();
}

} // namespace

// Called by the constructor; the order matters: the state is updated before the disk-space check
// starts or stops on a change of loggingEnabled.
void Backend::connectRecordingReports()
{
    using Com::ComManager;
    m_diskSpaceTimer = new QTimer(this);
    m_diskSpaceTimer->setInterval(DiskSpaceIntervalMs);
    // Writes wait only a short slice for the database, so that a long-held lock does not freeze the
    // window; they are tried again now and then, and at once when the database answers again.
    m_runStateRetryTimer = new QTimer(this);
    m_runStateRetryTimer->setInterval(RunStateRetryIntervalMs);
    QObject::connect(m_runStateRetryTimer, &QTimer::timeout, this, [this] { writePendingRunStates(-1); });
    QObject::connect(DatabaseLockWatch::instance(), &DatabaseLockWatch::answersAgain, this, [this] {
        if (!m_pendingRunStates.isEmpty())
            writePendingRunStates(-1);
        emit databaseAnswersAgain();
    });

    QObject::connect(m_comManager, &ComManager::fileLogStatsChanged, this, &Backend::onFileLogStatsReported);
    QObject::connect(m_comManager, &ComManager::recordingFailed, this, &Backend::onRecordingFailed);
    QObject::connect(m_comManager, &ComManager::recordingFellBehind, this, &Backend::onRecordingFellBehind);
    QObject::connect(m_comManager, &ComManager::recordingCaughtUp, this, &Backend::onRecordingCaughtUp);
    QObject::connect(this, &Backend::loggingEnabledChanged, this, &Backend::updateRecordingState);
    QObject::connect(this, &Backend::fileLogStatsChanged, this, &Backend::updateRecordingState);
    QObject::connect(this, &Backend::recordingErrorsChanged, this, &Backend::updateRecordingState);
    QObject::connect(m_diskSpaceTimer, &QTimer::timeout, this, &Backend::checkLogDiskSpace);
    QObject::connect(this, &Backend::loggingEnabledChanged, this, &Backend::onLoggingEnabledChangedForDiskCheck);

    QObject::connect(m_comManager, &ComManager::logRunStopped, this, &Backend::onLogRunStopped);
    QObject::connect(m_comManager, &ComManager::archiveFailed, this, &Backend::onArchiveFailed);
    QObject::connect(m_comManager, &ComManager::archivedUnmarked, this, &Backend::onArchivedUnmarked);
    QObject::connect(m_comManager, &ComManager::runArchived, this, &Backend::onRunArchived);
    QObject::connect(m_comManager, &ComManager::archivingChanged, this, &Backend::onComArchivingChanged);
}

void Backend::setLoggingEnabled(bool enabled)
{
    if (enabled == m_loggingEnabled)
        return;

    if (!enabled) {
        m_switchedOffRuns.insert(m_logConfig.sessionId, {formatRunName(m_logConfig.sessionStart), m_runLogRoot});
        stopLogging(QStringLiteral("Logging disabled by user"));
        return;
    }

    // Each refusal's toast names its reason in a few words; the event log has it in full.
    const auto refuse = [this](const QString &brief, const QString &detail) {
        notify(RecordingSource, tr("Cannot start recording: %1").arg(brief), Enums::NotificationSeverity::Error,
               detail);
        emit loggingEnabledChanged();
    };
    if (m_logConfig.filePath.isEmpty()) {
        m_logConfig.filePath = defaultLogPath();
        qInfo().noquote() << "Backend::setLoggingEnabled - no log root configured; falling back to"
                          << m_logConfig.filePath;
        if (m_logConfig.filePath.isEmpty()) {
            qCritical() << "Backend::setLoggingEnabled - no log root and the default location could not be "
                           "created; refusing to start a run.";
            refuse(tr("no log folder is set"),
                   tr("No log folder is set and the default location could not be created."));
            return;
        }
    }

    const QString reason = checkLogRootWritable(m_logConfig.filePath);
    if (!reason.isEmpty()) {
        qCritical().noquote() << "Backend::setLoggingEnabled - refusing to start a run:" << reason;
        refuse(tr("the log folder cannot be written"),
               tr("%1\n\nChoose a log folder you can write to and start again.").arg(reason));
        return;
    }

    // A run that is not stored would never appear among the recordings: nothing is recorded then.
    QString runBrief;
    const QString runFailure =
            beginRun(QDateTime::currentDateTimeUtc(), QStringLiteral("Logging enabled by user"), &runBrief);
    if (!runFailure.isEmpty()) {
        qCritical().noquote() << "Backend::setLoggingEnabled - refusing to start a run:" << runFailure;
        refuse(runBrief, runFailure);
        return;
    }

    m_loggingEnabled = true;
    m_logConfig.enabled = true;
    if (!m_recordingErrors.isEmpty()) {
        m_recordingErrors.clear();
        emit recordingErrorsChanged();
    }
    m_comManager->setLogConfig(m_logConfig);
    emit loggingEnabledChanged();
}

void Backend::stopLoggingForQuit()
{
    if (m_loggingEnabled)
        stopLogging(QStringLiteral("Logging stopped by quitting the program"));
}

void Backend::beginQuit()
{
    // Before recording is switched off: the log thread asks for the conversion of the run it closes
    // as it closes it, and a conversion begun would share the processors with the quit, which then
    // abandons it half done.
    if (!m_archiveStoppedByQuit) {
        m_archiveStoppedByQuit = true;
        m_comManager->stopArchiving();
    }
    stopLoggingForQuit();
}

void Backend::quitCancelled()
{
    if (!std::exchange(m_archiveStoppedByQuit, false))
        return;
    m_comManager->resumeArchiving();
    if (m_initialized)
        archiveRecordingsLeftUnconverted();
}

// Closes the current run with the given details in its history; the caller checked that recording is on.
void Backend::stopLogging(const QString &details)
{
    completeRun(m_logConfig.sessionId, formatRunName(m_logConfig.sessionStart), details);
    switchRecordingOff();
}

// Leaves the run that was completed: no run is open and the interfaces stop recording.
void Backend::switchRecordingOff()
{
    m_loggingEnabled = false;
    m_logConfig.enabled = false;
    m_logConfig.sessionId.clear();
    m_logConfig.sessionStart = QDateTime();
    m_runLogRoot.clear();
    emit runStartTimeChanged();
    m_comManager->setLogConfig(m_logConfig);
    emit loggingEnabledChanged();
}

QString Backend::formatRunName(const QDateTime &time)
{
    return tr("Log - %1").arg(time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

QString Backend::beginRun(const QDateTime &start, const QString &details, QString *brief)
{
    const auto notEntered = [this, brief] {
        const QString problem = m_dataAccess->writeProblem(brief);
        const QString refusal = tr("The recording could not be entered in the database, so it would not be listed "
                                   "among the recordings.");
        if (problem.isEmpty())
            *brief = tr("it could not be entered in the database");
        return problem.isEmpty() ? refusal : refusal + QStringLiteral("\n\n") + problem;
    };
    const SessionDetails *viewed = SessionDetailsManager::instance()->currentSession();
    const int viewedId = viewed ? viewed->id() : -1;
    const int parentSessionId = m_recordingSessionId > 0 && m_dataAccess->getSessionById(m_recordingSessionId).id() > 0
            ? m_recordingSessionId
            : viewedId;
    // A held database hides the recording session: the run would be filed under another one.
    if (DatabaseLockWatch::instance()->isBlocked())
        return notEntered();
    if (parentSessionId <= 0) {
        *brief = tr("no session is open");
        return tr("No session is open. Open a session, then start the recording again.");
    }

    LoggingConfig config = m_logConfig;
    config.sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    config.sessionStart = start;

    LoggingSession run;
    run.setSessionId(config.sessionId);
    run.setParentSessionId(parentSessionId);
    run.setName(formatRunName(start));
    run.setStartTime(start);
    run.setStatus(int(Enums::LoggingSessionStatus::Active));
    run.setMeasurement(config.deviceId);
    run.setLoggingConfig(config);
    if (m_dataAccess->createLoggingSession(run).isEmpty())
        return notEntered();
    m_dataAccess->addLoggingSessionEvent(run.sessionId(), QStringLiteral("Started"), details);

    m_logConfig.sessionId = config.sessionId;
    m_logConfig.sessionStart = start;
    m_runParentSessionId = parentSessionId;
    m_runLogRoot = m_logConfig.filePath;
    emit runStartTimeChanged();
    return QString();
}

void Backend::completeRun(const QString &runId, const QString &runName, const QString &details)
{
    if (runId.isEmpty())
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    storeRunState({runId, int(Enums::LoggingSessionStatus::Completed), now, QStringLiteral("Completed"), details, now},
                  runName);
}

QString Backend::normalizeLogRoot(const QString &path) const
{
    QString normalized = path.trimmed();
    if (normalized.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        normalized = QUrl(normalized, QUrl::TolerantMode).toLocalFile();
    return QDir::fromNativeSeparators(normalized);
}

bool Backend::isUsableLogRoot(const QString &path) const
{
    const QString root = normalizeLogRoot(path);
    return !root.isEmpty() && QDir::isAbsolutePath(root);
}

QString Backend::logRootRefusal(const QString &path) const
{
    const QString root = normalizeLogRoot(path);
    if (root.isEmpty())
        return QString();
    if (!isUsableLogRoot(root))
        return tr("the log folder must be an absolute path, such as /home/user/recordings.");
    const QFileInfo target(QDir::cleanPath(root));
    if (target.exists() && !target.isDir())
        return tr("it is a file, not a folder.");
    // The folder and the ones above it that are still missing are made when recording starts: the
    // nearest existing one must be a folder that takes new entries.
    QFileInfo existing = target;
    while (!existing.exists() && !existing.isRoot())
        existing = QFileInfo(existing.absolutePath());
    if (!existing.isDir())
        return tr("it lies under the file %1.").arg(existing.absoluteFilePath());
    // A probe, not the permission bits: a pseudo file system such as /proc refuses new entries
    // whatever its bits say, and so does a read-only mount.
    const QTemporaryDir probe(QDir(existing.absoluteFilePath()).filePath(QStringLiteral(".tandemix-check-XXXXXX")));
    if (!probe.isValid())
        return tr("no folder can be made in %1.").arg(existing.absoluteFilePath());
    return QString();
}

void Backend::setLogRoot(const QString &path)
{
    const QString root = normalizeLogRoot(path);
    // A relative text would put recordings under whatever the working directory happens to be.
    if (!root.isEmpty() && !QDir::isAbsolutePath(root)) {
        qWarning().noquote() << "Backend::setLogRoot - refused a log root that is no absolute folder:" << root;
        return;
    }
    if (root == m_logConfig.filePath)
        return;
    if (m_loggingEnabled) {
        qWarning().noquote() << "Backend::setLogRoot - logging is active; the new root takes effect on the next "
                                "run. Current run continues under"
                             << m_logConfig.filePath;
        m_logConfig.filePath = root;
        return;
    }
    m_logConfig.filePath = root;
    m_comManager->setLogConfig(m_logConfig);
}

QString Backend::defaultLogPath() const
{
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (appData.isEmpty() || !QDir(appData).mkpath(QStringLiteral("logs")))
        return QString();
    FolderOwner::handOver(QDir(appData).filePath(QStringLiteral("logs")));
    return QDir(appData).filePath(QStringLiteral("logs")) + QLatin1Char('/');
}

QString Backend::checkLogRootWritable(const QString &root)
{
    const QString sessions = QDir(root).filePath(QStringLiteral("sessions"));
    if (!QDir().mkpath(sessions))
        return tr("The log folder could not be created: %1").arg(sessions);
    FolderOwner::handOver(sessions);
    QTemporaryFile probe(QDir(sessions).filePath(QStringLiteral(".write-check-XXXXXX")));
    if (!probe.open())
        return tr("The log folder is not writable: %1 (%2)").arg(sessions, probe.errorString());
    return QString();
}

void Backend::startNewRun()
{
    if (!m_loggingEnabled || m_logConfig.sessionId.isEmpty())
        return;

    const QString oldRunId = m_logConfig.sessionId;
    const QString oldName = formatRunName(m_logConfig.sessionStart);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString newName = formatRunName(now);

    // The new run is entered before the current one is ended: a new run the database refuses leaves
    // the current one recording, and no history names a recording that does not exist.
    QString runBrief;
    const QString runFailure = beginRun(now, tr("Continued from %1").arg(oldName), &runBrief);
    if (!runFailure.isEmpty()) {
        qWarning().noquote() << "Backend::startNewRun - no new run; the current run" << oldRunId
                             << "goes on:" << runFailure;
        notify(RecordingSource, tr("No new recording: %1").arg(runBrief), Enums::NotificationSeverity::Error,
               tr("%1\n\nThe current recording goes on.").arg(runFailure));
        return;
    }
    completeRun(oldRunId, oldName, tr("Continued in a new recording: %1").arg(newName));
    if (!m_recordingErrors.isEmpty()) {
        m_recordingErrors.clear();
        emit recordingErrorsChanged();
    }
    m_announceOnArchive.insert(oldRunId);
    m_comManager->setLogConfig(m_logConfig);
    emit newRunStarted();
}

void Backend::updateRecordingState()
{
    Enums::RecordingState state = Enums::RecordingState::Idle;
    if (m_loggingEnabled) {
        const bool written = !m_fileLogStats.isEmpty();
        const bool failed = !m_recordingErrors.isEmpty();
        if (written)
            state = failed ? Enums::RecordingState::Degraded : Enums::RecordingState::Recording;
        else
            state = failed ? Enums::RecordingState::NothingWritten : Enums::RecordingState::AwaitingData;
    }
    if (state == m_recordingState)
        return;
    m_recordingState = state;
    emit recordingStateChanged();
}

void Backend::setFreeSpaceReader(FreeSpaceReader reader)
{
    m_freeSpaceReader = std::move(reader);
}

void Backend::checkLogDiskSpace()
{
    // While a run is open its own root is measured: a root chosen during the run only takes
    // effect with the next run, so its volume says nothing about the files being written.
    const QString root = m_runLogRoot.isEmpty() ? m_logConfig.filePath : m_runLogRoot;
    qint64 freeBytes = -1;
    if (!root.isEmpty())
        freeBytes = m_freeSpaceReader ? m_freeSpaceReader(root) : freeBytesOfVolume(root);
    if (freeBytes < 0)
        freeBytes = -1;
    if (freeBytes != m_logFreeBytes) {
        m_logFreeBytes = freeBytes;
        emit logFreeBytesChanged();
    }
    if (!m_loggingEnabled || freeBytes < 0)
        return;

    const int level = freeBytes < AlmostFullBytes ? 2 : freeBytes < LowBytes ? 1 : 0;
    if (level <= m_diskWarningLevel)
        return;
    m_diskWarningLevel = level;
    const QString size = QLocale().formattedDataSize(freeBytes, 2, QLocale::DataSizeIecFormat);
    const QString detail = tr("Only %1 is free on the disk holding %2. When it fills up the recording stops being "
                              "written, and converting the recording for analysis needs room as well. Free some "
                              "space or stop the recording.")
                                   .arg(size, root);
    if (level == 2)
        notify(RecordingSource, tr("Disk almost full: %1 left").arg(size), Enums::NotificationSeverity::Error, detail);
    else
        notify(RecordingSource, tr("Low disk space: %1 left").arg(size), Enums::NotificationSeverity::Warning, detail);
}

void Backend::onLoggingEnabledChangedForDiskCheck()
{
    if (!m_loggingEnabled) {
        m_diskSpaceTimer->stop();
        return;
    }
    if (m_diskSpaceTimer->isActive())
        return;
    m_diskWarningLevel = 0;
    m_diskSpaceTimer->start();
    checkLogDiskSpace();
}

void Backend::onRecordingFailed(const QString &interfaceName, const QString &reason)
{
    m_recordingErrors.insert(interfaceName, reason);
    emit recordingErrorsChanged();
    notify(interfaceName, tr("Recording failed"), Enums::NotificationSeverity::Error,
           tr("Data from %1 is not being recorded: %2\n\nCheck that the log folder exists and is writable, then "
              "restart the recording.")
                   .arg(interfaceName, reason));
}

// A backlog is no failure: what waits is written once the log thread catches up, so it is a warning
// that goes again by itself, and the recording state stays as it is.
void Backend::onRecordingFellBehind(const QString &interfaceName, qint64 waitingSamples)
{
    // While recording is off the log thread only passes what waits over; nothing is behind.
    if (!m_loggingEnabled)
        return;
    m_recordingBacklog.insert(interfaceName, waitingSamples);
    emit recordingBacklogChanged();
    notify(interfaceName, tr("Recording falls behind"), Enums::NotificationSeverity::Warning,
           tr("%1 samples from %2 wait to be written. Nothing is lost: they are kept in memory and written "
              "as soon as the disk or the machine keeps up again.")
                   .arg(waitingSamples)
                   .arg(interfaceName));
}

void Backend::onRecordingCaughtUp(const QString &interfaceName)
{
    if (!m_recordingBacklog.remove(interfaceName))
        return;
    emit recordingBacklogChanged();
    notify(interfaceName, tr("Recording caught up"), Enums::NotificationSeverity::Info,
           tr("Everything from %1 that waited has been written.").arg(interfaceName));
}

void Backend::onFileLogStatsReported(const QVariantMap &byInterface, qint64 totalBytes)
{
    m_fileLogStats = byInterface;
    m_fileLogTotalBytes = totalBytes;
    emit fileLogStatsChanged();
}
