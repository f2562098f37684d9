// A recording process ends mid-run: by a termination signal, which closes its recording, completes
// its run and leaves its conversion to the next start, or by SIGKILL, after which the next start
// marks its run "Interrupted", ending with the last sample in its file. Either way the next start
// converts every recording left without archive, without being asked, and the killed recording is
// recovered with every row that reached the file before the kill. The roots to look in come from the
// database: every root a run recorded into and every session's own folder.
#include "app/backend.h"
#include "com/commanager.h"
#include "log/archivebuilder.h"
#include "log/tdmxreader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// The driver and this test share the database in the throw-away data folder, so they must use
// the same application names.
void useSharedNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tandemix"));
    QCoreApplication::setApplicationName(QStringLiteral("Tandemix"));
}

struct Recorded
{
    QString runId;
    QString recording;
    qint64 reportedBytes = 0;
};

// The stored status of a run, read beside the driver's connection.
// The first value that a query about one run answers from the program's database, read-only.
QString askAboutRun(const QString &sql, const QString &runId)
{
    QString answer;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
        db.setDatabaseName(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                           + QStringLiteral("/tandemix_db.sqlite"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(sql);
            query.addBindValue(runId);
            if (query.exec() && query.next())
                answer = query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    return answer;
}

QString runStatus(const QString &runId)
{
    return askAboutRun(QStringLiteral("SELECT status FROM logging_sessions WHERE session_id = ?"), runId);
}

// The details of the run's event stored last: how the run ended, once it has.
QString lastRunEventDetails(const QString &runId)
{
    return askAboutRun(QStringLiteral("SELECT details FROM logging_session_events WHERE logging_session_id = ? "
                                      "ORDER BY id DESC LIMIT 1"),
                       runId);
}

QJsonObject doneSidecar(const QString &recording)
{
    QFile file(Log::ArchiveBuilder::doneSidecarPath(recording));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class TestRecordingCrash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void terminationSignalEndsTheRecordingInOrder_data();
    void terminationSignalEndsTheRecordingInOrder();
    void nextStartArchivesEveryRecordingAfterAKill();

private:
    // Starts the driver and waits for two reports with written bytes, so that data reached the file.
    bool startRecording(QProcess &driver, Recorded &recorded);

    QTemporaryDir m_dir;
    QString m_logRoot;
    QList<Recorded> m_endedInOrder;
};

void TestRecordingCrash::initTestCase()
{
    useSharedNames();
    QVERIFY(m_dir.isValid());
    m_logRoot = m_dir.filePath(QStringLiteral("logs"));
}

bool TestRecordingCrash::startRecording(QProcess &driver, Recorded &recorded)
{
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tm_recordingdriver"), {m_logRoot});
    if (!driver.waitForStarted(10000)) {
        qWarning() << driver.errorString();
        return false;
    }
    int reports = 0;
    QDeadlineTimer deadline(60000);
    while (reports < 2 && !deadline.hasExpired()) {
        if (!driver.canReadLine() && !driver.waitForReadyRead(1000)) {
            if (driver.state() != QProcess::Running) {
                qWarning("the driver ended on its own");
                return false;
            }
            continue;
        }
        while (driver.canReadLine()) {
            const QString line = QString::fromUtf8(driver.readLine()).trimmed();
            if (line.startsWith(QLatin1String("error"))) {
                qWarning().noquote() << line;
                return false;
            }
            if (line.startsWith(QLatin1String("run "))) {
                recorded.runId = line.mid(4);
            } else if (line.startsWith(QLatin1String("bytes "))) {
                const QStringList parts = line.split(QLatin1Char(' '));
                recorded.reportedBytes = parts.at(1).toLongLong();
                recorded.recording = parts.mid(2).join(QLatin1Char(' '));
                ++reports;
            }
        }
    }
    return reports >= 2 && !recorded.runId.isEmpty()
        && QFileInfo(recorded.recording).absolutePath().endsWith(QStringLiteral("/sessions/") + recorded.runId);
}

void TestRecordingCrash::terminationSignalEndsTheRecordingInOrder_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addRow("SIGTERM") << int(SIGTERM);
    QTest::addRow("SIGINT") << int(SIGINT);
    QTest::addRow("SIGHUP") << int(SIGHUP);
}

void TestRecordingCrash::terminationSignalEndsTheRecordingInOrder()
{
    QFETCH(int, signalNumber);
    QProcess driver;
    Recorded recorded;
    QVERIFY2(startRecording(driver, recorded), "no data was written in time");

    // No question is asked: the driver's window refuses to close, as the program's does while an
    // interface is connected.
    QCOMPARE(::kill(pid_t(driver.processId()), signalNumber), 0);
    QVERIFY2(driver.waitForFinished(10000), "the program did not end within 10 s");
    QCOMPARE(driver.exitStatus(), QProcess::NormalExit);
    QCOMPARE(driver.exitCode(), 0);

    Log::TdmxReader reader;
    QVERIFY2(reader.open(recorded.recording), qPrintable(reader.error()));
    QVERIFY(reader.hasEndMarker());
    QCOMPARE(reader.status(), Log::TdmxReader::Status::Complete);
    QVERIFY(reader.dataRows() > 0);
    QCOMPARE(runStatus(recorded.runId), QStringLiteral("Completed"));
    QCOMPARE(lastRunEventDetails(recorded.runId), QStringLiteral("Logging stopped by quitting the program"));
    // The end does not spend itself on converting the recording: the next start does (below). The
    // driver lets the archive work of the quit run to its end before main()'s own stop, so only a
    // stop made by the signal's handler, before recording is switched off, keeps it unconverted.
    QVERIFY(!QFileInfo::exists(Log::ArchiveBuilder::doneSidecarPath(recorded.recording)));
    m_endedInOrder << recorded;
}

void TestRecordingCrash::nextStartArchivesEveryRecordingAfterAKill()
{
    QProcess driver;
    Recorded killed;
    QVERIFY2(startRecording(driver, killed), "no data was written in time");
    driver.kill(); // SIGKILL: no destructor, no end marker, no conversion
    QVERIFY(driver.waitForFinished(10000));
    QCOMPARE(driver.exitStatus(), QProcess::CrashExit);

    // What reached the file before the kill.
    qint64 rowsOnDisk = 0;
    qint64 lastSampleUs = 0;
    {
        QVERIFY(QFileInfo(killed.recording).size() >= killed.reportedBytes);
        Log::TdmxReader reader;
        QVERIFY2(reader.open(killed.recording), qPrintable(reader.error()));
        QVERIFY(!reader.hasEndMarker());
        rowsOnDisk = reader.dataRows();
        lastSampleUs = reader.lastDataTUs();
    }
    QVERIFY(rowsOnDisk > 0);

    // A session that records into a folder of its own, where an unfinished recording waits that no
    // stored run names.
    const QString sessionRoot = m_dir.filePath(QStringLiteral("session-folder"));
    const QString unfinished = QStringLiteral("%1/sessions/%2/Demo-000.tdmx").arg(sessionRoot, killed.runId);
    QVERIFY(QDir().mkpath(QFileInfo(unfinished).absolutePath()));
    QVERIFY(QFile::copy(killed.recording, unfinished));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("folder"));
        db.setDatabaseName(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                           + QStringLiteral("/tandemix_db.sqlite"));
        QVERIFY(db.open());
        QSqlQuery query(db);
        query.prepare(QStringLiteral("INSERT INTO session_logging_config (session_id, enabled, file_path) "
                                     "VALUES ((SELECT MIN(id) FROM sessions), 0, ?)"));
        query.addBindValue(sessionRoot);
        QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("folder"));

    // The restart, without any log root chosen and no request to convert anything: the roots come
    // from the database.
    Backend *backend = Backend::instance();
    QSignalSpy logged(backend, &Backend::eventLogged);
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Backend::recoverInterruptedRuns - marking run %1 "
                                                                 "as Interrupted; it was left Active by an earlier "
                                                                 "run of the application.")
                                                          .arg(killed.runId)));
    QSignalSpy initialized(backend, &Backend::initCompleted);
    backend->tryInitialize();
    // The start reads the killed recording on a worker and goes on once it has.
    QVERIFY2(!backend->isInitialized(), "the start read the recordings left unfinished before it returned");
    QVERIFY2(initialized.wait(60000), qPrintable(backend->lastInitError()));

    QVariantList notice;
    for (const QVariantList &args : std::as_const(logged)) {
        if (args.at(0).toString() == QLatin1String("Recording"))
            notice = args;
    }
    QCOMPARE(notice.value(1).toString(), QStringLiteral("A recording was interrupted"));
    QCOMPARE(notice.value(2).value<Enums::NotificationSeverity>(), Enums::NotificationSeverity::Warning);

    const QVariantMap run = backend->loggingSession(killed.runId);
    QCOMPARE(run.value(QStringLiteral("status")).toInt(), int(Enums::LoggingSessionStatus::Interrupted));
    // It ends with the last sample that reached its file, so that its OVERVIEW shows how long it ran.
    QCOMPARE(run.value(QStringLiteral("endTime")).toLongLong(), lastSampleUs / 1000000);
    QVERIFY(run.value(QStringLiteral("endTime")).toLongLong() >= run.value(QStringLiteral("startTime")).toLongLong());
    // Every driver stores a session "Crash" of its own; the later ones are numbered.
    QVERIFY(run.value(QStringLiteral("parentSessionName")).toString().startsWith(QStringLiteral("Crash")));
    const QVariantList events = backend->loggingSessionEvents(killed.runId);
    QCOMPARE(events.size(), 2);
    QCOMPARE(events.at(1).toMap().value(QStringLiteral("eventType")).toString(), QStringLiteral("Interrupted"));
    QCOMPARE(events.at(1).toMap().value(QStringLiteral("details")).toString(),
             QStringLiteral("Still marked active at startup; its recording files end without their end marker. The "
                            "data end at %1.")
                     .arg(QDateTime::fromMSecsSinceEpoch(lastSampleUs / 1000, Qt::UTC).toString(Qt::ISODate)));

    // Every recording gets its archive, the killed one recovered with every row it holds.
    QList<Recorded> all = m_endedInOrder;
    all << killed;
    for (const Recorded &recorded : std::as_const(all))
        QTRY_VERIFY_WITH_TIMEOUT(!doneSidecar(recorded.recording).isEmpty(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!doneSidecar(unfinished).isEmpty(), 60000);
    QVERIFY(QFileInfo::exists(doneSidecar(unfinished).value(QStringLiteral("parquet")).toString()));
    QVERIFY(doneSidecar(unfinished).value(QStringLiteral("parquet")).toString().startsWith(sessionRoot + QStringLiteral("/archive/")));
    QTRY_VERIFY_WITH_TIMEOUT(!backend->archiving(), 60000);

    for (const Recorded &recorded : std::as_const(m_endedInOrder)) {
        const QJsonObject done = doneSidecar(recorded.recording);
        QVERIFY(!done.value(QStringLiteral("recovered")).toBool());
        QVERIFY(done.value(QStringLiteral("rows")).toInteger() > 0);
        QVERIFY(!backend->loggingSessionArchivePath(recorded.runId).isEmpty());
    }

    const QVariantMap artefacts = backend->loggingSessionArtifacts(killed.runId);
    const QVariantList recordings = artefacts.value(QStringLiteral("recordings")).toList();
    QCOMPARE(recordings.size(), 1);
    const QVariantMap file = recordings.at(0).toMap();
    QCOMPARE(file.value(QStringLiteral("path")).toString(), QFileInfo(killed.recording).absoluteFilePath());
    QCOMPARE(file.value(QStringLiteral("interface")).toString(), QStringLiteral("Demo"));
    QVERIFY(file.value(QStringLiteral("archived")).toBool());
    QVERIFY(!file.value(QStringLiteral("failed")).toBool());
    QVERIFY(file.value(QStringLiteral("recovered")).toBool());
    QCOMPARE(file.value(QStringLiteral("rows")).toLongLong(), rowsOnDisk);
    QCOMPARE(artefacts.value(QStringLiteral("archive")).toList().size(), 1);
    QVERIFY(artefacts.value(QStringLiteral("archiveBytes")).toLongLong() > 0);
    QVERIFY(!backend->loggingSessionArchivePath(killed.runId).isEmpty());
}

QTEST_MAIN(TestRecordingCrash)
#include "tst_recordingcrash.moc"
