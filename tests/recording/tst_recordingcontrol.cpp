// Switching recording on and off through Backend over the real database, communication manager
// and log thread: log-root checks, run records and events, the recording state, disk-space
// warnings, new runs, archive outcomes and what the logging views may reach on disk.
#include "app/backend.h"
#include "app/sessiondetails.h"
#include "app/sessiondetailsmanager.h"
#include "com/commanager.h"
#include "com/recordingfeed.h"
#include "core/datasignal.h"
#include "core/loggingsession.h"
#include "log/logmanager.h"
#include "storage/databaselockwatch.h"
#include "storage/sqlitedataaccess.h"
#include "tests/support/databaseholder.h"
#include "tests/support/runqueuewait.h"
#include "tests/support/threadholdmeter.h"
#include "tests/support/timerwaits.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

// Typed qint64 so that products stay in 64 bits: 2 * GiB is 2147483648, one more than a 32-bit int
// can hold.
constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 GiB = 1024 * MiB;

// Anchored at both ends and lower case only: 36 characters grouped 8-4-4-4-12. An id in braces or
// with upper-case digits does not match, so the tests that use this also pin down the written form
// of a run id.
const QRegularExpression CanonicalUuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));

// Builds the kind of report that fileLogStatsChanged carries: one entry per interface, named If0,
// If1 and so on, each with 10 bytes. The total is a separate argument of the signal, so a caller
// passes interfaces * 10 to keep the two in step.
QVariantMap stats(int interfaces)
{
    QVariantMap byInterface;
    for (int i = 0; i < interfaces; ++i)
        byInterface.insert(QStringLiteral("If%1").arg(i), QVariantMap{{QStringLiteral("bytes"), 10}});
    return byInterface;
}

// The "Recording" notices among the logged events: message, severity, detail.
QList<QVariantList> recordingNotices(const QSignalSpy &logged)
{
    QList<QVariantList> notices;
    for (const QVariantList &args : logged) {
        // The arguments of eventLogged are source, message, severity and detail. The source is
        // dropped from the result, so positions shift by one: at(0) of a notice is the message,
        // at(1) the severity and at(2) the detail.
        if (args.at(0).toString() == QLatin1String("Recording"))
            notices << QVariantList{args.at(1), args.at(2), args.at(3)};
    }
    return notices;
}

// Keeps the stored order, so comparing the result checks the sequence of a run's history as well
// as which events it holds.
QStringList eventTypes(const QVariantList &events)
{
    QStringList types;
    for (const QVariant &event : events)
        types << event.toMap().value(QStringLiteral("eventType")).toString();
    return types;
}

// QList::value() yields an invalid QVariant for an index out of range, so a missing event gives an
// empty string and a failed comparison instead of an assertion.
QString eventDetails(const QVariantList &events, int index)
{
    return events.value(index).toMap().value(QStringLiteral("details")).toString();
}

// Replaces whatever the file held, because WriteOnly alone truncates. The content is flushed when
// the QFile goes out of scope, so the backend can read it once this returns.
void writeJson(const QString &path, const QJsonObject &object)
{
    QFile file(path);
    // A failed QVERIFY returns from this helper and marks the test as failed, but the calling test
    // function goes on with its next line.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(object).toJson());
}

} // namespace

// Takes the place of the desktop for file URLs: it notes what would have been opened, so the test
// can check it without a file manager starting.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by its name as a string, so it has to stay a slot named "open"
    // that takes one QUrl. A rename would still build and then fail at run time.
    void open(const QUrl &url) { opened << url; }
};

// Drives the process-wide Backend and ComManager and checks what they signal, store and write. One
// stored session, "Bench", serves the whole suite. init() gives each test or data row a fresh log
// root and ample disk space, and cleanup() waits until the log thread is idle again, because a
// late report would otherwise land in the next test. Some tests let the real log thread work,
// others emit the manager's signals themselves to play its reports.
class TestRecordingControl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Has to stay the first test: Qt Test runs the slots in the order they are declared, init()
    // loads the session for the other tests, and nothing here unloads it again.
    void runWithoutLoadedSessionIsRefused();
    void savingASessionLeavesTheLogThreadAlone();
    void emptyLogRootFallsBackToTheApplicationDataFolder();
    void missingLogRootIsCreated();
    void unwritableLogRootRefusesToStart();
    void switchingTwiceDoesNothingTheSecondTime();
    void runHasIdNameStatusAndEvents();
    void stopIsStoredOnceTheDatabaseIsFreeAgain();
    void sameRootInAnotherFormIsIgnored();
    // A slot ending in _data is not a test of its own: Qt Test calls it to fill the table for the
    // function of the same name, then runs that function once per row, with init() and cleanup()
    // around each row.
    void logRootRefusalNamesWhatCannotHoldRecordings_data();
    void logRootRefusalNamesWhatCannotHoldRecordings();
    void recordingStateFollowsReports_data();
    void recordingStateFollowsReports();
    void recordingStateChangesAreSignalledOnce();
    void aBacklogIsAWarningThatClearsOnceCaughtUp();
    void diskSpaceLevelsAtTheThresholds_data();
    void diskSpaceLevelsAtTheThresholds();
    void diskSpaceWarnsOncePerLevelAndSwitchOn();
    void diskSpaceKeepsMeasuringTheRunningRoot();
    void startNewRunContinuesInANewRecord();
    void startNewRunNeedsARunningRecording();
    void newRecordingRefusedByAHeldDatabaseLeavesTheRunRecording_data();
    void newRecordingRefusedByAHeldDatabaseLeavesTheRunRecording();
    void rotatedRunIsAnnouncedOnceWhenArchived();
    void runEndedByTheLogThreadIsInterrupted();
    void runIsKeptOnlyWhenSomethingWasRecorded_data();
    void runIsKeptOnlyWhenSomethingWasRecorded();
    void archiveFailuresAreSummedUp_data();
    void archiveFailuresAreSummedUp();
    void artefactsListRecordingsSidecarsAndArchive();
    void runIdsThatAreNotUuidsNeverReachAPath();
    void openFolderOpensOnlyExistingFolders();

private:
    void switchOn();
    // Switches recording off and waits until the log thread has stopped the run and converted it.
    void stopAndSettle();
    QString newRoot(const QString &name = QStringLiteral("root"));

    // The three pointers refer to process-wide instances that are not owned here. Their state
    // carries over from test to test, which is why cleanup() has to bring them back to rest.
    Backend *m_backend = nullptr;
    Com::ComManager *m_manager = nullptr;
    SqliteDataAccess *m_data = nullptr;
    // Stays -1 until initTestCase() has read the id of "Bench" from the sessionCreated signal.
    // init() loads the session by this id.
    int m_sessionId = -1;
    // Holds the folders that newRoot() names and is removed with its contents when the test object
    // goes. The default folder used by the empty-root test lies outside it.
    QTemporaryDir m_dir;
    // What the injected reader answers instead of the real disk. Negative plays a disk whose free
    // space cannot be read.
    qint64 m_freeBytes = -1;
    // The folders the reader was asked about, oldest first. init() empties the list, so a test
    // sees the measurements of its own run.
    QStringList m_measuredFolders;
};

void TestRecordingControl::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_backend = Backend::instance();
    m_manager = &Com::ComManager::instance();
    m_data = SqliteDataAccess::instance();
    m_backend->tryInitialize();
    // Nothing waits for initCompleted here, so the start has to be complete when tryInitialize()
    // returns. If it were not, the suite would stop at this check with the backend's own reason.
    QVERIFY2(m_backend->isInitialized(), qPrintable(m_backend->lastInitError()));

    // The new session's id comes with the signal and not with the call's result, so the spy has to
    // exist before createSession(). The id is read straight after the call, which needs the signal
    // to be emitted within it.
    QSignalSpy created(m_backend, &Backend::sessionCreated);
    QVERIFY(m_backend->createSession(QStringLiteral("Bench")).isSuccess());
    m_sessionId = created.at(0).at(0).toInt();
    // Replaces the measurement of the real disk, which makes limits testable to the byte. The
    // lambda reads m_freeBytes at each call, so a test that changes the field in mid-run changes
    // what the next check finds.
    m_backend->setFreeSpaceReader([this](const QString &folder) {
        m_measuredFolders << folder;
        return m_freeBytes;
    });
}

void TestRecordingControl::init()
{
    // The exception is matched by the function's name as text. Renaming that test without changing
    // the string would load a session before it and break its precondition.
    if (qstrcmp(QTest::currentTestFunction(), "runWithoutLoadedSessionIsRefused") != 0)
        QVERIFY(SessionDetailsManager::instance()->loadSession(m_sessionId));
    // Far above the 2 GiB at which warnings begin, so tests that are not about disk space see no
    // extra "Recording" notices.
    m_freeBytes = 100 * GiB;
    m_measuredFolders.clear();
    // A path that does not exist yet and that no other test uses. Recording is off at this point,
    // so the new root also goes out as a logConfigChanged; tests create their spies later and do
    // not count it.
    m_backend->setLogRoot(newRoot());
}

void TestRecordingControl::cleanup()
{
    // The log thread's reports and the conversion of the stopped run end before the next test.
    stopAndSettle();
    // Errors and file figures outlive the run they came from. A test that left some behind needs
    // one more short run to get rid of them.
    if (!m_backend->recordingErrors().isEmpty() || !m_backend->fileLogStats().isEmpty()) {
        m_backend->setLoggingEnabled(true); // clears the errors
        // Errors go with the next switch-on, but the figures are replaced by a report. An empty
        // one with a total of 0 brings fileLogStats() back to empty.
        emit m_manager->fileLogStatsChanged({}, 0);
        stopAndSettle();
    }
}

// Switches off and then waits in three steps: for the log thread's stop report, for the conversion
// request that follows it, and for the end of the conversion. Also works when recording is already
// off; then there is no stop to wait for.
void TestRecordingControl::stopAndSettle()
{
    // Has to be read before switching off, because that clears the run id. Waiting for a stop
    // report without a run would use up the full 30 seconds and then fail.
    const bool running = m_backend->loggingEnabled() && !m_backend->currentRunId().isEmpty();
    // Created before the switch-off so that a quick answer from the log thread cannot be missed.
    QSignalSpy stopped(m_manager, &Com::ComManager::logRunStopped);
    m_backend->setLoggingEnabled(false);
    if (running)
        QTRY_VERIFY_WITH_TIMEOUT(!stopped.isEmpty(), 30000);
    // The log thread asks for the stopped run's conversion right after reporting the stop: that
    // report crosses within the next turns of the event loop.
    QVERIFY(TimerWaits::letPeriodsPass(0, 2));
    // Asking this before the event loop has turned could find "not archiving" merely because the
    // request had not arrived yet.
    QTRY_VERIFY_WITH_TIMEOUT(!m_backend->archiving(), 30000);
}

QString TestRecordingControl::newRoot(const QString &name)
{
    // One counter serves all names, so no path comes twice: newRoot() may give root-1 and a
    // following newRoot("next") gives next-2. The folder is named but not created.
    static int counter = 0;
    return m_dir.filePath(QStringLiteral("%1-%2").arg(name).arg(++counter));
}

// For tests in which the start has to succeed. When the check fails only this helper returns; the
// caller goes on, already marked as failed.
void TestRecordingControl::switchOn()
{
    m_backend->setLoggingEnabled(true);
    QVERIFY(m_backend->loggingEnabled());
}

// Checks the fallback from start to end: the info line, the root the backend shows afterwards and
// the folder made on disk.
void TestRecordingControl::emptyLogRootFallsBackToTheApplicationDataFolder()
{
    m_backend->setLogRoot(QString());
    const QString expected =
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/logs/");
    // The default folder is the normal case: an info line, not a warning.
    QTest::ignoreMessage(QtInfoMsg,
                         qPrintable(QStringLiteral("Backend::setLoggingEnabled - no log root configured; falling "
                                                   "back to ")
                                    + expected));
    // The expected message is registered before this call and has to appear during the test: Qt
    // Test fails a test whose ignored message never came. Type and text both have to match, so a
    // warning in its place would fail too.
    switchOn();
    // The fallback is written back to the property: the root was set to an empty string and now
    // names the folder in use. The path ends with a slash, which is why "sessions" is appended
    // below without one.
    QCOMPARE(m_backend->logRoot(), expected);
    QVERIFY(QFileInfo(expected + QStringLiteral("sessions")).isDir());
}

void TestRecordingControl::missingLogRootIsCreated()
{
    // Three levels are missing here: the scratch root itself, "deeper" and "still". Creating just
    // the last one would fail.
    const QString root = newRoot() + QStringLiteral("/deeper/still");
    m_backend->setLogRoot(root);
    // Created after setLogRoot(), which sends a configuration of its own while recording is off.
    // With the spy in place earlier the count below would be 2.
    QSignalSpy changed(m_manager, &Com::ComManager::logConfigChanged);
    switchOn();
    QVERIFY(QFileInfo(root + QStringLiteral("/sessions")).isDir());
    // The write probe is gone again.
    QCOMPARE(QDir(root + QStringLiteral("/sessions")).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(changed.count(), 1);
    // The configuration carries the id of the run just entered in the database, so the log thread
    // and the record speak of the same run. A mismatch would leave stop reports that belong to no
    // known run.
    const LoggingConfig sent = changed.at(0).at(0).value<LoggingConfig>();
    QVERIFY(sent.enabled);
    QCOMPARE(sent.filePath, root);
    QCOMPARE(sent.sessionId, m_backend->currentRunId());
}

// Root ignores permissions, so the root is made unusable the way root cannot override: below a file.
void TestRecordingControl::unwritableLogRootRefusesToStart()
{
    const QString blocker = newRoot(QStringLiteral("plain-file"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString root = blocker + QStringLiteral("/logs");
    // Setting the root does not refuse it. The refusal comes when a run is to start, as that is
    // when the folder gets created.
    m_backend->setLogRoot(root);

    // The spies start after setLogRoot(), so the zero expected for logConfigChanged speaks of the
    // refused start alone.
    QSignalSpy enabledChanged(m_backend, &Backend::loggingEnabledChanged);
    QSignalSpy logged(m_backend, &Backend::eventLogged);
    QSignalSpy toasts(m_backend, &Backend::notificationRequested);
    QSignalSpy sent(m_manager, &Com::ComManager::logConfigChanged);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Backend::setLoggingEnabled - refusing to "
                                                                          "start a run: The log folder could not be "
                                                                          "created: ")));
    m_backend->setLoggingEnabled(true);

    QVERIFY(!m_backend->loggingEnabled());
    // Signalled once although the value was false before and is false now, since whatever asked
    // for true has to learn that it did not happen.
    QCOMPARE(enabledChanged.count(), 1);
    QCOMPARE(sent.count(), 0);
    QVERIFY(m_backend->currentRunId().isEmpty());
    // The refusal reaches the user twice: as a toast with the source put before the message, and
    // as a logged event with the same message plus the detail text checked below.
    QCOMPARE(toasts.count(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(),
             QStringLiteral("Recording: Cannot start recording: the log folder cannot be written"));
    const QList<QVariantList> notices = recordingNotices(logged);
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("Cannot start recording: the log folder cannot be written"));
    QCOMPARE(notices.at(0).at(1).value<Enums::NotificationSeverity>(), Enums::NotificationSeverity::Error);
    QCOMPARE(notices.at(0).at(2).toString(),
             QStringLiteral("The log folder could not be created: %1/sessions\n\nChoose a log folder you can write "
                            "to and start again.")
                     .arg(root));
}

void TestRecordingControl::switchingTwiceDoesNothingTheSecondTime()
{
    switchOn();
    const QString runId = m_backend->currentRunId();
    // The spies start after the first switch-on. The four calls in this test then count as
    // follows: the second "on" gives nothing, the first "off" gives one signal and one
    // configuration, the second "off" nothing.
    QSignalSpy enabledChanged(m_backend, &Backend::loggingEnabledChanged);
    QSignalSpy sent(m_manager, &Com::ComManager::logConfigChanged);
    m_backend->setLoggingEnabled(true);
    QCOMPARE(m_backend->currentRunId(), runId);
    m_backend->setLoggingEnabled(false);
    m_backend->setLoggingEnabled(false);
    QCOMPARE(enabledChanged.count(), 1);
    QCOMPARE(sent.count(), 1);
    // One "Started" and one "Completed". A repeated call that was not ignored would show up as a
    // third event.
    QCOMPARE(m_data->getLoggingSessionEvents(runId).size(), 2);
}

// Follows one run from switch-on to switch-off and compares what the backend holds in memory with
// what it stored in the database.
void TestRecordingControl::runHasIdNameStatusAndEvents()
{
    QSignalSpy startChanged(m_backend, &Backend::runStartTimeChanged);
    // One second of slack in case the start time is cut to whole seconds: a start at 12:00:05.400
    // kept as 12:00:05 still lies after 12:00:04.400.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    switchOn();
    const QString runId = m_backend->currentRunId();
    QVERIFY2(CanonicalUuid.match(runId).hasMatch(), qPrintable(runId));
    const QDateTime start = m_backend->runStartTime();
    QVERIFY(start.isValid() && start >= before);
    QCOMPARE(start.timeSpec(), Qt::UTC);
    QCOMPARE(startChanged.count(), 1);

    QVariantMap run = m_backend->loggingSession(runId);
    QCOMPARE(run.value(QStringLiteral("runId")).toString(), runId);
    // The time is kept in UTC, but the name is built from local time: in a zone two hours ahead, a
    // run started at 10:15 UTC is named with 12:15.
    QCOMPARE(run.value(QStringLiteral("name")).toString(),
             QStringLiteral("Log - ") + start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    QCOMPARE(run.value(QStringLiteral("status")).toInt(), int(Enums::LoggingSessionStatus::Active));
    // A running recording has no end time at all; it is neither 0 nor a copy of the start. A valid
    // value here would make an open run look finished.
    QVERIFY(!run.value(QStringLiteral("endTime")).isValid());
    // The record is compared in whole seconds, while runStartTime() is a full date and time.
    QCOMPARE(run.value(QStringLiteral("startTime")).toLongLong(), start.toSecsSinceEpoch());
    QCOMPARE(run.value(QStringLiteral("parentSessionId")).toInt(), m_sessionId);
    QCOMPARE(run.value(QStringLiteral("parentSessionName")).toString(), QStringLiteral("Bench"));
    QCOMPARE(run.value(QStringLiteral("filePath")).toString(), m_backend->logRoot());
    QCOMPARE(run.value(QStringLiteral("measurement")).toString(), QSysInfo::machineHostName());

    m_backend->setLoggingEnabled(false);
    // The id is gone as soon as the switch-off returns, without waiting for the log thread. That
    // is why the test took its own copy of it first.
    QVERIFY(m_backend->currentRunId().isEmpty());
    QVERIFY(!m_backend->runStartTime().isValid());
    run = m_backend->loggingSession(runId);
    QCOMPARE(run.value(QStringLiteral("status")).toInt(), int(Enums::LoggingSessionStatus::Completed));
    // Equality is allowed: a run as short as this one usually ends in the second in which it
    // began.
    QVERIFY(run.value(QStringLiteral("endTime")).toLongLong() >= start.toSecsSinceEpoch());

    const QVariantList events = m_backend->loggingSessionEvents(runId);
    QCOMPARE(eventTypes(events), (QStringList{QStringLiteral("Started"), QStringLiteral("Completed")}));
    QCOMPARE(eventDetails(events, 0), QStringLiteral("Logging enabled by user"));
    QCOMPARE(eventDetails(events, 1), QStringLiteral("Logging disabled by user"));
}

// Another program holds the database for longer than a write waits: the run must not stay "Active".
void TestRecordingControl::stopIsStoredOnceTheDatabaseIsFreeAgain()
{
    switchOn();
    const QString runId = m_backend->currentRunId();
    const QString path = SqliteDataAccess::databasePath();
    // A connection with a name of its own, so that it is a separate client of the same database
    // file. A lock taken on the backend's own connection would not keep the backend out.
    QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
    holder.setDatabaseName(path);
    QVERIFY(holder.open());
    // Runs on an early return as well, so a failed check does not leave the database locked for
    // later tests. The order matters: the connection is closed and the handle dropped before
    // removeDatabase(), which otherwise warns that the connection is still in use.
    const auto removeHolder = qScopeGuard([&holder] {
        holder.close();
        holder = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    });
    // EXCLUSIVE takes the lock at once and not at the first write. The test needs reads to fail as
    // well as writes, as the recordings list is asked for below.
    QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN EXCLUSIVE")));
    // Reads through the connection that holds the lock, since another one would be turned away.
    // Status and end time are joined in one string, so "Completed ended" checks both at once, and
    // "<unreadable>" tells a failed query apart from a wrong status.
    const auto storedStatus = [&holder, &runId] {
        QSqlQuery query(holder);
        query.prepare(QStringLiteral("SELECT status, end_time FROM logging_sessions WHERE session_id = ?"));
        query.addBindValue(runId);
        return query.exec() && query.next()
                ? query.value(0).toString() + (query.value(1).isNull() ? QString() : QStringLiteral(" ended"))
                : QStringLiteral("<unreadable>");
    };

    QSignalSpy logged(m_backend, &Backend::eventLogged);
    QSignalSpy answersAgain(m_backend, &Backend::databaseAnswersAgain);
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Backend::writePendingRunStates - the state of run %1 "
                                                                 "was not stored: The database %2 is locked by another "
                                                                 "program.")
                                                          .arg(runId, path)));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("getLoggingArchive - Error executing query")));
    // The window goes on answering while the stop and the recordings list meet the lock.
    ThreadHoldMeter guiThread;
    guiThread.start();
    // The watch keeps running totals for the whole process, so this snapshot is subtracted from a
    // second one to get the share of this test.
    const DatabaseLockWatch::WaitRecord waitsBefore = DatabaseLockWatch::instance()->waitRecord();
    const RunQueueWait::Since lateness;
    m_backend->setLoggingEnabled(false);
    QVERIFY(!m_backend->loggingEnabled());
    // The two halves of the stop come apart here: the user sees recording switched off at once,
    // while the end of the run waits in memory to be stored and the row still says "Active".
    QCOMPARE(m_backend->pendingRunStateCount(), 1);
    QCOMPARE(storedStatus(), QStringLiteral("Active"));
    // A list that cannot be read is not passed off as an empty one.
    QCOMPARE(m_backend->readLoggingArchive().value(QStringLiteral("read")).toBool(), false);
    // Turns the event loop for three probe intervals with the lock still held. The probes thus
    // meet the lock within the measured time, and a false "answers again" would have had its
    // chance to appear.
    QVERIFY(TimerWaits::letPeriodsPass(DatabaseLockWatch::probeIntervalMs, 3));
    guiThread.stop();
    QVERIFY2(guiThread.longestHoldMs() < 500,
             qPrintable(QStringLiteral("the GUI thread was held for %1 ms").arg(guiThread.longestHoldMs())));
    // Measured by the watch itself, less what a busy machine added by waking the thread late: the
    // stop, the list and the probes met the lock, and only the first statement waited, one short slice.
    const DatabaseLockWatch::WaitRecord waitsAfter = DatabaseLockWatch::instance()->waitRecord();
    // Several statements met the lock, yet just one may have waited. Once the lock is known, the
    // others have to give up at once, or each would hold the GUI thread anew.
    QCOMPARE(waitsAfter.waitingStatements - waitsBefore.waitingStatements, 1);
    // For example, 70 ms slept with a thread woken 30 ms late leaves 40 ms, which is within the
    // limit of 50.
    const qint64 ownWaitMs = waitsAfter.sleptMs - waitsBefore.sleptMs - lateness.ms();
    QVERIFY2(ownWaitMs <= 50, qPrintable(QStringLiteral("statements waited %1 ms").arg(ownWaitMs)));
    QCOMPARE(answersAgain.count(), 0);
    // A single notice, although the lock was met again and again since the stop. The detail has to
    // promise that the recorded data is unaffected and that the end will be stored later.
    QCOMPARE(recordingNotices(logged),
             (QList<QVariantList>{{QStringLiteral("The end of a recording could not be stored yet"),
                                   QVariant::fromValue(Enums::NotificationSeverity::Error),
                                   QStringLiteral("The database %1 is locked by another program.\n\nThe recorded data "
                                                  "is not affected. Tandemix keeps trying and stores it as soon as the "
                                                  "database can be written again.")
                                           .arg(path)}}));

    // Once the lock is released the database is found answering again: the stop is stored and the
    // recordings are read again.
    QVERIFY(QSqlQuery(holder).exec(QStringLiteral("ROLLBACK")));
    // The test does nothing but wait: the watch has to notice by itself that the lock is gone.
    QTRY_COMPARE_WITH_TIMEOUT(answersAgain.count(), 1, 30000);
    // Checked without another wait, so the waiting end of the run has to be written by the time
    // the signal has been seen.
    QCOMPARE(m_backend->pendingRunStateCount(), 0);
    QCOMPARE(storedStatus(), QStringLiteral("Completed ended"));
    const QVariantMap archive = m_backend->readLoggingArchive();
    QVERIFY(archive.value(QStringLiteral("read")).toBool());
    QVariantMap listed;
    // The archive is nested as groups that hold runs. The run is searched for by id because its
    // place depends on what earlier tests left in the database.
    for (const QVariant &group : archive.value(QStringLiteral("groups")).toList()) {
        for (const QVariant &run : group.toMap().value(QStringLiteral("runs")).toList()) {
            if (run.toMap().value(QStringLiteral("runId")).toString() == runId)
                listed = run.toMap();
        }
    }
    QCOMPARE(listed.value(QStringLiteral("status")).toInt(), int(Enums::LoggingSessionStatus::Completed));
    const QVariantList events = m_backend->loggingSessionEvents(runId);
    // Exactly one "Completed": the attempts made while the database was locked must not leave
    // further events behind.
    QCOMPARE(eventTypes(events), (QStringList{QStringLiteral("Started"), QStringLiteral("Completed")}));
    QCOMPARE(eventDetails(events, 1), QStringLiteral("Logging disabled by user"));
    // The spy covers the locked time too, so notice 0 is the error compared above and notice 1 the
    // message that takes it back.
    const QList<QVariantList> notices = recordingNotices(logged);
    QCOMPARE(notices.size(), 2);
    QCOMPARE(notices.at(1).at(0).toString(), QStringLiteral("The end of the recording was stored"));
    QCOMPARE(notices.at(1).at(1).value<Enums::NotificationSeverity>(), Enums::NotificationSeverity::Success);
}

// Runs first, before any session was loaded into the process-wide session details manager.
void TestRecordingControl::runWithoutLoadedSessionIsRefused()
{
    // A run without a session would be recorded but never stored, so never listed: nothing starts.
    QVERIFY(SessionDetailsManager::instance()->currentSession()->id() <= 0);
    // With no session loaded the switch-on has to be refused before it reaches the log thread, the
    // database or the disk. The spies and the checks that follow cover these one after another.
    QSignalSpy sent(m_manager, &Com::ComManager::logConfigChanged);
    QSignalSpy changed(m_backend, &Backend::loggingEnabledChanged);
    QSignalSpy logged(m_backend, &Backend::eventLogged);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("refusing to start a run: No session is open")));
    m_backend->setLoggingEnabled(true);
    QVERIFY(!m_backend->loggingEnabled());
    QCOMPARE(changed.count(), 1); // a switch bound to the property springs back
    QCOMPARE(sent.count(), 0);
    QVERIFY(m_backend->currentRunId().isEmpty());
    QVERIFY(!m_backend->runStartTime().isValid());
    QCOMPARE(recordingNotices(logged),
             (QList<QVariantList>{{QStringLiteral("Cannot start recording: no session is open"),
                                   QVariant::fromValue(Enums::NotificationSeverity::Error),
                                   QStringLiteral("No session is open. Open a session, then start the recording "
                                                  "again.")}}));
    // Two outcomes pass: no "sessions" folder at all, or one without a run's folder in it. The
    // second allows for the folder being made before the refusal.
    QVERIFY(!QFileInfo::exists(QDir(m_backend->logRoot()).filePath(QStringLiteral("sessions")))
            || QDir(QDir(m_backend->logRoot()).filePath(QStringLiteral("sessions")))
                       .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                       .isEmpty());
}

void TestRecordingControl::savingASessionLeavesTheLogThreadAlone()
{
    // Only the recording control says where the next run records.
    SessionDetailsDto details = m_backend->getSessionById(m_sessionId);
    // The session gets a stored root that differs from the one in use. If saving passed it on, the
    // log thread would move to it and the checks below would notice.
    LoggingConfig stored;
    stored.filePath = newRoot(QStringLiteral("session-root"));
    details.setLoggingConfig(stored);
    QSignalSpy sent(m_manager, &Com::ComManager::logConfigChanged);
    QVERIFY(m_backend->updateSession(details).isSuccess());
    QCOMPARE(sent.count(), 0);
    switchOn();
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(0).value<LoggingConfig>().filePath, m_backend->logRoot());
    // Makes sure the two roots really differ; if they were equal, the comparison above would prove
    // nothing.
    QVERIFY(m_backend->logRoot() != stored.filePath);
}

void TestRecordingControl::sameRootInAnotherFormIsIgnored()
{
    const QString root = m_backend->logRoot();
    QSignalSpy sent(m_manager, &Com::ComManager::logConfigChanged);
    // The same folder as a file URL and, on the next line, with blanks and a tab around it. Both
    // are brought to the plain path before the comparison, so neither counts as a change.
    m_backend->setLogRoot(QUrl::fromLocalFile(root).toString());
    m_backend->setLogRoot(QStringLiteral("  ") + root + QStringLiteral("\t"));
    QCOMPARE(sent.count(), 0);
    // The scheme is recognised in capitals too, and the blank in the path survives. On the next
    // line a relative path comes back as it was: normalizing neither cleans it nor makes it
    // absolute, and rejecting it is left to logRootRefusal().
    QCOMPARE(m_backend->normalizeLogRoot(QStringLiteral("FILE:///tmp/a b")), QStringLiteral("/tmp/a b"));
    QCOMPARE(m_backend->normalizeLogRoot(QStringLiteral("relative/./x")), QStringLiteral("relative/./x"));

    m_backend->setLogRoot(root + QStringLiteral("-other"));
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(0).value<LoggingConfig>().filePath, root + QStringLiteral("-other"));
    // While recording is off a new root still goes to the log thread, but with enabled false, so
    // that it begins no run.
    QVERIFY(!sent.at(0).at(0).value<LoggingConfig>().enabled);
}

void TestRecordingControl::logRootRefusalNamesWhatCannotHoldRecordings_data()
{
    // In both columns an empty string has a meaning: as a path it stands for the default folder,
    // as a reason it means that the path is accepted.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    // "@" stands for a scratch folder holding the file "afile.txt".
    QTest::addRow("empty: the default folder") << QString() << QString();
    QTest::addRow("an existing folder") << QStringLiteral("@") << QString();
    QTest::addRow("a missing folder") << QStringLiteral("@/new/logs") << QString();
    // The scratch path begins with a slash, so replacing "@" gives a URL with the three slashes of
    // a local file.
    QTest::addRow("as a file URL") << QStringLiteral("file://@/new") << QString();
    QTest::addRow("relative") << QStringLiteral("logs") << QStringLiteral("the log folder must be an absolute path, such as /home/user/recordings.");
    QTest::addRow("a file") << QStringLiteral("@/afile.txt") << QStringLiteral("it is a file, not a folder.");
    // The reason names the file that stands in the way, not the path that was asked for. The "@"
    // in the reason is replaced in the test as well.
    QTest::addRow("under a file") << QStringLiteral("@/afile.txt/sessions") << QStringLiteral("it lies under the file @/afile.txt.");
    // Chosen because nobody can create a folder under /proc, not even root, so the row gives the
    // same result whoever runs the suite. For a missing folder below it the reason names the
    // nearest one that exists.
    QTest::addRow("a pseudo file system") << QStringLiteral("/proc/self") << QStringLiteral("no folder can be made in /proc/self.");
    QTest::addRow("under a pseudo file system") << QStringLiteral("/proc/self/logs") << QStringLiteral("no folder can be made in /proc/self.");
}

void TestRecordingControl::logRootRefusalNamesWhatCannotHoldRecordings()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    const QString scratch = m_dir.filePath(QStringLiteral("refusals"));
    // mkpath() also succeeds when the folder is already there, so the rows share one scratch
    // folder. Each of them has to leave it with nothing but afile.txt.
    QVERIFY(QDir().mkpath(scratch));
    QFile file(QDir(scratch).filePath(QStringLiteral("afile.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    path.replace(QLatin1Char('@'), scratch);
    reason.replace(QLatin1Char('@'), scratch);
    QCOMPARE(m_backend->logRootRefusal(path), reason);
    // Asking creates nothing: a taken folder is made when recording starts.
    QVERIFY(!QFileInfo::exists(QDir(scratch).filePath(QStringLiteral("new"))));
    // Hidden entries are listed too, so a leftover write probe with a leading dot would be found.
    QCOMPARE(QDir(scratch).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("afile.txt")});
}

// The state follows from three inputs. Switched off it is Idle, whatever was reported. Switched
// on, files decide first: with files a failure makes Recording into Degraded, and without files it
// makes AwaitingData into NothingWritten.
void TestRecordingControl::recordingStateFollowsReports_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("failures");
    QTest::addColumn<Enums::RecordingState>("state");

    QTest::newRow("off") << false << 0 << 0 << Enums::RecordingState::Idle;
    QTest::newRow("off with files and failures") << false << 2 << 1 << Enums::RecordingState::Idle;
    QTest::newRow("on, nothing yet") << true << 0 << 0 << Enums::RecordingState::AwaitingData;
    QTest::newRow("on, writing") << true << 2 << 0 << Enums::RecordingState::Recording;
    QTest::newRow("on, writing with a failure") << true << 2 << 1 << Enums::RecordingState::Degraded;
    QTest::newRow("on, failed before any file") << true << 0 << 1 << Enums::RecordingState::NothingWritten;
}

void TestRecordingControl::recordingStateFollowsReports()
{
    QFETCH(bool, enabled);
    QFETCH(int, files);
    QFETCH(int, failures);
    QFETCH(Enums::RecordingState, state);

    if (enabled)
        switchOn();
    // Plays the log thread's report by emitting the manager's own signal. The result is read right
    // afterwards, so the backend has to handle it within the emit. The total matches stats(): 2
    // files give 20 bytes.
    emit m_manager->fileLogStatsChanged(stats(files), files * 10);
    // Each failure comes from another interface, If0, If1 and so on, because a second one from the
    // same interface would only replace the first.
    for (int i = 0; i < failures; ++i)
        emit m_manager->recordingFailed(QStringLiteral("If%1").arg(i), QStringLiteral("disk gone"));
    QCOMPARE(m_backend->recordingState(), state);
    // Files and bytes are taken over even while recording is off. The switch affects the state,
    // not the figures.
    QCOMPARE(m_backend->fileLogStats().size(), files);
    QCOMPARE(m_backend->fileLogTotalBytes(), qint64(files * 10));
}

void TestRecordingControl::recordingStateChangesAreSignalledOnce()
{
    QSignalSpy changed(m_backend, &Backend::recordingStateChanged);
    QSignalSpy statsChanged(m_backend, &Backend::fileLogStatsChanged);
    QSignalSpy logged(m_backend, &Backend::eventLogged);
    switchOn();
    QCOMPARE(m_backend->recordingState(), Enums::RecordingState::AwaitingData);
    // The same report twice: statsChanged fires for both, but the state moves to Recording just
    // once. This keeps equal reports from repeating the state signal.
    emit m_manager->fileLogStatsChanged(stats(1), 10);
    emit m_manager->fileLogStatsChanged(stats(1), 10);
    QCOMPARE(statsChanged.count(), 2);
    emit m_manager->recordingFailed(QStringLiteral("If0"), QStringLiteral("first"));
    emit m_manager->recordingFailed(QStringLiteral("If0"), QStringLiteral("second"));
    // One entry per interface, holding the latest reason. The state was already Degraded after the
    // first failure, so the second one adds no state change.
    QCOMPARE(m_backend->recordingErrors(), (QVariantMap{{QStringLiteral("If0"), QStringLiteral("second")}}));
    QCOMPARE(m_backend->recordingState(), Enums::RecordingState::Degraded);
    m_backend->setLoggingEnabled(false);
    QCOMPARE(m_backend->recordingState(), Enums::RecordingState::Idle);
    // Awaiting, Recording, Degraded, Idle.
    QCOMPARE(changed.count(), 4);
    // The errors stay after switching off, until the next switch-on.
    QCOMPARE(m_backend->recordingErrors().size(), 1);

    // These events carry the interface's name as their source, so recordingNotices(), which looks
    // for "Recording", would not find them.
    QList<QVariantList> failures;
    for (const QVariantList &args : logged) {
        if (args.at(0).toString() == QLatin1String("If0"))
            failures << args;
    }
    // Both failures are logged although the error map keeps only the second: the map shows the
    // present state, the log the history.
    QCOMPARE(failures.size(), 2);
    QCOMPARE(failures.at(1).at(1).toString(), QStringLiteral("Recording failed"));
    QCOMPARE(failures.at(1).at(2).value<Enums::NotificationSeverity>(), Enums::NotificationSeverity::Error);
    QCOMPARE(failures.at(1).at(3).toString(),
             QStringLiteral("Data from If0 is not being recorded: second\n\nCheck that the log folder exists and is "
                            "writable, then restart the recording."));
}

// The log thread stalls while an interface delivers more than it may hold back: the window warns,
// naming the interface, that the recording falls behind, and takes the warning back once everything
// is written; nothing of it is a recording failure.
void TestRecordingControl::aBacklogIsAWarningThatClearsOnceCaughtUp()
{
    QSignalSpy logged(m_backend, &Backend::eventLogged);
    switchOn();
    Com::RecordingFeed &feed = m_manager->recordingFeed();
    // Shared pointers, because the request on the log thread uses both semaphores and may still be
    // running when a failed check ends this function.
    auto held = std::make_shared<QSemaphore>();
    auto goOn = std::make_shared<QSemaphore>();
    // The request occupies the log thread until goOn is released. In the meantime nothing it is
    // handed gets written, so the backlog grows under the test's control.
    feed.request([held, goOn](Log::LogManager &) {
        held->release();
        goOn->acquire();
    });
    // Frees the log thread if a check fails early; otherwise it would stay blocked and cleanup()
    // would wait in vain. After a normal run this is one release more than needed, which nobody
    // acquires.
    const auto release = qScopeGuard([goOn] { goOn->release(); });
    // Goes on only once the log thread is really held. Before that it could still write batches as
    // fast as they come, and no backlog would form.
    QVERIFY(held->tryAcquire(1, 30000));

    DataBatch batch;
    batch.samples.resize(10000, DataSample{1, {1.0}});
    // The loop runs while the amount already handed over is at or below the limit, so it ends just
    // above it: with a limit of 20000, three batches of 10000 go in, 30000 samples in all.
    for (qsizetype handed = 0; handed <= Com::RecordingFeed::backlogLimitSamples; handed += batch.samples.size())
        feed.takeBatch(QStringLiteral("U"), batch);
    // The warning comes through the event loop, so it is waited for. The figure for "U" then has
    // to lie above the limit and not merely at it.
    QTRY_VERIFY(m_backend->recordingBacklog().contains(QStringLiteral("U")));
    QVERIFY(m_backend->recordingBacklog().value(QStringLiteral("U")).toLongLong()
            > Com::RecordingFeed::backlogLimitSamples);

    auto noticesOf = [&logged](const QString &source) {
        QList<QVariantList> notices;
        for (const QVariantList &args : std::as_const(logged)) {
            if (args.at(0).toString() == source)
                notices << QVariantList{args.at(1), args.at(2)};
        }
        return notices;
    };
    QCOMPARE(noticesOf(QStringLiteral("U")),
             (QList<QVariantList>{{QStringLiteral("Recording falls behind"),
                                   QVariant::fromValue(Enums::NotificationSeverity::Warning)}}));
    QVERIFY(m_backend->recordingErrors().isEmpty());
    // A backlog is no failure, and no file has been reported for "U", so the state stays where the
    // switch-on put it.
    QCOMPARE(m_backend->recordingState(), Enums::RecordingState::AwaitingData);

    goOn->release();
    QTRY_VERIFY_WITH_TIMEOUT(m_backend->recordingBacklog().isEmpty(), 30000);
    // Two notices in total, the warning and the message that takes it back. A backlog that shrinks
    // in steps must not produce more.
    QCOMPARE(noticesOf(QStringLiteral("U")).size(), 2);
    QCOMPARE(noticesOf(QStringLiteral("U")).last(),
             (QVariantList{QStringLiteral("Recording caught up"), QVariant::fromValue(Enums::NotificationSeverity::Info)}));
    QVERIFY(m_backend->recordingErrors().isEmpty());
    QCOMPARE(m_backend->recordingState(), Enums::RecordingState::AwaitingData);
}

// The rows sit on both sides of each limit, because the comparison is "less than": 2147483648
// bytes (2 GiB) give no warning, 2147483647 do. In the same way 524288000 bytes (500 MiB) are
// still a warning and one byte less is an error.
void TestRecordingControl::diskSpaceLevelsAtTheThresholds_data()
{
    QTest::addColumn<qint64>("freeBytes");
    QTest::addColumn<QString>("message"); // empty: no warning
    QTest::addColumn<Enums::NotificationSeverity>("severity");

    const auto Warning = Enums::NotificationSeverity::Warning;
    const auto Error = Enums::NotificationSeverity::Error;
    QTest::newRow("exactly 2 GiB") << 2 * GiB << QString() << Warning;
    QTest::newRow("one byte under 2 GiB") << 2 * GiB - 1 << QStringLiteral("Low disk space: %1 left") << Warning;
    QTest::newRow("exactly 500 MiB") << 500 * MiB << QStringLiteral("Low disk space: %1 left") << Warning;
    QTest::newRow("one byte under 500 MiB") << 500 * MiB - 1 << QStringLiteral("Disk almost full: %1 left") << Error;
    QTest::newRow("none left") << qint64(0) << QStringLiteral("Disk almost full: %1 left") << Error;
    // An unreadable disk is not a full one. Without a case of its own, -1 would fall below 500 MiB
    // and raise the error. The severity in rows without a message is not looked at.
    QTest::newRow("unreadable") << qint64(-1) << QString() << Warning;
}

void TestRecordingControl::diskSpaceLevelsAtTheThresholds()
{
    QFETCH(qint64, freeBytes);
    QFETCH(QString, message);
    QFETCH(Enums::NotificationSeverity, severity);

    m_freeBytes = freeBytes;
    QSignalSpy logged(m_backend, &Backend::eventLogged);
    switchOn();
    // The property passes on the reader's answer unchanged, -1 included, whether or not it leads
    // to a warning.
    QCOMPARE(m_backend->logFreeBytes(), freeBytes);

    const QList<QVariantList> notices = recordingNotices(logged);
    if (message.isEmpty()) {
        QCOMPARE(notices.size(), 0);
        return;
    }
    // Formatted the same way as the expected notice, with two decimals in binary units. Rounding
    // hides the missing byte: one byte under 500 MiB is shown as 500.00 MiB.
    const QString size = QLocale().formattedDataSize(freeBytes, 2, QLocale::DataSizeIecFormat);
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.at(0).at(0).toString(), message.arg(size));
    QCOMPARE(notices.at(0).at(1).value<Enums::NotificationSeverity>(), severity);
    QCOMPARE(notices.at(0).at(2).toString(),
             QStringLiteral("Only %1 is free on the disk holding %2. When it fills up the recording stops being "
                            "written, and converting the recording for analysis needs room as well. Free some space "
                            "or stop the recording.")
                     .arg(size, m_backend->logRoot()));
}

void TestRecordingControl::diskSpaceWarnsOncePerLevelAndSwitchOn()
{
    QSignalSpy logged(m_backend, &Backend::eventLogged);
    QSignalSpy freeChanged(m_backend, &Backend::logFreeBytesChanged);
    // Calls the check by its name instead of waiting for the next periodic one. invokeMethod()
    // returns false if no such invokable method exists, so a rename shows up here.
    const auto checkNow = [this](qint64 bytes) {
        m_freeBytes = bytes;
        QVERIFY(QMetaObject::invokeMethod(m_backend, "checkLogDiskSpace"));
    };
    m_freeBytes = 3 * GiB;
    switchOn();
    checkNow(1 * GiB);
    checkNow(1 * GiB);
    checkNow(400 * MiB);
    // Space becomes free and runs short again within the same run. The second drop to 1 GiB gives
    // no new notice, so recovering does not re-arm the warning, and the list below holds two
    // messages.
    checkNow(3 * GiB);
    checkNow(1 * GiB);
    QStringList messages;
    for (const QVariantList &notice : recordingNotices(logged))
        messages << notice.at(0).toString();
    QCOMPARE(messages, (QStringList{QStringLiteral("Low disk space: 1.00 GiB left"),
                                    QStringLiteral("Disk almost full: 400.00 MiB left")}));
    // The values signalled are 3 GiB at switch-on, then 1 GiB, 400 MiB, 3 GiB and 1 GiB. The
    // repeated 1 GiB is no change and is left out.
    QCOMPARE(freeChanged.count(), 5);

    m_backend->setLoggingEnabled(false);
    switchOn();
    // The levels already warned about are forgotten at switch-on, so the new run, starting with 1
    // GiB free, brings the third notice.
    QCOMPARE(recordingNotices(logged).size(), 3);
    QCOMPARE(recordingNotices(logged).constLast().at(0).toString(), QStringLiteral("Low disk space: 1.00 GiB left"));
}

void TestRecordingControl::diskSpaceKeepsMeasuringTheRunningRoot()
{
    const QString runningRoot = m_backend->logRoot();
    switchOn();
    // Starting measures the disk exactly once, at the root the run writes to.
    QCOMPARE(m_measuredFolders, QStringList{runningRoot});

    const QString nextRoot = newRoot(QStringLiteral("next"));
    QSignalSpy sent(m_manager, &Com::ComManager::logConfigChanged);
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Backend::setLogRoot - logging is active; the new "
                                                                 "root takes effect on the next run. Current run "
                                                                 "continues under ")
                                                  + runningRoot));
    m_backend->setLogRoot(nextRoot);
    // Unlike with recording off, a changed root is not sent now. The property already shows the
    // new one while the run stays where its files are.
    QCOMPARE(sent.count(), 0);
    QCOMPARE(m_backend->logRoot(), nextRoot);

    QVERIFY(QMetaObject::invokeMethod(m_backend, "checkLogDiskSpace"));
    // Measuring the new root here would warn about a disk that the running recording does not
    // write to.
    QCOMPARE(m_measuredFolders.constLast(), runningRoot);

    // The next run writes under the new root, and so is measured there.
    m_backend->startNewRun();
    // The new run takes the pending root along in its single configuration, and its record stores
    // the same path. Files and record would otherwise point to different folders.
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(0).value<LoggingConfig>().filePath, nextRoot);
    QCOMPARE(m_backend->loggingSession(m_backend->currentRunId()).value(QStringLiteral("filePath")).toString(),
             nextRoot);
    QVERIFY(QMetaObject::invokeMethod(m_backend, "checkLogDiskSpace"));
    QCOMPARE(m_measuredFolders.constLast(), nextRoot);
}

void TestRecordingControl::startNewRunContinuesInANewRecord()
{
    switchOn();
    const QString oldId = m_backend->currentRunId();
    const QString oldName = m_backend->loggingSession(oldId).value(QStringLiteral("name")).toString();
    // Leaves an error on the old run, so that its removal by the new run can be seen below.
    emit m_manager->recordingFailed(QStringLiteral("If0"), QStringLiteral("full"));
    QSignalSpy newRun(m_backend, &Backend::newRunStarted);
    QSignalSpy errorsChanged(m_backend, &Backend::recordingErrorsChanged);
    QSignalSpy sent(m_manager, &Com::ComManager::logConfigChanged);

    m_backend->startNewRun();
    const QString newId = m_backend->currentRunId();
    QVERIFY(CanonicalUuid.match(newId).hasMatch());
    QVERIFY(newId != oldId);
    QCOMPARE(newRun.count(), 1);
    QCOMPARE(errorsChanged.count(), 1);
    QVERIFY(m_backend->recordingErrors().isEmpty());
    QVERIFY(m_backend->loggingEnabled());
    // One configuration, enabled and with the new id: the log thread goes from one run straight to
    // the next. Separate messages for "off" and "on" would open a gap in the recording.
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(0).value<LoggingConfig>().sessionId, newId);
    QVERIFY(sent.at(0).at(0).value<LoggingConfig>().enabled);

    const QString newName = m_backend->loggingSession(newId).value(QStringLiteral("name")).toString();
    QCOMPARE(m_backend->loggingSession(oldId).value(QStringLiteral("status")).toInt(),
             int(Enums::LoggingSessionStatus::Completed));
    QCOMPARE(m_backend->loggingSession(newId).value(QStringLiteral("status")).toInt(),
             int(Enums::LoggingSessionStatus::Active));
    const QVariantList oldEvents = m_backend->loggingSessionEvents(oldId);
    QCOMPARE(eventTypes(oldEvents), (QStringList{QStringLiteral("Started"), QStringLiteral("Completed")}));
    // The two histories point at each other by name: the old run says where it went on, and the
    // new one says what it continues.
    QCOMPARE(eventDetails(oldEvents, 1), QStringLiteral("Continued in a new recording: ") + newName);
    const QVariantList newEvents = m_backend->loggingSessionEvents(newId);
    QCOMPARE(eventTypes(newEvents), QStringList{QStringLiteral("Started")});
    QCOMPARE(eventDetails(newEvents, 0), QStringLiteral("Continued from ") + oldName);
}

void TestRecordingControl::startNewRunNeedsARunningRecording()
{
    QSignalSpy newRun(m_backend, &Backend::newRunStarted);
    QSignalSpy sent(m_manager, &Com::ComManager::logConfigChanged);
    // Without a running recording this must not act as a switch-on: no signal, no configuration
    // and no run id.
    m_backend->startNewRun();
    QCOMPARE(newRun.count(), 0);
    QCOMPARE(sent.count(), 0);
    QVERIFY(m_backend->currentRunId().isEmpty());
}

void TestRecordingControl::newRecordingRefusedByAHeldDatabaseLeavesTheRunRecording_data()
{
    // Tells who discovers the lock. If it is unknown, the statement that enters the new run meets
    // it; if it is known, a read has met it and the lock watch already reports the database as
    // blocked. The user has to see the same result either way.
    QTest::addColumn<bool>("lockKnown");
    QTest::addRow("lock met by the new recording") << false;
    QTest::addRow("lock already met by a read") << true;
}

// Another program holds the database when the user asks for a new recording: the new one cannot be
// entered, so the current one goes on recording, the user hears why, and its history names no
// recording that does not exist, then or once the database answers again.
void TestRecordingControl::newRecordingRefusedByAHeldDatabaseLeavesTheRunRecording()
{
    QFETCH(bool, lockKnown);
    switchOn();
    const QString runId = m_backend->currentRunId();
    const QString path = SqliteDataAccess::databasePath();
    QVERIFY(DatabaseHolder::hold(path));
    // Releases the database if a check below ends the test early. It is dismissed later, where the
    // release is done by hand so that its result can be checked.
    auto release = qScopeGuard([] { DatabaseHolder::release(); });
    // The statement that meets the lock says so.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(lockKnown ? QStringLiteral("^LoggingSessionRepository::getLoggingArchive - ")
                                                                    : QStringLiteral("^LoggingSessionRepository::createLoggingSession - ")));
    // This read makes the lock known beforehand. The refused new run then logs no statement error
    // of its own, which is why just one of the two patterns above is expected in each row.
    if (lockKnown) {
        QVERIFY(!m_backend->readLoggingArchive().value(QStringLiteral("read")).toBool());
        QVERIFY(DatabaseLockWatch::instance()->isBlocked());
    }
    QSignalSpy newRun(m_backend, &Backend::newRunStarted);
    QSignalSpy sent(m_manager, &Com::ComManager::logConfigChanged);
    QSignalSpy enabledChanged(m_backend, &Backend::loggingEnabledChanged);
    QSignalSpy toasts(m_backend, &Backend::notificationRequested);
    QSignalSpy logged(m_backend, &Backend::eventLogged);
    // The run id can be put into the pattern unescaped, as it consists of hex digits and hyphens.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Backend::startNewRun - no new run; the current run ")
                                                          + runId + QStringLiteral(" goes on: ")));

    m_backend->startNewRun();
    QVERIFY(m_backend->loggingEnabled());
    QCOMPARE(m_backend->currentRunId(), runId);
    QCOMPARE(newRun.count(), 0);
    QCOMPARE(sent.count(), 0);
    QCOMPARE(enabledChanged.count(), 0);
    // Nothing may be queued for the old run. A stored-up "Completed" would close it in the
    // database as soon as the lock went, while it is still recording.
    QCOMPARE(m_backend->pendingRunStateCount(), 0);
    QCOMPARE(toasts.count(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(),
             QStringLiteral("Recording: No new recording: the database is in use by another program"));
    // value() is used instead of at(), so that a missing notice fails the comparison and does not
    // end in an assertion.
    QCOMPARE(recordingNotices(logged).value(0).value(2).toString(),
             QStringLiteral("The recording could not be entered in the database, so it would not be listed among the "
                            "recordings.\n\nThe database %1 is locked by another program.\n\nThe current recording "
                            "goes on.")
                     .arg(path));

    // Created before the lock is released, so that the answer cannot slip by unnoticed.
    QSignalSpy answersAgain(m_backend, &Backend::databaseAnswersAgain);
    release.dismiss();
    QVERIFY(DatabaseHolder::release());
    QTRY_COMPARE_WITH_TIMEOUT(answersAgain.count(), 1, 30000);
    QCOMPARE(m_backend->currentRunId(), runId);
    QCOMPARE(m_backend->loggingSession(runId).value(QStringLiteral("status")).toInt(),
             int(Enums::LoggingSessionStatus::Active));
    QCOMPARE(eventTypes(m_backend->loggingSessionEvents(runId)), QStringList{QStringLiteral("Started")});
    // The refused run must not be entered afterwards either: once the database answers, the old
    // run is the single active one.
    QCOMPARE(m_data->getLoggingSessionsByStatus(int(Enums::LoggingSessionStatus::Active)).size(), 1);
}

// The real log thread converts the rotated-out run (no interface wrote to it) and reports it.
void TestRecordingControl::rotatedRunIsAnnouncedOnceWhenArchived()
{
    switchOn();
    const QString rotated = m_backend->currentRunId();
    const QString name = m_backend->loggingSession(rotated).value(QStringLiteral("name")).toString();
    QSignalSpy logged(m_backend, &Backend::eventLogged);
    QSignalSpy archived(m_manager, &Com::ComManager::runArchived);
    // Searches the reports by run id and does not count them, as a report for another run could
    // arrive in between.
    const auto archivedRun = [&archived](const QString &runId) {
        for (const QVariantList &args : archived) {
            if (args.at(0).toString() == runId)
                return true;
        }
        return false;
    };
    m_backend->startNewRun();
    QTRY_VERIFY_WITH_TIMEOUT(archivedRun(rotated), 30000);

    const auto ready = [&] {
        QStringList found;
        for (const QVariantList &notice : recordingNotices(logged)) {
            if (notice.at(0).toString().startsWith(QLatin1String("Recording ready")))
                found << notice.at(0).toString();
        }
        return found;
    };
    // The addition in brackets comes from the run being empty: no interface was connected while it
    // was on.
    QCOMPARE(ready(), QStringList{QStringLiteral("Recording ready: %1 (no data was recorded)").arg(name)});
    // Plays a second report for the same run, as after a later conversion. The announcement is
    // used up, so the number of notices stays at one.
    emit m_manager->runArchived(rotated, 1, 0);
    QCOMPARE(ready().size(), 1);

    // A run the user stopped is never announced.
    const QString stopped = m_backend->currentRunId();
    m_backend->setLoggingEnabled(false);
    // Waits for the stopped run's report before counting again; checked earlier, the count would
    // be right simply because nothing had arrived.
    QTRY_VERIFY_WITH_TIMEOUT(archivedRun(stopped), 30000);
    QCOMPARE(ready().size(), 1);
}

void TestRecordingControl::runEndedByTheLogThreadIsInterrupted()
{
    switchOn();
    const QString runId = m_backend->currentRunId();
    QSignalSpy logged(m_backend, &Backend::eventLogged);
    QSignalSpy enabledChanged(m_backend, &Backend::loggingEnabledChanged);
    QSignalSpy sent(m_manager, &Com::ComManager::logConfigChanged);

    // A report about a run that is not the current one has to be ignored. The log thread answers
    // with a delay, so a stop of the previous run can arrive when the next one is already open.
    emit m_manager->logRunStopped(QUuid::createUuid().toString(QUuid::WithoutBraces)); // not the current run
    QVERIFY(m_backend->loggingEnabled());

    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Backend::onLogRunStopped - the log thread ended "
                                                                 "run %1 while this session was still marked as "
                                                                 "recording. Reconciling.")
                                                          .arg(runId)));
    // For the current id the backend gives up its own idea of the run: it goes off, clears the id
    // and closes the record as interrupted.
    emit m_manager->logRunStopped(runId);
    QVERIFY(!m_backend->loggingEnabled());
    QVERIFY(m_backend->currentRunId().isEmpty());
    QCOMPARE(enabledChanged.count(), 1);
    // No "off" is sent to the log thread, since the report says that it has already ended the run.
    QCOMPARE(sent.count(), 0);
    QCOMPARE(m_backend->recordingState(), Enums::RecordingState::Idle);

    const QVariantMap run = m_backend->loggingSession(runId);
    QCOMPARE(run.value(QStringLiteral("status")).toInt(), int(Enums::LoggingSessionStatus::Interrupted));
    QVERIFY(run.value(QStringLiteral("endTime")).isValid());
    const QVariantList events = m_backend->loggingSessionEvents(runId);
    QCOMPARE(eventTypes(events).constLast(), QStringLiteral("Interrupted"));
    QCOMPARE(eventDetails(events, events.size() - 1),
             QStringLiteral("The logging subsystem stopped the recording; it was not stopped by the user."));
    const QList<QVariantList> notices = recordingNotices(logged);
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("Recording stopped unexpectedly"));
    QCOMPARE(notices.at(0).at(1).value<Enums::NotificationSeverity>(), Enums::NotificationSeverity::Warning);
    // Its archive is still to be made: the notice promises it, and says nothing of it as done.
    QCOMPARE(notices.at(0).at(2).toString(),
             QStringLiteral("The recording was ended by the logging subsystem rather than by you. Everything captured "
                            "up to that point has been written and will be archived."));
}

void TestRecordingControl::runIsKeptOnlyWhenSomethingWasRecorded_data()
{
    QTest::addColumn<bool>("delivered");
    QTest::newRow("no interface delivered data") << false;
    QTest::newRow("an interface delivered data") << true;
}

// Recording switched on while no interface delivers, and off again: the run holds no file and is
// not kept as a finished recording; the user is told why it is not listed. A run with a file stays.
void TestRecordingControl::runIsKeptOnlyWhenSomethingWasRecorded()
{
    QFETCH(bool, delivered);
    switchOn();
    const QString runId = m_backend->currentRunId();
    const QString name = m_backend->loggingSession(runId).value(QStringLiteral("name")).toString();
    QSignalSpy logged(m_backend, &Backend::eventLogged);
    QSignalSpy dropped(m_backend, &Backend::runDropped);
    Com::RecordingFeed &feed = m_manager->recordingFeed();
    // The interface is known to the log thread and not just to this run, so it is taken out again
    // even after a failed check. Otherwise later tests would find it still registered.
    const auto forgetTank = qScopeGuard([&feed] {
        feed.request([](Log::LogManager &coordinator) { coordinator.removeInterface(QStringLiteral("Tank")); });
    });
    if (delivered) {
        // One Float64 signal, matching the single value in each sample handed over below.
        const DataSignal level = DataSignalBuilder()
                                         .setName(QStringLiteral("level"))
                                         .setDataType(DataType::Float64)
                                         .setDescription(QString())
                                         .build();
        // Requested before the batch is handed over, so that the log thread can know the signals
        // of "Tank" when its data comes.
        feed.request([level](Log::LogManager &coordinator) { coordinator.addInterface(QStringLiteral("Tank"), {level}); });
        DataBatch batch;
        batch.samples.resize(3, DataSample{1, {1.0}});
        feed.takeBatch(QStringLiteral("Tank"), batch);
        // Stops only after a file for "Tank" has been reported. That proves the run holds
        // something, and the row does not depend on how fast the log thread is.
        QTRY_VERIFY_WITH_TIMEOUT(m_backend->fileLogStats().contains(QStringLiteral("Tank")), 30000);
    }
    // Whether a run is kept is settled after the log thread has ended it, so the record is read
    // once everything has come to rest.
    stopAndSettle();

    const QVariantMap run = m_backend->loggingSession(runId);
    QList<QVariantList> nothingRecorded;
    for (const QVariantList &notice : recordingNotices(logged)) {
        if (notice.at(0).toString() == QLatin1String("Nothing was recorded"))
            nothingRecorded << notice;
    }
    if (delivered) {
        QCOMPARE(run.value(QStringLiteral("status")).toInt(), int(Enums::LoggingSessionStatus::Completed));
        QVERIFY(nothingRecorded.isEmpty());
        QVERIFY(dropped.isEmpty());
        return;
    }
    // An empty map means that the record is gone. Its events have to go with it, and runDropped
    // names the id so that lists can remove the entry.
    QVERIFY(run.isEmpty());
    QCOMPARE(dropped.size(), 1);
    QCOMPARE(dropped.at(0).at(0).toString(), runId);
    QVERIFY(m_backend->loggingSessionEvents(runId).isEmpty());
    QCOMPARE(nothingRecorded.size(), 1);
    QCOMPARE(nothingRecorded.at(0).at(1).value<Enums::NotificationSeverity>(), Enums::NotificationSeverity::Warning);
    QCOMPARE(nothingRecorded.at(0).at(2).toString(),
             QStringLiteral("No interface delivered data while %1 was on, so it holds nothing and is not kept among "
                            "the recordings. Connect an interface before you start recording.")
                     .arg(name));
}

void TestRecordingControl::archiveFailuresAreSummedUp_data()
{
    // Per failure: 1 permanent, 0 temporary, -1 no sidecar, -2 a recording of a run that another
    // database knows (another copy records into the same folder), which is not told.
    QTest::addColumn<QList<int>>("sidecars");
    QTest::addColumn<QString>("message"); // empty: nothing is told
    QTest::addColumn<bool>("allPermanent");

    QTest::newRow("one permanent") << QList<int>{1} << QStringLiteral("A recording could not be archived") << true;
    QTest::newRow("one temporary") << QList<int>{0} << QStringLiteral("A recording could not be archived") << false;
    // One failure without a sidecar is enough to make the whole group count as not permanent,
    // because nothing says that a retry is pointless.
    QTest::newRow("three, one without sidecar")
            << QList<int>{1, -1, 1} << QStringLiteral("3 recordings could not be archived") << false;
    QTest::newRow("two permanent") << QList<int>{1, 1} << QStringLiteral("2 recordings could not be archived") << true;
    QTest::newRow("one of another database among them")
            << QList<int>{0, -2} << QStringLiteral("A recording could not be archived") << false;
    QTest::newRow("only one of another database") << QList<int>{-2} << QString() << false;
}

void TestRecordingControl::archiveFailuresAreSummedUp()
{
    QFETCH(QList<int>, sidecars);
    QFETCH(QString, message);
    QFETCH(bool, allPermanent);

    const QString folder = newRoot(QStringLiteral("failed"));
    QVERIFY(QDir().mkpath(folder));
    QStringList lines;
    for (int i = 0; i < sidecars.size(); ++i) {
        // The path runs through a folder named by a UUID that this database has no record of,
        // which marks the recording as another copy's. It adds no expected line, so with {0, -2}
        // the message speaks of one recording.
        if (sidecars.at(i) == -2) {
            const QString foreignRun = QUuid::createUuid().toString(QUuid::WithoutBraces);
            emit m_manager->archiveFailed(QStringLiteral("%1/%2/Demo-%3.tdmx").arg(folder, foreignRun).arg(i),
                                          QStringLiteral("reason %1").arg(i));
            continue;
        }
        const QString path = QStringLiteral("%1/Demo-%2.tdmx").arg(folder).arg(i);
        // The sidecar is written before the failure is signalled, as the backend may read it as
        // soon as it hears of it. For -1 it is left out.
        if (sidecars.at(i) >= 0)
            writeJson(path + QStringLiteral(".failed"),
                      {{QStringLiteral("reason"), QStringLiteral("bad")},
                       {QStringLiteral("permanent"), sidecars.at(i) == 1},
                       {QStringLiteral("at"), QStringLiteral("now")}});
        emit m_manager->archiveFailed(path, QStringLiteral("reason %1").arg(i));
        lines << QStringLiteral("Demo-%1.tdmx: reason %1").arg(i);
    }

    QSignalSpy logged(m_backend, &Backend::eventLogged);
    QSignalSpy archivingChanged(m_backend, &Backend::archivingChanged);
    QVERIFY(recordingNotices(logged).isEmpty());
    // Failures are collected while conversions run and summed up when they end. Starting must
    // therefore bring no notice, and ending brings one for the whole group.
    emit m_manager->archivingChanged(true);
    QVERIFY(m_backend->archiving());
    QVERIFY(recordingNotices(logged).isEmpty());
    emit m_manager->archivingChanged(false);
    // The second "false" changes nothing: two signals in total, and the summary is not repeated.
    emit m_manager->archivingChanged(false);
    QCOMPARE(archivingChanged.count(), 2);

    const QList<QVariantList> notices = recordingNotices(logged);
    if (message.isEmpty()) {
        QCOMPARE(notices, QList<QVariantList>());
        return;
    }
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.at(0).at(0).toString(), message);
    QCOMPARE(notices.at(0).at(1).value<Enums::NotificationSeverity>(), Enums::NotificationSeverity::Error);
    // The closing words depend on the whole group: if it is permanent throughout, the text rules
    // out an automatic retry; in a mixed group it promises one at the next start.
    const QString closing = allPermanent
            ? QStringLiteral("The recording is unharmed and still on disk, but its contents cannot be converted, so "
                             "it is not retried automatically. You can still retry from the recording's Analysis "
                             "tab.")
            : QStringLiteral("The recording is unharmed and still on disk. Retry from the recording's Analysis tab "
                             "once the cause is fixed; it is also retried the next time Tandemix starts.");
    QCOMPARE(notices.at(0).at(2).toString(),
             QStringLiteral("Could not be converted for analysis:\n%1\n\n%2").arg(lines.join(QLatin1Char('\n')), closing));
}

void TestRecordingControl::artefactsListRecordingsSidecarsAndArchive()
{
    // A finished run stored under the log root; its files are made by hand below (a run switched
    // off before anything was recorded is not kept).
    const QString root = m_backend->logRoot();
    LoggingConfig config;
    config.filePath = root;
    LoggingSession stored;
    // The id has to be a UUID in its plain form, since no folder is looked up for other ids.
    stored.setSessionId(QUuid::createUuid().toString(QUuid::WithoutBraces));
    stored.setParentSessionId(m_sessionId);
    stored.setName(QStringLiteral("Artefacts"));
    stored.setStartTime(QDateTime::currentDateTimeUtc());
    stored.setEndTime(QDateTime::currentDateTimeUtc());
    stored.setStatus(int(Enums::LoggingSessionStatus::Completed));
    stored.setLoggingConfig(config);
    const QString runId = m_data->createLoggingSession(stored);
    QCOMPARE(runId, stored.sessionId());

    const QString runDir = root + QStringLiteral("/sessions/") + runId;
    const QString archiveDir = root + QStringLiteral("/archive/") + runId;
    QVERIFY(QDir().mkpath(runDir));
    QVERIFY(QDir().mkpath(archiveDir));
    // The archive folder exists but is empty, and that does not count as an archive. The same call
    // returns the path further down, once a parquet file lies in it.
    QCOMPARE(m_backend->loggingSessionArchivePath(runId), QString());

    const auto touch = [](const QString &path, int bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'x'));
    };
    // Three recordings of 10, 20 and 30 bytes. The text file and the folder named like a recording
    // are there to be passed over, which leaves 60 recorded bytes.
    touch(runDir + QStringLiteral("/a-b-3.tdmx"), 10);
    touch(runDir + QStringLiteral("/-0.tdmx"), 20);
    touch(runDir + QStringLiteral("/Demo-0.tdmx"), 30);
    touch(runDir + QStringLiteral("/notes.txt"), 5);
    QVERIFY(QDir().mkpath(runDir + QStringLiteral("/folder.tdmx")));
    // A readable ".done" sidecar marks a recording as converted and supplies its figures, whose
    // names change on the way: first_t_us comes back as firstTUs.
    writeJson(runDir + QStringLiteral("/Demo-0.tdmx.done"),
              {{QStringLiteral("parquet"), QStringLiteral("Demo-0.parquet")},
               {QStringLiteral("rows"), 42},
               {QStringLiteral("first_t_us"), 1000},
               {QStringLiteral("last_t_us"), 2000},
               {QStringLiteral("recovered"), true}});
    writeJson(runDir + QStringLiteral("/a-b-3.tdmx.failed"),
              {{QStringLiteral("reason"), QStringLiteral("broken")}, {QStringLiteral("permanent"), true}});
    touch(runDir + QStringLiteral("/-0.tdmx.done"), 3); // not JSON
    touch(archiveDir + QStringLiteral("/Demo-0.parquet"), 7);

    const QVariantMap artefacts = m_backend->loggingSessionArtifacts(runId);
    QCOMPARE(artefacts.value(QStringLiteral("logRoot")).toString(), root);
    QCOMPARE(artefacts.value(QStringLiteral("recordingDir")).toString(), runDir);
    QCOMPARE(artefacts.value(QStringLiteral("archiveDir")).toString(), QFileInfo(archiveDir).absoluteFilePath());
    QCOMPARE(artefacts.value(QStringLiteral("recordedBytes")).toLongLong(), 60);
    QCOMPARE(artefacts.value(QStringLiteral("archiveBytes")).toLongLong(), 7);

    const QVariantList recordings = artefacts.value(QStringLiteral("recordings")).toList();
    // The order is by character code: "-" comes before "D" and "D" before "a". Ignoring case would
    // put a-b-3 ahead of Demo-0 and upset the indices used below.
    QCOMPARE(recordings.size(), 3);
    const QVariantMap dash = recordings.at(0).toMap();
    QCOMPARE(dash.value(QStringLiteral("name")).toString(), QStringLiteral("-0.tdmx"));
    // The interface is the part of the file name before the last hyphen. Here that part would be
    // empty, so the whole base name is shown.
    QCOMPARE(dash.value(QStringLiteral("interface")).toString(), QStringLiteral("-0"));
    QCOMPARE(dash.value(QStringLiteral("archived")).toBool(), false);
    // A sidecar that cannot be parsed leaves the recording unconverted and its figures absent, so
    // a reader can tell "unknown" from 0 rows.
    QVERIFY(!dash.contains(QStringLiteral("rows")));
    const QVariantMap demo = recordings.at(1).toMap();
    QCOMPARE(demo.value(QStringLiteral("interface")).toString(), QStringLiteral("Demo"));
    QCOMPARE(demo.value(QStringLiteral("archived")).toBool(), true);
    QCOMPARE(demo.value(QStringLiteral("rows")).toLongLong(), 42);
    QCOMPARE(demo.value(QStringLiteral("firstTUs")).toLongLong(), 1000);
    QCOMPARE(demo.value(QStringLiteral("lastTUs")).toLongLong(), 2000);
    QCOMPARE(demo.value(QStringLiteral("recovered")).toBool(), true);
    QCOMPARE(demo.value(QStringLiteral("parquet")).toString(), QStringLiteral("Demo-0.parquet"));
    QCOMPARE(demo.value(QStringLiteral("bytes")).toLongLong(), 30);
    const QVariantMap ab = recordings.at(2).toMap();
    // Cut at the last hyphen, not the first: a-b-3 belongs to the interface "a-b".
    QCOMPARE(ab.value(QStringLiteral("interface")).toString(), QStringLiteral("a-b"));
    QCOMPARE(ab.value(QStringLiteral("failed")).toBool(), true);
    QCOMPARE(ab.value(QStringLiteral("failReason")).toString(), QStringLiteral("broken"));
    QCOMPARE(ab.value(QStringLiteral("permanent")).toBool(), true);

    QCOMPARE(m_backend->loggingSessionArchivePath(runId), QFileInfo(archiveDir).absoluteFilePath());
    QCOMPARE(m_backend->loggingSessionArtifacts(QUuid::createUuid().toString(QUuid::WithoutBraces)), QVariantMap());
}

// A record whose id is not a UUID (an imported or tampered database) must not lead the views or
// the converter out of the log root.
void TestRecordingControl::runIdsThatAreNotUuidsNeverReachAPath()
{
    const QString root = newRoot(QStringLiteral("escape"));
    const QString hostile = QStringLiteral("../../outside");
    LoggingConfig config;
    // The root lies one level down, so that the two steps up in the id end inside the test's
    // scratch folder and not somewhere else on the disk.
    config.filePath = root + QStringLiteral("/inner");
    LoggingSession run(hostile, m_sessionId, QStringLiteral("hostile"), QDateTime::currentDateTimeUtc(), QDateTime(),
                       int(Enums::LoggingSessionStatus::Completed), QString(), config, {}, QString());
    m_data->createLoggingSession(run);
    // The database stores and returns the odd id as it is. The refusal therefore has to come where
    // an id is turned into a path.
    QCOMPARE(m_backend->loggingSession(hostile).value(QStringLiteral("runId")).toString(), hostile);

    // The folder the id would reach: <root>/inner/sessions/../../outside = <root>/outside.
    QVERIFY(QDir().mkpath(root + QStringLiteral("/outside")));
    // A file that would be listed as a recording if the id were followed, so an empty result below
    // means that the folder was not looked at.
    QFile bait(root + QStringLiteral("/outside/secret.tdmx"));
    QVERIFY(bait.open(QIODevice::WriteOnly));
    bait.close();
    QVERIFY(QDir().mkpath(root + QStringLiteral("/inner/archive/../../outside")));

    QSignalSpy retries(m_manager, &Com::ComManager::archiveRetryRequested);
    // Each expected message covers one occurrence, so it is registered anew before each of the
    // three calls. Each call thereby has to give its own warning.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not a UUID")));
    QCOMPARE(m_backend->loggingSessionArtifacts(hostile), QVariantMap());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not a UUID")));
    QCOMPARE(m_backend->loggingSessionArchivePath(hostile), QString());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not a UUID")));
    m_backend->retryArchiving(hostile);
    // The retry must not reach the manager at all, since the converter would build its paths from
    // the same id.
    QCOMPARE(retries.count(), 0);
}

void TestRecordingControl::openFolderOpensOnlyExistingFolders()
{
    UrlCatcher catcher;
    // From here on file URLs go to the catcher. The slot is given by name, so a mismatch would not
    // be noticed when building.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    const QString folder = newRoot(QStringLiteral("open"));
    QVERIFY(QDir().mkpath(folder));
    // An existing file has to be refused just like a missing folder: the desktop might run a
    // script that is handed to it as a URL.
    const QString script = folder + QStringLiteral("/run.sh");
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    // An empty path is passed over; the warnings are expected from the two calls after it.
    m_backend->openFolder(QString());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not an existing folder")));
    m_backend->openFolder(script);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not an existing folder")));
    m_backend->openFolder(folder + QStringLiteral("/missing"));
    QVERIFY(catcher.opened.isEmpty());

    m_backend->openFolder(folder);
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
    // Hands file URLs back to the desktop before the catcher, a local object, goes out of scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

// Supplies main(), which sets up the application object and runs the slots of one
// TestRecordingControl. The moc file is included below it because the Q_OBJECT classes are
// declared in this .cpp and not in a header.
QTEST_MAIN(TestRecordingControl)
#include "tst_recordingcontrol.moc"
