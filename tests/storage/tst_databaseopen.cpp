/*
 * Runs the storage layer's start sequence against the real application-data folder: open or create
 * the file, create the tables, then read or add sessions. The application names are set once
 * before the first test, because the folder's path is derived from them. Tests share that folder
 * and one database connection, so each prepares the path it needs, and the connection is closed
 * after every test function and data row, even when a check returns early.
 */
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtTest>

#include "tests/support/databasefixture.h"

// Opening the database file in the application-data folder.
class DatabaseOpenTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { DatabaseFixture::setApplicationNames(); }
    void cleanup() { DatabaseFixture::closeConnection(); }

    void firstStartCreatesThenSecondStartFindsIt();
    void unopenablePathFails_data();
    void unopenablePathFails();
    void hasSessionsTellsWhetherFirstRunContentIsMissing();
};

void DatabaseOpenTest::firstStartCreatesThenSecondStartFindsIt()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Without this, a database left by an earlier run would give Exists instead of Created.
    QDir(folder).removeRecursively();
    SqliteDataAccess dataAccess;

    QCOMPARE(dataAccess.initDatabase(), Enums::DbInitResult::Created);
    QVERIFY(QFileInfo(folder + QStringLiteral("/tandemix_db.sqlite")).isFile());
    QVERIFY(dataAccess.createTables());
    // SQLite holds this setting per connection, not in the file, so it is checked again after the
    // second open.
    QCOMPARE(DatabaseFixture::scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
    // The name filter leaves out SQLite's own tables, such as sqlite_sequence, which AUTOINCREMENT
    // brings in.
    QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND "
                                                    "name NOT LIKE 'sqlite_%'"))
                 .toInt(),
             11);
    const int sessionId = dataAccess.createSession(QStringLiteral("Kept"));
    QVERIFY(sessionId > 0);
    DatabaseFixture::closeConnection();

    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QCOMPARE(dataAccess.initDatabase(), Enums::DbInitResult::Exists);
    QVERIFY(dataAccess.createTables());
    QCOMPARE(DatabaseFixture::scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
    // Finding the row by its old id shows that the second start opened the same file.
    QCOMPARE(dataAccess.getSessionById(sessionId).name(), QStringLiteral("Kept"));
}

void DatabaseOpenTest::unopenablePathFails_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<bool>("obstacleIsFolder");
    // A file where the application-data folder should be: the folder cannot be created.
    QTest::addRow("file in place of the folder") << QStringLiteral("..") << false;
    // A folder where the database file should be.
    QTest::addRow("folder in place of the file") << QStringLiteral("tandemix_db.sqlite") << true;
}

void DatabaseOpenTest::unopenablePathFails()
{
    QFETCH(QString, obstacle);
    QFETCH(bool, obstacleIsFolder);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // With "..", cleanPath turns "<parent>/<app>/.." into "<parent>", so the file blocks the
    // folder's parent.
    const QString obstaclePath = QDir::cleanPath(folder + QLatin1Char('/') + obstacle);
    QDir(obstaclePath).removeRecursively();
    QFile::remove(obstaclePath);
    if (obstacleIsFolder) {
        QVERIFY(QDir().mkpath(obstaclePath));
    } else {
        QFile file(obstaclePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    SqliteDataAccess dataAccess;
    // This also demands the warning: the test fails if it does not arrive.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error: Failed to connect to database: ")));
    QCOMPARE(dataAccess.initDatabase(), Enums::DbInitResult::Failed);

    DatabaseFixture::closeConnection();
    if (obstacleIsFolder)
        QDir(obstaclePath).removeRecursively();
    else
        QFile::remove(obstaclePath);
}

void DatabaseOpenTest::hasSessionsTellsWhetherFirstRunContentIsMissing()
{
    SqliteDataAccess dataAccess;
    // A first start that created the file and then stopped before it stored its first session.
    QVERIFY(DatabaseFixture::openFreshDatabase(dataAccess));
    DatabaseFixture::closeConnection();

    // Exists comes back although no session is stored, so this result alone cannot tell that
    // first-run content is missing.
    QCOMPARE(dataAccess.initDatabase(), Enums::DbInitResult::Exists);
    QVERIFY(dataAccess.createTables());
    QVERIFY(!dataAccess.hasSessions());

    QVERIFY(dataAccess.createSession(QStringLiteral("Default")) > 0);
    QVERIFY(dataAccess.hasSessions());
}

QTEST_GUILESS_MAIN(DatabaseOpenTest)
#include "tst_databaseopen.moc"
