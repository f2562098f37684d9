// Backend over the real database, communication manager, simulated plug-in and a test plug-in
// with secret fields. The desktop keyring is unreachable here on purpose (no session bus).
#include "app/backend.h"
#include "com/commanager.h"
#include "com/secretstore.h"
#include "core/cominterfacebase.h"
#include "core/mediator.h"
#include "core/signalconfigmaps.h"
#include "models/dashboardmanager.h"
#include "plugins/common/jsonsignalparser.h"
#include "storage/databaselockwatch.h"
#include "storage/sqlitedataaccess.h"
#include "tests/support/databaseholder.h"
#include "tests/support/programrun.h"
#include "tests/support/signalfiles.h"
#include "tests/support/testsignals.h"
#include "tests/support/timerwaits.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Plug-in type names as the plug-ins report them. They must match entries of comInterfaceNames()
// exactly; initTestCase() checks both before a test uses them.
const QString Simulated = QStringLiteral("Simulated");
const QString Fixture = QStringLiteral("Secured Fixture");

// One signal in the map form that saveInterfaceSignals() and variantToComSignalConfig() take. The
// data type and the range 0 to 100 are the same for each signal, so tests tell signals apart by
// name alone; an empty name makes a row that saving must skip.
QVariantMap signalMap(const QString &name)
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("dataType"), QStringLiteral("float64")},
            {QStringLiteral("minValue"), 0.0},
            {QStringLiteral("maxValue"), 100.0}};
}

// Lets a test write a parameter map inside QCOMPARE and similar macros: the preprocessor splits
// macro arguments at commas within braces, but not at those within the parentheses of this call.
QVariantMap params(std::initializer_list<std::pair<const QString, QVariant>> values)
{
    return QVariantMap(values);
}

// Writes a signal-list file of `entries` entries, each padded with a description of
// `descriptionBytes` letters; faulty entries name a data type that does not exist.
} // namespace

// Runs against the process-wide Backend, ComManager and Mediator, so tests share one database and
// whatever earlier tests left in it. Qt Test calls initTestCase() once, then the slots in the
// order declared, and cleanup() after each of them and after each data row. Live interfaces are
// taken down between tests, but sessions stay stored, which is why tests look sessions up by the
// id newSession() returned and do not count on an empty database. Most tests act through Backend
// or a mediator key and then compare spies, live instances and stored data.
class TestBackend : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void registersEveryMediatorHandlerOnce();
    void republishesStateHealthAndSignalListEvents();
    void relaysErrorsAndNotifications();
    void createsSessionsUnderUniqueNames();
    void updateFailsForAnUnknownSession();
    void paginatesSessions();
    void deletesSessions();
    void loadingASessionReconcilesLiveInstances();
    void loadingASessionKeepsBusyInstances();
    void loadingASessionReplacesAnInstanceOfAnotherPluginType();
    void loadingAnUnknownSessionTouchesNothing();
    void removingAnInterfaceLeavesItsConnectedInstanceRunning();
    void connectsAndDisconnectsTheSimulatedPlugin();
    void refusesToConnectAFileSchemaInterfaceWithoutSignals();
    void connectsAnAutoDiscoverInterfaceWithoutSignalsFromTheEventLoop();
    void reportsAKeyringFailureInsteadOfConnecting();
    void typedSecretsConnectWithoutTheKeyring();
    // Qt Test finds the rows of a test by this _data suffix, so the two names must be changed
    // together.
    void namesTheFieldsAConnectedInterfaceDoesNotUse_data();
    void namesTheFieldsAConnectedInterfaceDoesNotUse();
    void updatingASessionKeepsSecretsOutOfTheDatabase();
    void savesAndLoadsSignalLists();
    void savesSignalConfigurationsAsTheyAre();
    void answersInterfaceQueries();
    void readsSignalFilesWhileTheGuiThreadAnswers_data();
    void readsSignalFilesWhileTheGuiThreadAnswers();
    void refusalsDuringALockSayWhyInTheirToast_data();
    void refusalsDuringALockSayWhyInTheirToast();

private:
    // Returns the new session's id, or -1 where creating it failed.
    int newSession(const QString &name);
    // Stores an interface in the session without making a live instance; tests that need one
    // create or connect it themselves.
    void createInterface(int sessionId, const QString &name, const QString &type, const QStringList &signalNames = {});
    QVariant getById(int sessionId);
    void connectFixture(const QString &name);

    // The three singletons, fetched in initTestCase(). They are borrowed, so the test object never
    // deletes them.
    Backend *m_backend = nullptr;
    Com::ComManager *m_manager = nullptr;
    Mediator *m_mediator = nullptr;
};

// Waits until the simulated plug-in is listed, then expects the fixture plug-in to be listed
// already, without a second wait. A failure here makes Qt Test skip the test functions, so a
// missing plug-in shows as one clear message and not as a failure in each test.
void TestBackend::initTestCase()
{
    m_backend = Backend::instance();
    m_manager = &Com::ComManager::instance();
    m_mediator = &Mediator::instance();
    QTRY_VERIFY2(m_backend->comInterfaceNames().contains(Simulated), "comsim.so must be in the plugins folder");
    QVERIFY2(m_backend->comInterfaceNames().contains(Fixture), "the fixture plug-in must be in the plugins folder");

    // The spy exists before the call and is compared without running the event loop, so
    // initCompleted has to be emitted from within tryInitialize().
    QSignalSpy completed(m_backend, &Backend::initCompleted);
    m_backend->tryInitialize();
    QVERIFY2(m_backend->isInitialized(), qPrintable(m_backend->lastInitError()));
    QCOMPARE(completed.count(), 1);
}

// Also runs after a test that failed halfway, so it assumes nothing about which interfaces are
// live. The order matters: disconnecting finishes through the event loop, so removal waits until
// no interface is busy. Without this, an instance named "A" or "Shared name" would leak into the
// next test's comparison of active names.
void TestBackend::cleanup()
{
    m_backend->disconnectAll();
    QTRY_VERIFY(!m_manager->anyInterfaceIsBusy());
    for (const QString &name : m_manager->activeComInterfaceNames())
        m_manager->removeComInterface(name);
}

// Reads the id from the sessionCreated signal, since createSession() returns only a Result. The
// signal has to arrive during the call, exactly once; otherwise the answer is -1, which the
// callers' "> 0" checks turn into a failure. The stored name can differ from the one asked for, as
// createsSessionsUnderUniqueNames() shows.
int TestBackend::newSession(const QString &name)
{
    QSignalSpy created(m_backend, &Backend::sessionCreated);
    const Result result = m_backend->createSession(name);
    if (!result.isSuccess() || created.count() != 1)
        return -1;
    return created.at(0).at(0).toInt();
}

// The QVERIFY2 and QCOMPARE in here return from this helper only: a failure is recorded, but the
// calling test runs on. The signals are saved even where the list is empty, which stores an
// interface without signals.
void TestBackend::createInterface(int sessionId, const QString &name, const QString &type, const QStringList &signalNames)
{
    const Result created = m_backend->createComInterface(sessionId, name, type);
    QVERIFY2(created.isSuccess(), qPrintable(created.message()));
    // On success the message carries the instance name. Comparing it shows that the interface is
    // stored under the name the test goes on to use.
    QCOMPARE(created.message(), name);
    QVariantList list;
    for (const QString &signalName : signalNames)
        list.append(signalMap(signalName));
    m_backend->saveInterfaceSignals(sessionId, name, list);
}

// Asks through the mediator, as this is the query after which the live instances are brought in
// line with the session. Tests that only inspect what is stored use Backend::getSessionById().
QVariant TestBackend::getById(int sessionId)
{
    return m_mediator->sendQuery(QStringLiteral("session.getById"), params({{QStringLiteral("sessionId"), sessionId}}));
}

// Makes a live, busy instance that belongs to no stored session, session 0 not being one. The
// fixture plug-in suits this because it connects without a signal list, so nothing has to be saved
// first. Like createInterface(), a failed wait ends this helper and not the test.
void TestBackend::connectFixture(const QString &name)
{
    // Backend's own connect(configuration, instance name, plug-in type, session id), not
    // QObject::connect.
    m_backend->connect(params({{QStringLiteral("host"), QStringLiteral("h")}}), name, Fixture, 0);
    QTRY_COMPARE(m_backend->getComStateForInterface(name), Enums::ComState::Connected);
}

// Checks each key in both directions, so that a command registered as a query, or the reverse, is
// noticed. The keys are plain strings shared with the callers, so their spelling is part of the
// contract, "errorOccured" included.
void TestBackend::registersEveryMediatorHandlerOnce()
{
    const QStringList commands{"session.create", "session.update", "session.delete", "session.createInterface",
                               "session.removeInterface"};
    const QStringList queries{"session.getPaginated",       "session.getById",
                              "session.getPageForSession",  "session.errorOccured",
                              "com.getConfigFields",        "com.getComStateForInterface",
                              "com.getHealthForInterface",  "com.getAvailablePluginTypes"};
    for (const QString &key : commands) {
        QVERIFY2(m_mediator->hasCommandHandler(key), qPrintable(key));
        QVERIFY2(!m_mediator->hasQueryHandler(key), qPrintable(key));
    }
    for (const QString &key : queries) {
        QVERIFY2(m_mediator->hasQueryHandler(key), qPrintable(key));
        QVERIFY2(!m_mediator->hasCommandHandler(key), qPrintable(key));
    }
    // These two keys must stay without a handler: sessions are fetched by page, and connecting
    // goes through Backend directly.
    QVERIFY(!m_mediator->hasQueryHandler(QStringLiteral("session.getAll")));
    QVERIFY(!m_mediator->hasCommandHandler(QStringLiteral("com.connect")));

    // A second initialisation registers nothing again and announces nothing.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("already registered")));
    // A new spy, so that the count covers the second call alone; the announcement made in
    // initTestCase() is not in it.
    QSignalSpy completed(m_backend, &Backend::initCompleted);
    m_backend->tryInitialize();
    QCOMPARE(completed.count(), 0);

    // The loop above has shown that this key has a handler, so the invalid reply is that handler's
    // answer and not a sign of a missing one.
    QVERIFY(!m_mediator->sendQuery(QStringLiteral("session.errorOccured")).isValid());
    // The query needs no parameters; passing one it does not know shows that extra entries are
    // ignored.
    const QStringList types = m_mediator->sendQuery(QStringLiteral("com.getAvailablePluginTypes"),
                                                    params({{QStringLiteral("anything"), 1}}))
                                      .toStringList();
    QVERIFY(types.contains(Simulated));
    QVERIFY(types.contains(Fixture));
}

// Emits the manager's signals by hand, for an instance "X" that was never created, and follows
// them to the mediator's subscribers and to Backend's own signal. The counts are compared without
// running the event loop, so the whole relay has to happen within the emit.
void TestBackend::republishesStateHealthAndSignalListEvents()
{
    // Subscriptions last as long as the process, so what they collect must too.
    static QVariantList states, health, lists;
    // The lambdas can name the lists without capturing them because the lists are static. They go
    // on collecting during later tests, so the sizes mean something only inside this function.
    m_mediator->subscribe(QStringLiteral("com.stateChanged"), [](const QVariant &data) { states.append(data); });
    m_mediator->subscribe(QStringLiteral("com.healthChanged"), [](const QVariant &data) { health.append(data); });
    m_mediator->subscribe(QStringLiteral("com.signalListChanged"), [](const QVariant &data) { lists.append(data); });
    QSignalSpy relayed(m_backend, &Backend::comStateChanged);

    emit m_manager->stateChanged(QStringLiteral("X"), Enums::ComState::Connected);
    emit m_manager->healthChanged(QStringLiteral("X"));
    m_manager->setSignalList(QStringLiteral("X"), {variantToComSignalConfig(signalMap(QStringLiteral("s")))});

    QCOMPARE(relayed.count(), 1);
    QCOMPARE(states.size(), 1);
    // The state travels as a plain number, here 2 for Connected, so subscribers need not know the
    // enum. DisConnected is 0, as answersInterfaceQueries() checks.
    QCOMPARE(states.at(0).toMap(), params({{QStringLiteral("instanceName"), QStringLiteral("X")},
                                           {QStringLiteral("state"), 2}}));
    QCOMPARE(health.size(), 1);
    QCOMPARE(health.at(0).toMap(), params({{QStringLiteral("instanceName"), QStringLiteral("X")}}));
    QCOMPARE(lists.size(), 1);
    // The event holds the lists by instance name one level down: signalLists, then "X", then one
    // map per signal.
    const QVariantList xList = lists.at(0).toMap().value(QStringLiteral("signalLists")).toMap()
                                       .value(QStringLiteral("X")).toList();
    QCOMPARE(xList.size(), 1);
    QCOMPARE(xList.at(0).toMap().value(QStringLiteral("name")).toString(), QStringLiteral("s"));
    QCOMPARE(m_backend->signalLists().value(QStringLiteral("X")).size(), 1);

    // Puts "X" back to disconnected and without signals, since Backend outlives this test. The
    // subscribers above receive these two events as well, which is why this follows the
    // comparisons.
    emit m_manager->stateChanged(QStringLiteral("X"), Enums::ComState::DisConnected);
    m_manager->setSignalList(QStringLiteral("X"), {});
}

// Follows three sources to three outlets. A "backend.error" event reaches errorOccurred alone; a
// communication error reaches errorOccurred and the event log but raises no toast; a link
// notification raises a toast and is logged. The spies count on across the steps, so the expected
// indexes grow with each one.
void TestBackend::relaysErrorsAndNotifications()
{
    QSignalSpy errors(m_backend, &Backend::errorOccurred);
    QSignalSpy toasts(m_backend, &Backend::notificationRequested);
    QSignalSpy logged(m_backend, &Backend::eventLogged);

    m_mediator->publishEvent(QStringLiteral("backend.error"), QStringLiteral("boom"));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("boom"));
    QCOMPARE(logged.count(), 0);

    // Has to precede the emit it covers. Qt Test also fails the test if the announced message
    // never comes, so this line checks that the warning is written.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Backend::onComErrorOccurred - com instance I")));
    emit m_manager->errorOccurred(QStringLiteral("I"), QStringLiteral("M"));
    QCOMPARE(errors.count(), 2);
    // errorOccurred has one text, so the instance name is worked into it; the log keeps the name
    // and the text as separate arguments.
    QCOMPARE(errors.at(1).at(0).toString(), QStringLiteral("Com error from I - M"));
    QCOMPARE(toasts.count(), 0);
    QCOMPARE(logged.count(), 1);
    QCOMPARE(logged.at(0).at(0).toString(), QStringLiteral("I"));
    QCOMPARE(logged.at(0).at(1).toString(), QStringLiteral("M"));
    QCOMPARE(logged.at(0).at(2).value<Enums::NotificationSeverity>(), Enums::NotificationSeverity::Error);
    // The fourth argument is the detail of a log entry. It is empty here and filled where an
    // operation failed with a reason, as deletesSessions() shows.
    QCOMPARE(logged.at(0).at(3).toString(), QString());

    // The toast joins source and text as "S: link up", while the log entry holds them apart. It is
    // the second entry, the error above being the first.
    emit m_manager->linkNotification(QStringLiteral("S"), QStringLiteral("link up"), Enums::NotificationSeverity::Success);
    QCOMPARE(toasts.count(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("S: link up"));
    QCOMPARE(toasts.at(0).at(1).value<Enums::NotificationSeverity>(), Enums::NotificationSeverity::Success);
    QCOMPARE(logged.at(1).at(0).toString(), QStringLiteral("S"));
    QCOMPARE(logged.at(1).at(1).toString(), QStringLiteral("link up"));

    // Without a source the text stands alone: no leading ": " may be left over.
    emit m_manager->linkNotification(QString(), QStringLiteral("bare"), Enums::NotificationSeverity::Info);
    QCOMPARE(toasts.at(1).at(0).toString(), QStringLiteral("bare"));
}

// Records both signals in one list, because two spies would show the counts but not which came
// first. The session has to be announced before the toast that reports it.
void TestBackend::createsSessionsUnderUniqueNames()
{
    QStringList order;
    // QObject's connect, with the test object as receiver so that the disconnect at the end can
    // find it. The lambdas hold a reference to the local list, so they must not outlive this
    // function.
    connect(m_backend, &Backend::sessionCreated, this, [&] { order.append(QStringLiteral("created")); });
    connect(m_backend, &Backend::notificationRequested, this,
            [&](const QString &text) { order.append(text); });

    const Result first = m_mediator->sendCommand(QStringLiteral("session.create"),
                                                 params({{QStringLiteral("sessionName"), QStringLiteral("Rig")}}));
    QVERIFY(first.isSuccess());
    // A successful "session.create" has an empty message, unlike createComInterface(), which
    // answers with the name.
    QCOMPARE(first.message(), QString());
    QCOMPARE(order, (QStringList{QStringLiteral("created"), QStringLiteral("Session: Session created")}));

    const int second = newSession(QStringLiteral("Rig"));
    QVERIFY(second > 0);
    // "Rig" is taken by the session made just before, so the second one is stored as "Rig (1)": a
    // duplicate name is altered, not refused.
    QCOMPARE(m_backend->getSessionName(second), QStringLiteral("Rig (1)"));
    // Zero and negative numbers are no session ids; the lookup answers them with an empty name.
    QCOMPARE(m_backend->getSessionName(0), QString());
    QCOMPARE(m_backend->getSessionName(-3), QString());
    // Cuts the connections from Backend to this object before the list they write to goes out of
    // scope. Later tests create sessions too and would otherwise still call the lambdas.
    disconnect(m_backend, nullptr, this, nullptr);
}

// Two ways to fail: a well-formed object whose id is not stored, and a value that is no session
// object at all. The second must end in a failed Result as well, and not be taken for an empty
// session.
void TestBackend::updateFailsForAnUnknownSession()
{
    SessionDetailsDto missing;
    missing.setId(987654);
    const Result result = m_mediator->sendCommand(
            QStringLiteral("session.update"),
            params({{QStringLiteral("sessionDetails"), QVariant::fromValue(missing)}}));
    QVERIFY(!result.isSuccess());
    QCOMPARE(result.message(), QStringLiteral("Failed to update session"));

    const Result notADto = m_mediator->sendCommand(QStringLiteral("session.update"),
                                                   params({{QStringLiteral("sessionDetails"), 5}}));
    QVERIFY(!notADto.isSuccess());
}

// Fills the database up to at least 12 sessions, so that a page size of 10 gives a full first page
// and at least one more. Sessions from earlier tests count towards that, hence the loop on the
// total and not a fixed number of creations.
void TestBackend::paginatesSessions()
{
    while (m_mediator->sendQuery(QStringLiteral("session.getPaginated"),
                                 params({{QStringLiteral("page"), 0}, {QStringLiteral("pageSize"), 1}}))
                   .toMap()
                   .value(QStringLiteral("totalCount"))
                   .toInt()
           < 12) {
        // Besides checking the id, this ends the loop: if creating failed without the check, the
        // total would never reach 12.
        QVERIFY(newSession(QStringLiteral("Page filler")) > 0);
    }
    const QVariantMap firstPage = m_mediator->sendQuery(QStringLiteral("session.getPaginated"),
                                                        params({{QStringLiteral("page"), 0}, {QStringLiteral("pageSize"), 10}}))
                                          .toMap();
    const int total = firstPage.value(QStringLiteral("totalCount")).toInt();
    QCOMPARE(firstPage.value(QStringLiteral("currentPage")).toInt(), 0);
    QCOMPARE(firstPage.value(QStringLiteral("pageSize")).toInt(), 10);
    const QVariantList items = firstPage.value(QStringLiteral("items")).toList();
    QCOMPARE(items.size(), 10);
    const QVariantMap item = items.at(0).toMap();
    // QVariantMap returns its keys sorted, so the expected list is alphabetical. The comparison is
    // exact: an added field fails here too.
    QCOMPARE(item.keys(), (QStringList{"createdAt", "name", "sessionId"}));
    QVERIFY(QDateTime::fromString(item.value(QStringLiteral("createdAt")).toString(), Qt::ISODate).isValid());

    QSet<int> ids;
    // Pages count from 0. With 12 sessions the loop visits pages 0 and 1 and stops at page 2, as 2
    // * 10 is not below 12.
    for (int page = 0; page * 10 < total; ++page) {
        const QVariantList pageItems = m_mediator->sendQuery(QStringLiteral("session.getPaginated"),
                                                             params({{QStringLiteral("page"), page},
                                                                     {QStringLiteral("pageSize"), 10}}))
                                               .toMap()
                                               .value(QStringLiteral("items"))
                                               .toList();
        // The last page holds the rest: with 12 sessions, page 0 has 10 items and page 1 has
        // min(10, 12 - 10) = 2.
        QCOMPARE(pageItems.size(), qMin(10, total - page * 10));
        for (const QVariant &entry : pageItems) {
            const int id = entry.toMap().value(QStringLiteral("sessionId")).toInt();
            ids.insert(id);
            // The reverse lookup has to agree with the listing for the same page size, so both
            // must sort the sessions the same way.
            QCOMPARE(m_mediator->sendQuery(QStringLiteral("session.getPageForSession"),
                                           params({{QStringLiteral("sessionId"), id}, {QStringLiteral("pageSize"), 10}}))
                             .toInt(),
                     page);
        }
    }
    // A set drops duplicates. As many different ids as sessions means that none was listed on two
    // pages and none was left out between them.
    QCOMPARE(ids.size(), total);
    // An unknown session gives -1, because 0 is a real page.
    QCOMPARE(m_mediator->sendQuery(QStringLiteral("session.getPageForSession"),
                                   params({{QStringLiteral("sessionId"), 999999}, {QStringLiteral("pageSize"), 10}}))
                     .toInt(),
             -1);
}

// Gives the session an interface with a signal first, so that the test sees whether the deletion
// reaches down to the stored signals. The second attempt then shows how a refused deletion is
// reported.
void TestBackend::deletesSessions()
{
    const int id = newSession(QStringLiteral("To delete"));
    createInterface(id, QStringLiteral("Gone"), Simulated, {QStringLiteral("s")});

    QSignalSpy toasts(m_backend, &Backend::notificationRequested);
    const Result deleted = m_mediator->sendCommand(QStringLiteral("session.delete"),
                                                   params({{QStringLiteral("sessionId"), id}}));
    QVERIFY(deleted.isSuccess());
    QCOMPARE(toasts.count(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("Session: Session deleted"));
    // A session that is not found comes back as an object with an id below 1, not as an error.
    QVERIFY(m_backend->getSessionById(id).id() < 1);
    QVERIFY(m_backend->loadInterfaceSignals(id, QStringLiteral("Gone")).isEmpty());

    QSignalSpy logged(m_backend, &Backend::eventLogged);
    const Result again = m_backend->deleteSession(id);
    QVERIFY(!again.isSuccess());
    // The logged text is the short reason for the user; the Result's own message goes along as the
    // detail in the fourth argument.
    QCOMPARE(logged.count(), 1);
    QCOMPARE(logged.at(0).at(1).toString(), QStringLiteral("Failed to delete session: Session not found"));
    QCOMPARE(logged.at(0).at(2).value<Enums::NotificationSeverity>(), Enums::NotificationSeverity::Error);
    QCOMPARE(logged.at(0).at(3).toString(), again.message());
}

// Loading a session makes the idle live instances match what it stores. Stored are A and B, live
// are A and C: afterwards A is still there, B has been created and C, which the session does not
// know, is gone.
void TestBackend::loadingASessionReconcilesLiveInstances()
{
    const int id = newSession(QStringLiteral("Reconcile"));
    createInterface(id, QStringLiteral("A"), Simulated, {QStringLiteral("a1"), QStringLiteral("a2")});
    createInterface(id, QStringLiteral("B"), Simulated, {QStringLiteral("b1")});
    QVERIFY(m_manager->createComInterface(QStringLiteral("A"), Simulated).isSuccess());
    QVERIFY(m_manager->createComInterface(QStringLiteral("C"), Simulated).isSuccess());

    const QVariant reply = getById(id);
    QCOMPARE(reply.value<SessionDetailsDto>().id(), id);
    QCOMPARE(reply.value<SessionDetailsDto>().interfaces().size(), 2);
    QCOMPARE(m_manager->activeComInterfaceNames(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // The live instance A was created without signals, so these two come from the database, as
    // does B's one.
    QCOMPARE(m_backend->signalLists().value(QStringLiteral("A")).size(), 2);
    QCOMPARE(m_backend->signalLists().value(QStringLiteral("B")).size(), 1);
    QCOMPARE(m_manager->getComInterface(QStringLiteral("B"))->pluginType(), Simulated);
}

// The counterpart to the reconcile test: an instance in use is left as it is, whether or not the
// session being loaded knows it. Only B, which is not live, may be created.
void TestBackend::loadingASessionKeepsBusyInstances()
{
    const int id = newSession(QStringLiteral("Busy"));
    createInterface(id, QStringLiteral("A"), Simulated, {QStringLiteral("a1")});
    createInterface(id, QStringLiteral("B"), Simulated, {QStringLiteral("b1")});

    // C belongs to another session and is connected; A is connected with a live list of its own.
    connectFixture(QStringLiteral("C"));
    m_manager->setSignalList(QStringLiteral("A"), {variantToComSignalConfig(signalMap(QStringLiteral("live1"))),
                                                   variantToComSignalConfig(signalMap(QStringLiteral("live2"))),
                                                   variantToComSignalConfig(signalMap(QStringLiteral("live3")))});
    // Connects through the manager and not through Backend, because Backend::connect() would
    // replace the three live signals with the one stored for the session, and the test could no
    // longer tell the two lists apart.
    m_manager->connectInterface({{QStringLiteral("mode"), QStringLiteral("Realistic")}}, QStringLiteral("A"), Simulated);
    // Either state will do: the simulated plug-in may already be connected or still be waiting for
    // its first data, and it is in use in both.
    QTRY_VERIFY(m_backend->getComStateForInterface(QStringLiteral("A")) == Enums::ComState::Connected
                || m_backend->getComStateForInterface(QStringLiteral("A")) == Enums::ComState::WaitingForData);

    getById(id);
    QCOMPARE(m_manager->activeComInterfaceNames(),
             (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    // Three is the live list; one would mean that the stored list had overwritten it under a
    // running connection.
    QCOMPARE(m_backend->signalLists().value(QStringLiteral("A")).size(), 3);
    QCOMPARE(m_backend->signalLists().value(QStringLiteral("B")).size(), 1);
}

// The name alone does not identify an instance; the plug-in type has to fit as well. An idle
// instance of the wrong type is replaced by one of the stored type, and a connected one is kept
// even though its type does not fit.
void TestBackend::loadingASessionReplacesAnInstanceOfAnotherPluginType()
{
    const int id = newSession(QStringLiteral("Types"));
    createInterface(id, QStringLiteral("Shared name"), Simulated, {QStringLiteral("s1")});
    // Another session's idle interface of the same name but another plug-in type is live.
    QVERIFY(m_manager->createComInterface(QStringLiteral("Shared name"), Fixture).isSuccess());

    getById(id);
    QCOMPARE(m_manager->activeComInterfaceNames(), QStringList{QStringLiteral("Shared name")});
    QCOMPARE(m_manager->getComInterface(QStringLiteral("Shared name"))->pluginType(), Simulated);
    QCOMPARE(m_backend->signalLists().value(QStringLiteral("Shared name")).size(), 1);

    // Busy instances of another type are still never touched.
    m_manager->removeComInterface(QStringLiteral("Shared name"));
    connectFixture(QStringLiteral("Shared name"));
    getById(id);
    QCOMPARE(m_manager->getComInterface(QStringLiteral("Shared name"))->pluginType(), Fixture);
}

// Zero can be no session's id, while 424242 has the form of one but is not stored. Neither may be
// treated as a session without interfaces, since reconciling with that would remove the idle
// instance.
void TestBackend::loadingAnUnknownSessionTouchesNothing()
{
    QVERIFY(m_manager->createComInterface(QStringLiteral("Idle"), Simulated).isSuccess());
    // Made after the instance was created, so that it counts only what the two queries cause. It
    // would also notice an instance removed and made again, which the final list of names would
    // not show.
    QSignalSpy names(m_manager, &Com::ComManager::activeComInterfaceNamesChanged);
    QVERIFY(getById(0).value<SessionDetailsDto>().id() < 1);
    QVERIFY(getById(424242).value<SessionDetailsDto>().id() < 1);
    QCOMPARE(names.count(), 0);
    QCOMPARE(m_manager->activeComInterfaceNames(), QStringList{QStringLiteral("Idle")});
}

// Removing an interface deletes it from the session, but its live instance goes only if it is
// idle. One interface is removed through the mediator and the other through Backend, so both
// entrances are covered.
void TestBackend::removingAnInterfaceLeavesItsConnectedInstanceRunning()
{
    const int id = newSession(QStringLiteral("Remove"));
    createInterface(id, QStringLiteral("Running"), Fixture);
    createInterface(id, QStringLiteral("Idle one"), Simulated);
    connectFixture(QStringLiteral("Running"));
    QVERIFY(m_manager->createComInterface(QStringLiteral("Idle one"), Simulated).isSuccess());

    QVERIFY(m_mediator->sendCommand(QStringLiteral("session.removeInterface"),
                                    params({{QStringLiteral("sessionId"), id},
                                            {QStringLiteral("instanceName"), QStringLiteral("Running")}}))
                    .isSuccess());
    QVERIFY(m_backend->removeComInterface(id, QStringLiteral("Idle one")).isSuccess());
    QVERIFY(m_backend->getSessionById(id).interfaces().isEmpty());
    QCOMPARE(m_manager->activeComInterfaceNames(), QStringList{QStringLiteral("Running")});
    QCOMPARE(m_backend->getComStateForInterface(QStringLiteral("Running")), Enums::ComState::Connected);

    // Removing a name the session does not hold is reported as a failure and not passed over as
    // already done.
    QVERIFY(!m_backend->removeComInterface(id, QStringLiteral("Never stored")).isSuccess());
}

// The whole way of a connection: the stored signals are handed over, the state changes, values
// arrive, and disconnecting ends it. The spies are made before connect(), because the two list
// signals are emitted during that call.
void TestBackend::connectsAndDisconnectsTheSimulatedPlugin()
{
    const int id = newSession(QStringLiteral("Live"));
    createInterface(id, QStringLiteral("Demo"), Simulated, {QStringLiteral("Temperature"), QStringLiteral("Pressure")});

    QSignalSpy lists(m_backend, &Backend::signalListChanged);
    QSignalSpy configs(m_backend, &Backend::signalConfigsChanged);
    QSignalSpy data(m_manager, &Com::ComManager::dataReceived);
    m_backend->connect({{QStringLiteral("mode"), QStringLiteral("Realistic")}}, QStringLiteral("Demo"), Simulated, id);
    // The stored list is handed over before connect returns.
    QCOMPARE(lists.count(), 1);
    // The same lists once more, as configurations for the pages.
    QCOMPARE(configs.count(), 1);
    // The configurations sit in the map inside a ComSignalConfigList, so they are unwrapped
    // through its configs member; signalListChanged carries the same signals as plain maps.
    const QList<ComSignalConfig> demo =
            configs.at(0).at(0).toMap().value(QStringLiteral("Demo")).value<ComSignalConfigList>().configs;
    QCOMPARE(demo.size(), 2);
    QCOMPARE(demo.at(1).dataSignal.name(), QStringLiteral("Pressure"));
    QCOMPARE(lists.at(0).at(0).toMap().value(QStringLiteral("Demo")).toList().size(), 2);

    QTRY_COMPARE_WITH_TIMEOUT(m_backend->getComStateForInterface(QStringLiteral("Demo")), Enums::ComState::Connected,
                              10000);
    QVERIFY(m_backend->anyComInterfaceIsBusy());
    QTRY_VERIFY_WITH_TIMEOUT(!data.isEmpty(), 10000);
    QCOMPARE(data.constLast().at(0).toString(), QStringLiteral("Demo"));
    // One value per configured signal, so two here. The latest block is looked at, as several may
    // have arrived by then.
    QCOMPARE(data.constLast().at(1).value<QList<double>>().size(), 2);
    QCOMPARE(m_backend->getDataSignal(QStringLiteral("Demo"), QStringLiteral("Pressure")).value<DataSignal>().name(),
             QStringLiteral("Pressure"));

    m_backend->disConnect(QStringLiteral("Demo"));
    QTRY_COMPARE_WITH_TIMEOUT(m_backend->getComStateForInterface(QStringLiteral("Demo")),
                              Enums::ComState::DisConnected, 10000);
    // Waited for separately, so that the test does not depend on the busy flag changing together
    // with the state.
    QTRY_VERIFY(!m_backend->anyComInterfaceIsBusy());
}

// The simulated plug-in's signals have to be configured by the user, so connecting without them is
// refused with a warning. The refusal must come before the manager is involved: no state change
// and no live instance may result.
void TestBackend::refusesToConnectAFileSchemaInterfaceWithoutSignals()
{
    const int id = newSession(QStringLiteral("No signals"));
    createInterface(id, QStringLiteral("Empty"), Simulated);

    QSignalSpy toasts(m_backend, &Backend::notificationRequested);
    QSignalSpy logged(m_backend, &Backend::eventLogged);
    QSignalSpy states(m_backend, &Backend::comStateChanged);
    m_backend->connect({}, QStringLiteral("Empty"), Simulated, id);
    QTRY_COMPARE(toasts.count(), 1);
    // The first count is reached as soon as one toast has come, so it could not show a second one
    // arriving later. Hence a wait before the count is compared again.
    QVERIFY(TimerWaits::letPeriodsPass(0, 10));
    QCOMPARE(toasts.count(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(),
             QStringLiteral("Empty: No signals configured. Add signals before connecting."));
    QCOMPARE(toasts.at(0).at(1).value<Enums::NotificationSeverity>(), Enums::NotificationSeverity::Warning);
    QCOMPARE(logged.at(0).at(0).toString(), QStringLiteral("Empty"));
    QCOMPARE(states.count(), 0);
    QVERIFY(!m_manager->activeComInterfaceNames().contains(QStringLiteral("Empty")));
}

// A plug-in that finds its signals itself may connect with none. A list left under the same name
// must be emptied first, or its old signals would be shown for the new connection.
void TestBackend::connectsAnAutoDiscoverInterfaceWithoutSignalsFromTheEventLoop()
{
    m_manager->setSignalList(QStringLiteral("Auto"), {variantToComSignalConfig(signalMap(QStringLiteral("old")))});
    QSignalSpy lists(m_backend, &Backend::signalListChanged);
    QSignalSpy states(m_backend, &Backend::comStateChanged);

    m_backend->connect({{QStringLiteral("host"), QStringLiteral("h")}}, QStringLiteral("Auto"), Fixture, 0);
    QCOMPARE(lists.count(), 1);
    // The one change announced during the call is the emptied list: "old" is gone before the
    // plug-in is connected.
    QVERIFY(lists.at(0).at(0).toMap().value(QStringLiteral("Auto")).toList().isEmpty());
    QCOMPARE(states.count(), 0); // the manager is only called from the event loop

    QTRY_COMPARE(m_backend->getComStateForInterface(QStringLiteral("Auto")), Enums::ComState::Connected);
}

// The "...Saved" flags without a typed value make Backend read both secrets from the keyring,
// which main() has put out of reach. The connection must then not be attempted, and the user gets
// one toast even though two reads fail.
void TestBackend::reportsAKeyringFailureInsteadOfConnecting()
{
    QSignalSpy toasts(m_backend, &Backend::notificationRequested);
    m_backend->connect({{QStringLiteral("host"), QStringLiteral("h")}, {QStringLiteral("passwordSaved"), true},
                        {QStringLiteral("tokenSaved"), true}},
                       QStringLiteral("Locked"), Fixture, 7);
    QTRY_COMPARE_WITH_TIMEOUT(toasts.count(), 1, 30000);
    // The keyring answers reads in the order asked: once a read asked now is answered, so is the
    // connect's second read. Only the first failed read is reported.
    bool answered = false;
    SecretStore::instance().read(QStringLiteral("order_check"), this,
                                 [&answered](const SecretStore::ReadResult &) { answered = true; });
    QTRY_VERIFY_WITH_TIMEOUT(answered, 30000);
    QCOMPARE(toasts.count(), 1);
    // Either secret may be the one named, so only the text around the field's label is compared.
    // The discovery below asks for the password alone and can therefore expect its label.
    QVERIFY2(toasts.at(0).at(0).toString().startsWith(QStringLiteral("Locked: Could not read the ")),
             qPrintable(toasts.at(0).at(0).toString()));
    QVERIFY(toasts.at(0).at(0).toString().contains(QStringLiteral(" from the keychain: ")));
    QCOMPARE(toasts.at(0).at(1).value<Enums::NotificationSeverity>(), Enums::NotificationSeverity::Error);
    QCOMPARE(m_backend->getComStateForInterface(QStringLiteral("Locked")), Enums::ComState::DisConnected);

    // A second spy, so that the toast of the connect above is not counted for the discovery.
    QSignalSpy discoveryToasts(m_backend, &Backend::notificationRequested);
    m_backend->startDiscovery({{QStringLiteral("passwordSaved"), true}}, QStringLiteral("Locked"), Fixture, 7);
    QTRY_COMPARE_WITH_TIMEOUT(discoveryToasts.count(), 1, 30000);
    QVERIFY(discoveryToasts.at(0).at(0).toString().startsWith(QStringLiteral("Locked: Could not read the password")));
}

// A typed password wins over its saved flag, and an empty token without a flag is not looked up
// either. Since the keyring cannot be read here, a connection without a toast shows that it was
// not needed.
void TestBackend::typedSecretsConnectWithoutTheKeyring()
{
    QSignalSpy toasts(m_backend, &Backend::notificationRequested);
    m_backend->connect({{QStringLiteral("password"), QStringLiteral("typed")}, {QStringLiteral("passwordSaved"), true},
                        {QStringLiteral("token"), QString()}},
                       QStringLiteral("Typed"), Fixture, 7);
    QTRY_COMPARE(m_backend->getComStateForInterface(QStringLiteral("Typed")), Enums::ComState::Connected);
    QCOMPARE(toasts.count(), 0);
    // The fixture plug-in exposes the configuration it was connected with as a property, so this
    // is what the plug-in was really given and not what Backend was asked for.
    const QVariantMap used = m_manager->getComInterface(QStringLiteral("Typed"))->property("lastConnectConfig").toMap();
    QCOMPARE(used.value(QStringLiteral("password")).toString(), QStringLiteral("typed"));
    QCOMPARE(used.value(QStringLiteral("token")).toString(), QString());
}

// Each row gives the values used to connect, the values the form shows afterwards, and the ids of
// the fields expected to be named as differing.
void TestBackend::namesTheFieldsAConnectedInterfaceDoesNotUse_data()
{
    QTest::addColumn<QString>("pluginType");
    QTest::addColumn<QVariantMap>("connectedWith");
    QTest::addColumn<QVariantMap>("shown");
    QTest::addColumn<QStringList>("awaiting");

    const QVariantMap host{{QStringLiteral("host"), QStringLiteral("h")}};
    QTest::newRow("unchanged") << Fixture << host << host << QStringList();
    QTest::newRow("changed") << Fixture << host << QVariantMap{{QStringLiteral("host"), QStringLiteral("other")}}
                             << QStringList{QStringLiteral("host")};
    // A value missing on either side is the field's default ("localhost").
    QTest::newRow("missing, shown as its default") << Fixture << QVariantMap() << QVariantMap{{QStringLiteral("host"), QStringLiteral("localhost")}}
                                                   << QStringList();
    QTest::newRow("missing, shown changed") << Fixture << QVariantMap() << host << QStringList{QStringLiteral("host")};
    // A secret counts where one was typed; an empty one is the saved secret, whatever it is.
    const QVariantMap typed{{QStringLiteral("password"), QStringLiteral("typed")}};
    // Typing the same secret again is no change, while another one is. Secrets are thus compared
    // by value, as other fields are, except where the shown one is empty.
    QTest::newRow("secret typed again") << Fixture << typed << typed << QStringList();
    QTest::newRow("secret typed anew") << Fixture << typed << QVariantMap{{QStringLiteral("password"), QStringLiteral("new")}}
                                       << QStringList{QStringLiteral("password")};
    QTest::newRow("secret left saved") << Fixture << typed << QVariantMap{{QStringLiteral("password"), QString()}}
                                       << QStringList();
    // The form reports numbers as numbers; the stored values may hold them as text.
    QTest::newRow("number against its text") << Simulated << QVariantMap{{QStringLiteral("updateRate"), QStringLiteral("20")}}
                                             << QVariantMap{{QStringLiteral("updateRate"), 20.0}} << QStringList();
    // The pair to the row above: "20" and 20.0 are the same number although their texts differ,
    // while "1.0" and 2.5 are different numbers. Comparing the texts would wrongly name the first.
    QTest::newRow("number changed") << Simulated << QVariantMap{{QStringLiteral("noiseLevel"), QStringLiteral("1.0")}}
                                    << QVariantMap{{QStringLiteral("noiseLevel"), 2.5}} << QStringList{QStringLiteral("noiseLevel")};
}

// A plug-in takes an interface's values when it connects it: the values shown afterwards that differ
// from those are named, so that the form can say they take effect at the next connect, and none is
// named once the interface is disconnected.
void TestBackend::namesTheFieldsAConnectedInterfaceDoesNotUse()
{
    QFETCH(QString, pluginType);
    QFETCH(QVariantMap, connectedWith);
    QFETCH(QVariantMap, shown);
    QFETCH(QStringList, awaiting);
    // The rows reuse the instance name, which works because cleanup() takes the instance down
    // after each row. The one signal is needed by the rows with the simulated plug-in, which is
    // refused without any.
    const int id = newSession(QStringLiteral("In use"));
    const QString name = QStringLiteral("Running");
    createInterface(id, name, pluginType, {QStringLiteral("Level")});

    // Before connecting there are no values in use to differ from, so nothing is named, whatever
    // the form shows.
    QCOMPARE(m_backend->fieldsAwaitingConnect(name, pluginType, shown), QStringList());
    m_backend->connect(connectedWith, name, pluginType, id);
    QTRY_COMPARE_WITH_TIMEOUT(m_backend->getComStateForInterface(name), Enums::ComState::Connected, 10000);
    QCOMPARE(m_backend->fieldsAwaitingConnect(name, pluginType, shown), awaiting);
    // The values it was connected with never differ from themselves, in the rows that name a field
    // as well.
    QCOMPARE(m_backend->fieldsAwaitingConnect(name, pluginType, connectedWith), QStringList());

    m_backend->disConnect(name);
    QTRY_COMPARE_WITH_TIMEOUT(m_backend->getComStateForInterface(name), Enums::ComState::DisConnected, 10000);
    QCOMPARE(m_backend->fieldsAwaitingConnect(name, pluginType, shown), QStringList());
}

// The same key, "password", is put into two interfaces. For the fixture plug-in it is a declared
// secret field and must not reach the database; for the simulated one it is an ordinary entry and
// must be stored. The plug-in's field list decides, not the name of the key.
void TestBackend::updatingASessionKeepsSecretsOutOfTheDatabase()
{
    const int id = newSession(QStringLiteral("Secrets"));
    createInterface(id, QStringLiteral("Broker"), Fixture);
    createInterface(id, QStringLiteral("Sim"), Simulated);

    SessionDetailsDto details = m_backend->getSessionById(id);
    QList<ComInterface> interfaces = details.interfaces();
    for (ComInterface &iface : interfaces) {
        if (iface.instanceName() == QStringLiteral("Broker"))
            iface.setConfiguration({{QStringLiteral("host"), QStringLiteral("h")},
                                    {QStringLiteral("password"), QStringLiteral("s3cret")},
                                    {QStringLiteral("token"), QString()}});
        else
            iface.setConfiguration({{QStringLiteral("password"), QStringLiteral("not a secret here")}});
    }
    // interfaces() was copied into a local list, so the changes count only once that list is set
    // back.
    details.setInterfaces(interfaces);
    details.setName(QStringLiteral("Secrets renamed"));
    QSignalSpy notifications(m_backend, &Backend::notificationRequested);

    const Result updated = m_mediator->sendCommand(QStringLiteral("session.update"),
                                                   params({{QStringLiteral("sessionDetails"), QVariant::fromValue(details)}}));
    QVERIFY2(updated.isSuccess(), qPrintable(updated.message()));
    // Without a keyring the write fails, and the user is told so for that interface.
    QTRY_VERIFY(!notifications.isEmpty());
    QVERIFY(notifications.first().first().toString().startsWith(QStringLiteral("Broker: Could not store")));

    const SessionDetailsDto stored = m_backend->getSessionById(id);
    QCOMPARE(stored.name(), QStringLiteral("Secrets renamed"));
    for (const ComInterface &iface : stored.interfaces()) {
        if (iface.instanceName() == QStringLiteral("Broker")) {
            // The typed password is replaced by the flag passwordSaved. The empty token leaves
            // neither a value nor a flag, so the comparison with the whole object also shows that
            // nothing else was added.
            QCOMPARE(iface.configuration(), (QJsonObject{{QStringLiteral("host"), QStringLiteral("h")},
                                                         {QStringLiteral("passwordSaved"), true}}));
        } else {
            // The simulated plug-in has no secret field, so its configuration is stored as given.
            QCOMPARE(iface.configuration().value(QStringLiteral("password")).toString(),
                     QStringLiteral("not a secret here"));
        }
    }
}

// Saving replaces the whole stored list, and does so completely or not at all. The steps build on
// each other: one signal is stored, a faulty list must leave it there, and an empty list must
// clear it.
void TestBackend::savesAndLoadsSignalLists()
{
    const int id = newSession(QStringLiteral("Signals"));
    createInterface(id, QStringLiteral("S"), Simulated);

    QVariantMap unnamed = signalMap(QString());
    QVariantMap named = signalMap(QStringLiteral("A"));
    named.insert(QStringLiteral("db"), 4);
    QTest::ignoreMessage(QtWarningMsg, "Backend::saveInterfaceSignals - skipping signal with empty name");
    m_backend->saveInterfaceSignals(id, QStringLiteral("S"), {unnamed, named});
    const QVariantList loaded = m_backend->loadInterfaceSignals(id, QStringLiteral("S"));
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(loaded.at(0).toMap().value(QStringLiteral("name")).toString(), QStringLiteral("A"));
    QCOMPARE(loaded.at(0).toMap().value(QStringLiteral("db")).toInt(), 4);
    // signalMap() gives no valueKind, so this value was filled in between saving and loading.
    QCOMPARE(loaded.at(0).toMap().value(QStringLiteral("valueKind")).toInt(), 1);

    // Two signals of one name cannot be stored: the stored list stays and the user learns why.
    QSignalSpy toasts(m_backend, &Backend::notificationRequested);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error inserting signal"));
    const Result twice = m_backend->saveInterfaceSignals(id, QStringLiteral("S"), {named, named});
    QVERIFY(!twice.isSuccess());
    QVERIFY(twice.message().contains(QStringLiteral("\"A\"")));
    QCOMPARE(m_backend->loadInterfaceSignals(id, QStringLiteral("S")).size(), 1);
    QCOMPARE(toasts.size(), 1);
    // The user sees the same reason that the caller gets, with the interface's name in front.
    QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("S: ") + twice.message());

    // An empty list is a valid one: it removes the stored signals and counts as a success.
    QVERIFY(m_backend->saveInterfaceSignals(id, QStringLiteral("S"), {}).isSuccess());
    QVERIFY(m_backend->loadInterfaceSignals(id, QStringLiteral("S")).isEmpty());
}

// The editor's rows go to the store as configurations, from C++ or passed on by QML as a list of
// them; the list is stored whole and in order, unnamed rows left out, and anything else is refused
// without touching the stored list.
void TestBackend::savesSignalConfigurationsAsTheyAre()
{
    const int id = newSession(QStringLiteral("Configurations"));
    createInterface(id, QStringLiteral("S"), Simulated);
    QList<ComSignalConfig> configs;
    for (int i = 0; i < JsonSignalParser::MaxSignals; ++i)
        configs.append(TestSignals::signalConfig(QStringLiteral("s%1").arg(i)));
    // Set before the unnamed row goes in, so it belongs to s7, which then moves to index 8 of the
    // list. With the unnamed row left out when saving, s7 is loaded at index 7 again.
    configs[7].simatic = SimaticSignalConfig{4, 12, 3};
    // Makes 2001 rows of which 2000 have a name. Placed at index 3 and not at the end, it would
    // show as a gap or a shift in the stored order if it were not skipped cleanly.
    configs.insert(3, TestSignals::signalConfig(QString()));
    QVariantList elements;
    for (const ComSignalConfig &config : std::as_const(configs))
        elements.append(QVariant::fromValue(config));

    // The same rows twice: as one typed list, the way C++ passes them, and as a list of single
    // variants, the way QML does.
    for (const QVariant &carried : {QVariant::fromValue(configs), QVariant(elements)}) {
        // Empties the store first, so that the second pass cannot succeed on what the first one
        // saved.
        QVERIFY(m_backend->saveInterfaceSignals(id, QStringLiteral("S"), {}).isSuccess());
        QTest::ignoreMessage(QtWarningMsg, "Backend::saveInterfaceSignals - skipping signal with empty name");
        QVERIFY(m_backend->saveInterfaceSignalConfigs(id, QStringLiteral("S"), carried).isSuccess());
        const QVariantList loaded = m_backend->loadInterfaceSignals(id, QStringLiteral("S"));
        QCOMPARE(loaded.size(), JsonSignalParser::MaxSignals);
        QCOMPARE(loaded.first().toMap().value(QStringLiteral("name")).toString(), QStringLiteral("s0"));
        QCOMPARE(loaded.at(3).toMap().value(QStringLiteral("name")).toString(), QStringLiteral("s3"));
        QCOMPARE(loaded.last().toMap().value(QStringLiteral("name")).toString(), QStringLiteral("s1999"));
        QCOMPARE(loaded.at(7).toMap().value(QStringLiteral("db")).toInt(), 4);
    }

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a signal configuration list"));
    // A list of maps is what saveInterfaceSignals() takes, not this method. The whole call is
    // refused, and the 2000 stored signals stay.
    const Result refused = m_backend->saveInterfaceSignalConfigs(id, QStringLiteral("S"), QVariantList{signalMap("A")});
    QVERIFY(!refused.isSuccess());
    QCOMPARE(m_backend->loadInterfaceSignals(id, QStringLiteral("S")).size(), JsonSignalParser::MaxSignals);
}

// Questions about interfaces that do not exist get neutral answers, not errors: disconnected, and
// an empty health map. The rest covers what a plug-in type tells about itself, which needs no live
// instance.
void TestBackend::answersInterfaceQueries()
{
    QCOMPARE(m_backend->getComStateForInterface(QStringLiteral("never connected")), Enums::ComState::DisConnected);
    QCOMPARE(m_mediator->sendQuery(QStringLiteral("com.getComStateForInterface"),
                                   params({{QStringLiteral("instanceName"), QStringLiteral("never connected")}}))
                     .toInt(),
             0);
    QVERIFY(m_backend->getComHealthForInterface(QStringLiteral("never created")).isEmpty());

    const QVariantList fields = m_mediator->sendQuery(QStringLiteral("com.getConfigFields"),
                                                      params({{QStringLiteral("pluginType"), Fixture}}))
                                        .toList();
    QCOMPARE(fields.size(), 3);
    QCOMPARE(fields.at(1).toMap().keys(), (QStringList{"defaultValue", "id", "label", "options", "type"}));
    // Two of the three fields are secrets. Backend uses such fields to decide what belongs in the
    // keyring and not in the database.
    QCOMPARE(m_backend->passwordFieldIds(Fixture), (QStringList{QStringLiteral("password"), QStringLiteral("token")}));
    QVERIFY(m_backend->passwordFieldIds(Simulated).isEmpty());

    // Mode 0 is that of a type refused without configured signals, mode 1 that of a type which
    // finds its own; the two connect tests without signals show the difference.
    QCOMPARE(m_backend->getSignalDiscoveryMode(Simulated), 0);
    QCOMPARE(m_backend->getSignalDiscoveryMode(Fixture), 1);
    QVERIFY(!m_backend->getDefaultSignals(Simulated).isEmpty());
    QVERIFY(m_backend->comInterfaceNames().contains(Simulated));

    m_manager->setSignalList(QStringLiteral("Case"), {variantToComSignalConfig(signalMap(QStringLiteral("Speed")))});
    QVERIFY(m_backend->getDataSignal(QStringLiteral("Case"), QStringLiteral("Speed")).isValid());
    // Signal names are case-sensitive: "speed" does not find "Speed". A miss is an invalid
    // variant, whether the signal or the interface is unknown.
    QVERIFY(!m_backend->getDataSignal(QStringLiteral("Case"), QStringLiteral("speed")).isValid());
    QVERIFY(!m_backend->getDataSignal(QStringLiteral("No such"), QStringLiteral("Speed")).isValid());
}

// Large and faulty files are read off the GUI thread: the request returns before the read is
// answered, the list or the refusal out. Files past a limit are refused with the limit named, and the
// faults of a faulty file are summarised.
void TestBackend::readsSignalFilesWhileTheGuiThreadAnswers_data()
{
    // With 2000 signals and 4 MiB as the limits, the padding below comes to 4194304 * 9 / 10 /
    // 2000 - 100 = 1787 letters. The descriptions then take about 3.6 million bytes, and the 100
    // taken off leaves room for the other fields of each entry.
    constexpr int most = JsonSignalParser::MaxSignals;
    // Descriptions that bring the file of the most signals near the largest file that is read.
    const int padding = int(JsonSignalParser::MaxFileBytes * 9 / 10 / most) - 100;

    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("descriptionBytes");
    QTest::addColumn<bool>("faulty");
    // Texts that must occur in the logged message, separated by "|" so that the part between them
    // may vary. An empty refusal means that the file is read successfully.
    QTest::addColumn<QString>("refusal");

    QTest::addRow("the most signals in the largest file") << most << padding << false << QString();
    QTest::addRow("every entry faulty")
        << most << padding << true
        << QStringLiteral("dataSignals[0]: signal \"s0\" has unknown dataType \"complex\". Expected one of: bool, "
                          "int8, uint8, int16, uint16, int32, uint32, float32, float64; dataSignals[1]: signal "
                          "\"s1\" has unknown dataType")
                  + QStringLiteral("|(and %1 more faults)").arg(most - JsonSignalParser::MaxListedFaults);
    // No padding, so that the file stays small and the number of entries is the one limit broken.
    QTest::addRow("one entry too many")
        << most + 1 << 0 << false
        << QStringLiteral("'dataSignals' holds %1 entries; at most %2 signals are read").arg(most + 1).arg(most);
    // The reverse: few entries but too many bytes. The descriptions alone are 100 * 41943 =
    // 4194300 bytes, 4 short of the limit, and the rest of the entries takes the file over it.
    QTest::addRow("a file too large")
        << 100 << int(JsonSignalParser::MaxFileBytes / 100) << false
        << QStringLiteral("the file is larger than 4 MiB|signal-list files of at most 4 MiB are read");
}

void TestBackend::readsSignalFilesWhileTheGuiThreadAnswers()
{
    QFETCH(int, entries);
    QFETCH(int, descriptionBytes);
    QFETCH(bool, faulty);
    QFETCH(QString, refusal);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = SignalFiles::write(dir, entries, descriptionBytes, faulty);
    const QString instance = QStringLiteral("Big");
    QSignalSpy reads(m_backend, &Backend::signalFileRead);
    QSignalSpy notices(m_backend, &Backend::eventLogged);

    // The request returns while the file is still being read; the answer comes through the event
    // loop. How long the GUI thread is held meanwhile: bench/app/bench_signalfileread.
    QVERIFY(m_backend->setSignalListFilePath(path, instance, Simulated).isSuccess());
    // The event loop has not run since the request, so no answer can have been delivered: the
    // interface has to count as being read, and the spy has to be empty.
    QVERIFY(m_backend->isReadingSignalFile(instance));
    QCOMPARE(reads.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(reads.count(), 1, 60000);

    QCOMPARE(reads.at(0).at(0).toString(), instance);
    QCOMPARE(reads.at(0).at(1).toString(), path);
    QCOMPARE(reads.at(0).at(2).toBool(), refusal.isEmpty());
    QVERIFY(!m_backend->isReadingSignalFile(instance));
    if (refusal.isEmpty()) {
        QCOMPARE(m_backend->signalLists().value(instance).size(), entries);
        return;
    }
    // The rows share one instance name, and the first row read a full list under it. An empty list
    // here therefore also means that a refused file does not leave the earlier signals standing.
    QVERIFY(m_backend->signalLists().value(instance).isEmpty());
    QStringList messages;
    for (const QList<QVariant> &notice : std::as_const(notices))
        messages << notice.at(1).toString();
    // Picks the first logged text that names this file, since other events may be logged too. If
    // none does, value(0) gives an empty string, and the check below fails with the logged texts
    // printed.
    const QString notice = messages.filter(path).value(0);
    for (const QString &part : refusal.split(QLatin1Char('|')))
        QVERIFY2(notice.contains(part), qPrintable(messages.join(QLatin1Char('\n'))));
}

// The first column selects the action tried during the lock. The widget goes through
// DashboardManager and not through Backend, so its toast has another source and a more general
// text.
void TestBackend::refusalsDuringALockSayWhyInTheirToast_data()
{
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("toast");
    QTest::addRow("new session") << QStringLiteral("session")
                                 << QStringLiteral("Session: Failed to create session: the database is in use by another program");
    QTest::addRow("new interface") << QStringLiteral("interface")
                                   << QStringLiteral("Session: Failed to add interface: the database is in use by another program");
    QTest::addRow("removed interface") << QStringLiteral("removal")
                                       << QStringLiteral("Session: Failed to remove interface: the database is in use by another "
                                                         "program");
    QTest::addRow("new widget") << QStringLiteral("widget")
                                << QStringLiteral("Database: A change was not stored: the database is in use by another program");
}

// Another program holds the database: what cannot wait for it is refused, and the toast says why, not
// only the event log's detail, which names the file.
void TestBackend::refusalsDuringALockSayWhyInTheirToast()
{
    QFETCH(QString, refused);
    QFETCH(QString, toast);
    // The lock of the row before has gone once the database is found answering again.
    QTRY_VERIFY_WITH_TIMEOUT(!DatabaseLockWatch::instance()->isBlocked(), 10000);
    // The session, the interface and the dashboard are written before the lock is taken;
    // afterwards these would be refused as well.
    const int sessionId = newSession(QStringLiteral("Held"));
    QVERIFY(sessionId > 0);
    createInterface(sessionId, QStringLiteral("Kept"), Simulated);
    const int boardId = DashboardManager::instance().createDashboard(sessionId, QStringLiteral("Board"));
    QVERIFY(boardId > 0);
    const QString path = SqliteDataAccess::databasePath();
    QVERIFY(DatabaseHolder::hold(path));
    // Lets go of the database however the function ends. A failed check returns early, and a lock
    // kept then would make the following rows fail too.
    const auto release = qScopeGuard([] { DatabaseHolder::release(); });

    // Made after the preparations, whose own toasts, such as that for the created session, would
    // spoil the count of one.
    QSignalSpy toasts(m_backend, &Backend::notificationRequested);
    QSignalSpy logged(m_backend, &Backend::eventLogged);
    if (refused == QLatin1String("session"))
        QVERIFY(!m_backend->createSession(QStringLiteral("Refused")).isSuccess());
    else if (refused == QLatin1String("interface"))
        QVERIFY(!m_backend->createComInterface(sessionId, QStringLiteral("Refused"), Simulated).isSuccess());
    else if (refused == QLatin1String("removal"))
        QVERIFY(!m_backend->removeComInterface(sessionId, QStringLiteral("Kept")).isSuccess());
    else
        QCOMPARE(DashboardManager::instance().addWidget(boardId, QStringLiteral("gauge"), 0, 0, 2, 2, QString()), -1);
    QCOMPARE(toasts.count(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), toast);
    QCOMPARE(toasts.at(0).at(1).value<Enums::NotificationSeverity>(), Enums::NotificationSeverity::Error);
    // The toast stays short, while the detail of the last log entry names the database file. Just
    // the end of it is compared, as other text may come before.
    const QString detail = logged.constLast().at(3).toString();
    QVERIFY2(detail.endsWith(QStringLiteral("The database %1 is locked by another program.").arg(path)), qPrintable(detail));
}

// The address is set before runAsProgram() starts anything, because D-Bus reads it when the
// session bus is first connected to; set later, it could leave the tests talking to the desktop's
// real keyring.
int main(int argc, char *argv[])
{
    // No session bus: every keyring job fails, as on a desktop without a keyring service.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tandemix-test-bus");
    return runAsProgram<TestBackend>(argc, argv, [] { QCoreApplication::setApplicationVersion(QStringLiteral("1.1.4")); });
}

#include "tst_backend.moc"
