// A recording fills a small disk, keeps receiving data on it, and is then stopped and converted
// there. The disk is a 2 MiB tmpfs in a private mount namespace of a child process (this executable
// again), so it needs no privileges and vanishes with the child; the child reports what it saw.
#include "core/datasignal.h"
#include "core/loggingconfig.h"
#include "core/metatypes.h"
#include "log/logmanager.h"
#include "tests/support/recordingconfig.h"
#include "tests/support/testsignals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <QtTest>

#include <cstdio>

namespace {

constexpr int Columns = 64;
constexpr int RowsPerBatch = 1000; // about 0.5 MiB per batch
constexpr int BatchesOnAFullDisk = 10;

QStringList writerLines;

void countWriterLines(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && message.startsWith(QLatin1String("TdmxWriter:")))
        writerLines << message;
}

DataBatch batchAt(qint64 firstTimeUs)
{
    DataBatch batch;
    batch.instanceName = QStringLiteral("Demo");
    for (int row = 0; row < RowsPerBatch; ++row) {
        DataSample sample;
        sample.timestamp = firstTimeUs + row * 1000;
        for (int column = 0; column < Columns; ++column)
            sample.values << row + column / 100.0;
        batch.samples << sample;
    }
    return batch;
}

// Keeps the event loop running until the spy has count emissions or a minute has passed.
bool waitFor(QSignalSpy &spy, int count)
{
    const QDeadlineTimer deadline(60000);
    while (spy.count() < count && !deadline.hasExpired())
        spy.wait(1000);
    return spy.count() >= count;
}

// The child: records into root until the disk is full and beyond, stops, lets the conversion fail,
// and prints {"recordingFailures", "writerLines", "entries": [{"path", "dir", "size"}]}.
int recordOnFullDisk(const QString &root)
{
    registerSharedMetaTypes();
    qInstallMessageHandler(countWriterLines);
    QThread logThread;
    auto *manager = new Log::LogManager;
    manager->moveToThread(&logThread);
    QObject::connect(&logThread, &QThread::finished, manager, &QObject::deleteLater);
    logThread.start();
    const auto onLogThread = [manager](auto call) {
        return QMetaObject::invokeMethod(manager, call, Qt::BlockingQueuedConnection);
    };

    QSignalSpy failures(manager, &Log::LogManager::recordingFailed);
    QSignalSpy archiving(manager, &Log::LogManager::archivingChanged);
    QList<DataSignal> columns;
    for (int column = 0; column < Columns; ++column)
        columns << TestSignals::SignalForm().description(QStringLiteral("%1")).dataSignal(QStringLiteral("s%1").arg(column));
    LoggingConfig config = recordingInto(root);
    onLogThread([manager, columns, config] {
        manager->addInterface(QStringLiteral("Demo"), columns);
        manager->onLoggerConfigChanged(config);
    });

    qint64 time = 1'700'000'000'000'000;
    const auto sendBlock = [&] {
        const DataBatch batch = batchAt(time);
        time += RowsPerBatch * 1000;
        onLogThread([manager, batch] {
            manager->onBatchReceived(batch.instanceName, batch);
            manager->flush();
        });
    };
    for (int batch = 0; batch < 100 && failures.isEmpty(); ++batch) {
        sendBlock();
        QCoreApplication::processEvents();
    }
    if (!waitFor(failures, 1))
        return 2;
    // The room the torn block left is taken as well, as by any other program on a full disk.
    QFile filler(QDir(root).filePath(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return 4;
    const QByteArray page(4096, 'x');
    while (filler.write(page) == page.size()) {
    }
    filler.close();
    // Data keeps coming while the disk stays full, as it does while recording stays switched on.
    for (int batch = 0; batch < BatchesOnAFullDisk; ++batch)
        sendBlock();

    config.enabled = false;
    config.sessionId.clear();
    onLogThread([manager, config] { manager->onLoggerConfigChanged(config); });
    if (!waitFor(archiving, 2)) // on, then off once the conversion has failed
        return 3;
    QCoreApplication::processEvents();
    logThread.quit();
    logThread.wait();

    QJsonArray entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const bool folder = entry.isDir();
        entries.append(QJsonObject{
                {"path", QDir(root).relativeFilePath(entry.absoluteFilePath())},
                {"dir", folder},
                {"size", folder ? qint64(QDir(entry.absoluteFilePath())
                                                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                                                 .size())
                                : entry.size()}});
    }
    const QJsonObject report{{"recordingFailures", failures.count()},
                             {"writerLines", QJsonArray::fromStringList(writerLines)},
                             {"entries", entries}};
    std::fputs(QJsonDocument(report).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void fullDiskLeavesNoDebrisAndLogsOnce();
};

void TestFullDisk::fullDiskLeavesNoDebrisAndLogsOnce()
{
    QTemporaryDir mountPoint;
    QVERIFY(mountPoint.isValid());
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QStringLiteral("unshare"),
                {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
                 QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                 QStringLiteral("mount -t tmpfs -o size=2m tmpfs \"$0\" || exit 77; exec \"$1\" --on-full-disk \"$0\""),
                 mountPoint.path(), QCoreApplication::applicationFilePath()});
    QVERIFY2(child.waitForFinished(120000), "the recording on the full disk did not end");
    const QByteArray errors = child.readAllStandardError();
    if (child.exitCode() == 77 || (child.exitCode() != 0 && errors.contains("unshare")))
        QSKIP(qPrintable(QStringLiteral("no private tmpfs can be mounted here: ") + QString::fromLocal8Bit(errors)));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, errors.constData());
    const QJsonObject report = QJsonDocument::fromJson(child.readAllStandardOutput()).object();

    // The user is told once; the log gets the fault once, not a line per block or tick.
    QCOMPARE(report.value("recordingFailures").toInt(), 1);
    const QJsonArray lines = report.value("writerLines").toArray();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.at(0).toString().contains(QStringLiteral("No space left on device")), qPrintable(lines.at(0).toString()));

    // What was recorded stays; the failed conversion leaves no empty sidecar and no empty folder,
    // so nothing marks the recording as failed for good and the next start converts it.
    bool recordingKept = false;
    for (const QJsonValue &value : report.value("entries").toArray()) {
        const QJsonObject entry = value.toObject();
        const QString path = entry.value("path").toString();
        QVERIFY2(entry.value("size").toInteger() > 0, qPrintable(path + QStringLiteral(" is empty")));
        QVERIFY2(!path.endsWith(QStringLiteral(".failed")), qPrintable(path));
        if (path.endsWith(QStringLiteral("/Demo-000.tdmx")))
            recordingKept = true;
    }
    QVERIFY(recordingKept);
}

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--on-full-disk") == 0) {
        QCoreApplication app(argc, argv);
        return recordOnFullDisk(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestFullDisk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fulldisk.moc"
