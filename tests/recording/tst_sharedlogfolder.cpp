// Two copies of the program on data folders of their own record into one log folder. One stops a
// run while the other starts: the start converts what earlier runs left there, but not the
// recording the first copy has just closed and converts itself. The stopping copy is frozen
// (SIGSTOP) once its recording is closed and its run has ended (it said so, or let go of the run's
// folder), until the other copy's start has ended its conversions; a freeze that comes only after
// its own conversion ended proves nothing and is tried again with a new recording. Neither copy
// touches the other's recording, nobody is told of a failure, and every recording ends up archived
// whole.
#include "log/archivebuilder.h"
#include "log/tdmxreader.h"
#include "tests/support/kernellocks.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// How long a copy may take to start, record or convert on a busy machine before it counts as hung.
constexpr int GuardMs = 120000;

QJsonObject doneSidecar(const QString &recording)
{
    QFile file(Log::ArchiveBuilder::doneSidecarPath(recording));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The recording was closed in order: it ends with the end marker.
bool isClosed(const QString &recording)
{
    QFile file(recording);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 16 || !file.seek(file.size() - 8))
        return false;
    return file.read(8) == QByteArrayLiteral("TDMXEND\n");
}

// Whether a process holds the run folder: the kernel lists a lock on the folder's mark ".recording".
// Looked up in the list, since even a lock taken only to look would turn away a holder that tries.
bool isHeld(const QString &folder)
{
    return KernelLocks::isListed(QDir(folder).filePath(QStringLiteral(".recording")));
}

qint64 rowsIn(const QString &recording)
{
    Log::TdmxReader reader;
    return reader.open(recording) ? qint64(reader.dataRows()) : -1;
}

// One copy of the program, run by tm_logfolderdriver on a data folder of its own.
class Copy
{
public:
    Copy(const QString &name, const QString &home, const QString &logRoot)
        : m_name(name)
        , m_home(home)
        , m_logRoot(logRoot)
    {
    }
    ~Copy()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), SIGCONT);
        m_process.kill();
        m_process.waitForFinished(GuardMs);
    }

    bool start()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *kind : {"DATA", "CONFIG", "CACHE", "STATE"})
            environment.insert(QStringLiteral("XDG_%1_HOME").arg(QLatin1String(kind)),
                               QDir(m_home).filePath(QString::fromLatin1(kind).toLower()));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tm_logfolderdriver"), {m_logRoot});
        return m_process.waitForStarted(GuardMs) && !waitFor(QStringLiteral("ready")).isNull();
    }

    void send(const QByteArray &command) { m_process.write(command + '\n'); }

    /// The rest of the next line that starts with prefix; a null text when the copy ended, said an
    /// error or took too long.
    QString waitFor(const QString &prefix)
    {
        QDeadlineTimer deadline(GuardMs);
        while (!deadline.hasExpired()) {
            while (!m_unread.isEmpty()) {
                const QString line = m_unread.takeFirst();
                if (line.startsWith(QLatin1String("error"))) {
                    qWarning().noquote() << m_name << line;
                    return QString();
                }
                if (line.startsWith(prefix))
                    return line.mid(prefix.size()).trimmed();
            }
            if (!m_process.waitForReadyRead(1000) && m_process.state() != QProcess::Running)
                return QString();
            readLines();
        }
        qWarning().noquote() << m_name << "did not say" << prefix << "in time";
        return QString();
    }

    /// Switches recording on and waits until data reached its file; the path of that file.
    QString record()
    {
        send("record");
        if (waitFor(QStringLiteral("run ")).isNull())
            return QString();
        for (;;) {
            const QString report = waitFor(QStringLiteral("bytes "));
            if (report.isNull())
                return QString();
            const QString path = report.section(QLatin1Char(' '), 1);
            if (QFileInfo(path).size() > 0)
                return path;
        }
    }

    enum class Freeze { BeforeItsConversionEnded, AfterIt, Failed };

    /// Switches recording off and freezes the copy as soon as its recording is closed and its run
    /// has ended.
    Freeze stopAndFreeze(const QString &recording)
    {
        const QString folder = QFileInfo(recording).absolutePath();
        const QString stopped = QStringLiteral("stopped ") + QFileInfo(folder).fileName();
        send("stop");
        m_process.waitForBytesWritten(GuardMs);
        QDeadlineTimer deadline(GuardMs);
        while (!isClosed(recording) || !(m_unread.contains(stopped) || !isHeld(folder))) {
            if (deadline.hasExpired() || m_process.state() != QProcess::Running)
                return Freeze::Failed;
            m_process.waitForReadyRead(0);
            readLines();
        }
        if (::kill(pid_t(m_process.processId()), SIGSTOP) != 0)
            return Freeze::Failed;
        return QFileInfo::exists(Log::ArchiveBuilder::doneSidecarPath(recording)) ? Freeze::AfterIt
                                                                                  : Freeze::BeforeItsConversionEnded;
    }

    bool thaw() { return ::kill(pid_t(m_process.processId()), SIGCONT) == 0; }

    /// Waits until the conversion of the run that recorded into recording has ended.
    bool waitUntilArchived(const QString &recording)
    {
        const QString runId = QFileInfo(recording).absoluteDir().dirName();
        for (;;) {
            const QString report = waitFor(QStringLiteral("archived "));
            if (report.isNull())
                return false;
            if (report.startsWith(runId))
                return true;
        }
    }

    bool quit()
    {
        send("quit");
        return m_process.waitForFinished(GuardMs) && m_process.exitStatus() == QProcess::NormalExit
            && m_process.exitCode() == 0;
    }

    QStringList notices()
    {
        readLines();
        QStringList notices;
        for (const QString &line : std::as_const(m_said)) {
            if (line.startsWith(QLatin1String("notice ")))
                notices << line.mid(7);
        }
        return notices;
    }

private:
    void readLines()
    {
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            m_said << line;
            m_unread << line;
        }
    }

    QString m_name;
    QString m_home;
    QString m_logRoot;
    QProcess m_process;
    QStringList m_said;
    QStringList m_unread;
};

// Records with the copy and stops until the copy is frozen before its own conversion of the
// recording ended (the recording is then the one it just stopped); AfterIt when that never came in
// time.
Copy::Freeze recordStopAndFreeze(Copy &copy, QString &recording)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        recording = copy.record();
        if (recording.isEmpty())
            return Copy::Freeze::Failed;
        const Copy::Freeze freeze = copy.stopAndFreeze(recording);
        if (freeze != Copy::Freeze::AfterIt)
            return freeze;
        if (!copy.thaw() || !copy.waitUntilArchived(recording))
            return Copy::Freeze::Failed;
    }
    return Copy::Freeze::AfterIt;
}

} // namespace

class TestSharedLogFolder : public QObject
{
    Q_OBJECT

private slots:
    void copiesLeaveEachOthersJustStoppedRecordingAlone();
};

void TestSharedLogFolder::copiesLeaveEachOthersJustStoppedRecordingAlone()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString logRoot = dir.filePath(QStringLiteral("shared-logs"));
    const QString homeX = dir.filePath(QStringLiteral("x"));
    const QString homeY = dir.filePath(QStringLiteral("y"));
    QStringList notices;

    // X has recorded into the shared folder before, so that its starts convert what is left there.
    {
        Copy x(QStringLiteral("X"), homeX, logRoot);
        QVERIFY(x.start());
        const QString first = x.record();
        QVERIFY(!first.isEmpty());
        x.send("stop");
        QVERIFY(x.waitUntilArchived(first));
        QVERIFY(x.quit());
        notices << x.notices();
    }

    // Y stops while X starts, then X stops while Y starts again.
    const QString names[] = {QStringLiteral("X"), QStringLiteral("Y")};
    const QString homes[] = {homeX, homeY};
    std::unique_ptr<Copy> copies[2];
    copies[1] = std::make_unique<Copy>(names[1], homes[1], logRoot);
    QVERIFY(copies[1]->start());
    QStringList justStopped;
    for (const auto &[stopping, starting] : {std::pair{1, 0}, std::pair{0, 1}}) {
        QString recording;
        const Copy::Freeze freeze = recordStopAndFreeze(*copies[stopping], recording);
        if (freeze == Copy::Freeze::AfterIt)
            QSKIP(qPrintable(names[stopping] + QStringLiteral("'s own conversion ended each time before it was frozen")));
        QCOMPARE(freeze, Copy::Freeze::BeforeItsConversionEnded);
        if (copies[starting]) {
            QVERIFY(copies[starting]->quit());
            notices << copies[starting]->notices();
        }
        copies[starting] = std::make_unique<Copy>(names[starting], homes[starting], logRoot);
        QVERIFY(copies[starting]->start());
        QVERIFY2(!QFileInfo::exists(Log::ArchiveBuilder::doneSidecarPath(recording)),
                 qPrintable(names[starting] + QStringLiteral(" converted the recording ") + names[stopping]
                            + QStringLiteral(" had just stopped")));
        QVERIFY(!QFileInfo::exists(Log::ArchiveBuilder::failedSidecarPath(recording)));
        QVERIFY(copies[stopping]->thaw());
        QVERIFY(copies[stopping]->waitUntilArchived(recording));
        justStopped << recording;
    }
    for (const std::unique_ptr<Copy> &copy : copies) {
        QVERIFY(copy->quit());
        notices << copy->notices();
    }

    // Every recording archived once and whole, and no one was told of a failure.
    QDirIterator recordings(logRoot, {QStringLiteral("*.tdmx")}, QDir::Files, QDirIterator::Subdirectories);
    QStringList archived;
    while (recordings.hasNext()) {
        const QString recording = recordings.next();
        QVERIFY2(!QFileInfo::exists(Log::ArchiveBuilder::failedSidecarPath(recording)), qPrintable(recording));
        const QJsonObject done = doneSidecar(recording);
        QVERIFY2(!done.isEmpty(), qPrintable(recording));
        QCOMPARE(done.value(QStringLiteral("rows")).toInteger(), rowsIn(recording));
        QVERIFY(QFileInfo::exists(done.value(QStringLiteral("parquet")).toString()));
        archived << recording;
    }
    for (const QString &recording : std::as_const(justStopped))
        QVERIFY2(archived.contains(recording), qPrintable(recording));
    for (const QString &notice : std::as_const(notices))
        QVERIFY2(!notice.contains(QLatin1String("could not be archived")), qPrintable(notice));
}

QTEST_MAIN(TestSharedLogFolder)
#include "tst_sharedlogfolder.moc"
