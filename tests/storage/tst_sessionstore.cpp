/*
 * Checks the storage of sessions together with what belongs to them: interfaces, recording
 * settings, signal lists, dashboards, runs, and apart from these the registered external log
 * folders. The time zone is fixed once before the first database is opened, and init then gives
 * each test function and data row an empty database. No session is created in advance, so the
 * tests make their own and can compare whole-table counts with small fixed numbers. Most checks
 * write through the data access object and read back with getSessionById; raw SQL sets up texts
 * and timestamps that the normal calls would not produce.
 */
#include <QJsonObject>
#include <QtTest>

#include <time.h>

#include "core/cominterface.h"
#include "tests/support/databasefixture.h"
#include "tests/support/testsignals.h"

// Sessions, their interfaces, their recording configuration and the external log folders.
class SessionStoreTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before the first init, so the time zone is in place for all tests.
    void initTestCase();
    void init();
    void cleanupTestCase() { DatabaseFixture::closeConnection(); }

    void newSessionNamesAreUnique_data();
    void newSessionNamesAreUnique();
    void newInterfaceNamesAreUniqueWithinTheirSession();
    void sessionDetailsRoundTrip();
    void updateSessionIsAllOrNothing();
    void deleteSessionRemovesEverythingItOwns();
    void deleteUnknownSessionFails();
    void unknownSessionReadsAsDefault();
    void creationTimesAreStoredUtc();
    void sessionsArePagedNewestFirst();
    void removeComInterfaceDropsItsSignalList();
    void loggingConfigIsOneRowPerSession();
    void loggingConfigReadsOnlyStringSignals_data();
    void loggingConfigReadsOnlyStringSignals();
    void externalFoldersAreKeptOncePerSpelling();

private:
    // Shared by all tests of the program; init connects it to a new, empty database, so ids from
    // an earlier test have no meaning in the next.
    SqliteDataAccess m_dataAccess;
};

namespace {

// The id is not set, since the database assigns it on storing. Tests also pass an empty name or
// type where the interface to change is named by separate arguments.
ComInterface makeInterface(const QString &name, const QString &pluginType, const QJsonObject &configuration)
{
    ComInterface comInterface;
    comInterface.setInstanceName(name);
    comInterface.setPluginType(pluginType);
    comInterface.setConfiguration(configuration);
    return comInterface;
}

// Sets the three members that these tests store and compare; the others keep their defaults.
LoggingConfig makeLoggingConfig(bool enabled, const QString &path, const QStringList &signalNames)
{
    LoggingConfig config;
    config.enabled = enabled;
    config.filePath = path;
    config.selectedSignals = signalNames;
    return config;
}

// A table name cannot be bound as a query parameter, so it is put into the statement text. Callers
// therefore pass fixed names written in the test.
int count(const char *table)
{
    return DatabaseFixture::scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt();
}

} // namespace

void SessionStoreTest::initTestCase()
{
    // A zone away from UTC, so that a time read in the wrong zone shows.
    qputenv("TZ", "TMX-5:30");
    // Makes the C library take over the changed TZ variable before any time is converted. The sign
    // in a POSIX zone counts the other way round, so "-5:30" means five and a half hours ahead of
    // UTC; creationTimesAreStoredUtc depends on that offset.
    tzset();
    DatabaseFixture::setApplicationNames();
}

void SessionStoreTest::init()
{
    QVERIFY(DatabaseFixture::openFreshDatabase(m_dataAccess));
}

// Gives the names already in the table, the name asked for and the name it must become. A free
// name is used unchanged; otherwise the first free number is appended, so with "Test" and "Test
// (1)" taken the result is "Test (2)".
void SessionStoreTest::newSessionNamesAreUnique_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("requested");
    QTest::addColumn<QString>("expected");
    QTest::addRow("free name") << QStringList() << "Test" << "Test";
    QTest::addRow("taken once") << QStringList{"Test"} << "Test" << "Test (1)";
    QTest::addRow("taken twice") << QStringList{"Test", "Test (1)"} << "Test" << "Test (2)";
    QTest::addRow("only the numbered form taken") << QStringList{"Test (1)"} << "Test" << "Test";
    // A number in the request is treated as part of the name and not counted on: "Test (1)" is
    // taken, so it becomes "Test (1) (1)" rather than "Test (2)".
    QTest::addRow("numbered request counts from its own base") << QStringList{"Test (1)"} << "Test (1)"
                                                               << "Test (1) (1)";
    QTest::addRow("case matters") << QStringList{"Test"} << "test" << "test";
}

void SessionStoreTest::newSessionNamesAreUnique()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, requested);
    QFETCH(QString, expected);
    // Inserted with SQL so that the names are stored exactly as the row gives them, without
    // createSession changing them.
    for (const QString &name : stored)
        QVERIFY(DatabaseFixture::exec(QStringLiteral("INSERT INTO sessions (name) VALUES (?)"), {name}));

    const int id = m_dataAccess.createSession(requested);
    QVERIFY(id > 0);
    QCOMPARE(m_dataAccess.getSessionById(id).name(), expected);

    // Asks for the same name again through the second way of creating a session. The first call
    // has just taken the expected name, so this one has to end up with a different one, which
    // shows that both ways avoid taken names.
    SessionDetailsDto details;
    details.setName(requested);
    const int detailedId = m_dataAccess.createSessionDetails(details);
    QVERIFY(detailedId > id);
    QVERIFY(m_dataAccess.getSessionById(detailedId).name() != expected);
}

// A name has to be unique within its session, not across sessions: "Demo" is numbered the second
// time in session A but stays free in session B.
void SessionStoreTest::newInterfaceNamesAreUniqueWithinTheirSession()
{
    const int first = m_dataAccess.createSession(QStringLiteral("A"));
    const int second = m_dataAccess.createSession(QStringLiteral("B"));

    const Result demo = m_dataAccess.createComInterface(first, QStringLiteral("Demo"), QStringLiteral("Simulated"));
    QVERIFY(demo.isSuccess());
    // On success the message carries the name that was really given, which is how a caller learns
    // about an added number.
    QCOMPARE(demo.message(), QStringLiteral("Demo"));
    const Result again = m_dataAccess.createComInterface(first, QStringLiteral("Demo"), QStringLiteral("Simulated"));
    QVERIFY(again.isSuccess());
    QCOMPARE(again.message(), QStringLiteral("Demo (1)"));
    QCOMPARE(m_dataAccess.createComInterface(second, QStringLiteral("Demo"), QStringLiteral("UDP")).message(),
             QStringLiteral("Demo"));

    // An empty name is refused and not numbered. It leaves no row either, as the count of two
    // interfaces below confirms.
    const Result unnamed = m_dataAccess.createComInterface(first, QString(), QStringLiteral("UDP"));
    QVERIFY(!unnamed.isSuccess());
    QCOMPARE(unnamed.message(), QStringLiteral("Failed to create unique name"));

    // A new interface has no configuration yet and reads back with an empty object.
    const SessionDetailsDto stored = m_dataAccess.getSessionById(first);
    QCOMPARE(stored.interfaces().size(), 2);
    QCOMPARE(stored.interfaces().at(0).instanceName(), QStringLiteral("Demo"));
    QCOMPARE(stored.interfaces().at(0).pluginType(), QStringLiteral("Simulated"));
    QVERIFY(stored.interfaces().at(0).configuration().isEmpty());

    const QJsonObject configuration{{"mode", "Realistic"}, {"rateHz", 50}};
    // The row is found by the session id and the name passed as arguments; the interface object
    // has an empty name and type here and serves to deliver the configuration.
    QVERIFY(m_dataAccess.updateComInterface(first, QStringLiteral("Demo (1)"),
                                            makeInterface(QString(), QString(), configuration)));
    QCOMPARE(m_dataAccess.getSessionById(first).interfaces().at(1).configuration(), configuration);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no com_interfaces row for \"Nope\"")));
    // An update that matches no interface is a failure with a warning, so a mistyped name does not
    // go unnoticed.
    QVERIFY(!m_dataAccess.updateComInterface(first, QStringLiteral("Nope"), makeInterface({}, {}, configuration)));
}

// Stores a session with interfaces and settings in one call and compares each part after reading,
// then shows that the same call leaves nothing behind when one of the parts cannot be stored.
void SessionStoreTest::sessionDetailsRoundTrip()
{
    SessionDetailsDto details;
    details.setName(QStringLiteral("Rig"));
    details.setInterfaces({makeInterface("Port A", "Serial", QJsonObject{{"baud", 115200}, {"passwordSaved", true}}),
                           makeInterface("Sim", "Simulated", QJsonObject{{"mode", "Predictable"}})});
    details.setLoggingConfig(makeLoggingConfig(true, "/data/logs", {"rpm", "torque"}));

    // The name "Rig" is free in the new database, so it is stored without a number and can be
    // compared directly.
    const int id = m_dataAccess.createSessionDetails(details);
    QVERIFY(id > 0);

    const SessionDetailsDto stored = m_dataAccess.getSessionById(id);
    QCOMPARE(stored.id(), id);
    QCOMPARE(stored.name(), QStringLiteral("Rig"));
    QVERIFY(stored.createdAt().isValid());
    QCOMPARE(stored.interfaces().size(), 2);
    // Comparing by index also checks that the interfaces come back in the order in which they were
    // given.
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(stored.interfaces().at(i).instanceName(), details.interfaces().at(i).instanceName());
        QCOMPARE(stored.interfaces().at(i).pluginType(), details.interfaces().at(i).pluginType());
        QCOMPARE(stored.interfaces().at(i).configuration(), details.interfaces().at(i).configuration());
        QVERIFY(stored.interfaces().at(i).id() > 0);
    }
    // Recording is never switched on by loading a session.
    QCOMPARE(stored.loggingConfig().enabled, false);
    QCOMPARE(stored.loggingConfig().filePath, QStringLiteral("/data/logs"));
    QCOMPARE(stored.loggingConfig().selectedSignals, QStringList({"rpm", "torque"}));

    // Two interfaces of one name break the unique constraint: nothing of the session is stored.
    SessionDetailsDto clash;
    clash.setName(QStringLiteral("Clash"));
    // Names inside one call are not numbered the way createComInterface does it, so the second "X"
    // hits the constraint.
    clash.setInterfaces({makeInterface("X", "UDP", {}), makeInterface("X", "UDP", {})});
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Error creating com_interface \"X\"")));
    QCOMPARE(m_dataAccess.createSessionDetails(clash), -1);
    // The one session left is "Rig" from above. A row for "Clash" would make it two, so the failed
    // call has taken back its session as well.
    QCOMPARE(count("sessions"), 1);
}

void SessionStoreTest::updateSessionIsAllOrNothing()
{
    SessionDetailsDto details;
    details.setName(QStringLiteral("Before"));
    // Two interfaces with different ports, so that it can be told which of them an update has
    // touched.
    details.setInterfaces({makeInterface("A", "UDP", QJsonObject{{"port", 5000}}),
                           makeInterface("B", "UDP", QJsonObject{{"port", 6000}})});
    const int id = m_dataAccess.createSessionDetails(details);
    const int other = m_dataAccess.createSession(QStringLiteral("Other"));

    // Fewer interfaces than stored: the others keep their configuration. The name need not be unique.
    SessionDetailsDto update = m_dataAccess.getSessionById(id);
    // "Other" already belongs to the second session. Unlike creation, an update stores the name as
    // given and adds no number.
    update.setName(QStringLiteral("Other"));
    // Only A is listed, with its port changed from 5000 to 5001; B is missing from the list and
    // must keep 6000 instead of being removed.
    update.setInterfaces({makeInterface("A", "UDP", QJsonObject{{"port", 5001}})});
    update.setLoggingConfig(makeLoggingConfig(false, "/new", {"x"}));
    QVERIFY(m_dataAccess.updateSession(update));
    SessionDetailsDto stored = m_dataAccess.getSessionById(id);
    QCOMPARE(stored.name(), QStringLiteral("Other"));
    QCOMPARE(stored.interfaces().at(0).configuration().value("port").toInt(), 5001);
    QCOMPARE(stored.interfaces().at(1).configuration().value("port").toInt(), 6000);
    QCOMPARE(stored.loggingConfig().filePath, QStringLiteral("/new"));

    // An interface that is not stored makes the whole update fail and changes nothing.
    update.setName(QStringLiteral("Renamed"));
    // A is valid and stands before the unknown "Ghost". If the changes were not undone together, A
    // would show port 1 and the session the name "Renamed"; expected are still 5001 and "Other".
    update.setInterfaces({makeInterface("A", "UDP", QJsonObject{{"port", 1}}), makeInterface("Ghost", "UDP", {})});
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no com_interfaces row for \"Ghost\"")));
    QVERIFY(!m_dataAccess.updateSession(update));
    stored = m_dataAccess.getSessionById(id);
    QCOMPARE(stored.name(), QStringLiteral("Other"));
    QCOMPARE(stored.interfaces().at(0).configuration().value("port").toInt(), 5001);

    SessionDetailsDto unknown;
    // "Other" was created last in a fresh database, so an id 100 above its own belongs to no
    // session.
    unknown.setId(other + 100);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Session does not exist:")));
    QVERIFY(!m_dataAccess.updateSession(unknown));
}

// Fills the tables that hang on a session for one that is deleted, and part of them for a second
// one that stays. Afterwards each table must hold just the rows of the survivor, so the test
// notices both leftovers and rows removed by mistake.
void SessionStoreTest::deleteSessionRemovesEverythingItOwns()
{
    SessionDetailsDto details;
    details.setName(QStringLiteral("Doomed"));
    details.setInterfaces({makeInterface("Sim", "Simulated", {})});
    details.setLoggingConfig(makeLoggingConfig(false, "/logs", {}));
    const int id = m_dataAccess.createSessionDetails(details);
    const int kept = m_dataAccess.createSession(QStringLiteral("Kept"));
    QVERIFY(m_dataAccess.createComInterface(kept, QStringLiteral("Sim"), QStringLiteral("Simulated")));

    const ComSignalConfig signal = TestSignals::signalConfig(QStringLiteral("s"), DataType::Int8);
    QVERIFY(m_dataAccess.saveSignalList(id, QStringLiteral("Sim"), {signal}));
    // Both sessions have an interface "Sim" with a signal "s", so a deletion that went by name and
    // not by session would show up as missing rows of "Kept".
    QVERIFY(m_dataAccess.saveSignalList(kept, QStringLiteral("Sim"), {signal}));
    // Builds a chain of dashboard, widget and signal binding; the binding is tied to the session
    // only through the levels above it.
    const int dashboard = m_dataAccess.createDashboard(id, QStringLiteral("D"));
    const int widget = m_dataAccess.addWidget(dashboard, QStringLiteral("gauge"), 0, 0, 1, 1, QString());
    m_dataAccess.bindSignal(widget, QStringLiteral("Sim"), QStringLiteral("s"), 0, 0);

    // Recording runs reference their session without a delete action; they go with it.
    LoggingSession run;
    run.setSessionId(QStringLiteral("run-of-doomed"));
    run.setParentSessionId(id);
    run.setStartTime(QDateTime::currentDateTime());
    QCOMPARE(m_dataAccess.createLoggingSession(run), run.sessionId());
    QVERIFY(m_dataAccess.addLoggingSessionEvent(run.sessionId(), QStringLiteral("Started"), QString()));
    // A copy with a new id and the other parent, so the two runs differ in little more than the
    // session they belong to.
    LoggingSession keptRun = run;
    keptRun.setSessionId(QStringLiteral("run-of-kept"));
    keptRun.setParentSessionId(kept);
    QVERIFY(!m_dataAccess.createLoggingSession(keptRun).isEmpty());

    const Result result = m_dataAccess.deleteSession(id);
    // Prints the message of the result if the deletion fails, which says more than the bare
    // condition.
    QVERIFY2(result.isSuccess(), qPrintable(result.message()));
    QCOMPARE(result.message(), QString());

    // A count of 1 stands for the row of "Kept", a count of 0 for things that the deleted session
    // alone had. The event count is 0 because the one event belonged to the deleted run.
    QCOMPARE(count("sessions"), 1);
    QCOMPARE(count("com_interfaces"), 1);
    QCOMPARE(count("com_interface_signals"), 1);
    QCOMPARE(count("session_logging_config"), 0);
    QCOMPARE(count("dashboards"), 0);
    QCOMPARE(count("dashboard_widgets"), 0);
    QCOMPARE(count("widget_signal_bindings"), 0);
    QCOMPARE(count("logging_session_events"), 0);
    QCOMPARE(m_dataAccess.getAllLoggingSessions(-1).size(), 1);
    QCOMPARE(m_dataAccess.getAllLoggingSessions(-1).at(0).sessionId(), QStringLiteral("run-of-kept"));
    // The surviving signal list is also loaded by name, which shows that it can still be reached
    // and not just that a row is left.
    QCOMPARE(m_dataAccess.loadSignalList(kept, QStringLiteral("Sim")).size(), 1);
}

void SessionStoreTest::deleteUnknownSessionFails()
{
    QTest::ignoreMessage(QtWarningMsg, "SqliteDataAccessImpl::deleteSession - Session not found: 42");
    // The database is empty here, so no id exists; the result has to be a failure with a message,
    // not a quiet success for nothing deleted.
    const Result result = m_dataAccess.deleteSession(42);
    QVERIFY(!result.isSuccess());
    QCOMPARE(result.message(), QStringLiteral("Session not found"));
}

// A session that is not there is an answer, not a failed read: nothing is logged.
void SessionStoreTest::unknownSessionReadsAsDefault()
{
    // From here on a warning of any text fails the test. It has to be set before the call it is
    // meant to watch.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    const SessionDetailsDto details = m_dataAccess.getSessionById(7);
    // The id -1 is the sign that nothing was found; the remaining fields are simply empty.
    QCOMPARE(details.id(), -1);
    QVERIFY(details.name().isEmpty());
    QVERIFY(!details.createdAt().isValid());
    QVERIFY(details.interfaces().isEmpty());
    QVERIFY(details.loggingConfig().filePath.isEmpty());
    QVERIFY(details.loggingConfig().selectedSignals.isEmpty());
}

void SessionStoreTest::creationTimesAreStoredUtc()
{
    const int id = m_dataAccess.createSession(QStringLiteral("Timed"));
    // Taken after the session was created, so two seconds are subtracted to allow for the stored
    // time being cut to whole seconds. A time read in the wrong zone would be off by 19800 seconds
    // and fall far outside the window.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-2);
    const QDateTime fresh = m_dataAccess.getSessionById(id).createdAt();
    QVERIFY2(fresh >= before && fresh <= QDateTime::currentDateTimeUtc().addSecs(2),
             qPrintable(fresh.toString(Qt::ISODate)));

    // A fixed time allows an exact comparison. The text carries no zone, so it is the reader that
    // has to take it as UTC.
    QVERIFY(DatabaseFixture::exec(QStringLiteral("UPDATE sessions SET created_at = '2024-01-02 03:04:05'")));
    const QDateTime expected(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);

    const QDateTime createdAt = m_dataAccess.getSessionById(id).createdAt();
    QCOMPARE(createdAt, expected);
    // Two date-times are equal when they mean the same instant, whatever their zone, so the
    // comparison above cannot show that the value was converted to local time. This and the next
    // check do: 03:04:05 plus 5:30 is 08:34:05.
    QCOMPARE(createdAt.timeSpec(), Qt::LocalTime);
    QCOMPARE(createdAt.time(), QTime(8, 34, 5));
    // The paged list and the dashboards read their timestamps through other calls, so the same
    // instant is checked there too.
    QCOMPARE(m_dataAccess.getPaginatedSessions(0, 10).items.at(0).createdAt, expected);

    const int dashboard = m_dataAccess.createDashboard(id, QStringLiteral("D"));
    QVERIFY(DatabaseFixture::exec(QStringLiteral("UPDATE dashboards SET created_at = '2024-01-02 03:04:05'")));
    QCOMPARE(m_dataAccess.getDashboardsForSession(id).at(0).createdAt, expected);
    QCOMPARE(m_dataAccess.getDashboardsForSession(id).at(0).id, dashboard);
}

void SessionStoreTest::sessionsArePagedNewestFirst()
{
    QList<int> ids;
    for (int i = 0; i < 25; ++i) {
        ids.append(m_dataAccess.createSession(QStringLiteral("S%1").arg(i)));
        // Without this, the sessions would be created within the same second or two. Each gets its
        // own second instead, from 10:00:00 for S0 to 10:00:24 for S24; the number is padded to
        // two digits to keep the text a proper time.
        QVERIFY(DatabaseFixture::exec(QStringLiteral("UPDATE sessions SET created_at = ? WHERE id = ?"),
                                      {QStringLiteral("2024-03-01 10:00:%1").arg(i, 2, 10, QLatin1Char('0')),
                                       ids.last()}));
    }

    // Pages count from 0. Page 2 with ten entries skips the twenty newest, S24 to S5, and leaves
    // S4 down to S0, so the page holds five although its size is reported as ten.
    const PaginatedResult lastPage = m_dataAccess.getPaginatedSessions(2, 10);
    QCOMPARE(lastPage.totalCount, 25);
    QCOMPARE(lastPage.currentPage, 2);
    QCOMPARE(lastPage.pageSize, 10);
    QCOMPARE(lastPage.items.size(), 5);
    QCOMPARE(lastPage.items.first().id, ids.at(4));
    QCOMPARE(lastPage.items.last().id, ids.at(0));
    QCOMPARE(m_dataAccess.getPaginatedSessions(0, 10).items.first().name, QStringLiteral("S24"));

    // The page is the number of newer sessions divided by the page size. For S0 that is 24 / 10 =
    // 2; S14 has ten newer ones and is the first on page 1, while S15 has nine and is the last on
    // page 0.
    QCOMPARE(m_dataAccess.getPageForSession(ids.first(), 10), 2);
    QCOMPARE(m_dataAccess.getPageForSession(ids.last(), 10), 0);
    QCOMPARE(m_dataAccess.getPageForSession(ids.at(14), 10), 1);
    QCOMPARE(m_dataAccess.getPageForSession(ids.at(15), 10), 0);
    // A page size of 0 and an unknown id both give -1, so a caller has to check the result before
    // asking for that page.
    QCOMPARE(m_dataAccess.getPageForSession(ids.first(), 0), -1);
    QCOMPARE(m_dataAccess.getPageForSession(999, 10), -1);

    // Sessions created within one second list newest first too (descending id) and are paged the same way.
    QVERIFY(DatabaseFixture::exec(QStringLiteral("UPDATE sessions SET created_at = '2030-01-01 00:00:00' "
                                                 "WHERE id IN (?, ?)"),
                                  {ids.at(3), ids.at(7)}));
    // A page size of 1 makes each position a page of its own, so the order of the two equal times
    // can be read from the page numbers: the higher id, at index 7, takes page 0 and index 3 page
    // 1. The list and the page lookup must break the tie alike, or a session would be looked for
    // on the wrong page.
    const PaginatedResult firstPage = m_dataAccess.getPaginatedSessions(0, 1);
    QCOMPARE(firstPage.items.size(), 1);
    QCOMPARE(firstPage.items.first().id, ids.at(7));
    QCOMPARE(m_dataAccess.getPaginatedSessions(1, 1).items.first().id, ids.at(3));
    QCOMPARE(m_dataAccess.getPageForSession(ids.at(7), 1), 0);
    QCOMPARE(m_dataAccess.getPageForSession(ids.at(3), 1), 1);
}

void SessionStoreTest::removeComInterfaceDropsItsSignalList()
{
    const int id = m_dataAccess.createSession(QStringLiteral("S"));
    QVERIFY(m_dataAccess.createComInterface(id, QStringLiteral("Sim"), QStringLiteral("Simulated")));
    const ComSignalConfig signal = TestSignals::signalConfig(QStringLiteral("s"), DataType::Bool);
    QVERIFY(m_dataAccess.saveSignalList(id, QStringLiteral("Sim"), {signal}));

    const Result removed = m_dataAccess.removeComInterface(id, QStringLiteral("Sim"));
    QVERIFY(removed.isSuccess());
    QVERIFY(m_dataAccess.getSessionById(id).interfaces().isEmpty());
    // Asking for the signals of the removed interface gives an empty list.
    QVERIFY(m_dataAccess.loadSignalList(id, QStringLiteral("Sim")).isEmpty());

    QTest::ignoreMessage(QtWarningMsg, "Interface not found: \"\"");
    // Removing the same interface again is a failure, not a silent success, and the message names
    // the interface asked for.
    const Result missing = m_dataAccess.removeComInterface(id, QStringLiteral("Sim"));
    QVERIFY(!missing.isSuccess());
    QCOMPARE(missing.message(), QStringLiteral("Failed to delete Sim"));
}

// Saving twice must replace the row, including the signals: the second call passes none, so "a"
// from the first must be gone.
void SessionStoreTest::loggingConfigIsOneRowPerSession()
{
    const int id = m_dataAccess.createSession(QStringLiteral("S"));
    QVERIFY(m_dataAccess.saveLoggingConfig(id, makeLoggingConfig(false, "/first", {"a"})));
    QVERIFY(m_dataAccess.saveLoggingConfig(id, makeLoggingConfig(true, "/second", {})));
    QCOMPARE(count("session_logging_config"), 1);
    // The column does hold the 1 that was saved, joined here with the empty list to "1[]". That
    // enabled reads as false below is therefore done on loading, not on saving.
    QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT enabled || selected_signals FROM session_logging_config"))
                 .toString(),
             QStringLiteral("1[]"));

    const LoggingConfig loaded = m_dataAccess.loadLoggingConfig(id);
    QCOMPARE(loaded.enabled, false);
    QCOMPARE(loaded.filePath, QStringLiteral("/second"));
    QVERIFY(loaded.selectedSignals.isEmpty());

    // A session without settings is a normal case, so loading it must not log anything. The
    // pattern names the loading function, which keeps it clear of the warning expected from saving
    // further down.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("loadLoggingConfig")));
    QVERIFY(m_dataAccess.loadLoggingConfig(id + 1).filePath.isEmpty());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^SqliteDataAccessImpl::saveLoggingConfig - Error saving config: ")));
    // No session has this id, so its settings are refused; loading for the same id just above
    // simply gave defaults.
    QVERIFY(!m_dataAccess.saveLoggingConfig(id + 1, makeLoggingConfig(false, "/x", {})));
}

// Entries that are not strings are dropped here, so two of four remain in the first row. The
// configuration stored with a run behaves differently and keeps an empty string in the place of a
// number. A text that is not a JSON array gives an empty list.
void SessionStoreTest::loggingConfigReadsOnlyStringSignals_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("expected");
    QTest::addRow("strings and numbers") << "[\"a\", 1, \"b\", null]" << QStringList{"a", "b"};
    QTest::addRow("object") << "{\"a\": 1}" << QStringList();
    QTest::addRow("plain text") << "rpm" << QStringList();
    QTest::addRow("empty") << "" << QStringList();
}

void SessionStoreTest::loggingConfigReadsOnlyStringSignals()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, expected);
    const int id = m_dataAccess.createSession(QStringLiteral("S"));
    // Written with SQL because saveLoggingConfig takes a list of strings and could not store such
    // content.
    QVERIFY(DatabaseFixture::exec(QStringLiteral("INSERT INTO session_logging_config (session_id, enabled, "
                                                 "file_path, selected_signals) VALUES (?, 1, '/p', ?)"),
                                  {id, stored}));
    QCOMPARE(m_dataAccess.loadLoggingConfig(id).selectedSignals, expected);
}

void SessionStoreTest::externalFoldersAreKeptOncePerSpelling()
{
    // Registering a folder again succeeds without adding a second entry. Paths are compared as
    // plain text, though, so the spelling with a trailing slash counts as another folder.
    QVERIFY(m_dataAccess.registerExternalLogSession(QStringLiteral("/data/run")));
    QVERIFY(m_dataAccess.registerExternalLogSession(QStringLiteral("/data/run")));
    QVERIFY(m_dataAccess.registerExternalLogSession(QStringLiteral("/data/run/")));
    // A path is data, never SQL.
    const QString hostile = QStringLiteral("/tmp/x'); DROP TABLE sessions; --");
    QVERIFY(m_dataAccess.registerExternalLogSession(hostile));

    QStringList folders = m_dataAccess.getExternalLogFolders();
    folders.sort();
    QCOMPARE(folders, QStringList({"/data/run", "/data/run/", hostile}));

    // Removing a path that is not registered still answers true, so the result does not tell
    // whether there was an entry.
    QVERIFY(m_dataAccess.unregisterExternalLogSession(QStringLiteral("/not/registered")));
    QVERIFY(m_dataAccess.unregisterExternalLogSession(QStringLiteral("/data/run/")));
    QVERIFY(m_dataAccess.unregisterExternalLogSession(hostile));
    // Taking away the spelling with the slash leaves the one without it, which confirms that
    // removal goes by the exact text too.
    QCOMPARE(m_dataAccess.getExternalLogFolders(), QStringList{"/data/run"});
    // The table still answers with its count, and registering folders has not created any session.
    QCOMPARE(count("sessions"), 0);
}

// Starts the tests without a graphical application; the moc output follows because the class with
// Q_OBJECT is declared in this source.
QTEST_GUILESS_MAIN(SessionStoreTest)
#include "tst_sessionstore.moc"
