#include "core/metatypes.h"
#include "log/archivebuilder.h"
#include "log/logmanager.h"
#include "log/recordingpaths.h"
#include "log/tdmxreader.h"
#include "tests/support/idlemachineclock.h"
#include "tests/support/recordingfixture.h"
#include "tests/support/testsignals.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <QtTest>

#include <sys/inotify.h>
#include <unistd.h>

using Log::ArchiveBuilder;
using Log::LogManager;

namespace {

DataBatch batchOf(const QString &instance, qint64 firstTime, int samples, int values)
{
    DataBatch batch;
    batch.instanceName = instance;
    for (int s = 0; s < samples; ++s) {
        DataSample sample;
        sample.timestamp = firstTime + s * 1000;
        for (int v = 0; v < values; ++v)
            sample.values << s + v / 10.0;
        batch.samples << sample;
    }
    return batch;
}

// How long a test lets a conversion take before it counts as hung: each one opens DuckDB and writes
// Parquet, which takes a busy machine many seconds. A guard, not a speed limit.
constexpr int ConversionGuardMs = 120000;

QString newRunId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Collects the coordinator's signals on the test thread, in the order they arrive.
class Recorder : public QObject
{
    Q_OBJECT

public:
    explicit Recorder(LogManager *manager)
    {
        connect(manager, &LogManager::archiveRequested, this,
                [this](const QString &root, const QString &, const QStringList &skip, bool retry) {
                    events << QStringLiteral("archiveRequested");
                    requests << QVariantList {root, skip, retry};
                });
        connect(manager, &LogManager::archivingChanged, this,
                [this](bool on) { events << QStringLiteral("archivingChanged:%1").arg(on); });
        connect(manager, &LogManager::archiveFailed, this, [this](const QString &path, const QString &reason) {
            events << QStringLiteral("archiveFailed");
            archiveFailures << QStringList {path, reason};
        });
        connect(manager, &LogManager::recordingFailed, this, [this](const QString &name, const QString &reason) {
            events << QStringLiteral("recordingFailed:%1").arg(name);
            recordingFailures << reason;
        });
        connect(manager, &LogManager::fileLogStatsChanged, this, [this](const QVariantMap &byInterface, qint64 total) {
            events << QStringLiteral("stats:%1:%2").arg(byInterface.size()).arg(total > 0);
            lastStats = byInterface;
        });
        connect(manager, &LogManager::runStopped, this,
                [this](const QString &id) { events << QStringLiteral("runStopped:%1").arg(id); });
        connect(manager, &LogManager::runArchived, this, [this](const QString &id, int archived, int failed) {
            events << QStringLiteral("runArchived:%1:%2:%3").arg(id).arg(archived).arg(failed);
        });
    }

    /// The events without the statistics of data blocks.
    QStringList milestones() const
    {
        QStringList out;
        for (const QString &event : events) {
            if (!event.startsWith("stats:") || event == "stats:0:0")
                out << event;
        }
        return out;
    }

    QStringList events;
    QList<QVariantList> requests;
    QList<QStringList> archiveFailures;
    QStringList recordingFailures;
    QVariantMap lastStats;
};

} // namespace

class TestLogManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerSharedMetaTypes(); }
    void init();
    void cleanup();

    void runIsRecordedAndArchived();
    void signalFilterLeavesOtherColumnsNaN();
    void newRunIdStopsTheOldRun();
    void configurationWithoutRunIdKeepsTheOpenRun();
    void recordingsLeftByAnEarlierProcessAreConverted();
    void recordingOfAnotherCopyIsLeftToIt();
    void writerThatCannotOpenIsReportedOnce();
    void removedInterfaceStartsANewFile();
    void heldBatchesFollowTheSignalListThatComesAfterThem_data();
    void heldBatchesFollowTheSignalListThatComesAfterThem();
    void twoArchiveRequestsInFlight();
    void quittingDuringLongConversionIsCleanAndResumes_data();
    void quittingDuringLongConversionIsCleanAndResumes();

private:
    // Runs f on the log thread and waits for it.
    template<typename F>
    void onLogThread(F f)
    {
        QVERIFY(QMetaObject::invokeMethod(m_manager, f, Qt::BlockingQueuedConnection));
    }
    void startLogThread();
    bool stopLogThread(int budgetMs);
    LoggingConfig config(const QString &runId, bool enabled = true) const
    {
        LoggingConfig c;
        c.enabled = enabled;
        c.filePath = m_dir->path();
        c.sessionId = runId;
        c.sessionStart = QDateTime::currentDateTimeUtc();
        c.deviceId = "host";
        return c;
    }
    void send(const LoggingConfig &c)
    {
        onLogThread([this, c] { m_manager->onLoggerConfigChanged(c); });
    }
    void addInterface(const QString &name, const QStringList &signalNames)
    {
        QList<DataSignal> list;
        for (const QString &n : signalNames)
            list << TestSignals::SignalForm().description(QStringLiteral("%1")).dataSignal(n);
        onLogThread([this, name, list] { m_manager->addInterface(name, list); });
    }
    void sendBatch(const DataBatch &batch)
    {
        onLogThread([this, batch] { m_manager->onBatchReceived(batch.instanceName, batch); });
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QThread *m_logThread = nullptr;
    LogManager *m_manager = nullptr;
    std::unique_ptr<Recorder> m_recorder;
};

void TestLogManager::startLogThread()
{
    m_logThread = new QThread;
    m_manager = new LogManager;
    m_recorder = std::make_unique<Recorder>(m_manager);
    m_manager->moveToThread(m_logThread);
    connect(m_logThread, &QThread::finished, m_manager, &QObject::deleteLater);
    m_logThread->start();
}

// Whether the thread ended within budgetMs, counted as an idle machine would have given them: a busy
// machine keeps the thread from its end as long as it keeps it from any other work.
bool TestLogManager::stopLogThread(int budgetMs)
{
    if (!m_logThread)
        return true;
    MachineLoad::IdleMachineClock ending;
    m_logThread->quit();
    bool done = false;
    while (!(done = m_logThread->wait(100)) && !ending.hasCounted(budgetMs)) {
    }
    if (done || m_logThread->wait(60000))
        delete m_logThread;
    m_logThread = nullptr;
    m_manager = nullptr;
    return done;
}

void TestLogManager::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    startLogThread();
}

void TestLogManager::cleanup()
{
    stopLogThread(60000);
    m_recorder.reset();
}

void TestLogManager::runIsRecordedAndArchived()
{
    const QString runId = newRunId();
    for (const char *name : {"Alpha", "Beta", "Gamma"})
        addInterface(name, {"a", "b", "c"});
    send(config(runId));
    for (int i = 0; i < 3; ++i) {
        sendBatch(batchOf("Alpha", 1'700'000'000'000'000 + i * 100'000, 50, 3));
        sendBatch(batchOf("Beta", 1'700'000'000'000'000 + i * 100'000, 10, 3));
        sendBatch(batchOf("Gamma", 1'700'000'000'000'000 + i * 100'000, 1, 3));
    }
    // A batch of an interface without signal list is dropped.
    sendBatch(batchOf("Unknown", 1'700'000'000'000'000, 5, 3));
    onLogThread([this] { m_manager->flush(); });
    QTRY_COMPARE(m_recorder->lastStats.size(), 3);
    const QVariantMap alpha = m_recorder->lastStats.value("Alpha").toMap();
    QCOMPARE(alpha.value("path").toString(), QDir(Log::runDirectory(m_dir->path(), runId)).filePath("Alpha-000.tdmx"));

    m_recorder->events.clear();
    send(config(QString(), false));
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->events.contains("archivingChanged:0"), ConversionGuardMs);
    QCOMPARE(m_recorder->milestones(),
             (QStringList {"stats:0:0", "runStopped:" + runId, "archivingChanged:1", "archiveRequested",
                           "runArchived:" + runId + ":3:0", "archivingChanged:0"}));
    QCOMPARE(m_recorder->requests.constLast().at(1).toStringList(), QStringList());

    const QStringList counts {"150", "30", "3"};
    int i = 0;
    for (const char *name : {"Alpha", "Beta", "Gamma"}) {
        const QString tdmx = QDir(Log::runDirectory(m_dir->path(), runId)).filePath(QString(name) + "-000.tdmx");
        Log::TdmxReader reader;
        QVERIFY(reader.open(tdmx));
        QCOMPARE(reader.status(), Log::TdmxReader::Status::Complete);
        QFile done(ArchiveBuilder::doneSidecarPath(tdmx));
        QVERIFY(done.open(QIODevice::ReadOnly));
        const QJsonObject sidecar = QJsonDocument::fromJson(done.readAll()).object();
        QCOMPARE(QString::number(sidecar.value("rows").toInteger()), counts.at(i++));
        QVERIFY(QFileInfo::exists(sidecar.value("parquet").toString()));
    }
}

void TestLogManager::signalFilterLeavesOtherColumnsNaN()
{
    const QString runId = newRunId();
    addInterface("Demo", {"a", "b", "c"});
    onLogThread([this] { m_manager->setSignalFilter({"b", "zzz"}); });
    send(config(runId));
    sendBatch(batchOf("Demo", 1'700'000'000'000'000, 20, 3));
    send(config(QString(), false));
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->events.contains("archivingChanged:0"), ConversionGuardMs);

    Log::TdmxReader reader;
    QVERIFY(reader.open(QDir(Log::runDirectory(m_dir->path(), runId)).filePath("Demo-000.tdmx")));
    QCOMPARE(reader.columnNames(), (QStringList {"a", "b", "c"}));
    QCOMPARE(reader.dataRows(), 20);
    for (const Log::TdmxRecordRef &record : reader.records()) {
        const Log::TdmxBlockView block = reader.blockView(record);
        for (quint32 r = 0; r < block.rows; ++r) {
            QVERIFY(qIsNaN(block.rowValues(r)[0]));
            QCOMPARE(block.rowValues(r)[1], r + 0.1);
            QVERIFY(qIsNaN(block.rowValues(r)[2]));
        }
    }
}

void TestLogManager::heldBatchesFollowTheSignalListThatComesAfterThem_data()
{
    QTest::addColumn<QStringList>("listBefore");
    QTest::addRow("no list before") << QStringList();
    QTest::addRow("another list before") << QStringList {"x", "y"};
}

// A device announced new columns: the batches after the announcement follow the list that the GUI
// thread makes of it, which reaches the coordinator only later. They wait for it, then are recorded
// under it, before the batches that follow.
void TestLogManager::heldBatchesFollowTheSignalListThatComesAfterThem()
{
    QFETCH(QStringList, listBefore);
    const QString runId = newRunId();
    if (!listBefore.isEmpty())
        addInterface("Port", listBefore);
    send(config(runId));
    onLogThread([this] { m_manager->holdInterface("Port"); });
    sendBatch(batchOf("Port", 1'700'000'000'000'000, 10, 2));
    addInterface("Port", {"b", "a"});
    onLogThread([this] { m_manager->releaseInterface("Port"); });
    sendBatch(batchOf("Port", 1'700'000'001'000'000, 5, 2));
    send(config(QString(), false));
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->events.contains("archivingChanged:0"), ConversionGuardMs);

    Log::TdmxReader reader;
    QVERIFY(reader.open(QDir(Log::runDirectory(m_dir->path(), runId)).filePath("Port-000.tdmx")));
    QCOMPARE(reader.columnNames(), (QStringList {"b", "a"}));
    QList<double> firstColumn;
    for (const Log::TdmxRecordRef &record : reader.records()) {
        const Log::TdmxBlockView block = reader.blockView(record);
        for (quint32 r = 0; r < block.rows; ++r)
            firstColumn << block.rowValues(r)[0];
    }
    QCOMPARE(firstColumn, (QList<double> {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4}));
}

void TestLogManager::newRunIdStopsTheOldRun()
{
    const QString first = newRunId();
    const QString second = newRunId();
    addInterface("Demo", {"a"});
    send(config(first));
    sendBatch(batchOf("Demo", 1'700'000'000'000'000, 5, 1));
    send(config(second));
    sendBatch(batchOf("Demo", 1'700'000'001'000'000, 7, 1));
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->events.contains("runArchived:" + first + ":1:0"), ConversionGuardMs);
    QCOMPARE(m_recorder->milestones().mid(0, 3), (QStringList {"stats:0:0", "runStopped:" + first, "archivingChanged:1"}));
    QVERIFY(QFileInfo::exists(QDir(Log::runDirectory(m_dir->path(), second)).filePath("Demo-000.tdmx")));
    // The open run's folder is active: a batch over all runs leaves its file alone.
    onLogThread([this] { m_manager->archivePendingRecordings(); });
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->events.count("archivingChanged:0"), 2, ConversionGuardMs);
    QVERIFY(!QFileInfo::exists(ArchiveBuilder::doneSidecarPath(
        QDir(Log::runDirectory(m_dir->path(), second)).filePath("Demo-000.tdmx"))));
    QVERIFY(QFileInfo::exists(QDir(ArchiveBuilder::archiveDirForRun(m_dir->path(), first)).filePath("Demo-0.parquet")));
}

void TestLogManager::configurationWithoutRunIdKeepsTheOpenRun()
{
    const QString runId = newRunId();
    addInterface("Early", {"a"});
    addInterface("Late", {"a"});
    send(config(runId));
    sendBatch(batchOf("Early", 1'700'000'000'000'000, 5, 1));
    // Recording stays on and the run open; the pending recordings are asked for, but the open run's
    // files are left alone.
    send(config(QString()));
    sendBatch(batchOf("Late", 1'700'000'000'000'000, 5, 1));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->events.count("archivingChanged:0"), 1, ConversionGuardMs);
    const QDir run(Log::runDirectory(m_dir->path(), runId));
    QVERIFY(run.exists("Early-000.tdmx"));
    QVERIFY(run.exists("Late-000.tdmx"));
    QVERIFY(!run.exists("Early-000.tdmx.done"));
    QVERIFY(QDir(QDir(m_dir->path()).filePath("sessions")).entryList({"*.tdmx"}, QDir::Files).isEmpty());

    // Switching off stores nothing of that configuration: the log root stays the last enabled one.
    LoggingConfig off = config(QString(), false);
    off.filePath = QDir(m_dir->path()).filePath("elsewhere");
    send(off);
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->events.contains("runArchived:" + runId + ":2:0"), ConversionGuardMs);
    onLogThread([this] { m_manager->archivePendingRecordings(); });
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->events.count("archivingChanged:0"), 3, ConversionGuardMs);
    QCOMPARE(m_recorder->requests.constLast().at(0).toString(), QDir(m_dir->path()).filePath("sessions"));
}

void TestLogManager::recordingsLeftByAnEarlierProcessAreConverted()
{
    // What a quit, a crash and a kill leave: a closed recording, one without end marker, and one
    // already converted; none of them belongs to a run of this process.
    RecordingFixture closed;
    closed.runId = newRunId();
    RecordingFixture cut = closed;
    cut.runId = newRunId();
    cut.closed = false;
    RecordingFixture converted = closed;
    converted.runId = newRunId();
    QStringList paths;
    for (const RecordingFixture *fixture : {&closed, &cut, &converted}) {
        const QString folder = Log::runDirectory(m_dir->path(), fixture->runId);
        QVERIFY(QDir().mkpath(folder));
        paths << QDir(folder).filePath("Demo-000.tdmx");
        QVERIFY(fixture->write(paths.last()));
    }
    QFile done(ArchiveBuilder::doneSidecarPath(paths.at(2)));
    QVERIFY(done.open(QIODevice::WriteOnly));
    done.close();

    onLogThread([this] { m_manager->archivePendingRecordingsIn(m_dir->path()); });
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->events.count("archivingChanged:0"), 1, ConversionGuardMs);
    QCOMPARE(m_recorder->requests.size(), 1);
    QCOMPARE(m_recorder->requests.at(0).at(0).toString(), QDir(m_dir->path()).filePath("sessions"));
    for (const RecordingFixture *fixture : {&closed, &cut}) {
        const QString parquet = QDir(ArchiveBuilder::archiveDirForRun(m_dir->path(), fixture->runId)).filePath("Demo-0.parquet");
        QVERIFY2(QFileInfo::exists(parquet), qPrintable(parquet));
    }
    QVERIFY(QFileInfo::exists(ArchiveBuilder::doneSidecarPath(paths.at(0))));
    QVERIFY(QFileInfo::exists(ArchiveBuilder::doneSidecarPath(paths.at(1))));
    QVERIFY(!QFileInfo::exists(ArchiveBuilder::archiveDirForRun(m_dir->path(), converted.runId)));
}

// Another copy of the program, on another data folder whose session records into the same folder,
// converts what it finds unconverted there as it starts. The recording this one is writing is not
// among it: converted as far as it got, its archive would keep only those rows, for good. Once the run
// stops it is converted whole.
void TestLogManager::recordingOfAnotherCopyIsLeftToIt()
{
    const QString runId = newRunId();
    // What is made in the run folder, in order: the folder is held before its first recording is
    // there, so that no other copy's converter ever finds that recording unheld.
    const QString folder = Log::runDirectory(m_dir->path(), runId);
    QVERIFY(QDir().mkpath(folder));
    const int made = inotify_init1(IN_CLOEXEC);
    QVERIFY(made >= 0);
    const auto closeWatch = qScopeGuard([made] { ::close(made); });
    QVERIFY(inotify_add_watch(made, QFile::encodeName(folder).constData(), IN_CREATE) >= 0);

    addInterface("Demo", {"a", "b"});
    send(config(runId));
    sendBatch(batchOf("Demo", 1'700'000'000'000'000, 40, 2));
    onLogThread([this] { m_manager->flush(); });
    const QString tdmx = QDir(folder).filePath("Demo-000.tdmx");
    QTRY_VERIFY(QFileInfo::exists(tdmx));
    alignas(inotify_event) char events[4096];
    const ssize_t length = ::read(made, events, sizeof events);
    QVERIFY(length > ssize_t(sizeof(inotify_event)));
    QCOMPARE(QByteArray(reinterpret_cast<const inotify_event *>(events)->name), QByteArray(".recording"));

    ArchiveBuilder otherCopy;
    QSignalSpy converted(&otherCopy, &ArchiveBuilder::archived);
    otherCopy.buildPending(QDir(m_dir->path()).filePath("sessions"), m_dir->path());
    QCOMPARE(converted.count(), 0);
    QVERIFY(!QFileInfo::exists(ArchiveBuilder::doneSidecarPath(tdmx)));

    sendBatch(batchOf("Demo", 1'700'000'000'100'000, 60, 2));
    send(config(QString(), false));
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->events.contains("archivingChanged:0"), ConversionGuardMs);
    QFile done(ArchiveBuilder::doneSidecarPath(tdmx));
    QVERIFY(done.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(done.readAll()).object().value("rows").toInteger(), 100);
}

void TestLogManager::writerThatCannotOpenIsReportedOnce()
{
    // A file where the "sessions" folder should be: no recording file can be opened.
    QFile blocker(QDir(m_dir->path()).filePath("sessions"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    addInterface("Demo", {"a"});
    send(config(newRunId()));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("could not create log directory"));
    sendBatch(batchOf("Demo", 1'700'000'000'000'000, 5, 1));
    sendBatch(batchOf("Demo", 1'700'000'001'000'000, 5, 1));
    QTRY_COMPARE(m_recorder->recordingFailures.size(), 1);
    onLogThread([] {});
    QCoreApplication::processEvents();
    QCOMPARE(m_recorder->events.count("recordingFailed:Demo"), 1);
}

void TestLogManager::removedInterfaceStartsANewFile()
{
    const QString runId = newRunId();
    addInterface("Demo", {"a"});
    send(config(runId));
    sendBatch(batchOf("Demo", 1'700'000'000'000'000, 5, 1));
    onLogThread([this] { m_manager->removeInterface("Demo"); });
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("refusing to overwrite existing file .*Demo-000.tdmx"));
    sendBatch(batchOf("Demo", 1'700'000'001'000'000, 5, 1)); // dropped: no signal list any more
    addInterface("Demo", {"a"});
    sendBatch(batchOf("Demo", 1'700'000'002'000'000, 6, 1));
    send(config(QString(), false));
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->events.contains("runArchived:" + runId + ":2:0"), ConversionGuardMs);
    const QDir archive(ArchiveBuilder::archiveDirForRun(m_dir->path(), runId));
    QVERIFY(archive.exists("Demo-0.parquet"));
    QVERIFY(archive.exists("Demo-1.parquet"));
}

void TestLogManager::twoArchiveRequestsInFlight()
{
    // Recordings of an earlier run, converted by the request for all runs.
    const QString oldRun = newRunId();
    RecordingFixture fixture;
    fixture.runId = oldRun;
    QDir().mkpath(Log::runDirectory(m_dir->path(), oldRun));
    QVERIFY(fixture.write(QDir(Log::runDirectory(m_dir->path(), oldRun)).filePath("Old-000.tdmx")));
    RecordingFixture empty = fixture;
    empty.rows = 0;
    QVERIFY(empty.write(QDir(Log::runDirectory(m_dir->path(), oldRun)).filePath("Empty-000.tdmx")));

    const QString runId = newRunId();
    addInterface("Demo", {"a"});
    send(config(runId));
    sendBatch(batchOf("Demo", 1'700'000'000'000'000, 5, 1));
    // The retry of the old run and the conversion of the stopped run are in flight together.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^ArchiveBuilder: .*Empty-000.tdmx.* failed: "));
    onLogThread([this, oldRun] { m_manager->retryArchiving(m_dir->path(), oldRun); });
    send(config(QString(), false));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->events.count("archivingChanged:0"), 1, ConversionGuardMs);
    QCOMPARE(m_recorder->milestones(),
             (QStringList {"archivingChanged:1", "archiveRequested", "stats:0:0", "runStopped:" + runId,
                           "archiveRequested", "archiveFailed", "runArchived:" + oldRun + ":1:1",
                           "runArchived:" + runId + ":1:0", "archivingChanged:0"}));
    QCOMPARE(m_recorder->archiveFailures.at(0).at(1), QStringLiteral("no samples to archive"));
    QCOMPARE(m_recorder->requests.at(0).at(0).toString(), Log::runDirectory(m_dir->path(), oldRun));
    QCOMPARE(m_recorder->requests.at(0).at(2).toBool(), true);
    QCOMPARE(m_recorder->requests.at(1).at(0).toString(), Log::runDirectory(m_dir->path(), runId));
    QCOMPARE(m_recorder->requests.at(1).at(2).toBool(), false);

    // Switching on without a run id asks for everything pending: nothing is, and the permanent
    // failure is not tried again.
    m_recorder->events.clear();
    send(config(QString()));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->events.count("archivingChanged:0"), 1, ConversionGuardMs);
    QCOMPARE(m_recorder->milestones(), (QStringList {"archivingChanged:1", "archiveRequested", "archivingChanged:0"}));
    QCOMPARE(m_recorder->requests.constLast().at(0).toString(), QDir(m_dir->path()).filePath("sessions"));
}

void TestLogManager::quittingDuringLongConversionIsCleanAndResumes_data()
{
    QTest::addColumn<bool>("archiveWorkStoppedFirst");
    // The log thread ends while the archive thread converts.
    QTest::addRow("log thread ends") << false;
    // The program stops the archive work as its quit begins, before the recording is switched off.
    QTest::addRow("archive work stopped, then recording switched off") << true;
}

void TestLogManager::quittingDuringLongConversionIsCleanAndResumes()
{
    QFETCH(bool, archiveWorkStoppedFirst);
    // A recording big enough to keep the archive thread busy well past the moment of quitting.
    const QString oldRun = newRunId();
    RecordingFixture big;
    big.runId = oldRun;
    for (int c = 0; c < 64; ++c)
        big.columns << QStringLiteral("s%1").arg(c);
    big.rows = 400'000;
    big.rowsPerBlock = 4096;
    QDir().mkpath(Log::runDirectory(m_dir->path(), oldRun));
    const QString bigPath = QDir(Log::runDirectory(m_dir->path(), oldRun)).filePath("Big-000.tdmx");
    QVERIFY(big.write(bigPath));

    const QString runId = newRunId();
    addInterface("Demo", {"a", "b"});
    send(config(QString()));
    send(config(runId));
    sendBatch(batchOf("Demo", 1'700'000'000'000'000, 100, 2));
    const QString staging =
        QDir(ArchiveBuilder::archiveDirForRun(m_dir->path(), oldRun)).filePath("Big-0.parquet.staging.duckdb");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(staging), ConversionGuardMs);

    if (archiveWorkStoppedFirst) {
        onLogThread([this] { m_manager->stopArchiving(); });
        // What the threads reported before (the conversion's start among it) may still wait in this
        // thread's queue where the staging file was seen at the first look: it is taken in first.
        QCoreApplication::sendPostedEvents();
        m_recorder->events.clear();
        send(config(QString(), false));
        // The running conversion is cut and the stopped run's is never begun: both requests end, and
        // neither announces a run as archived.
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder->events.count("archivingChanged:0"), 1, ConversionGuardMs);
        QCOMPARE(m_recorder->milestones(),
                 (QStringList {"stats:0:0", "runStopped:" + runId, "archiveRequested", "archivingChanged:0"}));
    }
    // The communication manager gives the log thread 3 s before it gives up on it.
    QVERIFY(stopLogThread(3000));

    const QString recording = QDir(Log::runDirectory(m_dir->path(), runId)).filePath("Demo-000.tdmx");
    Log::TdmxReader reader;
    QVERIFY(reader.open(recording));
    QCOMPARE(reader.status(), Log::TdmxReader::Status::Complete);
    QCOMPARE(reader.dataRows(), 100);
    reader.close();
    for (const QString &path : {bigPath, recording}) {
        QVERIFY(!QFileInfo::exists(ArchiveBuilder::doneSidecarPath(path)));
        QVERIFY(!QFileInfo::exists(ArchiveBuilder::failedSidecarPath(path)));
    }

    // The next start converts what was left, and removes what the stopped conversion left behind.
    startLogThread();
    send(config(QString()));
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->events.contains("archivingChanged:0"), 600000);
    for (const QString &path : {bigPath, recording})
        QVERIFY2(QFileInfo::exists(ArchiveBuilder::doneSidecarPath(path)), qPrintable(path));
    QVERIFY(!QFileInfo::exists(staging));
}

QTEST_GUILESS_MAIN(TestLogManager)
#include "tst_logmanager.moc"
