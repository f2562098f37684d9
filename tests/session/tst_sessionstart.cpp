// A later start of the real window, on a database whose active session records into a folder of
// its own: that folder is in force before the first recording can start.
#include "app/backend.h"
#include "core/loggingsession.h"
#include "core/metatypes.h"
#include "models/eventlogmodel.h"
#include "models/realtimedatamodel.h"
#include "storage/databaseschema.h"
#include "storage/sqlitedataaccess.h"

#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtTest>

// Every QML module of the program, as the program imports them.
#include "qmlmoduleimports.h"

class TestSessionStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstRecordingGoesToTheActiveSessionsFolder();

private:
    QQuickItem *find(const char *objectName) const;

    std::unique_ptr<QQmlEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    QString m_chosenFolder;
    int m_sessionId = 7;
};

// What an earlier run of the program left: a session "Rig" with an interface and a recording
// folder of its own, active and on show.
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
        for (const QString &statement :
             {QStringLiteral("INSERT INTO sessions (id, name) VALUES (%1, 'Rig')").arg(m_sessionId),
              QStringLiteral("INSERT INTO com_interfaces (session_id, plugin_type, instance_name, configuration) "
                             "VALUES (%1, 'Simulated', 'Demo', '{}')").arg(m_sessionId),
              QStringLiteral("INSERT INTO session_logging_config (session_id, enabled, file_path) VALUES (%1, 0, '%2')")
                      .arg(m_sessionId)
                      .arg(m_chosenFolder)}) {
            QSqlQuery query(db);
            QVERIFY2(query.exec(statement), qPrintable(statement));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("earlier"));
    QSettings settings;
    settings.setValue(QStringLiteral("Onboarding/lastRunVersion"), QStringLiteral("1.1.4"));
    settings.setValue(QStringLiteral("session/activeSessionId"), m_sessionId);
    settings.setValue(QStringLiteral("session/viewedSessionId"), m_sessionId);
    settings.sync();

    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral(":/tandemix/imports"));
    RealtimeDataModel::create(m_engine.get(), m_engine.get());
    EventLogModel::create(m_engine.get(), m_engine.get());
    QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/tandemix/imports/Tandemix/Main.qml")));
    QObject *root = component.create();
    QVERIFY2(root, qPrintable(component.errorString()));
    m_window = qobject_cast<QQuickWindow *>(root);
    QVERIFY(m_window);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTRY_VERIFY_WITH_TIMEOUT(find("loggingIndicator"), 15000);
}

QQuickItem *TestSessionStart::find(const char *objectName) const
{
    return m_window ? m_window->findChild<QQuickItem *>(QLatin1String(objectName)) : nullptr;
}

void TestSessionStart::firstRecordingGoesToTheActiveSessionsFolder()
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
    registerSharedMetaTypes();
    qputenv("QT_QUICK_CONTROLS_MATERIAL_THEME", "Dark");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication::setOrganizationName(QStringLiteral("Tandemix"));
    QGuiApplication::setApplicationName(QStringLiteral("Tandemix"));
    TestSessionStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sessionstart.moc"
