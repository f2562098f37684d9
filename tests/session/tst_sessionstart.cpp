// A later start of the real window, on a database whose active session records into a folder of
// its own while another session is on view: the active session and its folder are in force before
// the first recording can start.
#include "app/backend.h"
#include "core/loggingsession.h"
#include "storage/databaseschema.h"
#include "storage/sqlitedataaccess.h"
#include "tests/support/programwindow.h"

#include <QDir>
#include <QQuickItem>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>

class TestSessionStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstRecordingGoesToTheActiveSession();

private:
    QQuickItem *find(const char *objectName) const;

    ProgramWindow m_program;
    QString m_chosenFolder;
    int m_sessionId = 7;
    int m_viewedSessionId = 8;
};

// What an earlier run of the program left: a session "Rig" with an interface and a recording
// folder of its own, active, and a session "Bench" with a folder of its own on show.
void TestSessionStart::initTestCase()
{
    m_chosenFolder = QDir(qEnvironmentVariable("TANDEMIX_TEST_SCRATCH", QDir::tempPath())).filePath(QStringLiteral("rig-logs"));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QVERIFY(QDir().mkpath(folder));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("earlier"));
        db.setDatabaseName(folder + QStringLiteral("/tandemix_db.sqlite"));
        QVERIFY(db.open());
        QVERIFY(DatabaseSchema::createTables(db));
        const QList<QPair<QString, QVariantList>> rows{
                {QStringLiteral("INSERT INTO sessions (id, name) VALUES (?, 'Rig')"), {m_sessionId}},
                {QStringLiteral("INSERT INTO com_interfaces (session_id, plugin_type, instance_name, configuration) "
                                "VALUES (?, 'Simulated', 'Demo', '{}')"),
                 {m_sessionId}},
                {QStringLiteral("INSERT INTO session_logging_config (session_id, enabled, file_path) VALUES (?, 0, ?)"),
                 {m_sessionId, m_chosenFolder}},
                {QStringLiteral("INSERT INTO sessions (id, name) VALUES (?, 'Bench')"), {m_viewedSessionId}},
                {QStringLiteral("INSERT INTO session_logging_config (session_id, enabled, file_path) VALUES (?, 0, ?)"),
                 {m_viewedSessionId, m_chosenFolder + QStringLiteral("-bench")}}};
        for (const auto &[statement, values] : rows) {
            QSqlQuery query(db);
            query.prepare(statement);
            for (const QVariant &value : values)
                query.addBindValue(value);
            QVERIFY2(query.exec(), qPrintable(statement));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("earlier"));
    QSettings settings;
    settings.setValue(QStringLiteral("session/activeSessionId"), m_sessionId);
    settings.setValue(QStringLiteral("session/viewedSessionId"), m_viewedSessionId);
    settings.sync();

    ProgramWindow::markReturningUser();
    const QString failure = m_program.load();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QTRY_VERIFY_WITH_TIMEOUT(find("loggingIndicator"), 15000);
}

QQuickItem *TestSessionStart::find(const char *objectName) const
{
    QQuickWindow *window = m_program.window();
    return window ? window->findChild<QQuickItem *>(QLatin1String(objectName)) : nullptr;
}

void TestSessionStart::firstRecordingGoesToTheActiveSession()
{
    Backend *backend = Backend::instance();
    QVERIFY(backend->isInitialized());
    // Started from the status bar, as soon as it can be.
    QQuickItem *indicator = find("loggingIndicator");
    QTRY_VERIFY(indicator->property("canStart").toBool());
    QVERIFY(QMetaObject::invokeMethod(indicator, "startRequested"));
    QVERIFY(backend->loggingEnabled());
    const QString runId = backend->currentRunId();
    const LoggingSession run = SqliteDataAccess::instance()->getLoggingSession(runId);
    QCOMPARE(run.parentSessionId(), m_sessionId);
    QCOMPARE(run.loggingConfig().filePath, m_chosenFolder);
    QVERIFY(QFileInfo(m_chosenFolder + QStringLiteral("/sessions")).isDir());
    backend->setLoggingEnabled(false);
}

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestSessionStart>(argc, argv);
}

#include "tst_sessionstart.moc"
