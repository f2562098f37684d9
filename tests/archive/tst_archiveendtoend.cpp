/*
 * Records one run from a simulated interface into a temporary folder and follows the same samples
 * through each stage. The raw .tdmx file is read first and gives the sample count and the first
 * and last time; the JSON sidecar and the Parquet file must then agree with these numbers. The
 * manager works asynchronously, so the test waits on its signals through spies and may open the
 * files only after runArchived has come.
 */
#include "com/commanager.h"
#include "core/metatypes.h"
#include "log/archivebuilder.h"
#include "log/recordingpaths.h"
#include "log/tdmxreader.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using Log::ArchiveBuilder;

// The whole recording path: the simulated plug-in delivers batches to the communication manager,
// whose log thread records them, and the finished run is read back from its Parquet archive.
class TestArchiveEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerSharedMetaTypes(); }
    void simulatedRunEndsInVerifiedParquet();
};

namespace {

// Gives every cell as text, so that whole results can be compared with string lists. A failed
// query logs its error and returns no rows, which makes the caller's comparison fail.
QList<QStringList> query(duckdb_connection connection, const QString &sql)
{
    Log::QueryOutcome outcome = ArchiveBuilder::runQuery(connection, sql);
    if (!outcome.ok) {
        qWarning() << "query failed:" << outcome.error;
        return {};
    }
    QList<QStringList> rows;
    for (idx_t r = 0; r < outcome.result.rowCount(); ++r) {
        QStringList row;
        for (idx_t c = 0; c < outcome.result.columnCount(); ++c)
            row << outcome.result.textAt(c, r);
        rows << row;
    }
    return rows;
}

} // namespace

void TestArchiveEndToEnd::simulatedRunEndsInVerifiedParquet()
{
    // Declared before the manager and so destroyed after it: the folder outlasts the object that
    // records into it.
    QTemporaryDir logRoot;
    QVERIFY(logRoot.isValid());
    // The manager looks for "plugins" inside this folder: the build's own bin/plugins.
    auto manager = std::make_unique<Com::ComManager>(QFileInfo(QStringLiteral(TANDEMIX_PLUGIN_DIR)).absolutePath());
    QTRY_VERIFY(manager->comInterfaceNames().contains("Simulated"));
    manager->initializeLogging();

    // The spies are made before the interface is connected, because a spy misses whatever was
    // emitted before it existed.
    QSignalSpy registered(manager.get(), &Com::ComManager::interfaceRegistered);
    QSignalSpy archived(manager.get(), &Com::ComManager::runArchived);
    QSignalSpy archiving(manager.get(), &Com::ComManager::archivingChanged);
    QSignalSpy stopped(manager.get(), &Com::ComManager::logRunStopped);
    QSignalSpy failures(manager.get(), &Com::ComManager::recordingFailed);

    const QString instance = QStringLiteral("Sim 1");
    manager->connectInterface({{"mode", "Predictable"}, {"updateRate", 100}, {"signalCount", 4}}, instance, "Simulated");
    QTRY_VERIFY(!registered.isEmpty());
    QStringList signalNames;
    for (const DataSignal &signal : registered.constLast().at(1).value<QList<DataSignal>>())
        signalNames << signal.name();
    QVERIFY(!signalNames.isEmpty());

    // Let the run last until the GUI side has seen 100 samples.
    quint64 shown = 0;
    // Samples also arrive before recording is asked for, so they count only between the two
    // setLogConfig() calls. With this object as context the lambda runs in the test's thread, and
    // the counters need no lock.
    bool counting = false;
    connect(manager.get(), &Com::ComManager::batchReceived, this, [&](const QString &name, const DataBatch &batch) {
        if (counting && name == instance)
            shown += batch.samples.size();
    });

    LoggingConfig config;
    config.enabled = true;
    config.filePath = logRoot.path();
    config.sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    config.sessionStart = QDateTime::currentDateTimeUtc();
    config.deviceId = "host";
    manager->setLogConfig(config);
    counting = true;
    QTRY_VERIFY_WITH_TIMEOUT(shown >= 100, 20000);
    counting = false;
    // A default-constructed config ends the run; the stop and the archiving awaited below follow
    // from it.
    LoggingConfig off;
    manager->setLogConfig(off);

    QTRY_COMPARE_WITH_TIMEOUT(archived.size(), 1, 30000);
    // No waiting here: the stop must already have been reported when runArchived arrives.
    QCOMPARE(stopped.size(), 1);
    QCOMPARE(stopped.at(0).at(0).toString(), config.sessionId);
    QCOMPARE(archived.at(0), (QVariantList {config.sessionId, 1, 0}));
    // The change back to false may come after runArchived, so this waits for the second signal
    // before the order true, false is checked.
    QTRY_COMPARE(archiving.size(), 2);
    QCOMPARE(archiving.at(0).at(0).toBool(), true);
    QCOMPARE(archiving.at(1).at(0).toBool(), false);
    QVERIFY(failures.isEmpty());

    // The space in "Sim 1" becomes an underscore in file names, while the metadata and the column
    // names below keep the instance name as it is.
    const QString tdmx = QDir(Log::runDirectory(logRoot.path(), config.sessionId)).filePath("Sim_1-000.tdmx");
    // The recording holds what the plug-in made between the two requests, whatever the GUI side saw.
    quint64 samples = 0;
    qint64 first = 0;
    qint64 last = 0;
    {
        Log::TdmxReader reader;
        // Set before open(), since no other read call follows and the blocks would otherwise have
        // no receiver.
        reader.setBlockHandler([&](const Log::TdmxBlockView &view) {
            for (quint32 row = 0; row < view.rows; ++row) {
                // The post-increment compares the old count, so only the very first row sets the
                // start time, while the end time moves on with every row.
                if (samples++ == 0)
                    first = view.rowTime(row);
                last = view.rowTime(row);
            }
        });
        QVERIFY2(reader.open(tdmx), qPrintable(reader.error()));
    }
    // Without this, an empty recording could pass the comparisons below with zeros on both sides.
    QVERIFY(samples > 0);
    QFile doneFile(ArchiveBuilder::doneSidecarPath(tdmx));
    QVERIFY(doneFile.open(QIODevice::ReadOnly));
    const QJsonObject done = QJsonDocument::fromJson(doneFile.readAll()).object();
    const QString parquet = QDir(ArchiveBuilder::archiveDirForRun(logRoot.path(), config.sessionId)).filePath("Sim_1-0.parquet");
    QCOMPARE(done.value("parquet").toString(), parquet);
    QCOMPARE(quint64(done.value("rows").toInteger()), samples);
    QCOMPARE(done.value("first_t_us").toInteger(), first);
    QCOMPARE(done.value("last_t_us").toInteger(), last);
    // The fallback is true, so a missing "recovered" key fails the check just as a wrong value
    // does.
    QCOMPARE(done.value("recovered").toBool(true), false);

    Log::DuckDbDatabase database;
    QVERIFY(database.open(QString()));
    Log::DuckDbConnection connection;
    QVERIFY(connection.connect(database));
    const QString file = Log::sqlLiteral(parquet);
    QCOMPARE(query(connection.handle(),
                   QString("SELECT count(*), epoch_us(min(time)), epoch_us(max(time)) FROM read_parquet(%1)").arg(file)),
             (QList<QStringList> {{QString::number(samples), QString::number(first), QString::number(last)}}));
    // The expected order is the time column first, then the signals in the order in which the
    // interface registered them.
    QList<QStringList> columns {{"time", "TIMESTAMP"}};
    for (const QString &name : std::as_const(signalNames))
        columns << QStringList {instance + "::" + name, "DOUBLE"};
    QCOMPARE(query(connection.handle(),
                   QString("SELECT column_name, column_type FROM (DESCRIBE SELECT * FROM read_parquet(%1))").arg(file)),
             columns);
    const QList<QStringList> metadata =
        query(connection.handle(), QString("SELECT decode(key), decode(value) FROM parquet_kv_metadata(%1)").arg(file));
    QStringList keys;
    for (const QStringList &entry : metadata)
        keys << entry.at(0);
    // Has to stay ahead of the indexed checks: QCOMPARE leaves the test on a mismatch, so at(0) to
    // at(6) are reached only when all seven entries exist.
    QCOMPARE(keys, (QStringList {"tm_format_version", "tm_session_id", "tm_interface", "tm_schema_epoch",
                                 "tm_anchor_wall_us", "tm_anchor_steady_ns", "tm_columns"}));
    QCOMPARE(metadata.at(0).at(1), QStringLiteral("1"));
    QCOMPARE(metadata.at(1).at(1), config.sessionId);
    QCOMPARE(metadata.at(2).at(1), instance);
    QCOMPARE(metadata.at(3).at(1), QStringLiteral("0"));
    QVERIFY(metadata.at(4).at(1).toLongLong() > 0);
    QVERIFY(!metadata.at(5).at(1).isEmpty());
    const QJsonArray columnList = QJsonDocument::fromJson(metadata.at(6).at(1).toUtf8()).array();
    QCOMPARE(columnList.size(), signalNames.size());
    QCOMPARE(columnList.at(0).toObject().value("name").toString(), signalNames.at(0));

    // The interface is shut down and its signal awaited before the manager is destroyed at the end
    // of the scope.
    QSignalSpy allDisconnected(manager.get(), &Com::ComManager::allInterfacesDisconnected);
    manager->disconnectAll();
    QTRY_VERIFY_WITH_TIMEOUT(!allDisconnected.isEmpty(), 10000);
}

QTEST_GUILESS_MAIN(TestArchiveEndToEnd)
#include "tst_archiveendtoend.moc"
