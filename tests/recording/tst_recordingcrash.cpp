// A recording process is killed with SIGKILL while it records the simulated interface; the next
// start marks its run "Interrupted", and the unterminated recording is recovered and archived
// with every row that reached the file before the kill.
#include "app/backend.h"
#include "com/commanager.h"
#include "log/tdmxreader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The driver and this test share the database in the throw-away data folder, so they must use
// the same application names.
void useSharedNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tandemix"));
    QCoreApplication::setApplicationName(QStringLiteral("Tandemix"));
}

} // namespace

class TestRecordingCrash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useSharedNames(); }
    void killedRecordingIsReconciledRecoveredAndArchived();
};

void TestRecordingCrash::killedRecordingIsReconciledRecoveredAndArchived()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString logRoot = dir.filePath(QStringLiteral("logs"));

    QProcess driver;
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tm_recordingdriver"), {logRoot});
    QVERIFY2(driver.waitForStarted(10000), qPrintable(driver.errorString()));

    // Kill once two reports with written bytes came in, so that data reached the file for sure.
    QString runId;
    QString recording;
    qint64 reportedBytes = 0;
    int reports = 0;
    QDeadlineTimer deadline(60000);
    while (reports < 2 && !deadline.hasExpired()) {
        if (!driver.canReadLine() && !driver.waitForReadyRead(1000)) {
            QVERIFY2(driver.state() == QProcess::Running, "the driver ended on its own");
            continue;
        }
        while (driver.canReadLine()) {
            const QString line = QString::fromUtf8(driver.readLine()).trimmed();
            QVERIFY2(!line.startsWith(QLatin1String("error")), qPrintable(line));
            if (line.startsWith(QLatin1String("run "))) {
                runId = line.mid(4);
            } else if (line.startsWith(QLatin1String("bytes "))) {
                const QStringList parts = line.split(QLatin1Char(' '));
                reportedBytes = parts.at(1).toLongLong();
                recording = parts.mid(2).join(QLatin1Char(' '));
                ++reports;
            }
        }
    }
    QVERIFY2(reports >= 2, "no data was written in time");
    driver.kill(); // SIGKILL: no destructor, no end marker, no conversion
    QVERIFY(driver.waitForFinished(10000));
    QCOMPARE(driver.exitStatus(), QProcess::CrashExit);
    QVERIFY(!runId.isEmpty());
    QVERIFY(QFileInfo(recording).absolutePath().endsWith(QStringLiteral("/sessions/") + runId));

    // What reached the file before the kill.
    qint64 rowsOnDisk = 0;
    {
        QVERIFY(QFileInfo(recording).size() >= reportedBytes);
        Log::TdmxReader reader;
        QVERIFY2(reader.open(recording), qPrintable(reader.error()));
        QVERIFY(!reader.hasEndMarker());
        rowsOnDisk = reader.dataRows();
    }
    QVERIFY(rowsOnDisk > 0);

    // The restart.
    Backend *backend = Backend::instance();
    QSignalSpy logged(backend, &Backend::eventLogged);
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Backend::recoverInterruptedRuns - marking run %1 "
                                                                 "as Interrupted; it was left Active by an earlier "
                                                                 "run of the application.")
                                                          .arg(runId)));
    backend->tryInitialize();
    QVERIFY2(backend->isInitialized(), qPrintable(backend->lastInitError()));

    QVariantList notice;
    for (const QVariantList &args : std::as_const(logged)) {
        if (args.at(0).toString() == QLatin1String("Recording"))
            notice = args;
    }
    QCOMPARE(notice.value(1).toString(), QStringLiteral("A recording was interrupted"));
    QCOMPARE(notice.value(2).value<Enums::NotificationSeverity>(), Enums::NotificationSeverity::Warning);

    const QVariantMap run = backend->loggingSession(runId);
    QCOMPARE(run.value(QStringLiteral("status")).toInt(), int(Enums::LoggingSessionStatus::Interrupted));
    QVERIFY(!run.value(QStringLiteral("endTime")).isValid());
    QCOMPARE(run.value(QStringLiteral("parentSessionName")).toString(), QStringLiteral("Crash"));
    const QVariantList events = backend->loggingSessionEvents(runId);
    QCOMPARE(events.size(), 2);
    QCOMPARE(events.at(1).toMap().value(QStringLiteral("eventType")).toString(), QStringLiteral("Interrupted"));
    QCOMPARE(events.at(1).toMap().value(QStringLiteral("details")).toString(),
             QStringLiteral("Still marked active at startup - the recording was not stopped by the application."));

    // The user retries the run from its Analysis tab.
    QSignalSpy archived(&Com::ComManager::instance(), &Com::ComManager::runArchived);
    backend->retryArchiving(runId);
    QTRY_VERIFY_WITH_TIMEOUT(!archived.isEmpty(), 60000);
    QCOMPARE(archived.at(0).at(0).toString(), runId);
    QCOMPARE(archived.at(0).at(1).toInt(), 1);
    QCOMPARE(archived.at(0).at(2).toInt(), 0);

    const QVariantMap artefacts = backend->loggingSessionArtifacts(runId);
    const QVariantList recordings = artefacts.value(QStringLiteral("recordings")).toList();
    QCOMPARE(recordings.size(), 1);
    const QVariantMap file = recordings.at(0).toMap();
    QCOMPARE(file.value(QStringLiteral("path")).toString(), QFileInfo(recording).absoluteFilePath());
    QCOMPARE(file.value(QStringLiteral("interface")).toString(), QStringLiteral("Demo"));
    QVERIFY(file.value(QStringLiteral("archived")).toBool());
    QVERIFY(!file.value(QStringLiteral("failed")).toBool());
    QVERIFY(file.value(QStringLiteral("recovered")).toBool());
    QCOMPARE(file.value(QStringLiteral("rows")).toLongLong(), rowsOnDisk);
    QCOMPARE(artefacts.value(QStringLiteral("archive")).toList().size(), 1);
    QVERIFY(artefacts.value(QStringLiteral("archiveBytes")).toLongLong() > 0);
    QVERIFY(!backend->loggingSessionArchivePath(runId).isEmpty());
}

QTEST_MAIN(TestRecordingCrash)
#include "tst_recordingcrash.moc"
