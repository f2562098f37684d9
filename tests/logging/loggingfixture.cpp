// A QML singleton for the logging page tests: seeds sessions, runs and events through the real data
// access, writes recordings and converts them with the real converter, and raises Backend's signals.

#include "app/backend.h"
#include "com/commanager.h"
#include "core/loggingsession.h"
#include "log/archivebuilder.h"
#include "log/duckdbhandles.h"
#include "storage/sqlitedataaccess.h"
#include "tests/support/artefacts.h"
#include "tests/support/databaseholder.h"
#include "tests/support/recordingfixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QFileInfo>
#include <QQmlEngine>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUuid>
#include <QMouseEvent>
#include <QWheelEvent>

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

    /// A wheel event with pixel deltas, as touchpads send them (the test case's own carries angles only).
    Q_INVOKABLE bool sendWheel(QQuickItem *item, qreal x, qreal y, int pixelDx, int pixelDy, int angleDx, int angleDy)
    {
        if (!item || !item->window())
            return false;
        const QPointF scene = item->mapToScene(QPointF(x, y));
        QWheelEvent event(scene, item->window()->mapToGlobal(scene), QPoint(pixelDx, pixelDy), QPoint(angleDx, angleDy),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(item->window(), &event);
        return true;
    }

    /// A press (0), move (1) or release (2) of the left button at a point of the item, with keyboard
    /// modifiers on every event (the test case's own moves carry none in Qt 6.4).
    Q_INVOKABLE bool sendMouse(int kind, QQuickItem *item, qreal x, qreal y, int modifiers)
    {
        if (!item || !item->window())
            return false;
        static const QEvent::Type types[] = {QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseButtonRelease};
        const QPointF scene = item->mapToScene(QPointF(x, y));
        QMouseEvent event(types[qBound(0, kind, 2)], scene, scene, item->window()->mapToGlobal(scene),
                          kind == 1 ? Qt::NoButton : Qt::LeftButton, kind == 2 ? Qt::NoButton : Qt::LeftButton,
                          Qt::KeyboardModifiers(modifiers));
        event.setTimestamp(m_mouseTimestamp += 16);
        QCoreApplication::sendEvent(item->window(), &event);
        return true;
    }

    /// Sets Backend.archiving as the archive thread's report would.
    Q_INVOKABLE bool setArchiving(bool archiving)
    {
        emit Com::ComManager::instance().archivingChanged(archiving);
        return Backend::instance()->archiving() == archiving;
    }

    /// A folder of two converted recordings of the interface "Ext" (signals a and b, 200 rows 10 ms
    /// apart each), the second starting a minute after the first; answers its path, "" on failure.
    Q_INVOKABLE QString buildExternalFolder(const QString &name)
    {
        const QString folder = m_root.filePath(QStringLiteral("external/") + name);
        QDir().mkpath(folder);
        for (int part = 0; part < 2; ++part) {
            RecordingFixture recording;
            recording.runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
            recording.interfaceName = QStringLiteral("Ext");
            recording.columns = {QStringLiteral("a"), QStringLiteral("b")};
            recording.rows = 200;
            recording.stepUs = 10'000;
            recording.firstTimeUs = 1'700'000'000'000'000 + part * 62'000'000;
            const QString sessionFolder = m_root.filePath(QStringLiteral("sessions/") + recording.runId);
            QDir().mkpath(sessionFolder);
            const QString path = sessionFolder + QStringLiteral("/Ext-000.tdmx");
            Log::ArchiveBuilder builder;
            if (!recording.write(path) || !builder.convertRecording(path, m_root.path()).ok)
                return {};
            const QString parquet = m_root.filePath(QStringLiteral("archive/%1/Ext-0.parquet").arg(recording.runId));
            if (!QFile::copy(parquet, folder + QStringLiteral("/Ext-%1.parquet").arg(part)))
                return {};
        }
        return folder;
    }

    /// The external folder of buildExternalFolder with two more files that cannot be read:
    /// "Ext-2.parquet" holds the first half of "Ext-1.parquet", "Noise.parquet" random bytes.
    Q_INVOKABLE QString buildDamagedFolder(const QString &name)
    {
        const QString folder = buildExternalFolder(name);
        QFile whole(folder + QStringLiteral("/Ext-1.parquet"));
        if (folder.isEmpty() || !whole.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = whole.readAll();
        QByteArray noise(4096, Qt::Uninitialized);
        QRandomGenerator generator(41);
        for (char &byte : noise)
            byte = char(generator.bounded(256));
        QFile cut(folder + QStringLiteral("/Ext-2.parquet"));
        QFile random(folder + QStringLiteral("/Noise.parquet"));
        if (!cut.open(QIODevice::WriteOnly) || cut.write(bytes.left(bytes.size() / 2)) < 0
            || !random.open(QIODevice::WriteOnly) || random.write(noise) < 0)
            return {};
        return folder;
    }

    /// The external folder of buildExternalFolder with `count` more files of random bytes,
    /// "Bad-1.parquet" and on.
    Q_INVOKABLE QString buildFolderWithBadFiles(const QString &name, int count)
    {
        const QString folder = buildExternalFolder(name);
        if (folder.isEmpty())
            return {};
        QRandomGenerator generator(43);
        for (int i = 1; i <= count; ++i) {
            QByteArray noise(1024, Qt::Uninitialized);
            for (char &byte : noise)
                byte = char(generator.bounded(256));
            QFile file(folder + QStringLiteral("/Bad-%1.parquet").arg(i));
            if (!file.open(QIODevice::WriteOnly) || file.write(noise) < 0)
                return {};
        }
        return folder;
    }

    /// The external folder of buildExternalFolder with "Ext-9.parquet" of the same interface, whose
    /// data pages fail to decompress (2 000 random bytes in its middle, its footer intact), and
    /// "Plain.parquet", which has no time column. Ext-9 holds 2 s from failingFromUs (by default one
    /// second into Ext-0; before Ext-0 or after Ext-1 it stretches the range).
    Q_INVOKABLE QString buildFolderWithFailingFile(const QString &name, double failingFromUs = 1'700'000'001'000'000)
    {
        const QString folder = buildExternalFolder(name);
        if (folder.isEmpty())
            return {};
        const QString damaged = folder + QStringLiteral("/Ext-9.parquet");
        const QString plain = folder + QStringLiteral("/Plain.parquet");
        if (!writeExtRows(damaged, qint64(failingFromUs))
            || !runDuckDb(QStringLiteral("COPY (SELECT i::DOUBLE AS x FROM range(10) r(i)) TO %1 (FORMAT PARQUET)")
                                  .arg(Log::sqlLiteral(plain)))
            || !scramble(damaged, QFileInfo(damaged).size() / 2, 2000, 7))
            return {};
        return folder;
    }

    /// The external folder of buildExternalFolder with "Head.parquet" of the same interface, whose
    /// first page header is damaged (16 random bytes after the leading magic, its footer intact):
    /// DuckDB's complaint about it names no file and ends in a colon.
    Q_INVOKABLE QString buildFolderWithDamagedPageHeader(const QString &name)
    {
        const QString folder = buildExternalFolder(name);
        if (folder.isEmpty())
            return {};
        const QString damaged = folder + QStringLiteral("/Head.parquet");
        if (!writeExtRows(damaged, 1'700'000'001'000'000) || !scramble(damaged, 4, 16, 2))
            return {};
        return folder;
    }

    /// A folder of `count` small Parquet files, 100 rows of "v" each, one second apart.
    Q_INVOKABLE QString buildManyFilesFolder(const QString &name, int count)
    {
        const QString folder = m_root.filePath(QStringLiteral("external/") + name);
        QDir().mkpath(folder);
        Log::DuckDbDatabase database;
        Log::DuckDbConnection connection;
        if (!database.open(QString()) || !connection.connect(database))
            return {};
        for (int i = 0; i < count; ++i) {
            Log::DuckDbResult result;
            const QString path = folder + QStringLiteral("/f%1.parquet").arg(i, 5, 10, QLatin1Char('0'));
            if (!result.run(connection.handle(),
                            QStringLiteral("COPY (SELECT make_timestamp(1700000000000000 + %1 * 1000000 + i * 1000) AS time, "
                                           "i::DOUBLE AS v FROM range(100) r(i)) TO %2 (FORMAT PARQUET)")
                                .arg(i)
                                .arg(Log::sqlLiteral(path))))
                return {};
        }
        return folder;
    }

    /// A folder holding one file that is named like an archive but is none.
    Q_INVOKABLE QString buildBrokenFolder(const QString &name)
    {
        const QString folder = m_root.filePath(QStringLiteral("broken/") + name);
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/Demo-0.parquet"));
        if (!file.open(QIODevice::WriteOnly) || file.write("not a parquet file") < 0)
            return {};
        return folder;
    }

    /// Saves the window of the item as <build>/test-artefacts/<name>.
    Q_INVOKABLE bool saveArtefact(QQuickItem *item, const QString &name)
    {
        return item && item->window() && item->window()->grabWindow().save(artefactPath(name));
    }

    Q_INVOKABLE void emitLoggingEnabledChanged() { emit Backend::instance()->loggingEnabledChanged(); }
    Q_INVOKABLE void emitNewRunStarted() { emit Backend::instance()->newRunStarted(); }
    Q_INVOKABLE void emitArchivingChanged() { emit Backend::instance()->archivingChanged(); }
    Q_INVOKABLE void emitRunDropped(const QString &runId) { emit Backend::instance()->runDropped(runId); }

    /// Creates a folder under the log root and answers its absolute path.
    Q_INVOKABLE QString makeFolder(const QString &relativePath)
    {
        const QString path = m_root.filePath(relativePath);
        QDir().mkpath(path);
        return path;
    }

    /// Holds the database as another program would; false when the lock could not be taken.
    Q_INVOKABLE bool holdDatabase() { return DatabaseHolder::hold(SqliteDataAccess::databasePath()); }

    /// Lets the database go again.
    Q_INVOKABLE bool releaseDatabase() { return DatabaseHolder::release(); }

private:
    /// Runs one statement in a DuckDB of its own.
    static bool runDuckDb(const QString &sql)
    {
        Log::DuckDbDatabase database;
        Log::DuckDbConnection connection;
        Log::DuckDbResult result;
        return database.open(QString()) && connection.connect(database) && result.run(connection.handle(), sql);
    }

    /// An archive file of interface "Ext": 200 000 rows of "a" and "b", 10 us apart from startUs.
    static bool writeExtRows(const QString &path, qint64 startUs)
    {
        return runDuckDb(QStringLiteral("COPY (SELECT make_timestamp(%2 + i * 10) AS time, sin(i / 100.0) AS "
                                        "\"Ext::a\", i::DOUBLE AS \"Ext::b\" FROM range(200000) r(i)) TO %1 "
                                        "(FORMAT PARQUET, COMPRESSION SNAPPY, KV_METADATA {tm_interface: 'Ext'})")
                                 .arg(Log::sqlLiteral(path))
                                 .arg(startUs));
    }

    /// Overwrites count bytes of the file at offset with random ones of the seed.
    static bool scramble(const QString &path, qint64 offset, int count, quint32 seed)
    {
        QFile file(path);
        QByteArray noise(count, Qt::Uninitialized);
        QRandomGenerator generator(seed);
        for (char &byte : noise)
            byte = char(generator.bounded(256));
        return file.open(QIODevice::ReadWrite) && file.seek(offset) && file.write(noise) == noise.size();
    }

    QTemporaryDir m_root;
    quint64 m_mouseTimestamp = 1'000'000;
};

static void registerLoggingFixture()
{
    qmlRegisterSingletonType<LoggingFixture>("LoggingFixture", 1, 0, "LoggingFixture",
                                             [](QQmlEngine *, QJSEngine *) -> QObject * { return new LoggingFixture; });
}
Q_COREAPP_STARTUP_FUNCTION(registerLoggingFixture)

#include "loggingfixture.moc"
