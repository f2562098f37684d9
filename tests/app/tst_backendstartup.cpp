// First and later starts of Backend against a real database file. Each start is a child
// process (this executable again), because Backend initialises once per process.
#include "app/backend.h"
#include "app/closinglock.h"
#include "app/runningcopy.h"
#include "app/startup.h"
#include "app/terminationsignals.h"
#include "core/mediator.h"
#include "log/archivebuilder.h"
#include "log/recordingpaths.h"
#include "log/tdmxreader.h"
#include "storage/databaselockwatch.h"
#include "storage/sqlitedataaccess.h"
#include "storage/unstoredchanges.h"
#include "storage/writequeue.h"
#include "tests/support/anotheruser.h"
#include "tests/support/databaseholder.h"
#include "tests/support/permissionoverride.h"
#include "tests/support/recordingfixture.h"
#include "tests/support/timerwaits.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QtTest>

#include <algorithm>
#include <memory>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The event that ends a run left active whose recording files end without their end marker.
QString interruptedAtStartup(const QString &dataEnd)
{
    return QStringLiteral("Interrupted: Still marked active at startup; its recording files end without their end "
                          "marker. The data end at %1.")
        .arg(dataEnd);
}

void setApplicationNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tandemix"));
    QCoreApplication::setApplicationName(QStringLiteral("Tandemix"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1.4"));
}

QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// Takes every byte left on the disk of the application-data folder, as another program would.
bool fillTheDisk()
{
    QFile filler(dataFolder() + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray page(4096, 'x');
    while (filler.write(page) == page.size()) {
    }
    while (filler.write("x", 1) == 1) {
    }
    return true;
}

// Whether a thread of this process has the name (as the system shows it, cut to 15 bytes).
bool threadRunning(const QByteArray &name)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name.left(15))
            return true;
    }
    return false;
}

const QByteArray RunEndReader = QByteArrayLiteral("run-end-reader");
// The threads that a start makes once it has ended its waits.
const QByteArray LogThread = QByteArrayLiteral("tandemix-log");
const QByteArray ArchiveThread = QByteArrayLiteral("tdmx-archive");

// Waits, without turning the event loop, until the reader of the runs left active shows; false when
// it does not.
bool runEndReaderShows()
{
    const QDeadlineTimer guard(10000);
    while (!threadRunning(RunEndReader)) {
        if (guard.hasExpired())
            return false;
        QThread::yieldCurrentThread();
    }
    return true;
}

// Waits, without turning the event loop, until the reader of the runs left active has ended; false
// when it does not.
bool runEndReaderEnded()
{
    const QDeadlineTimer guard(120000);
    while (threadRunning(RunEndReader)) {
        if (guard.hasExpired())
            return false;
        QThread::yieldCurrentThread();
    }
    return true;
}

// Holds up every other opening of a file, the reader's too, until it is let go (a write lease).
class OpeningHold
{
public:
    bool hold(const QString &path)
    {
        // The kernel tells the holder of a lease that is wanted by SIGIO, which would end the process.
        std::signal(SIGIO, SIG_IGN);
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0 || ::fcntl(m_fd, F_SETLEASE, F_WRLCK) != 0) {
            std::fprintf(stderr, "cannot hold the opening of %s: %s\n", qPrintable(path), std::strerror(errno));
            return false;
        }
        return true;
    }
    void release()
    {
        if (m_fd < 0)
            return;
        ::fcntl(m_fd, F_SETLEASE, F_UNLCK);
        ::close(std::exchange(m_fd, -1));
    }
    ~OpeningHold() { release(); }

private:
    int m_fd = -1;
};

// A closing mark as QLockFile writes it: process id, program, host name, machine and boot.
QByteArray closingMarkOf(qint64 pid, const QString &program, const QString &host,
                         const QByteArray &boot = QSysInfo::bootUniqueId())
{
    return QByteArray::number(pid) + '\n' + program.toUtf8() + '\n' + host.toUtf8() + '\n'
            + QSysInfo::machineUniqueId() + '\n' + boot + '\n';
}

// The environment of a start whose closing mark lies where the kernel keeps no locks (flock() on it
// fails), as on file systems that offer none.
QStringList withoutKernelLocksOnTheMark()
{
    return {QStringLiteral("LD_PRELOAD=") + QStringLiteral(TANDEMIX_CLOSING_MARK_PRELOAD),
            QStringLiteral("TANDEMIX_TEST_CLOSING_MARK=no-kernel-locks")};
}

// Writes a mark left by an earlier run (dated an hour back: written now, it would be new).
bool leaveClosingMark(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush()
            && file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
}

// The status of the run as the program stored it; empty when there is no such run.
QString storedRunStatus(const QString &databasePath, const QString &runId)
{
    QString status;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("run status"));
        database.setDatabaseName(databasePath);
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (database.open()) {
            QSqlQuery query(database);
            query.prepare(QStringLiteral("SELECT status FROM logging_sessions WHERE session_id = ?"));
            query.addBindValue(runId);
            if (query.exec() && query.next())
                status = query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("run status"));
    return status;
}

// Recordings of a run: seconds of the first sample after the run's start, and whether the file was
// closed in order.
using RecordingShapes = QList<QPair<int, bool>>;

// The stored runs, newest first: {"id", "status", "end" (seconds since the epoch, null when it has
// none), "events" ["type: details", ...]}.
QJsonArray storedRuns()
{
    QJsonArray runs;
    for (const LoggingSession &run : SqliteDataAccess::instance()->getAllLoggingSessions(50)) {
        QJsonArray events;
        for (const QVariant &event : SqliteDataAccess::instance()->getLoggingSessionEvents(run.sessionId())) {
            const QVariantMap map = event.toMap();
            events.append(map.value(QStringLiteral("eventType")).toString() + QStringLiteral(": ")
                          + map.value(QStringLiteral("details")).toString());
        }
        runs.append(QJsonObject{{QStringLiteral("id"), run.sessionId()},
                                {QStringLiteral("status"), run.status()},
                                {QStringLiteral("end"),
                                 run.endTime().isValid() ? QJsonValue(run.endTime().toSecsSinceEpoch()) : QJsonValue()},
                                {QStringLiteral("events"), events}});
    }
    return runs;
}

// A connection of another program to the database, open from the start; closed and forgotten when it
// goes (after every handle taken from it).
class OtherProgramConnection
{
public:
    OtherProgramConnection(const QString &name, const QString &databasePath)
        : m_name(name)
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(databasePath);
        database.open();
    }
    ~OtherProgramConnection()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

// One start: initialise twice and print what happened as JSON on stdout. With "--create-session"
// a session is then created, with "--save-signals" a signal list of "Demo" saved, with
// "--add-interface" an interface "Probe" added to and with "--remove-interface" "Demo" removed from
// the first session, after the database file was removed with "--remove-database". With
// "--closing-mark-of-this-process" the start first leaves a closing mark naming its own process, as an
// earlier copy given the same process id would have left it. With "--wait-for-start" a start that waits for the
// database is followed to its end (exit code 6 when it has none within two minutes). With "--quit-with-a-change-waiting <folder>" the start adds the
// folder to the recordings (with "--quit-with-settings-waiting" it sets the "mode" of the first
// session's "Demo" to "Predictable", with "--quit-with-signals-waiting" it empties the signal list of
// "Demo", which it stored first) once a line on standard input says that the database is held,
// and then runs until SIGTERM ends it as it ends the program, saying "quitting" as the exit begins.
// With "--quit-while-recording" the start records in the first session, says "recording" and the
// run's id, and runs until SIGTERM ends it; with "--into <log root>" it records "Demo" there until
// data reached the file; with "--on-a-full-disk" as well, it then fills the disk of its data
// folder, with "--read-only-at-quit" it makes its data folder read-only, and sends itself SIGTERM;
// with "--until-the-recording-fails" as well, "Demo" delivers four samples a second and the signal
// waits until a write of the recording failed for want of room.
// With "--ask-to-quit <cause>" the start records, makes the database refuse the recording's end by
// the cause ("held": another program holds it, "full": its disk is full, "read-only folder"), ends
// the recording as a quit does and prints what the quit question names: {"changes", "reason",
// "canWait"}. A start ends as the program's quit does.
int runStart(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    setApplicationNames();
    const QStringList options = app.arguments();
    if (!dropPermissionOverride())
        return 3;
    if (options.contains(QStringLiteral("--closing-mark-of-this-process"))
        && !leaveClosingMark(ClosingLock::markPath(SqliteDataAccess::databasePath()),
                             closingMarkOf(QCoreApplication::applicationPid(),
                                           QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                                           QSysInfo::machineHostName())))
        return 3;
    Backend *backend = Backend::instance();

    QJsonArray notices;
    QObject::connect(backend, &Backend::eventLogged,
                     [&](const QString &source, const QString &message, Enums::NotificationSeverity,
                         const QString &detail) { notices.append(QJsonArray{source, message, detail}); });
    QStringList events;
    QJsonArray seeded;
    QObject::connect(backend, &Backend::firstRunSeedCompleted, [&](int id) {
        events.append(QStringLiteral("seeded"));
        seeded.append(id);
    });
    QObject::connect(backend, &Backend::initCompleted, [&] { events.append(QStringLiteral("completed")); });
    QObject::connect(backend, &Backend::initFailed,
                     [&](const QString &message) { events.append(QStringLiteral("failed: ") + message); });
    QJsonArray waitReasons;
    QObject::connect(backend, &Backend::startWaitReasonChanged, [&] { waitReasons.append(backend->startWaitReason()); });
    // With "--note-first-turn" the report says whether the event loop turned (the window could
    // show) before the start ended, and whether the recordings of runs left active were still being
    // read then.
    // With "--hold-the-read <recording>" the reader cannot open that recording before the event loop
    // first turns (or, with "--quit-during-the-read", before the quit).
    OpeningHold readHold;
    if (const qsizetype holdOption = options.indexOf(QStringLiteral("--hold-the-read"));
        holdOption > 0 && !readHold.hold(options.value(holdOption + 1)))
        return 10;
    QString firstTurn;
    bool readingAtFirstTurn = false;
    if (options.contains(QStringLiteral("--note-first-turn"))) {
        QTimer::singleShot(0, &app, [&] {
            firstTurn = events.isEmpty() ? QStringLiteral("before the start ended") : QStringLiteral("after it");
            readingAtFirstTurn = runEndReaderShows();
            readHold.release();
        });
    }
    bool archivingBegan = false;
    QObject::connect(backend, &Backend::archivingChanged, [&] { archivingBegan = archivingBegan || backend->archiving(); });
    // With "--quit-during-the-wait <wait>" the program quits while its start waits: for a database
    // another program holds ("database"), for the copy closed last ("closing copy"), or for the read of
    // a run left active held with "--hold-the-read" ("read"). For the first two it quits as the menu
    // does and says "quitting" once the event loop has ended, then, once a line on standard input says
    // that the wait has ended, turns the event loop as the quit's own waits may until the start would
    // have gone on; for "read" the read ends and a termination signal arrives before the event loop
    // meets either. It reports which of the start's threads run then and ends as the program does.
    if (const qsizetype waitOption = options.indexOf(QStringLiteral("--quit-during-the-wait")); waitOption > 0) {
        const QString wait = options.value(waitOption + 1);
        quitOnTerminationSignals(app);
        backend->tryInitialize();
        if (wait == QLatin1String("read")) {
            if (!runEndReaderShows())
                return 11;
            readHold.release();
            if (!runEndReaderEnded())
                return 12;
            std::raise(SIGTERM);
            // The end of the read is the first event the window's thread meets.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::exec();
        } else {
            if (backend->startWaitReason().isEmpty())
                return 11;
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
            QCoreApplication::exec();
            std::fputs("quitting\n", stderr);
            std::fflush(stderr);
            char line[16];
            if (!std::fgets(line, sizeof line, stdin))
                return 4;
            // The lock watch's probe and the poll of the closing copy, each every 250 ms, see the wait end.
            if (wait == QLatin1String("database")
                && !QTest::qWaitFor([] { return !DatabaseLockWatch::instance()->isBlocked(); }, 120000))
                return 12;
            if (!TimerWaits::letPeriodsPass(250, 3))
                return 12;
        }
        const QJsonArray threads{threadRunning(LogThread), threadRunning(ArchiveThread)};
        Startup::endProgram();
        const QJsonObject report{{QStringLiteral("events"), QJsonArray::fromStringList(events)},
                                 {QStringLiteral("notices"), notices},
                                 {QStringLiteral("logAndArchiveThreads"), threads}};
        std::fputs(QJsonDocument(report).toJson(QJsonDocument::Compact).constData(), stdout);
        return 0;
    }
    backend->tryInitialize();
    backend->tryInitialize();
    // With "--quit-during-the-read" the program quits while the recordings of runs left active are
    // read; with "--loop-turns-at-quit" as well, the quit's own waits turn the event loop until the
    // reader has ended, as ending the interfaces and the keyring's work may.
    if (options.contains(QStringLiteral("--quit-during-the-read"))) {
        const bool readingAtQuit = runEndReaderShows();
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        QCoreApplication::exec();
        readHold.release();
        if (options.contains(QStringLiteral("--loop-turns-at-quit"))) {
            // A reader still running by then shows in the runs the report gives.
            static_cast<void>(QTest::qWaitFor([] { return !threadRunning(RunEndReader); }, 120000));
            QCoreApplication::processEvents();
        }
        Startup::shutdownServices();
        const QJsonObject report{{QStringLiteral("events"), QJsonArray::fromStringList(events)},
                                 {QStringLiteral("notices"), notices},
                                 {QStringLiteral("runs"), storedRuns()},
                                 {QStringLiteral("readingAtQuit"), readingAtQuit}};
        std::fputs(QJsonDocument(report).toJson(QJsonDocument::Compact).constData(), stdout);
        return 0;
    }
    // The recordings of runs left active are read on a worker; the start goes on once they are.
    // A start that neither ended nor waits by then shows in the events the report gives.
    static_cast<void>(
            QTest::qWaitFor([&] { return !events.isEmpty() || !backend->startWaitReason().isEmpty(); }, 120000));
    if (options.contains(QStringLiteral("--wait-for-start"))
        && !QTest::qWaitFor([&] { return events.size() > 0; }, 120000)) {
        std::fputs("the start neither completed nor failed\n", stderr);
        return 6;
    }
    // With "--until-archived" the report follows the conversion of recordings left unconverted to its end.
    if (options.contains(QStringLiteral("--until-archived"))
        && !QTest::qWaitFor([&] { return archivingBegan && !backend->archiving(); }, 120000)) {
        std::fputs("the recordings left unconverted were not converted\n", stderr);
        return 6;
    }
    const qsizetype folderOption = options.indexOf(QStringLiteral("--quit-with-a-change-waiting"));
    const bool settingsWait = options.contains(QStringLiteral("--quit-with-settings-waiting"));
    const bool signalsWait = options.contains(QStringLiteral("--quit-with-signals-waiting"));
    if (folderOption > 0 || settingsWait || signalsWait) {
        // The settings as the session's form holds them, read before the database is held.
        SessionDetailsDto settings = backend->getSessionById(1);
        QList<ComInterface> interfaces = settings.interfaces();
        for (ComInterface &iface : interfaces) {
            QJsonObject configuration = iface.configuration();
            configuration.insert(QStringLiteral("mode"), QStringLiteral("Predictable"));
            iface.setConfiguration(configuration);
        }
        settings.setInterfaces(interfaces);
        // The signal list that the user empties later.
        if (signalsWait
            && !backend->saveInterfaceSignals(1, QStringLiteral("Demo"), {QVariantMap{{QStringLiteral("name"), QStringLiteral("Speed")}}})
                        .isSuccess())
            return 4;
        std::fputs("initialised\n", stderr);
        std::fflush(stderr);
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            return 4;
        if (settingsWait)
            backend->updateSession(settings);
        else if (signalsWait)
            backend->saveInterfaceSignals(1, QStringLiteral("Demo"), {});
        else
            backend->registerExternalLogSession(options.value(folderOption + 1));
        // Ready for SIGTERM before the test hears that it may send it.
        quitOnTerminationSignals(app);
        std::fprintf(stderr, "changes waiting: %d\n", WriteQueue::instance()->waitingCount());
        std::fflush(stderr);
        const int exitCode = QCoreApplication::exec();
        std::fputs("quitting\n", stderr);
        std::fflush(stderr);
        Startup::endProgram();
        return exitCode;
    }
    if (options.contains(QStringLiteral("--quit-while-recording"))) {
        const qsizetype intoOption = options.indexOf(QStringLiteral("--into"));
        const QString demo = QStringLiteral("Demo");
        if (intoOption > 0) {
            QVariantList signalList;
            for (const QString &name : {QStringLiteral("Temperature"), QStringLiteral("Pressure")})
                signalList << QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("dataType"), QStringLiteral("float64")}};
            if (!backend->saveInterfaceSignals(1, demo, signalList).isSuccess())
                return 7;
            backend->setLogRoot(options.value(intoOption + 1));
        }
        backend->setRecordingSessionId(1);
        backend->setLoggingEnabled(true);
        if (!backend->loggingEnabled())
            return 5;
        quitOnTerminationSignals(app);
        std::fprintf(stderr, "recording %s\n", qPrintable(backend->currentRunId()));
        std::fflush(stderr);
        if (intoOption > 0) {
            // The file reports its bytes as it is made and again after each block of samples.
            int reports = 0;
            const QMetaObject::Connection counting =
                    QObject::connect(backend, &Backend::fileLogStatsChanged, backend, [&] {
                        if (backend->fileLogStats().value(demo).toMap().value(QStringLiteral("bytes")).toLongLong() > 0)
                            ++reports;
                    });
            QVariantMap configuration{{QStringLiteral("mode"), QStringLiteral("Realistic")}};
            if (options.contains(QStringLiteral("--until-the-recording-fails")))
                configuration.insert(QStringLiteral("updateRate"), 4);
            backend->connect(configuration, demo, QStringLiteral("Simulated"), 1);
            const bool recorded = QTest::qWaitFor([&] { return reports >= 2; }, 60000);
            QObject::disconnect(counting);
            if (!recorded)
                return 8;
        }
        if (options.contains(QStringLiteral("--on-a-full-disk"))) {
            if (!fillTheDisk())
                return 6;
            if (options.contains(QStringLiteral("--until-the-recording-fails"))
                && !QTest::qWaitFor([backend] { return !backend->recordingErrors().isEmpty(); }, 120000))
                return 9;
            std::raise(SIGTERM);
        }
        if (options.contains(QStringLiteral("--read-only-at-quit"))) {
            if (!QFile::setPermissions(dataFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner))
                return 6;
            std::raise(SIGTERM);
        }
        const int exitCode = QCoreApplication::exec();
        Startup::endProgram();
        return exitCode;
    }
    if (const qsizetype askOption = options.indexOf(QStringLiteral("--ask-to-quit")); askOption > 0) {
        backend->setRecordingSessionId(1);
        backend->setLoggingEnabled(true);
        if (!backend->loggingEnabled())
            return 5;
        const QString cause = options.value(askOption + 1);
        if (cause == QLatin1String("held") && !DatabaseHolder::hold(SqliteDataAccess::databasePath()))
            return 6;
        if (cause == QLatin1String("full") && !fillTheDisk())
            return 6;
        if (cause == QLatin1String("read-only folder")
            && !QFile::setPermissions(dataFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner))
            return 6;
        backend->stopLoggingForQuit();
        const QJsonObject question{{QStringLiteral("changes"), QJsonArray::fromStringList(backend->waitingChanges())},
                                   {QStringLiteral("reason"), QJsonValue::fromVariant(backend->property("waitingChangesReason"))},
                                   {QStringLiteral("canWait"), QJsonValue::fromVariant(backend->property("waitingChangesCanWait"))}};
        std::fputs(QJsonDocument(question).toJson(QJsonDocument::Compact).constData(), stdout);
        QFile::setPermissions(dataFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        DatabaseHolder::release();
        return 0;
    }
    if (options.contains(QStringLiteral("--remove-database")))
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/tandemix_db.sqlite"));
    if (options.contains(QStringLiteral("--create-session")))
        backend->createSession(QStringLiteral("Probe"));
    if (options.contains(QStringLiteral("--save-signals")))
        backend->saveInterfaceSignals(1, QStringLiteral("Demo"), {QVariantMap{{QStringLiteral("name"), QStringLiteral("Speed")}}});
    if (options.contains(QStringLiteral("--add-interface")))
        backend->createComInterface(1, QStringLiteral("Probe"), QStringLiteral("Simulated"));
    if (options.contains(QStringLiteral("--remove-interface")))
        backend->removeComInterface(1, QStringLiteral("Demo"));

    QJsonArray sessions;
    const QVariantList items = Mediator::instance()
                                       .sendQuery(QStringLiteral("session.getPaginated"),
                                                  QVariantMap{{QStringLiteral("page"), 0}, {QStringLiteral("pageSize"), 50}})
                                       .toMap()
                                       .value(QStringLiteral("items"))
                                       .toList();
    for (const QVariant &item : items) {
        const SessionDetailsDto details = backend->getSessionById(item.toMap().value(QStringLiteral("sessionId")).toInt());
        QJsonArray interfaces;
        for (const ComInterface &iface : details.interfaces()) {
            interfaces.append(QJsonObject{{QStringLiteral("name"), iface.instanceName()},
                                          {QStringLiteral("type"), iface.pluginType()},
                                          {QStringLiteral("configuration"), iface.configuration()},
                                          {QStringLiteral("signals"),
                                           backend->loadInterfaceSignals(details.id(), iface.instanceName()).size()}});
        }
        sessions.append(QJsonObject{{QStringLiteral("id"), details.id()},
                                    {QStringLiteral("name"), details.name()},
                                    {QStringLiteral("interfaces"), interfaces}});
    }
    // Shown by the window once it stands.
    backend->startNoticesShown();
    const QJsonObject report{{QStringLiteral("events"), QJsonArray::fromStringList(events)},
                             {QStringLiteral("seeded"), seeded},
                             {QStringLiteral("sessions"), sessions},
                             {QStringLiteral("lastInitError"), backend->lastInitError()},
                             {QStringLiteral("waitReasons"), waitReasons},
                             {QStringLiteral("notices"), notices},
                             {QStringLiteral("runs"), storedRuns()},
                             {QStringLiteral("firstTurn"), firstTurn},
                             {QStringLiteral("readingAtFirstTurn"), readingAtFirstTurn}};
    std::fputs(QJsonDocument(report).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fflush(stdout);
    // The start may have begun converting recordings left unconverted: the start ends as the
    // program's quit does, rather than with the archive and log threads still at work.
    Startup::endProgram();
    return 0;
}

} // namespace

class TestBackendStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstStartSeedsOnceSecondStartDoesNot();
    void startAfterAFailedFirstStartStillSeeds();
    void failedStartSaysWhatWhereAndWhy_data();
    void failedStartSaysWhatWhereAndWhy();
    void databaseOfANewerVersionIsNotWritten();
    void unwritableDatabaseIsExplained_data();
    void unwritableDatabaseIsExplained();
    void startWaitsForADatabaseThatAnotherProgramHolds();
    void startWaitsForTheCopyClosedLastToEnd();
    void closingProgramHoldsAStartUntilItHasEnded();
    void secondStartBesideARecordingCopyChangesNothing();
    void endOfAWindowWhoseGraphicsStayInUseIsBoundedAndLosesNothing();
    void markOfNoClosingCopyHoldsNoStart_data();
    void markOfNoClosingCopyHoldsNoStart();
    void namedPipeInPlaceOfTheMarkIsNamedAndPassed();
    void markHeldByAnotherUserHoldsNoStart();
    void firstSessionIsSeededOnceReadersOfAnotherProgramAreDone();
    void changeWaitingAtQuitIsNamedOnlyWhileNotStored_data();
    void changeWaitingAtQuitIsNamedOnlyWhileNotStored();
    void quitQuestionNamesWhyChangesWait_data();
    void quitQuestionNamesWhyChangesWait();
    void recordingStoppedByAQuitThatCouldNotStoreItsEndIsCompleted_data();
    void recordingStoppedByAQuitThatCouldNotStoreItsEndIsCompleted();
    void runLeftActiveEndsAsItsRecordingsShow_data();
    void runLeftActiveEndsAsItsRecordingsShow();
    void recordingCutShortByAFullDiskAtQuitIsToldAsFound();
    void archiveOfARecordingOnADiskStillFullIsPromisedAndItsFailureExplained();
    void quitDuringTheReadOfRunsLeftActiveEndsTheStart_data();
    void quitDuringTheReadOfRunsLeftActiveEndsTheStart();
    void quitDuringAWaitOfTheStartLeavesItsWorkToTheNextStart_data();
    void quitDuringAWaitOfTheStartLeavesItsWorkToTheNextStart();
    void recordingEndedByAQuitDuringALockIsCompleted_data();
    void recordingEndedByAQuitDuringALockIsCompleted();
    void runFolderThatCannotBeWrittenIsConvertedAndToldOnce();

private:
    // A start with the options; environment adds "NAME=value" variables to the test's.
    QJsonObject start(const QStringList &options = {}, const QStringList &environment = {});
    void startChild(QProcess &child, const QStringList &options, const QStringList &environment = {});
    // Starts a child that follows its start to the end and waits until it says, on stderr, that it
    // waits (the line); false, with what it said in errors, when it ended instead.
    bool startChildThatWaits(QProcess &child, const char *line, QByteArray &errors);
    // Waits until the child has said the line on stderr (gathered in errors); false when it ended first.
    bool childSaid(QProcess &child, const QByteArray &line, QByteArray &errors);
    // Runs script with /bin/sh in a private mount namespace whose data home ($0; this executable is
    // $1, the arguments follow as $2 and on) is a small tmpfs of its own, so that the program meets a
    // full disk on its own write path. The child ends with exit code 77 where no such disk can be mounted.
    void startOnASmallDisk(QProcess &child, const QString &script, const QStringList &arguments = {});
    QByteArray databaseBytes() const;
    QString databasePath() const;
    // Stores a run still marked active, started at startSecs and recorded into logRoot, whose
    // recordings hold rows each, a millisecond apart; its id, empty where it could not be left so.
    QString leaveRunActive(const QString &logRoot, qint64 startSecs, const RecordingShapes &recordings, qint64 rows,
                           const QString &status = QStringLiteral("Active"));
    static QString firstRecordingOf(const QString &logRoot, const QString &runId)
    {
        return QDir(Log::runDirectory(logRoot, runId)).filePath(Log::recordingFileName(QStringLiteral("Probe0"), 0));
    }
    // The program itself on the test's data folder; with the recording driver preloaded when asked, whose
    // words are read from its standard output (its log goes to the test's); otherwise its log is read.
    void startProgram(QProcess &program, bool recording);
    // Waits until the recording program says how much it recorded (at least minimumBytes); the
    // recording's path, empty when it ended first.
    QString recordingOf(QProcess &program, qint64 minimumBytes);

    std::unique_ptr<QTemporaryDir> m_dataHome;
};

void TestBackendStartup::init()
{
    m_dataHome = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dataHome->isValid());
}

void TestBackendStartup::startOnASmallDisk(QProcess &child, const QString &script, const QStringList &arguments)
{
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QStringLiteral("unshare"),
                QStringList{QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
                            QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                            QStringLiteral("mount -t tmpfs -o size=8m tmpfs \"$0\" || exit 77; ") + script,
                            m_dataHome->path(), QCoreApplication::applicationFilePath()}
                        + arguments);
}

QString TestBackendStartup::databasePath() const
{
    return m_dataHome->filePath(QStringLiteral("Tandemix/Tandemix/tandemix_db.sqlite"));
}

QByteArray TestBackendStartup::databaseBytes() const
{
    QFile file(databasePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool TestBackendStartup::childSaid(QProcess &child, const QByteArray &line, QByteArray &errors)
{
    return QTest::qWaitFor(
                   [&] {
                       errors += child.readAllStandardError();
                       return errors.contains(line) || child.state() == QProcess::NotRunning;
                   },
                   60000)
            && errors.contains(line);
}

bool TestBackendStartup::startChildThatWaits(QProcess &child, const char *line, QByteArray &errors)
{
    startChild(child, {QStringLiteral("--wait-for-start")});
    return childSaid(child, line, errors) && child.state() == QProcess::Running;
}

void TestBackendStartup::startChild(QProcess &child, const QStringList &options, const QStringList &variables)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &variable : variables)
        environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dataHome->path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--start")} + options);
}

QJsonObject TestBackendStartup::start(const QStringList &options, const QStringList &environment)
{
    QProcess child;
    startChild(child, options, environment);
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        qWarning() << "start failed:" << child.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(child.readAllStandardOutput()).object();
}

void TestBackendStartup::firstStartSeedsOnceSecondStartDoesNot()
{
    QVERIFY(!QFile::exists(databasePath()));
    const QJsonObject first = start();
    QVERIFY(!first.isEmpty());
    QVERIFY(QFile::exists(databasePath()));
    QCOMPARE(first.value("events").toArray(), (QJsonArray{"seeded", "completed"}));
    QCOMPARE(first.value("sessions").toArray().size(), 1);
    const QJsonObject session = first.value("sessions").toArray().at(0).toObject();
    QCOMPARE(first.value("seeded").toArray(), QJsonArray{session.value("id")});
    QCOMPARE(session.value("name").toString(), QStringLiteral("Default"));
    const QJsonArray interfaces = session.value("interfaces").toArray();
    QCOMPARE(interfaces.size(), 1);
    QCOMPARE(interfaces.at(0).toObject(), (QJsonObject{{"name", "Demo"},
                                                       {"type", "Simulated"},
                                                       {"configuration", QJsonObject{{"mode", "Realistic"}}},
                                                       {"signals", 0}}));

    const QJsonObject second = start();
    QCOMPARE(second.value("events").toArray(), QJsonArray{"completed"});
    QVERIFY(second.value("seeded").toArray().isEmpty());
    QCOMPARE(second.value("sessions").toArray(), first.value("sessions").toArray());
}

void TestBackendStartup::startAfterAFailedFirstStartStillSeeds()
{
    // What a first start leaves when it fails after creating the file: an empty database file.
    QVERIFY(QDir().mkpath(QFileInfo(databasePath()).absolutePath()));
    QFile leftover(databasePath());
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    const QJsonObject report = start();
    QCOMPARE(report.value("events").toArray(), (QJsonArray{"seeded", "completed"}));
    QCOMPARE(report.value("sessions").toArray().size(), 1);
    QCOMPARE(report.value("sessions").toArray().at(0).toObject().value("name").toString(), QStringLiteral("Default"));
}

void TestBackendStartup::failedStartSaysWhatWhereAndWhy_data()
{
    QTest::addColumn<bool>("folderBlocked");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reason");
    QTest::addRow("garbage in the database file") << false << QStringLiteral("could not be read") << QStringLiteral("not a database");
    QTest::addRow("data folder cannot be made") << true << QStringLiteral("could not be opened or created")
                                                << QStringLiteral("unable to open database file");
}

void TestBackendStartup::failedStartSaysWhatWhereAndWhy()
{
    QFETCH(bool, folderBlocked);
    QFETCH(QString, what);
    QFETCH(QString, reason);
    const QString folder = QFileInfo(databasePath()).absolutePath();
    const QByteArray garbage(4096, '\x7f');
    QString untouched;
    if (folderBlocked) {
        // A file where the data folder belongs: nothing below it can be created, even by root.
        QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
        untouched = folder;
    } else {
        QVERIFY(QDir().mkpath(folder));
        untouched = databasePath();
    }
    QFile file(untouched);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(garbage);
    file.close();

    const QJsonObject report = start();
    const QString message = report.value("lastInitError").toString();
    QCOMPARE(report.value("events").toArray().size(), 2);
    QCOMPARE(report.value("events").toArray().at(0).toString(), QStringLiteral("failed: ") + message);
    QVERIFY2(message.contains(what), qPrintable(message));
    QVERIFY2(message.contains(databasePath()), qPrintable(message));
    QVERIFY2(message.contains(reason, Qt::CaseInsensitive), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("Nothing was changed")), qPrintable(message));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), garbage);
}

void TestBackendStartup::databaseOfANewerVersionIsNotWritten()
{
    QVERIFY(!start().isEmpty());
    {
        QSqlDatabase later = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("later"));
        later.setDatabaseName(databasePath());
        QVERIFY(later.open());
        QVERIFY(QSqlQuery(later).exec(QStringLiteral("PRAGMA user_version = %1").arg(SqliteDataAccess::schemaVersion() + 1)));
        // A table of the later layout that this version would otherwise never know about.
        QVERIFY(QSqlQuery(later).exec(QStringLiteral("DROP TABLE external_logging_sessions")));
        later.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("later"));
    const QByteArray before = databaseBytes();

    const QJsonObject report = start({QStringLiteral("--create-session")});
    const QString message = report.value("lastInitError").toString();
    QCOMPARE(report.value("events").toArray().at(0).toString(), QStringLiteral("failed: ") + message);
    QVERIFY2(message.startsWith(QStringLiteral("The database was written by a newer version of Tandemix.")),
             qPrintable(message));
    QVERIFY2(message.contains(databasePath()), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("Nothing was changed")), qPrintable(message));
    QCOMPARE(databaseBytes(), before);
}

void TestBackendStartup::unwritableDatabaseIsExplained_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("readOnly");
    QTest::addColumn<QString>("reason");
    // In the reasons %1 stands for the database file, %2 for its folder.
    const QString readOnlyFile = QStringLiteral("The database file %1 is read-only.");
    const QString readOnlyFolder = QStringLiteral("The folder %2 holding the database %1 is read-only.");
    const QString removed = QStringLiteral("The database file %1 was removed while Tandemix was running.");
    const QStringList create{QStringLiteral("--create-session")};
    const QStringList saveSignals{QStringLiteral("--save-signals")};
    QTest::addRow("read-only file, session created") << create << QStringLiteral("file") << readOnlyFile;
    QTest::addRow("read-only folder, session created") << create << QStringLiteral("folder") << readOnlyFolder;
    QTest::addRow("removed, session created") << QStringList{"--remove-database", "--create-session"} << QString()
                                              << removed;
    QTest::addRow("read-only file, signal list saved") << saveSignals << QStringLiteral("file") << readOnlyFile;
    QTest::addRow("read-only folder, signal list saved") << saveSignals << QStringLiteral("folder") << readOnlyFolder;
    QTest::addRow("removed, signal list saved") << QStringList{"--remove-database", "--save-signals"} << QString()
                                                << removed;
    QTest::addRow("read-only folder, interface added") << QStringList{"--add-interface"} << QStringLiteral("folder")
                                                       << readOnlyFolder;
    QTest::addRow("read-only file, interface removed") << QStringList{"--remove-interface"} << QStringLiteral("file")
                                                       << readOnlyFile;
}

// The start says why nothing can be kept, and so does each change that the database refuses.
void TestBackendStartup::unwritableDatabaseIsExplained()
{
    QFETCH(QStringList, options);
    QFETCH(QString, readOnly);
    QFETCH(QString, reason);
    QVERIFY(!start().isEmpty());
    const QString folder = QFileInfo(databasePath()).absolutePath();
    const auto restore = qScopeGuard([&folder] {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    if (readOnly == QLatin1String("file"))
        QVERIFY(QFile::setPermissions(databasePath(), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    if (readOnly == QLatin1String("folder"))
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QByteArray before = databaseBytes();
    const QString why = reason.arg(databasePath(), folder);
    // The toast's few words of the same reason.
    const QString brief = readOnly.isEmpty() ? QStringLiteral("the database file was removed")
                                             : QStringLiteral("the database is read-only");

    const QJsonObject report = start(options);
    QCOMPARE(report.value("events").toArray(), QJsonArray{"completed"});
    QJsonArray expected;
    if (!readOnly.isEmpty())
        expected.append(QJsonArray{"Database", "The database cannot be written",
                                   why + QStringLiteral("\n\nNothing you change is kept until this is fixed.")});
    QJsonArray notices = report.value("notices").toArray();
    if (options.contains(QStringLiteral("--create-session"))) {
        expected.append(QJsonArray{"Session", QStringLiteral("Failed to create session: ") + brief, why});
    } else if (options.contains(QStringLiteral("--save-signals"))) {
        expected.append(QJsonArray{"Demo", QStringLiteral("The signal list of Demo was not saved. ") + why, ""});
    } else {
        // The database's own words come first in the detail; the reason ends it.
        const QString title = options.contains(QStringLiteral("--add-interface")) ? QStringLiteral("Failed to add interface")
                                                                                   : QStringLiteral("Failed to remove interface");
        QVERIFY(!notices.isEmpty());
        const QJsonArray last = notices.takeAt(notices.size() - 1).toArray();
        QCOMPARE(last.at(0).toString(), QStringLiteral("Session"));
        QCOMPARE(last.at(1).toString(), title + QStringLiteral(": ") + brief);
        QVERIFY2(last.at(2).toString().endsWith(QStringLiteral("\n\n") + why), qPrintable(last.at(2).toString()));
    }
    QCOMPARE(notices, expected);
    if (!readOnly.isEmpty())
        QCOMPARE(databaseBytes(), before);
}

// Another program holds the database in an exclusive transaction while Tandemix starts: the start
// neither fails nor holds the window; it says why it waits and goes on once the database answers.
void TestBackendStartup::startWaitsForADatabaseThatAnotherProgramHolds()
{
    QVERIFY(!start().isEmpty());
    const OtherProgramConnection holderConnection(QStringLiteral("holder"), databasePath());
    QSqlDatabase holder = holderConnection.database();
    QVERIFY(holder.isOpen());
    QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN EXCLUSIVE")));

    QProcess child;
    QByteArray errors;
    QVERIFY2(startChildThatWaits(child, "the start goes on once it answers", errors), errors.constData());
    QVERIFY(QSqlQuery(holder).exec(QStringLiteral("ROLLBACK")));

    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 0);
    const QJsonObject report = QJsonDocument::fromJson(child.readAllStandardOutput()).object();
    QCOMPARE(report.value("events").toArray(), QJsonArray{"completed"});
    QCOMPARE(report.value("notices").toArray(),
             (QJsonArray{QJsonValue(QJsonArray{"Database", "The database is in use by another program",
                                               databasePath() + QStringLiteral(" is locked by another program. Tandemix "
                                                                               "starts as soon as it can read it.")})}));
    QCOMPARE(report.value("sessions").toArray().size(), 1);
    // The window's start screen says why for as long as the start waits.
    QCOMPARE(report.value("waitReasons").toArray(),
             (QJsonArray{databasePath() + QStringLiteral(" is locked by another program. Tandemix starts as soon as it "
                                                         "can read it."),
                         QString()}));
}

// Another program reads the database while the first session is seeded (the tables were made by an
// earlier start): its commit cannot take the file. The start waits, says so once, and seeds the
// session whole once the reader is done.
void TestBackendStartup::firstSessionIsSeededOnceReadersOfAnotherProgramAreDone()
{
    QVERIFY(!start().isEmpty());
    const OtherProgramConnection readerConnection(QStringLiteral("reader"), databasePath());
    QSqlDatabase reader = readerConnection.database();
    QVERIFY(reader.isOpen());
    for (const char *statement : {"DELETE FROM com_interfaces", "DELETE FROM sessions", "BEGIN",
                                  "SELECT count(*) FROM sqlite_master"}) {
        QSqlQuery query(reader);
        QVERIFY2(query.exec(QLatin1String(statement)), qPrintable(query.lastError().text()));
    }

    QProcess child;
    QByteArray errors;
    QVERIFY2(startChildThatWaits(child, "the start goes on once it answers", errors), errors.constData());
    QVERIFY(QSqlQuery(reader).exec(QStringLiteral("COMMIT")));

    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 0);
    const QJsonObject report = QJsonDocument::fromJson(child.readAllStandardOutput()).object();
    QCOMPARE(report.value("events").toArray(), (QJsonArray{"seeded", "completed"}));
    const QJsonArray sessions = report.value("sessions").toArray();
    QCOMPARE(sessions.size(), 1);
    QCOMPARE(sessions.at(0).toObject().value("name").toString(), QStringLiteral("Default"));
    QCOMPARE(sessions.at(0).toObject().value("interfaces").toArray(),
             (QJsonArray{QJsonObject{{"name", "Demo"},
                                     {"type", "Simulated"},
                                     {"configuration", QJsonObject{{"mode", "Realistic"}}},
                                     {"signals", 0}}}));
    QCOMPARE(report.value("notices").toArray().size(), 1);
    QCOMPARE(report.value("waitReasons").toArray().size(), 2);
}

// A start while the copy of the program closed last still finishes its recordings and archives on
// the same database: the start says why it waits and goes on once that copy has ended, rather than
// converting the same recordings or judging its runs beside it.
void TestBackendStartup::startWaitsForTheCopyClosedLastToEnd()
{
    QVERIFY(!start().isEmpty());
    auto closing = std::make_unique<ClosingLock>(databasePath());
    QVERIFY(closing->hold());

    QProcess child;
    QByteArray errors;
    QVERIFY2(startChildThatWaits(child, "the start goes on once it has ended", errors), errors.constData());
    closing.reset();

    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 0);
    const QJsonObject report = QJsonDocument::fromJson(child.readAllStandardOutput()).object();
    QCOMPARE(report.value("events").toArray(), QJsonArray{"completed"});
    QCOMPARE(report.value("sessions").toArray().size(), 1);
    const QString reason = QStringLiteral("The Tandemix closed last is still finishing its recordings. This start goes "
                                          "on as soon as it has ended.");
    QCOMPARE(report.value("waitReasons").toArray(), (QJsonArray{reason, QString()}));
}

// The program itself, closed while another program holds its settings file (as a backup or a second
// window of the desktop's settings tool may): its close cannot end before it has saved the window's
// state, and a start meanwhile waits for it to end.
void TestBackendStartup::closingProgramHoldsAStartUntilItHasEnded()
{
    const QString program = QDir(QStringLiteral(TANDEMIX_PLUGIN_DIR)).filePath(QStringLiteral("../tandemix"));
    QVERIFY2(QFile::exists(program), qPrintable(program));
    const QString configHome = m_dataHome->filePath(QStringLiteral("config"));
    const QString settingsPath = configHome + QStringLiteral("/Tandemix/Tandemix.conf");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dataHome->path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    QProcess tandemix;
    tandemix.setProcessEnvironment(environment);
    tandemix.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tandemix.start(program, {});
    QVERIFY(tandemix.waitForStarted(10000));
    const auto stop = qScopeGuard([&tandemix] {
        tandemix.kill();
        tandemix.waitForFinished(10000);
    });
    // The first session is made and shown, and the dashboard's background has its first values: the
    // program writes no settings any more until it closes. Its last write may still hold the lock as
    // its values can be read already, and the dashboard is made (and writes) when the machine lets it.
    QLockFile settingsHeld(settingsPath + QStringLiteral(".lock"));
    QVERIFY(QTest::qWaitFor(
            [&] {
                if (tandemix.state() == QProcess::NotRunning)
                    return true;
                const QSettings settings(settingsPath, QSettings::IniFormat);
                return settings.value(QStringLiteral("session/activeSessionId")).toInt() > 0
                        && settings.contains(QStringLiteral("dashboard/background/mode")) && settingsHeld.tryLock(0);
            },
            120000));
    QCOMPARE(tandemix.state(), QProcess::Running);
    QVERIFY(settingsHeld.isLocked());
    // Kept young, so that the program never takes it for one left by a program that ended.
    QTimer keepYoung;
    QObject::connect(&keepYoung, &QTimer::timeout, [&settingsHeld] {
        QFile lock(settingsHeld.fileName());
        if (lock.open(QIODevice::ReadOnly))
            lock.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
    });
    keepYoung.start(1000);
    tandemix.terminate();
    const QString mark = ClosingLock::markPath(databasePath());
    QVERIFY2(QTest::qWaitFor([&] { return QFileInfo::exists(mark) || tandemix.state() == QProcess::NotRunning; }, 60000)
                     && tandemix.state() == QProcess::Running,
             "the closing program does not mark the database");

    QProcess child;
    QByteArray errors;
    QVERIFY2(startChildThatWaits(child, "the start goes on once it has ended", errors), errors.constData());
    keepYoung.stop();
    settingsHeld.unlock();
    QVERIFY(tandemix.waitForFinished(60000));
    QCOMPARE(tandemix.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(mark));

    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 0);
    const QJsonObject report = QJsonDocument::fromJson(child.readAllStandardOutput()).object();
    QCOMPARE(report.value("events").toArray(), QJsonArray{"completed"});
    QCOMPARE(report.value("waitReasons").toArray().first().toString(),
             QStringLiteral("The Tandemix closed last is still finishing its recordings. This start goes on as soon as "
                            "it has ended."));
}

void TestBackendStartup::startProgram(QProcess &program, bool recording)
{
    const QString path = QDir(QStringLiteral(TANDEMIX_PLUGIN_DIR)).filePath(QStringLiteral("../tandemix"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dataHome->path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dataHome->filePath(QStringLiteral("config")));
    if (recording)
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TANDEMIX_RECORDING_PRELOAD));
    program.setProcessEnvironment(environment);
    // The driver speaks on standard output; the log of a program that is not read goes to the test's.
    program.setProcessChannelMode(recording ? QProcess::ForwardedErrorChannel : QProcess::SeparateChannels);
    program.start(path, {});
}

QString TestBackendStartup::recordingOf(QProcess &program, qint64 minimumBytes)
{
    QString path;
    const bool saidOrEnded = QTest::qWaitFor(
            [&] {
                while (program.canReadLine()) {
                    const QList<QByteArray> words = program.readLine().trimmed().split(' ');
                    if (words.size() == 3 && words.at(0) == "recorded" && words.at(1).toLongLong() >= minimumBytes)
                        path = QString::fromUtf8(words.at(2));
                }
                return !path.isEmpty() || program.state() == QProcess::NotRunning;
            },
            120000);
    return saidOrEnded ? path : QString();
}

// The program started again while it records on the same data folder (a second click on the
// launcher): the second start says that Tandemix is already running, has the running copy bring its
// window forward and changes nothing; it neither takes the live run for one left over nor converts
// the recording as far as it got. The recording is archived whole when the running copy stops it, and
// a start after that copy's window has closed is no second copy: it starts.
void TestBackendStartup::secondStartBesideARecordingCopyChangesNothing()
{
    QProcess first;
    startProgram(first, true);
    const auto stopFirst = qScopeGuard([&first] {
        first.kill();
        first.waitForFinished(10000);
    });
    const QString recording = recordingOf(first, 1);
    QVERIFY2(!recording.isEmpty(), "the first copy does not record");
    const QString runId = QFileInfo(recording).dir().dirName();
    const QString done = recording + QStringLiteral(".done");
    QCOMPARE(storedRunStatus(databasePath(), runId), QStringLiteral("Active"));

    QProcess second;
    startProgram(second, false);
    const auto stopSecond = qScopeGuard([&second] {
        second.kill();
        second.waitForFinished(10000);
    });
    QByteArray said;
    QVERIFY(QTest::qWaitFor(
            [&] {
                said += second.readAllStandardError();
                return said.contains("Tandemix is already running") || second.state() == QProcess::NotRunning
                        || storedRunStatus(databasePath(), runId) != QLatin1String("Active") || QFileInfo::exists(done);
            },
            120000));
    QVERIFY2(said.contains("Tandemix is already running on " + QFileInfo(databasePath()).absolutePath().toUtf8()),
             said.constData());
    QVERIFY2(said.contains("and brought its window forward"), said.constData());
    QCOMPARE(storedRunStatus(databasePath(), runId), QStringLiteral("Active"));
    QVERIFY(!QFileInfo::exists(done));
    QCOMPARE(second.state(), QProcess::Running); // saying so until the user closes its window
    second.terminate();
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    // The first copy records on, and its recording becomes whole once it is stopped.
    const qint64 recordedBefore = QFileInfo(recording).size();
    QVERIFY(!recordingOf(first, recordedBefore + 1).isEmpty());
    first.write("stop\n");
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(done) || first.state() == QProcess::NotRunning; }, 120000));
    QFile doneFile(done);
    QVERIFY2(doneFile.open(QIODevice::ReadOnly), qPrintable(done));
    const QJsonObject archived = QJsonDocument::fromJson(doneFile.readAll()).object();
    Log::TdmxReader reader;
    QVERIFY2(reader.open(recording), qPrintable(reader.error()));
    QVERIFY(reader.hasEndMarker());
    QCOMPARE(archived.value(QStringLiteral("rows")).toInteger(), reader.dataRows());
    QCOMPARE(storedRunStatus(databasePath(), runId), QStringLiteral("Completed"));

    // Its window closed, the first copy no longer holds the data folder, as it ends or has ended.
    first.terminate();
    const QString running = RunningCopy::lockPath(databasePath());
    QVERIFY(QTest::qWaitFor(
            [&] {
                const int fd = ::open(QFile::encodeName(running).constData(), O_RDONLY | O_CLOEXEC);
                const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
                if (fd >= 0)
                    ::close(fd);
                return free;
            },
            60000));
    QProcess third;
    startProgram(third, true);
    const auto stopThird = qScopeGuard([&third] {
        third.kill();
        third.waitForFinished(10000);
    });
    const QString nextRecording = recordingOf(third, 1);
    QVERIFY2(!nextRecording.isEmpty(), "a start after the first copy's window closed does not record");
    QVERIFY(nextRecording != recording);
    QVERIFY(first.state() == QProcess::NotRunning || first.waitForFinished(60000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
}

// SIGTERM ends the program while it records and while another thread uses its window's graphics
// for good (a video sink stuck as it is handed them). The end waits for that use only so long and
// leaves the window standing rather than take the graphics from under it; everything else ends in
// order: the recording closed whole, the run's end stored as the quit's, the data folder let go.
void TestBackendStartup::endOfAWindowWhoseGraphicsStayInUseIsBoundedAndLosesNothing()
{
    QProcess program;
    startProgram(program, true);
    const auto stop = qScopeGuard([&program] {
        program.kill();
        program.waitForFinished(10000);
    });
    const QString recording = recordingOf(program, 1);
    QVERIFY2(!recording.isEmpty(), "the program does not record");
    const QString runId = QFileInfo(recording).dir().dirName();
    program.write("hold the graphics\n");
    bool held = false;
    QVERIFY(QTest::qWaitFor(
            [&] {
                // Every line read, also those after "held": one left unread would stay readable.
                while (program.canReadLine()) {
                    if (program.readLine().trimmed() == "held")
                        held = true;
                }
                return held || program.state() == QProcess::NotRunning;
            },
            60000));
    QVERIFY(held);

    program.terminate();
    QVERIFY2(program.waitForFinished(120000), "the end waits for the window's graphics without bound");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    Log::TdmxReader reader;
    QVERIFY2(reader.open(recording), qPrintable(reader.error()));
    QVERIFY(reader.hasEndMarker());
    QCOMPARE(storedRunStatus(databasePath(), runId), QStringLiteral("Completed"));
    QVERIFY(!QFileInfo::exists(ClosingLock::markPath(databasePath())));
}

void TestBackendStartup::markOfNoClosingCopyHoldsNoStart_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<bool>("folderReadOnly");
    // The mark is left by the start itself, naming its own process.
    QTest::addColumn<bool>("namesTheStart");
    // The mark lies where the kernel keeps no locks: only what the mark says tells.
    QTest::addColumn<bool>("withoutKernelLocks");
    const qint64 self = QCoreApplication::applicationPid();
    const QString thisProgram = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString host = QSysInfo::machineHostName();
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    const qint64 gone = ended.waitForStarted() ? ended.processId() : 0;
    ended.waitForFinished();

    QTest::addRow("empty") << QByteArray() << false << false << false << false;
    // What this process would hold, had it closed: read, it would hold the start.
    QTest::addRow("unreadable") << closingMarkOf(self, thisProgram, host) << true << false << false << false;
    QTest::addRow("process of another program") << closingMarkOf(self, QStringLiteral("tandemix"), host) << false
                                                << false << false << false;
    QTest::addRow("another machine") << closingMarkOf(self, thisProgram, QStringLiteral("elsewhere.invalid")) << false
                                     << false << false << false;
    QTest::addRow("process gone, folder read-only") << closingMarkOf(gone, QStringLiteral("tandemix"), host) << false
                                                    << true << false << false;
    // A copy killed as it closed at a shutdown, whose process id the start after the restart was given
    // again (as in a pid namespace, where every start is pid 1).
    for (bool withoutKernelLocks : {false, true}) {
        QTest::addRow("this start's own process id%s", withoutKernelLocks ? ", no kernel locks" : "")
                << QByteArray() << false << false << true << withoutKernelLocks;
    }
    // A copy killed as it closed before the machine restarted; its process id now belongs to another
    // running process of the same program (this one).
    for (bool withoutKernelLocks : {false, true}) {
        QTest::addRow("another boot%s", withoutKernelLocks ? ", no kernel locks" : "")
                << closingMarkOf(self, thisProgram, host, "another-boot") << false << false << false << withoutKernelLocks;
    }
}

// A mark that no copy still closing on this machine holds, left for instance by a copy that was
// killed or lost its power as it closed: the start does not wait for it and removes it, or, where
// it cannot, says which file it is and why it stays, and goes on as it does in a read-only folder.
void TestBackendStartup::markOfNoClosingCopyHoldsNoStart()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, unreadable);
    QFETCH(bool, folderReadOnly);
    QFETCH(bool, namesTheStart);
    QFETCH(bool, withoutKernelLocks);
    QVERIFY(!start().isEmpty());
    const QString folder = QFileInfo(databasePath()).absolutePath();
    const QString mark = ClosingLock::markPath(databasePath());
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::setPermissions(mark, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    });
    if (!namesTheStart)
        QVERIFY(leaveClosingMark(mark, content));
    if (unreadable)
        QVERIFY(QFile::setPermissions(mark, {}));
    if (folderReadOnly)
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    const QJsonObject report = start(namesTheStart ? QStringList{QStringLiteral("--closing-mark-of-this-process")}
                                                   : QStringList{},
                                     withoutKernelLocks ? withoutKernelLocksOnTheMark() : QStringList{});
    QCOMPARE(report.value("events").toArray(), QJsonArray{"completed"});
    QCOMPARE(report.value("waitReasons").toArray(), QJsonArray{});
    const QJsonArray notices = report.value("notices").toArray();
    QCOMPARE(QFileInfo::exists(mark), folderReadOnly);
    if (!folderReadOnly) {
        QCOMPARE(notices, QJsonArray{});
        return;
    }
    QCOMPARE(notices.size(), 2);
    const QJsonArray leftBehind = notices.at(0).toArray();
    QCOMPARE(leftBehind.at(0).toString(), QStringLiteral("Database"));
    QCOMPARE(leftBehind.at(1).toString(), QStringLiteral("A file left by an earlier Tandemix cannot be removed"));
    const QString detail = leftBehind.at(2).toString();
    QVERIFY2(detail.startsWith(mark + QStringLiteral(" marks a Tandemix that is still closing")), qPrintable(detail));
    QVERIFY2(detail.contains(QStringLiteral("It cannot be removed: ") + qt_error_string(EACCES)), qPrintable(detail));
    QCOMPARE(notices.at(1).toArray().at(1).toString(), QStringLiteral("The database cannot be written"));
}

// A named pipe where the closing mark belongs (made by hand or by another program) holds neither a
// start nor a close: reading it would wait for a writer for ever. The start names it and goes on; a
// close leaves the database unmarked; the pipe stays, as it is no file of the program.
void TestBackendStartup::namedPipeInPlaceOfTheMarkIsNamedAndPassed()
{
    QVERIFY(!start().isEmpty());
    const QString mark = ClosingLock::markPath(databasePath());
    QVERIFY(::mkfifo(QFile::encodeName(mark).constData(), 0600) == 0);

    const QJsonObject report = start();
    QCOMPARE(report.value("events").toArray(), QJsonArray{"completed"});
    QCOMPARE(report.value("waitReasons").toArray(), QJsonArray{});
    const QJsonArray notices = report.value("notices").toArray();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.at(0).toArray().at(1).toString(), QStringLiteral("A file beside the database is in the way"));
    const QString detail = notices.at(0).toArray().at(2).toString();
    QVERIFY2(detail.startsWith(mark + QStringLiteral(" is a named pipe, not a file that Tandemix writes")), qPrintable(detail));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not mark the database as closing")));
    QVERIFY(!ClosingLock(databasePath()).hold());
    QVERIFY(QFileInfo(mark).exists());
}

// A closing mark that a copy killed as it closed left open to others, whose lock a process of another
// user has taken since: the start does not wait for it, names whose it is and removes it.
void TestBackendStartup::markHeldByAnotherUserHoldsNoStart()
{
    if (!AnotherUser::available())
        QSKIP(AnotherUser::Unavailable);
    QVERIFY(!start().isEmpty());
    QVERIFY(AnotherUser::letEnter(m_dataHome->path()));
    const QString mark = ClosingLock::markPath(databasePath());
    QVERIFY(leaveClosingMark(mark, closingMarkOf(QCoreApplication::applicationPid(), QStringLiteral("tandemix"),
                                                 QSysInfo::machineHostName())));
    QVERIFY(QFile::setPermissions(mark, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                | QFileDevice::ReadOther));
    QProcess other;
    const auto stop = qScopeGuard([&other] {
        other.closeWriteChannel();
        other.waitForFinished(60000);
    });
    AnotherUser::start(other, QStringLiteral(TANDEMIX_PEER_PROCESS), {QStringLiteral("lock"), mark}, m_dataHome->path());
    QVERIFY(QTest::qWaitFor([&] { return other.canReadLine() || other.state() == QProcess::NotRunning; }, 60000));
    QCOMPARE(other.readLine().trimmed(), QByteArray("held"));

    const QJsonObject report = start();
    QCOMPARE(report.value("events").toArray(), QJsonArray{"completed"});
    QCOMPARE(report.value("waitReasons").toArray(), QJsonArray{});
    const QJsonArray told{"Database", "A file beside the database is held by another user",
                          mark + QStringLiteral(" marks a Tandemix that is still closing, but a process of the user "
                                                "nobody holds it, not a Tandemix of yours. This start does not wait "
                                                "for it.")};
    QCOMPARE(report.value("notices").toArray(), QJsonArray{QJsonValue(told)});
    QVERIFY(!QFileInfo::exists(mark));
}

void TestBackendStartup::changeWaitingAtQuitIsNamedOnlyWhileNotStored_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("storedBy");
    QTest::addColumn<bool>("namedAtExit");
    QTest::addColumn<bool>("announced");
    const QString folder = QStringLiteral("folder");
    QTest::addRow("a folder never stored") << folder << QString() << true << true;
    QTest::addRow("the settings, stored as the lock ends during the exit") << QStringLiteral("settings")
                                                                           << QStringLiteral("exit") << false << false;
    QTest::addRow("a folder stored by another program that writes on") << folder << QStringLiteral("writer") << false
                                                                       << false;
    QTest::addRow("a folder stored by another program after the quit") << folder << QStringLiteral("after the quit")
                                                                       << true << false;
    // The exit's look at whether it was stored meets the held database: a read that came back empty
    // would look like the emptied list.
    QTest::addRow("a signal list emptied, never stored") << QStringLiteral("signal list") << QString() << true << true;
}

// SIGTERM while a change (the session's settings, a folder added to the recordings, or a signal list
// emptied) waits for a database another program holds. The quit waits its bounded time; what is then
// still not in the database is logged and noted, and the next start (only that one) names it. A change that is in the
// database by then is neither: stored by the quit's last attempt once the lock ends (whether or not a
// probe has seen the lock end), or the same change stored by the other program, before the quit's
// end (it writes on, letting readers in) or after it.
void TestBackendStartup::changeWaitingAtQuitIsNamedOnlyWhileNotStored()
{
    QFETCH(QString, change);
    QFETCH(QString, storedBy);
    QFETCH(bool, namedAtExit);
    QFETCH(bool, announced);
    QVERIFY(!start().isEmpty());
    const QString folder = m_dataHome->filePath(QStringLiteral("recordings elsewhere"));
    const bool settings = change == QLatin1String("settings");
    const bool signalList = change == QLatin1String("signal list");
    const QString what = settings     ? QStringLiteral("The settings of session \"Default\"")
                         : signalList ? QStringLiteral("The signal list of Demo")
                                      : QStringLiteral("The folder %1 added to the recordings").arg(folder);
    const auto release = qScopeGuard([] { DatabaseHolder::release(); });
    const auto asTheHolder = [](const QString &statement, const QString &value = QString()) {
        QSqlQuery query(QSqlDatabase::database(DatabaseHolder::connectionName, false));
        query.prepare(statement);
        if (!value.isNull())
            query.addBindValue(value);
        return query.exec();
    };
    const QString storeFolder = QStringLiteral("INSERT INTO external_logging_sessions (path) VALUES (?)");

    QProcess child;
    startChild(child, {settings     ? QStringLiteral("--quit-with-settings-waiting")
                       : signalList ? QStringLiteral("--quit-with-signals-waiting")
                                    : QStringLiteral("--quit-with-a-change-waiting"),
                       folder});
    QByteArray errors;
    const auto said = [&](const QByteArray &text) { return childSaid(child, text, errors); };
    QVERIFY2(said("initialised"), errors.constData());
    QVERIFY(DatabaseHolder::hold(databasePath()));
    if (storedBy == QLatin1String("writer")) {
        // It stores the same folder and goes on writing: readers get in, other writers do not.
        QVERIFY(asTheHolder(storeFolder, folder));
        QVERIFY(asTheHolder(QStringLiteral("COMMIT")));
        QVERIFY(asTheHolder(QStringLiteral("BEGIN IMMEDIATE")));
    }
    child.write("held\n");
    QVERIFY2(said("changes waiting: 1"), errors.constData());
    child.terminate();
    if (storedBy == QLatin1String("exit")) {
        // Let go once the event loop, with its probe of the lock, has ended.
        QVERIFY2(said("quitting"), errors.constData());
        QVERIFY(DatabaseHolder::release());
    }
    QVERIFY(child.waitForFinished(60000));
    errors += child.readAllStandardError();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    if (namedAtExit) {
        QVERIFY2(errors.contains("1 change(s) waiting for the database could not be stored; the next start names them:"),
                 errors.constData());
        QVERIFY2(errors.contains("  - " + what.toUtf8()), errors.constData());
    } else {
        QVERIFY2(!errors.contains("could not be stored"), errors.constData());
    }
    if (storedBy == QLatin1String("after the quit"))
        QVERIFY(asTheHolder(storeFolder, folder) && asTheHolder(QStringLiteral("COMMIT")));
    DatabaseHolder::release();
    QCOMPARE(QFile::exists(QFileInfo(databasePath()).dir().filePath(QStringLiteral("unstored-changes.json"))),
             namedAtExit);

    const QJsonObject next = start();
    QCOMPARE(next.value("events").toArray(), QJsonArray{"completed"});
    const QJsonArray lost{QJsonValue(QJsonArray{
            "Database", QStringLiteral("A change was not stored when Tandemix last quit: ") + what,
            QStringLiteral("Another program held the database until Tandemix had quit, so these changes were "
                           "lost:\n- ")
                    + what + QStringLiteral("\n\nMake them again if you still need them.")})};
    QCOMPARE(next.value("notices").toArray(), announced ? lost : QJsonArray{});
    QCOMPARE(start().value("notices").toArray(), QJsonArray{});
    if (storedBy.isEmpty())
        return;
    // What the quit did not name is really stored.
    const OtherProgramConnection readerConnection(QStringLiteral("reader"), databasePath());
    QSqlQuery stored(readerConnection.database());
    if (settings) {
        QVERIFY(stored.exec(QStringLiteral("SELECT configuration FROM com_interfaces WHERE instance_name = 'Demo'")));
        QVERIFY(stored.next());
        QCOMPARE(QJsonDocument::fromJson(stored.value(0).toString().toUtf8()).object().value("mode").toString(),
                 QStringLiteral("Predictable"));
    } else {
        QVERIFY(stored.prepare(QStringLiteral("SELECT COUNT(*) FROM external_logging_sessions WHERE path = ?")));
        stored.addBindValue(folder);
        QVERIFY(stored.exec() && stored.next());
        QCOMPARE(stored.value(0).toInt(), 1);
    }
}

void TestBackendStartup::quitQuestionNamesWhyChangesWait_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("canWait");
    // In the reasons %1 stands for the database file, %2 for its folder.
    const QString cannot = QStringLiteral(" Until that is put right, these cannot be stored:");
    QTest::addRow("held by another program") << QStringLiteral("held")
                                             << QStringLiteral("Another program holds the database, so these are not "
                                                               "stored yet:")
                                             << true;
    QTest::addRow("full disk") << QStringLiteral("full")
                               << QStringLiteral("The disk holding the database %1 is full.") + cannot << false;
    QTest::addRow("read-only folder") << QStringLiteral("read-only folder")
                                      << QStringLiteral("The folder %2 holding the database %1 is read-only.") + cannot
                                      << false;
}

// The quit ends a recording whose end the database refuses. The question that the quit asks names
// the recording's end and the real cause, and offers to wait only where a wait can end: another
// program's hold ends when it lets go; no wait empties a full disk or makes a folder writable.
void TestBackendStartup::quitQuestionNamesWhyChangesWait()
{
    QFETCH(QString, cause);
    QFETCH(QString, reason);
    QFETCH(bool, canWait);
    QProcess child;
    if (cause == QLatin1String("full")) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dataHome->path());
        child.setProcessEnvironment(environment);
        startOnASmallDisk(child, QStringLiteral("exec \"$1\" --start --ask-to-quit full"));
    } else {
        QVERIFY(!start().isEmpty());
        startChild(child, {QStringLiteral("--ask-to-quit"), cause});
    }
    QVERIFY(child.waitForFinished(60000));
    const QByteArray errors = child.readAllStandardError();
    if (child.exitCode() == 77)
        QSKIP(qPrintable(QStringLiteral("no private tmpfs can be mounted here: ") + QString::fromLocal8Bit(errors)));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, errors.constData());
    const QJsonObject question = QJsonDocument::fromJson(child.readAllStandardOutput()).object();

    const QJsonArray changes = question.value("changes").toArray();
    QCOMPARE(changes.size(), 1);
    QVERIFY2(changes.at(0).toString().startsWith(QStringLiteral("The end of recording \"Log - ")),
             qPrintable(changes.at(0).toString()));
    reason.replace(QStringLiteral("%1"), databasePath()).replace(QStringLiteral("%2"), QFileInfo(databasePath()).absolutePath());
    QCOMPARE(question.value("reason").toString(), reason);
    QCOMPARE(question.value("canWait"), QJsonValue(canWait));
}

void TestBackendStartup::recordingStoppedByAQuitThatCouldNotStoreItsEndIsCompleted_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("refusal");
    // In the refusals %1 stands for the database file, %2 for its folder.
    QTest::addRow("full disk") << QStringLiteral("--on-a-full-disk")
                               << QStringLiteral("The disk holding the database %1 is full.");
    QTest::addRow("read-only folder") << QStringLiteral("--read-only-at-quit")
                                      << QStringLiteral("The folder %2 holding the database %1 is read-only.");
}

// A quit (SIGTERM) while "Demo" records onto a disk of its own, as the disk of the database fills up
// or its folder turns read-only: the recording is stopped and its file closed in order, but the
// run's end can be stored neither in the database nor in a note beside it. The exit says so, and the
// next start tells it as it was: the run was stopped, not cut off by a crash, and ended with its last
// sample; the user is not told that Tandemix closed while it was still recording.
void TestBackendStartup::recordingStoppedByAQuitThatCouldNotStoreItsEndIsCompleted()
{
    QFETCH(QString, cause);
    QFETCH(QString, refusal);
    QTemporaryDir logHome;
    QVERIFY(logHome.isValid());
    QProcess child;
    QString errors;
    QJsonObject next;
    if (cause == QLatin1String("--on-a-full-disk")) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dataHome->path());
        child.setProcessEnvironment(environment);
        startOnASmallDisk(child,
                          QStringLiteral("\"$1\" --start --quit-while-recording --into \"$2\" --on-a-full-disk || exit $?; "
                                         "cd \"$0/Tandemix/Tandemix\" && ls unstored-changes.json* >&2; rm filler; "
                                         "exec \"$1\" --start"),
                          {logHome.path()});
        QVERIFY(child.waitForFinished(120000));
        errors = QString::fromLocal8Bit(child.readAllStandardError());
        if (child.exitCode() == 77)
            QSKIP(qPrintable(QStringLiteral("no private tmpfs can be mounted here: ") + errors));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(errors));
        next = QJsonDocument::fromJson(child.readAllStandardOutput()).object();
    } else {
        startChild(child, {QStringLiteral("--quit-while-recording"), QStringLiteral("--into"), logHome.path(), cause});
        QVERIFY(child.waitForFinished(120000));
        QVERIFY(QFile::setPermissions(QFileInfo(databasePath()).absolutePath(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        errors = QString::fromLocal8Bit(child.readAllStandardError());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(errors));
        next = start();
    }

    const QRegularExpressionMatch recording = QRegularExpression(QStringLiteral("recording ([0-9a-f-]{36})\n")).match(errors);
    QVERIFY2(recording.hasMatch(), qPrintable(errors));
    const QString runId = recording.captured(1);
    refusal.replace(QStringLiteral("%1"), databasePath()).replace(QStringLiteral("%2"), QFileInfo(databasePath()).absolutePath());
    QVERIFY2(errors.contains(refusal), qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("the state of 1 recording(s) could not be stored, nor noted for the next "
                                            "start; the next start finds it still active and ends it as its recording "
                                            "files show")),
             qPrintable(errors));
    QVERIFY2(!errors.contains(QStringLiteral("the next start stores it")), qPrintable(errors));
    // No note, and nothing half written of one.
    QVERIFY2(!errors.contains(QRegularExpression(QStringLiteral("^unstored-changes.json"), QRegularExpression::MultilineOption)),
             qPrintable(errors));
    QVERIFY(QDir(QFileInfo(databasePath()).absolutePath()).entryList({QStringLiteral("unstored-changes.json*")}).isEmpty());

    // The recording was closed in order; its last sample is when the run ended.
    const QStringList recordings = QDir(Log::runDirectory(logHome.path(), runId)).entryList({QStringLiteral("*.tdmx")});
    QCOMPARE(recordings, QStringList{QStringLiteral("Demo-000.tdmx")});
    Log::TdmxReader reader;
    QVERIFY2(reader.open(QDir(Log::runDirectory(logHome.path(), runId)).filePath(recordings.first())),
             qPrintable(reader.error()));
    QCOMPARE(reader.status(), Log::TdmxReader::Status::Complete);
    QVERIFY(reader.dataRows() > 0);
    const qint64 lastSample = reader.lastDataTUs() / 1000000;

    QCOMPARE(next.value("events").toArray(), QJsonArray{"completed"});
    QCOMPARE(next.value("runs").toArray(),
             (QJsonArray{QJsonObject{{"id", runId},
                                     {"status", int(Enums::LoggingSessionStatus::Completed)},
                                     {"end", lastSample},
                                     {"events", QJsonArray{"Started: Logging enabled by user",
                                                           "Completed: Stopped, but its end could not be stored then; "
                                                           "the end is taken from its recording files."}}}}));
    const QJsonArray notices = next.value("notices").toArray();
    QVERIFY2(std::none_of(notices.cbegin(), notices.cend(),
                          [](const QJsonValue &notice) {
                              return notice.toArray().at(0).toString() == QLatin1String("Recording");
                          }),
             QJsonDocument(notices).toJson().constData());
}

QString TestBackendStartup::leaveRunActive(const QString &logRoot, qint64 startSecs, const RecordingShapes &recordings,
                                           qint64 rows, const QString &status)
{
    const QString runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        const OtherProgramConnection writer(QStringLiteral("writer"), databasePath());
        QSqlQuery insert(writer.database());
        if (!insert.prepare(QStringLiteral(
                    "INSERT INTO logging_sessions (session_id, parent_session_id, name, start_time, end_time, status, "
                    "measurement, logging_config_json, tags_json, notes) VALUES (?, 1, 'Log - left', ?, NULL, ?, "
                    "'host', ?, '{}', NULL)")))
            return QString();
        insert.addBindValue(runId);
        insert.addBindValue(startSecs);
        insert.addBindValue(status);
        insert.addBindValue(QString::fromUtf8(QJsonDocument(QJsonObject{{"enabled", true},
                                                                        {"filePath", logRoot},
                                                                        {"selectedSignals", QJsonArray{}}})
                                                      .toJson(QJsonDocument::Compact)));
        if (!insert.exec()) {
            qWarning() << "the run was not stored:" << insert.lastError().text();
            return QString();
        }
    }
    const QDir runFolder(Log::runDirectory(logRoot, runId));
    if (!QDir().mkpath(runFolder.path()))
        return QString();
    for (qsizetype i = 0; i < recordings.size(); ++i) {
        RecordingFixture recording;
        recording.runId = runId;
        recording.interfaceName = QStringLiteral("Probe%1").arg(i);
        recording.firstTimeUs = (startSecs + recordings.at(i).first) * 1000000;
        recording.rows = rows;
        recording.closed = recordings.at(i).second;
        if (!recording.write(runFolder.filePath(Log::recordingFileName(recording.interfaceName, 0))))
            return QString();
    }
    return runId;
}

void TestBackendStartup::runLeftActiveEndsAsItsRecordingsShow_data()
{
    // The run's recordings, and its expected status and end (seconds after its start, or none).
    QTest::addColumn<RecordingShapes>("recordings");
    QTest::addColumn<qint64>("rows"); // of each recording, a millisecond apart
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonValue>("end");
    const int completed = int(Enums::LoggingSessionStatus::Completed);
    const int interrupted = int(Enums::LoggingSessionStatus::Interrupted);
    QTest::addRow("every recording closed in order")
            << RecordingShapes{{10, true}, {40, true}, {25, true}} << qint64(500) << completed << QJsonValue(40);
    QTest::addRow("one recording cut off")
            << RecordingShapes{{10, true}, {40, false}} << qint64(500) << interrupted << QJsonValue(40);
    QTest::addRow("no recording") << RecordingShapes{} << qint64(500) << interrupted << QJsonValue();
    QTest::addRow("samples taken before the start")
            << RecordingShapes{{-30, true}} << qint64(500) << completed << QJsonValue(0);
    // Read to its last record, which takes a while: the start does not hold the window for it.
    QTest::addRow("a long recording cut off")
            << RecordingShapes{{40, false}} << qint64(1'000'000) << interrupted << QJsonValue(40 + 999);
}

// A run still marked active at a start was either stopped while its end could not be stored, or cut
// short by a crash, a kill, a power cut or a full disk. Its recording files tell which: only when
// every one of them ends with the end marker was the run stopped. Either way it ends with the last
// sample of any of them, and only a run that was cut short is announced as interrupted, saying what
// its files show and no cause they cannot show. The files are read while the event loop turns.
void TestBackendStartup::runLeftActiveEndsAsItsRecordingsShow()
{
    QFETCH(RecordingShapes, recordings);
    QFETCH(qint64, rows);
    QFETCH(int, status);
    QFETCH(QJsonValue, end);
    QVERIFY(!start().isEmpty());

    const qint64 startSecs = QDateTime::currentSecsSinceEpoch() - 3600;
    QTemporaryDir logRoot;
    QVERIFY(logRoot.isValid());
    const QString runId = leaveRunActive(logRoot.path(), startSecs, recordings, rows);
    QVERIFY(!runId.isEmpty());

    // The read of the first recording waits for the first turn of the event loop: a read that held
    // the loop up would still keep the order of the start's end and that turn, but not this.
    QStringList options{QStringLiteral("--note-first-turn")};
    if (!recordings.isEmpty())
        options << QStringLiteral("--hold-the-read") << firstRecordingOf(logRoot.path(), runId);
    const QJsonObject next = start(options);
    QCOMPARE(next.value("events").toArray(), QJsonArray{"completed"});
    QCOMPARE(next.value("firstTurn").toString(), QStringLiteral("before the start ended"));
    // A read held until that turn is under way then; the read of a run without recordings may or may
    // not have ended by then, as the machine is busy or not.
    if (!recordings.isEmpty())
        QVERIFY(next.value("readingAtFirstTurn").toBool());
    const QString dataEnd =
            end.isNull() ? QString()
                         : QDateTime::fromSecsSinceEpoch(startSecs + end.toInteger(), Qt::UTC).toString(Qt::ISODate);
    const QString details = status == int(Enums::LoggingSessionStatus::Completed)
            ? QStringLiteral("Completed: Stopped, but its end could not be stored then; the end is taken from its "
                             "recording files.")
            : end.isNull() ? QStringLiteral("Interrupted: Still marked active at startup; no recording file of it holds data.")
                           : interruptedAtStartup(dataEnd);
    QCOMPARE(next.value("runs").toArray(),
             (QJsonArray{QJsonObject{{"id", runId},
                                     {"status", status},
                                     {"end", end.isNull() ? QJsonValue() : QJsonValue(startSecs + end.toInteger())},
                                     {"events", QJsonArray{details}}}}));
    QJsonArray told;
    for (const QJsonValue &notice : next.value("notices").toArray()) {
        if (notice.toArray().at(0).toString() == QLatin1String("Recording"))
            told.append(notice.toArray().at(1));
    }
    QCOMPARE(told, status == int(Enums::LoggingSessionStatus::Completed) ? QJsonArray{}
                                                                          : QJsonArray{"A recording was interrupted"});
}

// A quit (SIGTERM) while "Demo" records onto the disk of the database as it fills up: neither the
// recording's end marker nor the run's end reach the disk. The quit comes once a block of at most a
// few samples found no room: the room left in the file's last page is then less than the footer and
// the end marker need. The next start finds the run still active
// and its recording unfinished, and tells what it knows: the files end without their end marker,
// and where their data end. That Tandemix closed while still recording, or that the recording was
// not stopped, it cannot know: the user did stop it, by quitting.
void TestBackendStartup::recordingCutShortByAFullDiskAtQuitIsToldAsFound()
{
    QTemporaryDir copied;
    QVERIFY(copied.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dataHome->path());
    QProcess child;
    child.setProcessEnvironment(environment);
    startOnASmallDisk(child,
                      QStringLiteral("mkdir \"$0/logs\" && \"$1\" --start --quit-while-recording --into \"$0/logs\" "
                                     "--on-a-full-disk --until-the-recording-fails || exit $?; "
                                     "cp -R \"$0/logs\" \"$2\" || exit 10; "
                                     "rm \"$0/Tandemix/Tandemix/filler\"; exec \"$1\" --start"),
                      {copied.path()});
    QVERIFY(child.waitForFinished(120000));
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    if (child.exitCode() == 77)
        QSKIP(qPrintable(QStringLiteral("no private tmpfs can be mounted here: ") + errors));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(errors));
    const QJsonObject next = QJsonDocument::fromJson(child.readAllStandardOutput()).object();

    const QRegularExpressionMatch recording = QRegularExpression(QStringLiteral("recording ([0-9a-f-]{36})\n")).match(errors);
    QVERIFY2(recording.hasMatch(), qPrintable(errors));
    const QString runId = recording.captured(1);
    const QDir runFolder(Log::runDirectory(copied.filePath(QStringLiteral("logs")), runId));
    const QStringList recordings = runFolder.entryList({QStringLiteral("*.tdmx")});
    QCOMPARE(recordings, QStringList{QStringLiteral("Demo-000.tdmx")});
    Log::TdmxReader reader;
    QVERIFY2(reader.open(runFolder.filePath(recordings.first())), qPrintable(reader.error()));
    QVERIFY2(!reader.hasEndMarker(), "the full disk let the end marker through");
    QVERIFY(reader.dataRows() > 0);
    const QDateTime lastSample = QDateTime::fromMSecsSinceEpoch(reader.lastDataTUs() / 1000, Qt::UTC);
    const QString dataEnd = lastSample.toString(Qt::ISODate);

    const QJsonArray runs = next.value("runs").toArray();
    QCOMPARE(runs.size(), 1);
    const QJsonObject run = runs.at(0).toObject();
    QCOMPARE(run.value("id").toString(), runId);
    QCOMPARE(run.value("status").toInt(), int(Enums::LoggingSessionStatus::Interrupted));
    QCOMPARE(run.value("end").toInteger(), lastSample.toSecsSinceEpoch());
    QCOMPARE(run.value("events").toArray(),
             (QJsonArray{"Started: Logging enabled by user", interruptedAtStartup(dataEnd)}));
    QJsonArray told;
    for (const QJsonValue &notice : next.value("notices").toArray()) {
        if (notice.toArray().at(0).toString() == QLatin1String("Recording"))
            told.append(notice);
    }
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.at(0).toArray().at(1).toString(), QStringLiteral("A recording was interrupted"));
    const QString detail = told.at(0).toArray().at(2).toString();
    QVERIFY2(detail.startsWith(QStringLiteral("The recording files end without their end marker: recording did not "
                                              "end in order, and the files do not tell why. The data they hold has "
                                              "been kept and will be archived:\n- Log - ")),
             qPrintable(detail));
    QVERIFY2(detail.endsWith(QStringLiteral(": data up to ") + dataEnd), qPrintable(detail));
}

// As above, but the disk is still full at the next start. The start cannot archive the recording:
// it says that the data will be archived, not that they have been, and the failed archive names
// the full disk and the folder on it, not only the step that met it.
void TestBackendStartup::archiveOfARecordingOnADiskStillFullIsPromisedAndItsFailureExplained()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dataHome->path());
    QProcess child;
    child.setProcessEnvironment(environment);
    startOnASmallDisk(child,
                      QStringLiteral("mkdir \"$0/logs\" && \"$1\" --start --quit-while-recording --into \"$0/logs\" "
                                     "--on-a-full-disk --until-the-recording-fails || exit $?; "
                                     "exec \"$1\" --start --until-archived"));
    QVERIFY(child.waitForFinished(120000));
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    if (child.exitCode() == 77)
        QSKIP(qPrintable(QStringLiteral("no private tmpfs can be mounted here: ") + errors));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(errors));
    const QJsonObject next = QJsonDocument::fromJson(child.readAllStandardOutput()).object();
    const QRegularExpressionMatch recording = QRegularExpression(QStringLiteral("recording ([0-9a-f-]{36})\n")).match(errors);
    QVERIFY2(recording.hasMatch(), qPrintable(errors));

    QHash<QString, QString> told;
    for (const QJsonValue &notice : next.value("notices").toArray()) {
        if (notice.toArray().at(0).toString() == QLatin1String("Recording"))
            told.insert(notice.toArray().at(1).toString(), notice.toArray().at(2).toString());
    }
    const QString interrupted = told.value(QStringLiteral("A recording was interrupted"));
    QVERIFY2(interrupted.contains(QStringLiteral("The data they hold has been kept and will be archived:\n- Log - ")),
             qPrintable(interrupted));
    const QString failed = told.value(QStringLiteral("A recording could not be archived"));
    const QString archiveFolder = Log::ArchiveBuilder::archiveDirForRun(m_dataHome->filePath(QStringLiteral("logs")),
                                                                        recording.captured(1));
    QVERIFY2(failed.contains(QStringLiteral("Demo-000.tdmx: ")), qPrintable(failed));
    QVERIFY2(failed.contains(QStringLiteral("the disk holding %1 is full").arg(archiveFolder)), qPrintable(failed));
}

void TestBackendStartup::quitDuringTheReadOfRunsLeftActiveEndsTheStart_data()
{
    QTest::addColumn<bool>("loopTurnsAtQuit");
    QTest::addRow("the quit turns the event loop after the read") << true;
    QTest::addRow("the event loop never turns again") << false;
}

// The program quits while its start reads the recordings of a run left active. The start ends
// there: the run is still ended as its recordings show, and the changes that the quit before lost
// are still named, but nothing more starts (no log thread, no conversion, no end of the start for a
// window that is going), whether or not the event loop turns again during the quit. No window showed
// the lost changes: the next start names them again.
void TestBackendStartup::quitDuringTheReadOfRunsLeftActiveEndsTheStart()
{
    QFETCH(bool, loopTurnsAtQuit);
    QVERIFY(!start().isEmpty());
    const qint64 startSecs = QDateTime::currentSecsSinceEpoch() - 3600;
    QTemporaryDir logRoot;
    QVERIFY(logRoot.isValid());
    const QString runId = leaveRunActive(logRoot.path(), startSecs, {{40, false}}, 500);
    QVERIFY(!runId.isEmpty());
    const QString lost = QStringLiteral("The folder /data/old added to the recordings");
    QVERIFY(UnstoredChanges::note(databasePath(), {CheckedChange{lost, StoredCheck()}}));

    QStringList options{QStringLiteral("--quit-during-the-read"), QStringLiteral("--hold-the-read"),
                        firstRecordingOf(logRoot.path(), runId)};
    if (loopTurnsAtQuit)
        options << QStringLiteral("--loop-turns-at-quit");
    const QJsonObject quit = start(options);
    QVERIFY2(quit.value("readingAtQuit").toBool(), "the recordings were not being read at the quit");
    QCOMPARE(quit.value("events").toArray(), QJsonArray{});
    const qint64 end = startSecs + 40;
    const QString dataEnd = QDateTime::fromSecsSinceEpoch(end, Qt::UTC).toString(Qt::ISODate);
    QCOMPARE(quit.value("runs").toArray(),
             (QJsonArray{QJsonObject{{"id", runId},
                                     {"status", int(Enums::LoggingSessionStatus::Interrupted)},
                                     {"end", end},
                                     {"events", QJsonArray{interruptedAtStartup(dataEnd)}}}}));
    QJsonArray told;
    for (const QJsonValue &notice : quit.value("notices").toArray())
        told.append(notice.toArray().at(1));
    QCOMPARE(told, (QJsonArray{QStringLiteral("A change was not stored when Tandemix last quit: ") + lost,
                               "A recording was interrupted"}));
    QVERIFY2(!QFileInfo::exists(Log::ArchiveBuilder::archiveDirForRun(logRoot.path(), runId)),
             "the quit converted the recording");
    QVERIFY2(QFile::exists(UnstoredChanges::notePath(databasePath())), "the note of the lost change is gone");
    QJsonArray toldNext;
    for (const QJsonValue &notice : start().value("notices").toArray())
        toldNext.append(notice.toArray().at(1));
    QCOMPARE(toldNext, QJsonArray{QStringLiteral("A change was not stored when Tandemix last quit: ") + lost});
}

void TestBackendStartup::quitDuringAWaitOfTheStartLeavesItsWorkToTheNextStart_data()
{
    QTest::addColumn<QString>("wait");
    QTest::addRow("a database another program holds") << QStringLiteral("database");
    QTest::addRow("the copy closed last") << QStringLiteral("closing copy");
    QTest::addRow("the read of a run left active, its end met before the signal") << QStringLiteral("read");
}

// The user quits while the start waits, and the wait ends while the quit still runs (its own waits
// turn the event loop), or as a termination signal arrives. The start goes no further: no log or
// archive thread starts, no recording left unconverted is converted (none is begun and left half
// done), and the changes the quit before lost, which no window showed, are named by the next start.
void TestBackendStartup::quitDuringAWaitOfTheStartLeavesItsWorkToTheNextStart()
{
    QFETCH(QString, wait);
    QVERIFY(!start().isEmpty());
    QTemporaryDir logRoot;
    QVERIFY(logRoot.isValid());
    const bool read = wait == QLatin1String("read");
    // A run left active is read at the start; a completed one only waits for its conversion.
    const QString runId = leaveRunActive(logRoot.path(), QDateTime::currentSecsSinceEpoch() - 3600, {{40, true}}, 500,
                                         read ? QStringLiteral("Active") : QStringLiteral("Completed"));
    QVERIFY(!runId.isEmpty());
    const QString lost = QStringLiteral("The folder /data/old added to the recordings");
    QVERIFY(UnstoredChanges::note(databasePath(), {CheckedChange{lost, StoredCheck()}}));

    const auto release = qScopeGuard([] { DatabaseHolder::release(); });
    std::unique_ptr<ClosingLock> closing;
    if (wait == QLatin1String("database"))
        QVERIFY(DatabaseHolder::hold(databasePath()));
    if (wait == QLatin1String("closing copy")) {
        closing = std::make_unique<ClosingLock>(databasePath());
        QVERIFY(closing->hold());
    }
    QStringList options{QStringLiteral("--quit-during-the-wait"), wait};
    if (read)
        options << QStringLiteral("--hold-the-read") << firstRecordingOf(logRoot.path(), runId);
    QProcess child;
    startChild(child, options);
    QByteArray errors;
    if (!read) {
        QVERIFY2(childSaid(child, "quitting", errors), errors.constData());
        DatabaseHolder::release();
        closing.reset();
        child.write("ended\n");
    }
    QVERIFY(child.waitForFinished(120000));
    errors += child.readAllStandardError();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, errors.constData());
    const QJsonObject quit = QJsonDocument::fromJson(child.readAllStandardOutput()).object();

    QCOMPARE(quit.value("events").toArray(), QJsonArray{});
    QCOMPARE(quit.value("logAndArchiveThreads").toArray(), (QJsonArray{false, false}));
    QDirIterator left(logRoot.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList archived;
    while (left.hasNext()) {
        const QString path = left.next();
        if (path.contains(QStringLiteral("/archive/")) || path.endsWith(QStringLiteral(".done")))
            archived << path;
    }
    QVERIFY2(archived.isEmpty(), qPrintable(QStringLiteral("the quit converted: ") + archived.join(QStringLiteral(", "))));
    QVERIFY2(QFile::exists(UnstoredChanges::notePath(databasePath())), "the note of the lost change is gone");

    QJsonArray told;
    for (const QJsonValue &notice : start().value("notices").toArray())
        told.append(notice.toArray().at(1));
    QVERIFY2(told.contains(QStringLiteral("A change was not stored when Tandemix last quit: ") + lost),
             QJsonDocument(told).toJson().constData());
    QVERIFY(!QFile::exists(UnstoredChanges::notePath(databasePath())));
}

// A crash left a run whose folder may only be read (a copy of another user's recordings, say) with
// its mark still there: one recording that converts and one that cannot be. Neither ".done" nor
// ".failed" can be written beside them. The first start converts the one, says that its archive is
// there although its folder cannot be marked, and tells the failure of the other; the next start
// converts neither again and tells nothing of them.
void TestBackendStartup::runFolderThatCannotBeWrittenIsConvertedAndToldOnce()
{
    QVERIFY(!start().isEmpty());
    QTemporaryDir logRoot;
    QVERIFY(logRoot.isValid());
    const QString runId = leaveRunActive(logRoot.path(), QDateTime::currentSecsSinceEpoch() - 3600, {{40, false}}, 500);
    QVERIFY(!runId.isEmpty());
    const QDir runFolder(Log::runDirectory(logRoot.path(), runId));
    QFile broken(runFolder.filePath(QStringLiteral("Broken-000.tdmx")));
    QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("no recording") > 0);
    broken.close();
    QFile mark(runFolder.filePath(QStringLiteral(".recording")));
    QVERIFY(mark.open(QIODevice::WriteOnly));
    mark.close();
    QVERIFY(QFile::setPermissions(runFolder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const auto writable = qScopeGuard([&runFolder] {
        QFile::setPermissions(runFolder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    const auto toldOfRecordings = [](const QJsonObject &report) {
        QMap<QString, QString> told;
        for (const QJsonValue &notice : report.value("notices").toArray()) {
            if (notice.toArray().at(0).toString() == QLatin1String("Recording"))
                told.insert(notice.toArray().at(1).toString(), notice.toArray().at(2).toString());
        }
        return told;
    };

    const QMap<QString, QString> first = toldOfRecordings(start({QStringLiteral("--until-archived")}));
    QCOMPARE(first.keys(), (QStringList{"A recording could not be archived",
                                        "A recording was archived, but its folder cannot be written",
                                        "A recording was interrupted"}));
    const QString recording = firstRecordingOf(logRoot.path(), runId);
    const QString archiveFolder = Log::ArchiveBuilder::archiveDirForRun(logRoot.path(), runId);
    const QString archive = Log::ArchiveBuilder::parquetPathFor(archiveFolder, recording);
    const QString archived = first.value(QStringLiteral("A recording was archived, but its folder cannot be written"));
    QVERIFY2(archived.startsWith(QStringLiteral("Probe0-000.tdmx: archived as %1; its folder ").arg(archive))
                     && archived.contains(QStringLiteral(" cannot be marked as archived (")),
             qPrintable(archived));
    QVERIFY2(archived.contains(QStringLiteral("The archive is complete")), qPrintable(archived));
    QVERIFY2(first.value(QStringLiteral("A recording could not be archived")).contains(QStringLiteral("Broken-000.tdmx: ")),
             qPrintable(first.value(QStringLiteral("A recording could not be archived"))));
    struct stat made = {};
    QVERIFY(::stat(QFile::encodeName(archive).constData(), &made) == 0);

    const QMap<QString, QString> second = toldOfRecordings(start({QStringLiteral("--until-archived")}));
    QCOMPARE(second.keys(), QStringList());
    struct stat kept = {};
    QVERIFY(::stat(QFile::encodeName(archive).constData(), &kept) == 0);
    QVERIFY2(kept.st_ino == made.st_ino && kept.st_mtim.tv_nsec == made.st_mtim.tv_nsec && kept.st_mtim.tv_sec == made.st_mtim.tv_sec,
             "the recording was converted again");
    QVERIFY(!QFileInfo::exists(Log::ArchiveBuilder::doneSidecarPath(recording)));
}

void TestBackendStartup::recordingEndedByAQuitDuringALockIsCompleted_data()
{
    QTest::addColumn<bool>("releasedBeforeExit");
    QTest::addRow("the lock ends while the quit waits for it") << true;
    QTest::addRow("the lock outlasts the quit") << false;
}

// SIGTERM ends a recording while another program holds the database: the run's end waits for it,
// at exit for a bounded time and, when the lock outlasts that, in the note that the next start
// reads. Either way the run is stored as completed by the quit, with the quit's time as its end,
// once; it is not taken for one that a crash left open.
void TestBackendStartup::recordingEndedByAQuitDuringALockIsCompleted()
{
    QFETCH(bool, releasedBeforeExit);
    QVERIFY(!start().isEmpty());
    const auto release = qScopeGuard([] { DatabaseHolder::release(); });

    QProcess child;
    startChild(child, {QStringLiteral("--quit-while-recording")});
    QByteArray errors;
    const auto said = [&](const QByteArray &text) { return childSaid(child, text, errors); };
    const QRegularExpression recordingLine(QStringLiteral("recording ([0-9a-f-]{36})\n"));
    QRegularExpressionMatch recording;
    QVERIFY2(QTest::qWaitFor(
                     [&] {
                         errors += child.readAllStandardError();
                         recording = recordingLine.match(QString::fromUtf8(errors));
                         return recording.hasMatch() || child.state() == QProcess::NotRunning;
                     },
                     60000)
                     && recording.hasMatch(),
             errors.constData());
    const QString runId = recording.captured(1);
    QVERIFY(DatabaseHolder::hold(databasePath()));
    const qint64 quitFrom = QDateTime::currentSecsSinceEpoch();
    child.terminate();
    QVERIFY2(said("was not stored"), errors.constData());
    if (releasedBeforeExit)
        QVERIFY(DatabaseHolder::release());
    QVERIFY(child.waitForFinished(60000));
    const qint64 quitUntil = QDateTime::currentSecsSinceEpoch();
    errors += child.readAllStandardError();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    if (!releasedBeforeExit)
        QVERIFY(DatabaseHolder::release());

    const QJsonObject next = start();
    QCOMPARE(next.value("events").toArray(), QJsonArray{"completed"});
    QCOMPARE(next.value("notices").toArray(), QJsonArray{});

    const OtherProgramConnection readerConnection(QStringLiteral("reader"), databasePath());
    QSqlDatabase reader = readerConnection.database();
    QVERIFY(reader.isOpen());
    QSqlQuery run(reader);
    QVERIFY(run.prepare(QStringLiteral("SELECT status, end_time FROM logging_sessions WHERE session_id = ?")));
    run.addBindValue(runId);
    QVERIFY(run.exec() && run.next());
    QCOMPARE(run.value(0).toString(), QStringLiteral("Completed"));
    QVERIFY2(!run.value(1).isNull(), "the run has no end time");
    const qint64 end = run.value(1).toLongLong();
    QVERIFY2(end >= quitFrom && end <= quitUntil, qPrintable(QStringLiteral("end %1 outside the quit's %2..%3")
                                                                     .arg(end)
                                                                     .arg(quitFrom)
                                                                     .arg(quitUntil)));
    QSqlQuery events(reader);
    QVERIFY(events.prepare(QStringLiteral("SELECT event_type, details FROM logging_session_events "
                                          "WHERE logging_session_id = ? ORDER BY id")));
    events.addBindValue(runId);
    QVERIFY(events.exec());
    QStringList history;
    while (events.next())
        history << events.value(0).toString() + QStringLiteral(": ") + events.value(1).toString();
    QCOMPARE(history, (QStringList{QStringLiteral("Started: Logging enabled by user"),
                                   QStringLiteral("Completed: Logging stopped by quitting the program")}));
}

int main(int argc, char *argv[])
{
    if (argc >= 2 && qstrcmp(argv[1], "--start") == 0)
        return runStart(argc, argv);
    QCoreApplication app(argc, argv);
    TestBackendStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_backendstartup.moc"
