/*
 * Checks how recording runs are stored in SQLite and read back, going through the data access
 * object for normal traffic and through raw SQL where the stored form matters or a row is needed
 * that makeRun would not produce. Before each test function, and before each row of a data-driven
 * one, init opens a fresh database and creates the session "Rig", so tests may reuse run ids such
 * as "r" and count whole tables. Most tests build a run with makeRun, write it, and compare what
 * comes back. The last tests cover the archive grouping, the combined status and event write, the
 * behaviour under a foreign lock, and the collected recording folders.
 */
#include <QtTest>

#include "tests/support/databasefixture.h"
#include "storage/loggingsessionrepository.h"

// Recording runs, their events and the archive listing.
class RecordingRunsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { DatabaseFixture::setApplicationNames(); }
    // Qt Test calls this before each test function and again for each data row. A failed check in
    // it skips the test body that would have followed.
    void init();
    void cleanupTestCase() { DatabaseFixture::closeConnection(); }

    void runRoundTrips();
    void openRunHasNoEndTime();
    void updateRewritesTheChangeableFields();
    void statusTexts_data();
    void statusTexts();
    void storedConfigurationIsReadLeniently_data();
    void storedConfigurationIsReadLeniently();
    void listsAreNewestFirst();
    void eventsKeepTheirOrderAndGoWithTheirRun();
    void unknownRunReadsAsDefault();
    void archiveGroupsRunsBySession();
    void runStateIsStoredWithItsEvent();
    void runStateWaitsForALockedDatabaseAndSaysWhy();
    void recordingRootsComeFromSessionsAndRuns();

private:
    // Builds a run in memory without storing it; a test still has to pass it to
    // createLoggingSession.
    LoggingSession makeRun(const QString &runId, int sessionId, qint64 startSecs, int status = 0);

    // One test object serves the whole program, so this member outlives the single tests; init
    // points it at a new database each time.
    SqliteDataAccess m_dataAccess;
    // Id of the session "Rig", valid once init has run. It changes meaning with each fresh
    // database, so it must not be kept from one test to the next.
    int m_sessionId = -1;
};

namespace {

// An index past the end yields an invalid variant and so an empty map. A missing entry therefore
// shows up as a failed comparison in the test instead of an out-of-range access.
QVariantMap mapAt(const QVariantList &list, int index)
{
    return list.value(index).toMap();
}

// Keeps the order of the group's "runs" list, so comparing the result checks the sorting as well
// as the membership.
QStringList runIdsOf(const QVariantMap &group)
{
    QStringList ids;
    const QVariantList runs = group.value(QStringLiteral("runs")).toList();
    for (const QVariant &run : runs)
        ids.append(run.toMap().value(QStringLiteral("runId")).toString());
    return ids;
}

} // namespace

// The run starts out open: no end time, no tags and null notes, with status 0 (Active) unless the
// caller says otherwise. The name is derived from the id, so "orphan" becomes "Run orphan", which
// later comparisons rely on. Start times are plain seconds since the epoch, small numbers that
// make the expected order easy to read.
LoggingSession RecordingRunsTest::makeRun(const QString &runId, int sessionId, qint64 startSecs, int status)
{
    LoggingConfig config;
    config.enabled = true;
    config.filePath = QStringLiteral("/data/logs");
    config.selectedSignals = {QStringLiteral("rpm"), QStringLiteral("temp")};
    return LoggingSession(runId, sessionId, QStringLiteral("Run ") + runId, QDateTime::fromSecsSinceEpoch(startSecs),
                          QDateTime(), status, QStringLiteral("measurement-1"), config, {}, QString());
}

void RecordingRunsTest::init()
{
    // The check comes first because createSession needs the open database; a failure here returns
    // before the session id is taken.
    QVERIFY(DatabaseFixture::openFreshDatabase(m_dataAccess));
    m_sessionId = m_dataAccess.createSession(QStringLiteral("Rig"));
}

void RecordingRunsTest::runRoundTrips()
{
    // Sets the fields that makeRun leaves empty, so that the round trip compares real values and
    // not defaults with defaults.
    LoggingSession run = makeRun(QStringLiteral("5b3c7e2a-1f00-4c1e-9d55-0a1b2c3d4e5f"), m_sessionId, 0);
    run.setStartTime(QDateTime::fromMSecsSinceEpoch(1700000000123));
    // The 999 milliseconds tell cutting off from rounding: 1700000600999 has to come back as
    // 1700000600, where rounding would give 1700000601.
    run.setEndTime(QDateTime::fromMSecsSinceEpoch(1700000600999));
    run.setStatus(int(Enums::LoggingSessionStatus::Completed));
    run.setTags({{QStringLiteral("rig"), QStringLiteral("A")}, {QStringLiteral("shift"), QStringLiteral("night")}});
    run.setNotes(QStringLiteral("bearing noise at 12:03"));
    LoggingConfig config = run.loggingConfig();
    // These two members get values so that their absence from the stored JSON, and their emptiness
    // after reading, prove that they are left out on writing.
    config.sessionId = QStringLiteral("not stored");
    config.deviceId = QStringLiteral("host");
    run.setLoggingConfig(config);

    // Creation answers with the run's id on success and with an empty string on failure, so the
    // result can be compared directly.
    QCOMPARE(m_dataAccess.createLoggingSession(run), run.sessionId());
    // Comparing the raw text pins the key names, their order and the compact form of both columns.
    // No WHERE clause is needed because this run is the table's sole row.
    QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT logging_config_json || ' ' || tags_json FROM "
                                                    "logging_sessions"))
                 .toString(),
             QStringLiteral("{\"enabled\":true,\"filePath\":\"/data/logs\",\"selectedSignals\":[\"rpm\",\"temp\"]} "
                            "{\"rig\":\"A\",\"shift\":\"night\"}"));

    const LoggingSession stored = m_dataAccess.getLoggingSession(run.sessionId());
    QCOMPARE(stored.sessionId(), run.sessionId());
    QCOMPARE(stored.parentSessionId(), m_sessionId);
    QCOMPARE(stored.name(), run.name());
    // Whole seconds are stored.
    QCOMPARE(stored.startTime(), QDateTime::fromSecsSinceEpoch(1700000000));
    QCOMPARE(stored.endTime(), QDateTime::fromSecsSinceEpoch(1700000600));
    QCOMPARE(stored.status(), int(Enums::LoggingSessionStatus::Completed));
    QCOMPARE(stored.measurement(), run.measurement());
    QCOMPARE(stored.loggingConfig().enabled, true);
    QCOMPARE(stored.loggingConfig().filePath, config.filePath);
    QCOMPARE(stored.loggingConfig().selectedSignals, config.selectedSignals);
    QVERIFY(stored.loggingConfig().sessionId.isEmpty());
    QVERIFY(stored.loggingConfig().deviceId.isEmpty());
    QCOMPARE(stored.tags(), run.tags());
    QCOMPARE(stored.notes(), run.notes());

    // A second run under the same id is refused and leaves the first as it was.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("createLoggingSession - Error creating")));
    // The refused run has the same id but start time 5 and null notes. If it replaced the first
    // one, the notes read back in the next line would be empty instead of the bearing remark. The
    // expected warning has to be announced before this call, and the test fails if it does not
    // appear.
    QVERIFY(m_dataAccess.createLoggingSession(makeRun(run.sessionId(), m_sessionId, 5)).isEmpty());
    QCOMPARE(m_dataAccess.getLoggingSession(run.sessionId()).notes(), run.notes());
}

void RecordingRunsTest::openRunHasNoEndTime()
{
    // Covers the values a run lacks while it is still recording, both in the columns and in what
    // readers get.
    LoggingSession run = makeRun(QStringLiteral("open"), m_sessionId, 1000);
    run.setName(QString());
    run.setMeasurement(QString());
    QCOMPARE(m_dataAccess.createLoggingSession(run), QStringLiteral("open"));
    // typeof() is used because joining a NULL with || makes the whole result NULL. For the same
    // reason the text "[]" at the end proves that the null name and measurement were stored as
    // empty strings: a NULL in either would wipe out the whole line.
    QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT typeof(end_time) || ' ' || typeof(notes) || ' ' || "
                                                    "tags_json || ' [' || name || measurement || ']' "
                                                    "FROM logging_sessions"))
                 .toString(),
             QStringLiteral("null null {} []"));
    const LoggingSession stored = m_dataAccess.getLoggingSession(QStringLiteral("open"));
    QVERIFY(!stored.endTime().isValid());
    QVERIFY(stored.tags().isEmpty());
    QVERIFY(stored.notes().isEmpty());
    // The archive hands out an invalid variant for a missing end time, not 0, so a caller can tell
    // an open run from one that ended at the epoch.
    QVERIFY(!mapAt(mapAt(m_dataAccess.getLoggingArchive(), 0).value("runs").toList(), 0).value("endTime").isValid());
}

// Changes all sorts of fields on one object and stores them with a single update, so that reading
// back shows which columns the statement rewrites and which it leaves alone. The last check shows
// that true means the statement ran, not that a run was found; a caller that needs to know whether
// the run exists has to read it back.
void RecordingRunsTest::updateRewritesTheChangeableFields()
{
    LoggingSession run = makeRun(QStringLiteral("r"), m_sessionId, 1000);
    QVERIFY(!m_dataAccess.createLoggingSession(run).isEmpty());

    run.setName(QStringLiteral("Renamed"));
    run.setEndTime(QDateTime::fromSecsSinceEpoch(2000));
    run.setStatus(int(Enums::LoggingSessionStatus::Interrupted));
    run.setNotes(QStringLiteral("stopped"));
    run.setTags({{QStringLiteral("k"), QStringLiteral("v")}});
    // Changed on the object as well, to show that the update ignores them: 1500 is set here, yet
    // 1000 from the creation is expected below.
    run.setStartTime(QDateTime::fromSecsSinceEpoch(1500));
    run.setMeasurement(QStringLiteral("changed"));
    QVERIFY(m_dataAccess.updateLoggingSession(run));

    const LoggingSession stored = m_dataAccess.getLoggingSession(QStringLiteral("r"));
    QCOMPARE(stored.name(), QStringLiteral("Renamed"));
    QCOMPARE(stored.endTime(), QDateTime::fromSecsSinceEpoch(2000));
    QCOMPARE(stored.status(), int(Enums::LoggingSessionStatus::Interrupted));
    QCOMPARE(stored.notes(), QStringLiteral("stopped"));
    QCOMPARE(stored.tags().value(QStringLiteral("k")), QStringLiteral("v"));
    // Start time and measurement belong to the run's creation.
    QCOMPARE(stored.startTime(), QDateTime::fromSecsSinceEpoch(1000));
    QCOMPARE(stored.measurement(), QStringLiteral("measurement-1"));

    // An id that matches no run still counts as a statement that ran.
    QVERIFY(m_dataAccess.updateLoggingSession(makeRun(QStringLiteral("nobody"), m_sessionId, 1)));
}

// Pairs a status text as it may stand in the database with the number it must be read as. The last
// three rows show the fallback: a text that is not exactly one of the four known spellings counts
// as 0, Active.
void RecordingRunsTest::statusTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("status");
    QTest::addRow("Active") << "Active" << 0;
    QTest::addRow("Paused") << "Paused" << 1;
    QTest::addRow("Completed") << "Completed" << 2;
    QTest::addRow("Interrupted") << "Interrupted" << 3;
    QTest::addRow("other letter case") << "completed" << 0;
    QTest::addRow("empty") << "" << 0;
    QTest::addRow("unknown") << "Stopped" << 0;
}

void RecordingRunsTest::statusTexts()
{
    QFETCH(QString, text);
    QFETCH(int, status);
    QCOMPARE(LoggingSessionRepository::stringToStatus(text), status);
    // The way back is checked for the four known texts alone. "Stopped" is read as 0, and 0 is
    // written as "Active", so the fallback rows cannot return to their own text.
    if (status != 0 || text == QLatin1String("Active"))
        QCOMPARE(LoggingSessionRepository::statusToString(status), text);

    // Raw SQL puts texts into the status column that statusToString would not give. The VALUES
    // list names no columns, so it depends on the table having these ten in this order; a new
    // column makes the insert fail until it is extended.
    QVERIFY(DatabaseFixture::exec(QStringLiteral("INSERT INTO logging_sessions VALUES ('r', ?, 'n', 1, NULL, ?, 'm', "
                                                 "'{}', '{}', NULL)"),
                                  {m_sessionId, text}));
    QCOMPARE(m_dataAccess.getLoggingSession(QStringLiteral("r")).status(), status);
    // The search by status matches the stored text, not the number it is read as. A row holding
    // "completed" reads as 0, but asking for status 0 looks for "Active" and finds nothing, so the
    // expected size is 0; for "Paused" both agree and it is 1.
    const bool storedAsWritten = text == LoggingSessionRepository::statusToString(status);
    QCOMPARE(m_dataAccess.getLoggingSessionsByStatus(status).size(), storedAsWritten ? 1 : 0);
}

// Broken or unexpected JSON must not make a run unreadable: each unusable part falls back to its
// default while the usable parts are kept.
void RecordingRunsTest::storedConfigurationIsReadLeniently_data()
{
    QTest::addColumn<QString>("configJson");
    QTest::addColumn<QString>("tagsJson");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("filePath");
    QTest::addColumn<QStringList>("selectedSignals");
    QTest::addColumn<int>("tagCount");
    QTest::addRow("array") << "[1, 2]" << "[]" << false << "" << QStringList() << 0;
    QTest::addRow("plain text") << "oops" << "oops" << false << "" << QStringList() << 0;
    QTest::addRow("empty") << "" << "" << false << "" << QStringList() << 0;
    // The number 1 is not a JSON boolean, so enabled stays false. The 3 among the signals keeps
    // its place as an empty string, giving three entries, and the numeric tag still counts, giving
    // two tags.
    QTest::addRow("number among the signals")
        << "{\"enabled\":1,\"filePath\":\"/p\",\"selectedSignals\":[\"a\",3,\"b\"]}" << "{\"n\":5,\"s\":\"x\"}"
        << false << "/p" << QStringList{"a", "", "b"} << 2;
    // Here the JSON is a valid object but each member has the wrong type, so each one falls back
    // separately: "true" as text is not true, 7 is not a path, and a single string is not a list.
    QTest::addRow("wrong member types") << "{\"enabled\":\"true\",\"filePath\":7,\"selectedSignals\":\"a\"}"
                                        << "{}" << false << "" << QStringList() << 0;
}

void RecordingRunsTest::storedConfigurationIsReadLeniently()
{
    QFETCH(QString, configJson);
    QFETCH(QString, tagsJson);
    QFETCH(bool, enabled);
    QFETCH(QString, filePath);
    QFETCH(QStringList, selectedSignals);
    QFETCH(int, tagCount);
    // Both JSON texts are bound as they are, which lets malformed content reach the columns. As
    // above, the unnamed VALUES list ties the statement to the table's column order.
    QVERIFY(DatabaseFixture::exec(QStringLiteral("INSERT INTO logging_sessions VALUES ('r', ?, 'n', 1, NULL, "
                                                 "'Active', 'm', ?, ?, NULL)"),
                                  {m_sessionId, configJson, tagsJson}));
    const LoggingSession run = m_dataAccess.getLoggingSession(QStringLiteral("r"));
    QCOMPARE(run.loggingConfig().enabled, enabled);
    QCOMPARE(run.loggingConfig().filePath, filePath);
    QCOMPARE(run.loggingConfig().selectedSignals, selectedSignals);
    QCOMPARE(run.tags().size(), tagCount);
}

// The runs are created in the order old, new, mid, so neither insertion order nor its reverse
// could pass for newest first. The limit is applied after sorting: 2 gives "new" and "mid".
void RecordingRunsTest::listsAreNewestFirst()
{
    QVERIFY(!m_dataAccess.createLoggingSession(makeRun("old", m_sessionId, 100, 2)).isEmpty());
    QVERIFY(!m_dataAccess.createLoggingSession(makeRun("new", m_sessionId, 300, 0)).isEmpty());
    QVERIFY(!m_dataAccess.createLoggingSession(makeRun("mid", m_sessionId, 200, 0)).isEmpty());

    // Reduces the runs to their ids, so one comparison covers both which runs were returned and in
    // what order.
    const auto ids = [](const QList<LoggingSession> &runs) {
        QStringList result;
        for (const LoggingSession &run : runs)
            result.append(run.sessionId());
        return result;
    };
    QCOMPARE(ids(m_dataAccess.getAllLoggingSessions(10)), QStringList({"new", "mid", "old"}));
    QCOMPARE(ids(m_dataAccess.getAllLoggingSessions(2)), QStringList({"new", "mid"}));
    // Zero is taken literally and returns nothing, while a negative limit returns all runs.
    QCOMPARE(ids(m_dataAccess.getAllLoggingSessions(0)), QStringList());
    QCOMPARE(ids(m_dataAccess.getAllLoggingSessions(-1)), QStringList({"new", "mid", "old"}));
    // Filtering by status keeps the newest-first order, and this call takes no limit.
    QCOMPARE(ids(m_dataAccess.getLoggingSessionsByStatus(int(Enums::LoggingSessionStatus::Active))),
             QStringList({"new", "mid"}));
    QCOMPARE(ids(m_dataAccess.getLoggingSessionsByStatus(int(Enums::LoggingSessionStatus::Completed))),
             QStringList({"old"}));
}

void RecordingRunsTest::eventsKeepTheirOrderAndGoWithTheirRun()
{
    QVERIFY(!m_dataAccess.createLoggingSession(makeRun("r", m_sessionId, 100)).isEmpty());
    // Taken before the events are written, because the store stamps them itself; together with the
    // current time further down it gives a window for the stamp.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    // These three calls normally fall within the same second, so the time cannot tell them apart
    // and the order of insertion has to decide. The types are not in alphabetical order, which
    // rules out a sort by type as well.
    QVERIFY(m_dataAccess.addLoggingSessionEvent("r", "Started", QString()));
    QVERIFY(m_dataAccess.addLoggingSessionEvent("r", "Completed", "all files closed"));
    QVERIFY(m_dataAccess.addLoggingSessionEvent("r", "Interrupted", QString()));
    // Stored earlier than the others: events order by time first.
    QVERIFY(DatabaseFixture::exec(QStringLiteral("INSERT INTO logging_session_events (logging_session_id, "
                                                 "event_time, event_type) VALUES ('r', 5, 'Imported')")));

    const QVariantList events = m_dataAccess.getLoggingSessionEvents("r");
    QCOMPARE(events.size(), 4);
    QCOMPARE(mapAt(events, 0).value("eventType").toString(), QStringLiteral("Imported"));
    QCOMPARE(mapAt(events, 1).value("eventType").toString(), QStringLiteral("Started"));
    QCOMPARE(mapAt(events, 2).value("eventType").toString(), QStringLiteral("Completed"));
    QCOMPARE(mapAt(events, 3).value("eventType").toString(), QStringLiteral("Interrupted"));
    QCOMPARE(mapAt(events, 2).value("details").toString(), QStringLiteral("all files closed"));
    // A missing detail is read as a null string inside the variant, not as an invalid variant.
    QCOMPARE(mapAt(events, 1).value("details"), QVariant(QString()));
    const qint64 time = mapAt(events, 1).value("eventTime").toLongLong();
    QVERIFY(time >= before && time <= QDateTime::currentSecsSinceEpoch());
    // The three are Started and Interrupted, whose null strings are stored as NULL, and Imported,
    // whose insert did not mention the column.
    QCOMPARE(DatabaseFixture::scalar("SELECT COUNT(*) FROM logging_session_events WHERE details IS NULL").toInt(), 3);

    QVERIFY(m_dataAccess.deleteLoggingSession("r"));
    QVERIFY(m_dataAccess.getLoggingSessionEvents("r").isEmpty());
    // Counting the table shows that the rows themselves are gone with the run, not merely that a
    // lookup by run id no longer finds them.
    QCOMPARE(DatabaseFixture::scalar("SELECT COUNT(*) FROM logging_session_events").toInt(), 0);
}

// The empty session id is what marks a run as not found. The status cannot serve for that, since
// its default 0 is also Active.
void RecordingRunsTest::unknownRunReadsAsDefault()
{
    QTest::ignoreMessage(QtWarningMsg, "LoggingSessionRepository::getLoggingSession - Session not found: \"missing\"");
    const LoggingSession run = m_dataAccess.getLoggingSession("missing");
    QVERIFY(run.sessionId().isEmpty());
    QCOMPARE(run.parentSessionId(), -1);
    QCOMPARE(run.status(), 0);
    QVERIFY(!run.startTime().isValid());
    QVERIFY(run.tags().isEmpty());
}

void RecordingRunsTest::archiveGroupsRunsBySession()
{
    // The session "Rig" already exists here, so an empty archive shows that a session without runs
    // gets no group.
    QVERIFY(m_dataAccess.getLoggingArchive().isEmpty());

    const int bench = m_dataAccess.createSession(QStringLiteral("Bench"));
    QVERIFY(!m_dataAccess.createLoggingSession(makeRun("rig-old", m_sessionId, 100, 2)).isEmpty());
    QVERIFY(!m_dataAccess.createLoggingSession(makeRun("bench-1", bench, 200, 2)).isEmpty());
    QVERIFY(!m_dataAccess.createLoggingSession(makeRun("rig-new", m_sessionId, 300, 0)).isEmpty());
    // A run whose session is gone, as older versions left them; it is the newest of all.
    QVERIFY(DatabaseFixture::exec(QStringLiteral("PRAGMA foreign_keys = OFF")));
    // No session has the id 77, so with foreign keys enforced this insert would be refused; that
    // is why enforcement is switched off just around it.
    QVERIFY(!m_dataAccess.createLoggingSession(makeRun("orphan", 77, 400, 3)).isEmpty());
    // Switching enforcement back on does not check rows that are already there, so the orphan
    // stays in place while later statements are checked again.
    QVERIFY(DatabaseFixture::exec(QStringLiteral("PRAGMA foreign_keys = ON")));

    const QVariantList archive = m_dataAccess.getLoggingArchive();
    // Three groups: Rig, Bench and one for orphans. The orphan group comes last although its run,
    // at 400, is newer than those at 300 and 200, so the groups are not simply sorted by their
    // newest run.
    QCOMPARE(archive.size(), 3);

    const QVariantMap rig = mapAt(archive, 0);
    QCOMPARE(rig.value("sessionId").toInt(), m_sessionId);
    QCOMPARE(rig.value("sessionName").toString(), QStringLiteral("Rig"));
    QCOMPARE(rig.value("isOrphan").toBool(), false);
    QCOMPARE(runIdsOf(rig), QStringList({"rig-new", "rig-old"}));

    const QVariantMap benchGroup = mapAt(archive, 1);
    QCOMPARE(benchGroup.value("sessionName").toString(), QStringLiteral("Bench"));
    QCOMPARE(runIdsOf(benchGroup), QStringList({"bench-1"}));

    // The group carries the id -1 because its runs need not share a former session. The id a run
    // once belonged to is kept in the run itself, as the 77 below shows.
    const QVariantMap orphans = mapAt(archive, 2);
    QCOMPARE(orphans.value("sessionId").toInt(), -1);
    QCOMPARE(orphans.value("sessionName").toString(), QStringLiteral("Archived"));
    QCOMPARE(orphans.value("isOrphan").toBool(), true);
    QCOMPARE(runIdsOf(orphans), QStringList({"orphan"}));

    const QVariantMap orphanRun = mapAt(orphans.value("runs").toList(), 0);
    QCOMPARE(orphanRun.value("parentSessionId").toInt(), 77);
    QCOMPARE(orphanRun.value("status").toInt(), 3);
    QCOMPARE(orphanRun.value("name").toString(), QStringLiteral("Run orphan"));
    QCOMPARE(orphanRun.value("measurement").toString(), QStringLiteral("measurement-1"));
    QCOMPARE(orphanRun.value("startTime").toLongLong(), 400);
    // Comparing values alone would accept any convertible type. This pins the start time as a
    // 64-bit count of seconds, so a switch to a date-time value would be noticed.
    QCOMPARE(orphanRun.value("startTime").typeId(), QMetaType::LongLong);
}

// One call changes the run's status and end time and adds the matching event. The braces fill, in
// order, the run id, the status, the end time, the event type, its details and the event time.
void RecordingRunsTest::runStateIsStoredWithItsEvent()
{
    QVERIFY(!m_dataAccess.createLoggingSession(makeRun("open", m_sessionId, 100)).isEmpty());
    // The two times differ on purpose: 500 must end up as the run's end time and 700 as the
    // event's time, so swapping them would fail the checks.
    const QDateTime ended = QDateTime::fromSecsSinceEpoch(500);
    const QDateTime noticed = QDateTime::fromSecsSinceEpoch(700);
    QVERIFY(m_dataAccess.recordRunState({"open", int(Enums::LoggingSessionStatus::Completed), ended, "Completed",
                                         "stopped by the user", noticed},
                                        -1));
    LoggingSession run = m_dataAccess.getLoggingSession("open");
    QCOMPARE(run.status(), int(Enums::LoggingSessionStatus::Completed));
    QCOMPARE(run.endTime(), ended);
    QCOMPARE(run.name(), QStringLiteral("Run open")); // the other fields stay
    QVariantList events = m_dataAccess.getLoggingSessionEvents("open");
    QCOMPARE(events.size(), 1);
    QCOMPARE(mapAt(events, 0).value("eventTime").toLongLong(), 700);
    QCOMPARE(mapAt(events, 0).value("details").toString(), QStringLiteral("stopped by the user"));

    // Without an end time the stored one stays.
    QVERIFY(m_dataAccess.recordRunState({"open", int(Enums::LoggingSessionStatus::Interrupted), QDateTime(),
                                         "Interrupted", QString(), noticed},
                                        -1));
    // The status moves on from Completed to Interrupted while the end time stays at 500; an
    // invalid time means "leave it", not "clear it".
    run = m_dataAccess.getLoggingSession("open");
    QCOMPARE(run.status(), int(Enums::LoggingSessionStatus::Interrupted));
    QCOMPARE(run.endTime(), ended);

    // A run without a record has nothing to change, and gets no orphan event.
    QVERIFY(m_dataAccess.recordRunState({"gone", int(Enums::LoggingSessionStatus::Completed), ended, "Completed",
                                         QString(), noticed},
                                        -1));
    // Two events come from the two successful changes of "open". The call for "gone" also returned
    // true but must not have added a third.
    QCOMPARE(DatabaseFixture::scalar("SELECT COUNT(*) FROM logging_session_events").toInt(), 2);
}

// Another program holds the database in an exclusive transaction, as a backup tool or a second
// instance would.
void RecordingRunsTest::runStateWaitsForALockedDatabaseAndSaysWhy()
{
    QVERIFY(!m_dataAccess.createLoggingSession(makeRun("held", m_sessionId, 100)).isEmpty());
    // Used for both attempts, the blocked one and the later one, so the lock is the one thing that
    // differs between them.
    const RunStateChange change{"held", int(Enums::LoggingSessionStatus::Completed),
                                QDateTime::fromSecsSinceEpoch(500), "Completed", QString(),
                                QDateTime::fromSecsSinceEpoch(500)};
    {
        // A second, separately named connection to the same database file plays the other program.
        // The enclosing block makes sure that the connection object and its queries are destroyed
        // before removeDatabase is called, since Qt warns about a connection still in use.
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        holder.setDatabaseName(SqliteDataAccessImpl::databasePath());
        QVERIFY(holder.open());
        QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN EXCLUSIVE")));

        WriteFailure failure;
        // The short wait of 100 passes while the lock is still held, so the write must give up and
        // report why through the failure argument.
        QVERIFY(!m_dataAccess.recordRunState(change, 100, &failure));
        QCOMPARE(failure.reason, QStringLiteral("The database %1 is locked by another program.")
                                         .arg(SqliteDataAccessImpl::databasePath()));
        QCOMPARE(failure.cause, WriteFailure::Cause::Held);
        QCOMPARE(m_dataAccess.writeProblem(), failure.reason);
        // Nothing of the change reached the file, and the connection is usable afterwards.
        QSqlQuery status(holder);
        // Read through the holder, because its own lock does not stand in its way. "Active" shows
        // that the status change did not get through.
        QVERIFY(status.exec(QStringLiteral("SELECT status FROM logging_sessions WHERE session_id = 'held'")));
        QVERIFY(status.next());
        QCOMPARE(status.value(0).toString(), QStringLiteral("Active"));
        // Ends the pending read before the transaction is rolled back and the connection closed.
        status.finish();
        QVERIFY(QSqlQuery(holder).exec(QStringLiteral("ROLLBACK")));
        holder.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));

    // Nothing else was called on the data access object since the lock was released, yet the
    // problem is gone, so the answer follows the present state and not the last failure.
    QVERIFY(m_dataAccess.writeProblem().isEmpty());
    QVERIFY(m_dataAccess.recordRunState(change, 100));
    QCOMPARE(m_dataAccess.getLoggingSession("held").status(), int(Enums::LoggingSessionStatus::Completed));
    // Exactly one event: the blocked attempt left none behind, and the repeated one added its own.
    QCOMPARE(m_dataAccess.getLoggingSessionEvents("held").size(), 1);
}

// The folders come from two sources, the sessions' recording settings and the configurations
// stored with the runs, and each folder is listed once. "/data/own" occurs in a session and in run
// "a", "/data/logs" in run "b"; the empty path of "Other" and the unreadable text of run "c" add
// nothing.
void RecordingRunsTest::recordingRootsComeFromSessionsAndRuns()
{
    const int other = m_dataAccess.createSession(QStringLiteral("Other"));
    LoggingConfig own;
    own.filePath = QStringLiteral("/data/own");
    QVERIFY(m_dataAccess.saveLoggingConfig(m_sessionId, own));
    QVERIFY(m_dataAccess.saveLoggingConfig(other, LoggingConfig())); // no folder of its own
    // Two runs in the session's own folder (one of them deleted from the session since), one in the
    // runs' folder of makeRun, one whose configuration is not readable.
    LoggingSession inOwn = makeRun("a", m_sessionId, 1);
    LoggingConfig config = inOwn.loggingConfig();
    config.filePath = QStringLiteral("/data/own");
    inOwn.setLoggingConfig(config);
    QVERIFY(!m_dataAccess.createLoggingSession(inOwn).isEmpty());
    QVERIFY(!m_dataAccess.createLoggingSession(makeRun("b", other, 2)).isEmpty());
    QVERIFY(!m_dataAccess.createLoggingSession(makeRun("c", other, 3)).isEmpty());
    // Raw SQL is needed to break the configuration, since creating the run writes proper JSON.
    // Without this, run "c" would name the same folder as "b".
    QVERIFY(DatabaseFixture::exec(QStringLiteral("UPDATE logging_sessions SET logging_config_json = 'x' "
                                                 "WHERE session_id = 'c'")));

    QStringList roots = m_dataAccess.recordingRoots();
    // Sorted first because the test makes no demand on the order in which the folders are
    // returned.
    roots.sort();
    QCOMPARE(roots, QStringList({"/data/logs", "/data/own"}));
}

// Runs the tests with a core application, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(RecordingRunsTest)
#include "tst_recordingruns.moc"
