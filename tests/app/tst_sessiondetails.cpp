// The session details manager against the real Backend, database and desktop keyring, with a
// test plug-in whose schema has the secret fields "password" and "token".
#include "app/backend.h"
#include "app/sessiondetails.h"
#include "app/sessiondetailsmanager.h"
#include "com/commanager.h"
#include "com/comsecrets.h"
#include "com/secretstore.h"
#include "core/cominterfacebase.h"
#include "storage/sqlitedataaccess.h"
#include "tests/support/programrun.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include "tests/support/clockwaits.h"

namespace {

// Type name under which the test plug-in is registered. It is passed when an interface is created,
// compared with getInterfaceType and waited for in the backend's list of interface names, so the
// three uses must agree.
const QString Fixture = QStringLiteral("Secured Fixture");

} // namespace

// Qt Test runs the private slots in the order they are declared, and that order matters. The
// manager and the backend are process-wide singletons, so state carries over from one slot to the
// next: the first slot starts the backend that the others use, and the session a slot loads stays
// current until another is loaded. Each later slot therefore makes its own sessions and works with
// their ids.
class TestSessionDetails : public QObject
{
    Q_OBJECT

private slots:
    // Has to stay first, because it checks the state before tryInitialize() has run and then runs
    // it for all the slots below.
    void waitsForBackendBeforeLoading();
    void loadsSessionsById();
    void loadsASessionOnceALockedDatabaseAnswers();
    void secretFieldsLiveOnlyInTheKeyring();
    void deletedSessionsTakeTheirSecrets();
    void editsOrdinaryFields();
    void keepsTheRecordingFolder();
    void renamesTheSessionItNames();
    void qmlWritesOnlyToASessionItNames();

private:
    // These helpers are private but not slots, so Qt Test does not run them as tests.
    std::optional<QString> readSecret(const QString &key, QString *error = nullptr);
    QJsonObject storedConfiguration(const QString &instanceName);
    int newSessionWithBroker(const QString &name);

    // Fetched once when the test object is built. The test object only borrows both pointers and
    // never deletes them.
    SessionDetailsManager *m_manager = SessionDetailsManager::instance();
    Backend *m_backend = Backend::instance();
};

// Turns the callback-based keyring read into a plain return value. An entry that does not exist
// comes back as an empty optional, which the deletion checks rely on. The error text is copied out
// only when the caller passes a pointer for it.
std::optional<QString> TestSessionDetails::readSecret(const QString &key, QString *error)
{
    bool done = false;
    SecretStore::ReadResult result;
    SecretStore::instance().read(key, this, [&](const SecretStore::ReadResult &r) {
        result = r;
        done = true;
    });
    // Waiting this way keeps the event loop running, so an answer that arrives through it can
    // still reach the callback. After 20 seconds the wait ends with a warning and the function
    // goes on with whatever result holds.
    if (!QTest::qWaitFor([&] { return done; }, 20000))
        qWarning() << "keyring read timed out for" << key;
    if (error)
        *error = result.error;
    return result.value;
}

// Asks the backend for the session again instead of reading the manager's copy, so a test sees
// what was really saved. It uses the id of the loaded session, so the session under test must be
// loaded first. An unknown instance name gives an empty object, just as an interface without any
// settings does.
QJsonObject TestSessionDetails::storedConfiguration(const QString &instanceName)
{
    const SessionDetailsDto stored = m_backend->getSessionById(m_manager->currentSession()->id());
    for (const ComInterface &iface : stored.interfaces()) {
        if (iface.instanceName() == instanceName)
            return iface.configuration();
    }
    return {};
}

// Creates a session with two interfaces: "Broker", whose type has secret fields, and "Sim" for the
// ordinary ones. It does not load the session; callers do that themselves.
int TestSessionDetails::newSessionWithBroker(const QString &name)
{
    // The spy must exist before createSession(), since the new id is taken from the signal. It is
    // read straight after the call without waiting, so the signal has to come during the call;
    // without one, id would be 0.
    QSignalSpy created(m_backend, &Backend::sessionCreated);
    m_backend->createSession(name);
    const int id = created.value(0).value(0).toInt();
    m_backend->createComInterface(id, QStringLiteral("Broker"), Fixture);
    m_backend->createComInterface(id, QStringLiteral("Sim"), QStringLiteral("Simulated"));
    return id;
}

void TestSessionDetails::waitsForBackendBeforeLoading()
{
    QSignalSpy unavailable(m_manager, &SessionDetailsManager::sessionLoadUnavailable);
    QSignalSpy notFound(m_manager, &SessionDetailsManager::sessionNotFound);
    // An expected message must be announced before the call that logs it. Qt Test also fails the
    // slot if the message never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("backend not ready, ignoring request for id 1")));
    QVERIFY(!m_manager->loadSession(1));
    // A backend that is not ready counts as "unavailable" and not as "not found", so the request
    // must not look as if session 1 had been deleted.
    QCOMPARE(unavailable.count(), 1);
    QCOMPARE(unavailable.at(0).at(0).toInt(), 1);
    QCOMPARE(notFound.count(), 0);

    // A write before any session is loaded stores nothing and says so.
    const Result save = m_manager->updateLoggingConfigOf(m_manager->currentSession()->id(), {});
    QVERIFY(!save.isSuccess());
    QCOMPARE(save.message(), QStringLiteral("No valid session loaded"));
    // Before any load currentSession() already returns an object, with id -1. That is why it can
    // be dereferenced above, and -1 is the id the refused write was given.
    QCOMPARE(m_manager->currentSession()->id(), -1);

    // Comes after the checks above, which need an uninitialized backend.
    m_backend->tryInitialize();
    QVERIFY2(m_backend->isInitialized(), qPrintable(m_backend->lastInitError()));
    // The later slots create interfaces of this type, so the slot ends only once the type is
    // listed.
    QTRY_VERIFY(m_backend->comInterfaceNames().contains(Fixture));
}

void TestSessionDetails::loadsSessionsById()
{
    const int id = newSessionWithBroker(QStringLiteral("Load me"));
    QSignalSpy current(m_manager, &SessionDetailsManager::currentSessionChanged);
    QSignalSpy names(m_manager, &SessionDetailsManager::comInstanceNamesChanged);
    QSignalSpy notFound(m_manager, &SessionDetailsManager::sessionNotFound);

    QVERIFY(m_manager->loadSession(id));
    // QPointer turns null when its object is destroyed, which lets the test watch the old session
    // go after the reload.
    QPointer<SessionDetails> first = m_manager->currentSession();
    QCOMPARE(first->id(), id);
    QCOMPARE(first->name(), QStringLiteral("Load me"));
    QCOMPARE(m_manager->comInstanceNames(), (QStringList{QStringLiteral("Broker"), QStringLiteral("Sim")}));
    QCOMPARE(m_manager->getInterfaceType(QStringLiteral("Broker")), Fixture);
    // Instance names are matched case-sensitively: "broker" does not find "Broker" and gives an
    // empty string.
    QCOMPARE(m_manager->getInterfaceType(QStringLiteral("broker")), QString());
    QVERIFY(m_manager->getInterfaceConfig(QStringLiteral("Nope")).isEmpty());

    // Loading the same id again builds a new session object, so currentSessionChanged has fired
    // twice by now. The list of instance names is the same as before, so its signal stays at one.
    QVERIFY(m_manager->loadSession(id));
    QCOMPARE(current.count(), 2);
    QCOMPARE(names.count(), 1);
    QVERIFY(m_manager->currentSession() != first.data());
    // The old object may outlive the loadSession() call, so the test lets the event loop run until
    // it is gone.
    QTRY_VERIFY(first.isNull());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("failed to load session id")));
    // A load that fails must leave the very same object in place and send neither change signal,
    // so the pointer is kept for comparison and the counts stay at 2 and 1.
    SessionDetails *before = m_manager->currentSession();
    QVERIFY(!m_manager->loadSession(987654));
    QCOMPARE(notFound.count(), 1);
    QCOMPARE(notFound.at(0).at(0).toInt(), 987654);
    QCOMPARE(m_manager->currentSession(), before);
    QCOMPARE(current.count(), 2);
    QCOMPARE(names.count(), 1);
}

// Another program holds the database while a session is opened: the session is not taken for gone,
// and it is loaded once the database answers again.
void TestSessionDetails::loadsASessionOnceALockedDatabaseAnswers()
{
    // Created before the lock is taken, because creating it writes to the same database.
    const int id = newSessionWithBroker(QStringLiteral("Held"));
    QSignalSpy current(m_manager, &SessionDetailsManager::currentSessionChanged);
    QSignalSpy notFound(m_manager, &SessionDetailsManager::sessionNotFound);
    QSignalSpy unavailable(m_manager, &SessionDetailsManager::sessionLoadUnavailable);
    QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
    // Runs on every way out, including a failed QVERIFY, which returns early. The order counts: Qt
    // wants no QSqlDatabase handle left on a connection when it is removed, so holder is closed
    // and reset first.
    const auto removeHolder = qScopeGuard([&holder] {
        holder.close();
        holder = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    });
    holder.setDatabaseName(SqliteDataAccess::databasePath());
    QVERIFY(holder.open());
    // The transaction belongs to the connection and not to the temporary query, so the lock lasts
    // until the ROLLBACK below.
    QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN EXCLUSIVE")));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("SqliteDataAccessImpl::getSessionById")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("the database is locked; loading session id")));
    QVERIFY(!m_manager->loadSession(id));
    QCOMPARE(notFound.count(), 0);
    QCOMPARE(unavailable.count(), 1);
    QCOMPARE(current.count(), 0);

    QVERIFY(QSqlQuery(holder).exec(QStringLiteral("ROLLBACK")));
    // Nothing calls loadSession() a second time here. The manager itself has to remember the
    // refused request and repeat it after the lock is released.
    QTRY_COMPARE_WITH_TIMEOUT(current.count(), 1, 30000);
    QCOMPARE(m_manager->currentSession()->id(), id);
    QCOMPARE(m_manager->currentSession()->name(), QStringLiteral("Held"));
    QCOMPARE(notFound.count(), 0);
}

void TestSessionDetails::secretFieldsLiveOnlyInTheKeyring()
{
    const int id = newSessionWithBroker(QStringLiteral("Secret"));
    QVERIFY(m_manager->loadSession(id));
    const QString passwordKey = ComSecrets::secretKey(id, QStringLiteral("Broker"), QStringLiteral("password"));

    // Created after the load, because loading replaces the session object and a spy on the earlier
    // one would see nothing.
    QSignalSpy interfaces(m_manager->currentSession(), &SessionDetails::interfacesChanged);
    m_manager->updateInterfaceFieldOf(id, QStringLiteral("Broker"), QStringLiteral("password"), QStringLiteral("s3cret"));
    QCOMPARE(interfaces.count(), 1);
    // In the configuration a secret is replaced by a flag named after its field: setting
    // "password" to "s3cret" leaves only "passwordSaved": true, both in the loaded session and in
    // the database.
    const QJsonObject flagged{{QStringLiteral("passwordSaved"), true}};
    QCOMPARE(m_manager->getInterfaceConfig(QStringLiteral("Broker")), flagged);
    QCOMPARE(storedConfiguration(QStringLiteral("Broker")), flagged);
    // The keyring entry may be written after the update call has returned, so the read is repeated
    // until the value shows up.
    TM_TRY_COMPARE_WITHIN(readSecret(passwordKey), std::optional<QString>(QStringLiteral("s3cret")), 20000);

    // The stored configuration connects with the secret read back from the keyring.
    m_backend->connect(storedConfiguration(QStringLiteral("Broker")).toVariantMap(), QStringLiteral("Broker"), Fixture, id);
    QTRY_COMPARE_WITH_TIMEOUT(m_backend->getComStateForInterface(QStringLiteral("Broker")), Enums::ComState::Connected,
                              20000);
    auto *plugin = Com::ComManager::instance().getComInterface(QStringLiteral("Broker"));
    // The configuration passed to connect() held only the flag, so the password the plug-in
    // received can only have been filled in on the way to it.
    QCOMPARE(plugin->property("lastConnectConfig").toMap().value(QStringLiteral("password")).toString(),
             QStringLiteral("s3cret"));
    // Disconnected first, so that the DisConnected state checked after the next attempt shows that
    // this attempt did not connect.
    m_backend->disConnect(QStringLiteral("Broker"));
    QTRY_COMPARE(m_backend->getComStateForInterface(QStringLiteral("Broker")), Enums::ComState::DisConnected);

    // A saved flag without an entry asks the user to enter the secret again.
    QSignalSpy toasts(m_backend, &Backend::notificationRequested);
    // No token was ever stored for this session, so the flag has no keyring entry behind it.
    m_backend->connect({{QStringLiteral("tokenSaved"), true}}, QStringLiteral("Broker"), Fixture, id);
    QTRY_COMPARE_WITH_TIMEOUT(toasts.count(), 1, 20000);
    QCOMPARE(toasts.at(0).at(0).toString(),
             QStringLiteral("Broker: The saved token is missing from the keychain. Enter it again"));
    QCOMPARE(m_backend->getComStateForInterface(QStringLiteral("Broker")), Enums::ComState::DisConnected);

    // An empty text forgets the secret: flag and entry go.
    m_manager->updateInterfaceFieldOf(id, QStringLiteral("Broker"), QStringLiteral("password"), QString());
    // The flag is removed altogether and not set to false, so the configuration is empty again.
    QVERIFY(m_manager->getInterfaceConfig(QStringLiteral("Broker")).isEmpty());
    QVERIFY(storedConfiguration(QStringLiteral("Broker")).isEmpty());
    TM_TRY_VERIFY_WITHIN(!readSecret(passwordKey).has_value(), 20000);
}

void TestSessionDetails::deletedSessionsTakeTheirSecrets()
{
    const int id = newSessionWithBroker(QStringLiteral("Delete"));
    QVERIFY(m_manager->loadSession(id));
    const QString tokenKey = ComSecrets::secretKey(id, QStringLiteral("Broker"), QStringLiteral("token"));
    QVERIFY(m_manager->updateInterfaceFieldOf(id, QStringLiteral("Broker"), QStringLiteral("token"), QStringLiteral("t0k3n"))
                    .isSuccess());
    QCOMPARE(storedConfiguration(QStringLiteral("Broker")), (QJsonObject{{QStringLiteral("tokenSaved"), true}}));
    TM_TRY_COMPARE_WITHIN(readSecret(tokenKey), std::optional<QString>(QStringLiteral("t0k3n")), 20000);

    // The session is deleted through the backend while it is still the one loaded in the manager.
    // The key was worked out beforehand from the session id, instance and field, so it can still
    // be looked up afterwards.
    QVERIFY(m_backend->deleteSession(id).isSuccess());
    TM_TRY_VERIFY_WITHIN(!readSecret(tokenKey).has_value(), 20000);
}

void TestSessionDetails::editsOrdinaryFields()
{
    const int id = newSessionWithBroker(QStringLiteral("Fields"));
    QVERIFY(m_manager->loadSession(id));

    m_manager->updateInterfaceFieldOf(id, QStringLiteral("Sim"), QStringLiteral("signalCount"), 12);
    m_manager->updateInterfaceFieldOf(id, QStringLiteral("Sim"), QStringLiteral("mode"), QStringLiteral("Predictable"));
    QCOMPARE(storedConfiguration(QStringLiteral("Sim")),
             (QJsonObject{{QStringLiteral("signalCount"), 12}, {QStringLiteral("mode"), QStringLiteral("Predictable")}}));
    // The number 12 must be stored as a JSON number and not as the text "12".
    QVERIFY(storedConfiguration(QStringLiteral("Sim")).value(QStringLiteral("signalCount")).isDouble());

    // Both an invalid QVariant and one holding nullptr remove the field instead of storing a null,
    // so the configuration ends up empty.
    m_manager->updateInterfaceFieldOf(id, QStringLiteral("Sim"), QStringLiteral("mode"), QVariant());
    m_manager->updateInterfaceFieldOf(id, QStringLiteral("Sim"), QStringLiteral("signalCount"), QVariant::fromValue(nullptr));
    QVERIFY(storedConfiguration(QStringLiteral("Sim")).isEmpty());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("empty fieldId for instance \"Sim\" - ignoring")));
    m_manager->updateInterfaceFieldOf(id, QStringLiteral("Sim"), QString(), 1);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no interface named \"Ghost\" in session")));
    // An unknown instance name fails and does not create an interface. The check below shows that
    // neither refused write reached "Sim".
    QVERIFY(!m_manager->updateInterfaceFieldOf(id, QStringLiteral("Ghost"), QStringLiteral("mode"), 1).isSuccess());
    QVERIFY(storedConfiguration(QStringLiteral("Sim")).isEmpty());
}

void TestSessionDetails::keepsTheRecordingFolder()
{
    const int id = newSessionWithBroker(QStringLiteral("Folder"));
    QVERIFY(m_manager->loadSession(id));
    QVERIFY(m_manager->updateLoggingConfigOf(id, {{QStringLiteral("filePath"), QStringLiteral("/data/runs")}}).isSuccess());
    QCOMPARE(m_manager->getLoggingConfig(), (QVariantMap{{QStringLiteral("filePath"), QStringLiteral("/data/runs")}}));
    // Only filePath was given; recording stays off and no signals are selected.
    const LoggingConfig config = m_manager->currentSession()->loggingConfig();
    QVERIFY(!config.enabled);
    QVERIFY(config.selectedSignals.isEmpty());

    // An empty folder is a value of its own: the key stays with an empty text, unlike a secret
    // field, where empty text removes the entry.
    QVERIFY(m_manager->updateLoggingConfigOf(id, {{QStringLiteral("filePath"), QString()}}).isSuccess());
    QCOMPARE(m_manager->getLoggingConfig(), (QVariantMap{{QStringLiteral("filePath"), QString()}}));
}

// A rename names its session: another than the loaded one is renamed as it is stored and the loaded
// one keeps its name; the loaded one keeps the new name through its later saves.
void TestSessionDetails::renamesTheSessionItNames()
{
    const int loaded = newSessionWithBroker(QStringLiteral("Loaded"));
    const int other = newSessionWithBroker(QStringLiteral("Other"));
    QVERIFY(m_manager->loadSession(loaded));

    QVERIFY(m_manager->renameSession(other, QStringLiteral("Other renamed")).isSuccess());
    QCOMPARE(m_backend->getSessionName(other), QStringLiteral("Other renamed"));
    QCOMPARE(m_backend->getSessionName(loaded), QStringLiteral("Loaded"));
    QCOMPARE(m_manager->currentSession()->name(), QStringLiteral("Loaded"));

    QVERIFY(m_manager->renameSession(loaded, QStringLiteral("Loaded renamed")).isSuccess());
    QCOMPARE(m_backend->getSessionName(loaded), QStringLiteral("Loaded renamed"));
    QCOMPARE(m_manager->currentSession()->name(), QStringLiteral("Loaded renamed"));
    // An unrelated save after the rename. If the loaded session still held "Loaded", this save
    // could write the old name back.
    QVERIFY(m_manager->updateInterfaceFieldOf(loaded, QStringLiteral("Sim"), QStringLiteral("signalCount"), 3).isSuccess());
    QCOMPARE(m_backend->getSessionName(loaded), QStringLiteral("Loaded renamed"));
    QCOMPARE(m_backend->getSessionName(other), QStringLiteral("Other renamed"));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("session 987654 was not renamed")));
    QVERIFY(!m_manager->renameSession(987654, QStringLiteral("Nobody")).isSuccess());
}

// The page's writes name their session; what writes into "the session loaded now", whichever that is
// by the time the write comes, is out of QML's reach.
void TestSessionDetails::qmlWritesOnlyToASessionItNames()
{
    // The static meta-object is enough, since the checks concern what is declared and need no
    // instance.
    const QMetaObject &manager = SessionDetailsManager::staticMetaObject;
    // indexOfMethod() gives -1 for whatever the meta-object system does not know. Signatures must
    // be in Qt's normalized form, with types only and no spaces, to be matched at all.
    for (const char *signature : {"saveSession()", "createComInterface(QString,QString)", "removeComInterface(QString)",
                                  "updateInterface(QString,QString,QJsonObject)",
                                  "updateInterfaceField(QString,QString,QVariant)", "updateLoggingConfig(QVariantMap)"})
        QVERIFY2(manager.indexOfMethod(signature) < 0, signature);
    for (const char *signature : {"renameSession(int,QString)", "createComInterfaceOf(int,QString,QString)",
                                  "removeComInterfaceOf(int,QString)", "updateInterfaceFieldOf(int,QString,QString,QVariant)",
                                  "updateLoggingConfigOf(int,QVariantMap)"})
        QVERIFY2(manager.indexOfMethod(signature) >= 0, signature);
    // A name that is not found leads to an invalid property, which also counts as not writable, so
    // a property renamed in its class must be renamed here too.
    const auto writable = [](const QMetaObject &type, const char *name) {
        return type.property(type.indexOfProperty(name)).isWritable();
    };
    QVERIFY(!writable(manager, "comInstanceNames"));
    QVERIFY(!writable(SessionDetails::staticMetaObject, "name"));
    QVERIFY(!writable(SessionDetails::staticMetaObject, "interfaces"));
}

int main(int argc, char *argv[])
{
    return runAsProgram<TestSessionDetails>(argc, argv);
}

#include "tst_sessiondetails.moc"
