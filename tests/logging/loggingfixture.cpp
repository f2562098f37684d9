// A QML singleton for the logging page tests: seeds sessions, runs and events through the real data
// access, writes recordings and converts them with the real converter, and raises Backend's signals.

#include "app/backend.h"
#include "core/loggingsession.h"
#include "log/archivebuilder.h"
#include "log/recordingfixture.h"
#include "storage/sqlitedataaccess.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QUuid>

class LoggingFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString logRoot READ logRoot CONSTANT)

public:
    QString logRoot() const { return m_root.path(); }

    /// Opens the database (once) and answers whether Backend is ready.
    Q_INVOKABLE bool initialize()
    {
        Backend *backend = Backend::instance();
        if (!backend->isInitialized())
            backend->tryInitialize();
        return backend->isInitialized();
    }

    Q_INVOKABLE int createSession(const QString &name) { return SqliteDataAccess::instance()->createSession(name); }
    Q_INVOKABLE void deleteSession(int id) { SqliteDataAccess::instance()->deleteSession(id); }

    /// A finished run of the session that started at startSecs (seconds since the epoch).
    Q_INVOKABLE QString createRun(int sessionId, const QString &name, qint64 startSecs, int status)
    {
        LoggingConfig config;
        config.filePath = m_root.path();
        LoggingSession run;
        run.setSessionId(QUuid::createUuid().toString(QUuid::WithoutBraces));
        run.setParentSessionId(sessionId);
        run.setName(name);
        run.setStartTime(QDateTime::fromSecsSinceEpoch(startSecs));
        run.setEndTime(QDateTime::fromSecsSinceEpoch(startSecs + 60));
        run.setStatus(status);
        run.setLoggingConfig(config);
        return SqliteDataAccess::instance()->createLoggingSession(run);
    }

    Q_INVOKABLE bool addEvent(const QString &runId, const QString &type, const QString &details)
    {
        return SqliteDataAccess::instance()->addLoggingSessionEvent(runId, type, details);
    }

    Q_INVOKABLE void deleteAllRuns()
    {
        for (const LoggingSession &run : SqliteDataAccess::instance()->getAllLoggingSessions(100000))
            SqliteDataAccess::instance()->deleteLoggingSession(run.sessionId());
    }

    /// Writes a recording of the interface with the given signals into the run's folder and converts it.
    Q_INVOKABLE bool writeArchive(const QString &runId, const QString &interfaceName, const QStringList &signalNames)
    {
        RecordingFixture recording;
        recording.runId = runId;
        recording.interfaceName = interfaceName;
        recording.columns = signalNames;
        recording.rows = 20;
        const QString folder = m_root.filePath(QStringLiteral("sessions/") + runId);
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + interfaceName + QStringLiteral("-000.tdmx");
        if (!recording.write(path))
            return false;
        Log::ArchiveBuilder builder;
        return builder.convertRecording(path, m_root.path()).ok;
    }

    Q_INVOKABLE void emitLoggingEnabledChanged() { emit Backend::instance()->loggingEnabledChanged(); }
    Q_INVOKABLE void emitNewRunStarted() { emit Backend::instance()->newRunStarted(); }
    Q_INVOKABLE void emitArchivingChanged() { emit Backend::instance()->archivingChanged(); }

    /// Creates a folder under the log root and answers its absolute path.
    Q_INVOKABLE QString makeFolder(const QString &relativePath)
    {
        const QString path = m_root.filePath(relativePath);
        QDir().mkpath(path);
        return path;
    }

private:
    QTemporaryDir m_root;
};

static void registerLoggingFixture()
{
    qmlRegisterSingletonType<LoggingFixture>("LoggingFixture", 1, 0, "LoggingFixture",
                                             [](QQmlEngine *, QJSEngine *) -> QObject * { return new LoggingFixture; });
}
Q_COREAPP_STARTUP_FUNCTION(registerLoggingFixture)

#include "loggingfixture.moc"
