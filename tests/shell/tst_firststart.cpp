// A first start on a small screen over a database file that holds garbage: the window stays within
// the screen's free area, the failure view says in words what failed, where and why, the file
// keeps its bytes, and File > Quit still ends the program.
#include "app/backend.h"
#include "storage/sqlitedataaccess.h"
#include "tests/support/programwindow.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QSize SmallScreen(1280, 720);
// 200 times 20 bytes make a file of 4000 bytes. It must not be empty: SQLite takes an empty file
// for a new database, whereas text without its header makes it report "file is not a database".
const QByteArray Garbage = QByteArray("this is no database\n").repeated(200);

} // namespace

// Qt Test runs the slots in the order declared here, all on the one window loaded in
// initTestCase(), so the quit has to stay the last test.
class TestFirstStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowStaysWithinTheScreen();
    void databaseFailureIsShownInWords();
    void quitStillEndsTheProgram();
    void cleanupTestCase();

private:
    ProgramWindow m_program;
    QQuickWindow *m_window = nullptr;
};

void TestFirstStart::initTestCase()
{
    // Fails at once if the screen set up in main() was not taken, since the size checks below
    // would mean nothing on another screen.
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), SmallScreen);
    // The garbage has to be in place, and flushed by the close, before load() starts the program
    // on it.
    QFile file(SqliteDataAccess::databasePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Garbage);
    file.close();
    // What the start says about the file it cannot read.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error reading the database version: ")));
    // Each ignoreMessage() is an expectation too: Qt Test fails the function if the warning never
    // comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Backend::initialize - The database could not be read")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Main - backend init failed: The database could not be read")));

    const QString failure = m_program.load();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    m_window = m_program.window();
}

void TestFirstStart::windowStaysWithinTheScreen()
{
    const QRect available = m_window->screen()->availableGeometry();
    QVERIFY2(available.contains(m_window->geometry()),
             qPrintable(QStringLiteral("window %1,%2 %3x%4 on a free area of %5x%6")
                                .arg(m_window->x()).arg(m_window->y()).arg(m_window->width())
                                .arg(m_window->height()).arg(available.width()).arg(available.height())));
    QCOMPARE(m_window->width(), SmallScreen.width());
    // Here qMin(800, 720) gives 720; on a screen 900 high the window would keep its 800.
    QCOMPARE(m_window->height(), qMin(800, SmallScreen.height()));
}

void TestFirstStart::databaseFailureIsShownInWords()
{
    QQuickItem *message = nullptr;
    // The condition is evaluated again and again until the view exists, and the assignment inside
    // it keeps the item found for the checks below.
    QTRY_VERIFY((message = m_window->findChild<QQuickItem *>(QStringLiteral("infoMessage"))));
    const QString text = message->property("text").toString();
    QVERIFY2(text.contains(QStringLiteral("could not be read")), qPrintable(text));
    QVERIFY2(text.contains(SqliteDataAccess::databasePath()), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("not a database")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Nothing was changed")), qPrintable(text));
    QCOMPARE(message->property("textFormat").toInt(), int(Qt::PlainText));
    QVERIFY(message->isVisible());
    QVERIFY(!Backend::instance()->isInitialized());

    QFile file(SqliteDataAccess::databasePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compared byte for byte while the program still runs, so a header written or a truncation by
    // the start would show.
    QCOMPARE(file.readAll(), Garbage);
}

void TestFirstStart::quitStillEndsTheProgram()
{
    // The spy has to listen before the action is triggered, or a quit emitted at once would be
    // missed.
    QSignalSpy quit(m_program.engine(), &QQmlEngine::quit);
    QObject *quitAction = m_window->findChild<QObject *>(QStringLiteral("quitAction"));
    QVERIFY(quitAction);
    QMetaObject::invokeMethod(quitAction, "trigger");
    QTRY_COMPARE(quit.count(), 1);
}

void TestFirstStart::cleanupTestCase()
{
    // Qt Test calls this even after a failed test, so the program is closed in that case too.
    m_program.close();
}

int main(int argc, char *argv[])
{
    // An offscreen screen of a laptop's size, smaller than the window the program asks for.
    QTemporaryDir configFolder;
    const QString config = configFolder.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    file.write(QStringLiteral(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": %1, "height": %2,
                                               "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                       .arg(SmallScreen.width()).arg(SmallScreen.height()).toUtf8());
    file.close();
    // Qt reads this variable when the application object is created, so it is set before exec().
    // The folder is a local of main() and so outlives the run.
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(config));

    return ProgramWindow::exec<TestFirstStart>(argc, argv);
}

#include "tst_firststart.moc"
