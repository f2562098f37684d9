// Starts the real program on an empty application-data folder, waits until it has initialised
// its database, and ends it the way a desktop session does.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/support/clockwaits.h"

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void startsOnAFreshMachineAndQuitsCleanly();

private:
    // Gives one "session/interface" text for each joined row. The list is empty while the database
    // cannot be opened or its tables do not exist yet, which lets the caller poll with it.
    QStringList sessionNames(const QString &databasePath);
};

QStringList TestEndToEnd::sessionNames(const QString &databasePath)
{
    QStringList names;
    {
        // A connection of its own name leaves the default one alone. The handle and the query live
        // in this inner block because both must be gone before removeDatabase() below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
        db.setDatabaseName(databasePath);
        // Read-only, so that the probe can neither create nor alter the file the program is
        // setting up. If the program holds a lock, the probe waits up to 2000 ms.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        if (db.open()) {
            // The inner join gives no row for a session without an interface, so the caller keeps
            // waiting until both are written.
            QSqlQuery query(QStringLiteral("SELECT s.name, i.instance_name FROM sessions s "
                                           "JOIN com_interfaces i ON i.session_id = s.id"),
                            db);
            while (query.next())
                names.append(query.value(0).toString() + QLatin1Char('/') + query.value(1).toString());
        }
    }
    // Frees the name, as each poll adds the connection again.
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    return names;
}

void TestEndToEnd::startsOnAFreshMachineAndQuitsCleanly()
{
    const QString program = QDir(QStringLiteral(TANDEMIX_PLUGIN_DIR)).filePath(QStringLiteral("../tandemix"));
    QVERIFY2(QFile::exists(program), qPrintable(program));

    // Declared before the process, so it is destroyed after it: when a check fails early, the
    // program is ended before its folder is deleted.
    QTemporaryDir home;
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("data"))));
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("config"))));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // These two variables move the program's data and settings into the temporary folder, which
    // gives it the empty profile of a first start and keeps the user's own files out of the test.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.remove(QStringLiteral("TANDEMIX_COLOR_OUTPUT"));

    QProcess tandemix;
    tandemix.setProcessEnvironment(environment);
    tandemix.start(program, {});
    QVERIFY(tandemix.waitForStarted(10000));

    const QString databasePath = home.filePath(QStringLiteral("data/Tandemix/Tandemix/tandemix_db.sqlite"));
    // The file appears before its contents do, so the wait of up to 60 seconds also asks for a
    // first row.
    TM_TRY_VERIFY_WITHIN(QFile::exists(databasePath) && !sessionNames(databasePath).isEmpty(), 60000);
    QCOMPARE(sessionNames(databasePath), QStringList{QStringLiteral("Default/Demo")});
    QCOMPARE(tandemix.state(), QProcess::Running);

    // On Unix this sends SIGTERM, which the program has to turn into an orderly exit with code 0.
    tandemix.terminate();
    QVERIFY(tandemix.waitForFinished(30000));
    // Read only after the process has ended, so that messages written during shutdown are checked
    // too.
    const QByteArray errors = tandemix.readAllStandardError();
    QCOMPARE(tandemix.exitStatus(), QProcess::NormalExit);
    QVERIFY2(tandemix.exitCode() == 0, errors.constData());
    QVERIFY2(!errors.contains("[CRIT ]") && !errors.contains("[FATAL]"), errors.constData());
    QVERIFY2(!errors.contains("qrc:/"), errors.constData()); // no QML errors
}

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
