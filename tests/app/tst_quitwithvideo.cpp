// The real program quit by the user just after a dashboard with a video widget shows: the widget
// hands the window's graphics to its video sink on a thread of its own, and GStreamer makes an OpenGL
// context there that shares the window's. The program ends cleanly only if its window and the
// window's graphics stay until that work has ended. The program is driven by a library preloaded
// into it; nothing of the test's own window handling stands in for the program's end.
// The same program also runs where GStreamer has none of its plug-ins, with the video widget saying why.
#include "app/backend.h"
#include "app/startup.h"
#include "models/dashboardmanager.h"
#include "storage/sqlitedataaccess.h"
#include "tests/support/machineload.h"
#include "tests/support/programrun.h"
#include "tests/support/withoutmediaplugins.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestQuitWithVideo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aQuitWhileTheHandOverIsHeldEndsCleanly_data();
    void aQuitWhileTheHandOverIsHeldEndsCleanly();
    void aQuitRightAfterTheHandOverBeganEndsCleanly_data();
    void aQuitRightAfterTheHandOverBeganEndsCleanly();
    void runsWithoutTheMediaFrameworksPlugIns();

private:
    void quitJustAfterAVideoWidgetShows(const QString &quitBy, bool held);
};

void TestQuitWithVideo::initTestCase()
{
    // The active session's dashboard holds a video widget without a source: the widget still hands
    // the window's graphics to its sink as it appears.
    Backend::instance()->tryInitialize();
    QVERIFY(Backend::instance()->isInitialized());
    const int sessionId = SqliteDataAccess::instance()->createSession(QStringLiteral("Rig"));
    QVERIFY(sessionId > 0);
    DashboardManager &dashboards = DashboardManager::instance();
    const int dashboardId = dashboards.getOrCreateSingleDashboard(sessionId);
    QVERIFY(dashboardId > 0);
    QVERIFY(dashboards.addWidget(dashboardId, QStringLiteral("video"), 0, 0, 6, 4, QString()) > 0);
    Startup::endProgram();

    QSettings().setValue(QStringLiteral("Onboarding/lastRunVersion"), QStringLiteral("1.1.4"));
    QSettings().setValue(QStringLiteral("session/activeSessionId"), sessionId);
    QSettings().setValue(QStringLiteral("session/viewedSessionId"), sessionId);
    QSettings().sync();
}

// Every way a user quits: the window's close, the quit key, SIGTERM.
static void addWaysToQuit()
{
    QTest::addColumn<QString>("quitBy");
    for (const char *quitBy : {"close", "key", "signal"})
        QTest::addRow("%s", quitBy) << QString::fromLatin1(quitBy);
}

void TestQuitWithVideo::aQuitWhileTheHandOverIsHeldEndsCleanly_data()
{
    addWaysToQuit();
}

// The hand-over held until the quit's end runs: the window's end has to wait for it.
void TestQuitWithVideo::aQuitWhileTheHandOverIsHeldEndsCleanly()
{
    QFETCH(QString, quitBy);
    quitJustAfterAVideoWidgetShows(quitBy, true);
}

void TestQuitWithVideo::aQuitRightAfterTheHandOverBeganEndsCleanly_data()
{
    addWaysToQuit();
}

// The quit as it comes, once the hand-over has begun on its thread (or, on a quiet machine, ended).
void TestQuitWithVideo::aQuitRightAfterTheHandOverBeganEndsCleanly()
{
    QFETCH(QString, quitBy);
    quitJustAfterAVideoWidgetShows(quitBy, false);
}

// Starts the program with the test's driver preloaded and the variables given, and waits until the
// driver says it quit the program; what the program said meanwhile is in `said`. The start and the
// end take a busy machine several times as long as an idle one; the limits only guard against a
// program that never gets there.
static bool startUntilTheDriverQuits(QProcess &tandemix, QProcessEnvironment environment, QByteArray &said)
{
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TANDEMIX_VIDEO_QUIT_PRELOAD));
    tandemix.setProcessEnvironment(environment);
    tandemix.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tandemix.start(QDir(QStringLiteral(TANDEMIX_PLUGIN_DIR)).filePath(QStringLiteral("../tandemix")), {});
    if (!tandemix.waitForStarted(10000))
        return false;
    const bool quitOrEnded = MachineLoad::waitFor(
            [&] {
                said += tandemix.readAllStandardOutput();
                return said.contains("quit\n") || tandemix.state() == QProcess::NotRunning;
            },
            120000);
    return quitOrEnded && said.contains("quit\n");
}

// Why the program did not end cleanly after the driver quit it (in time, without a crash, with exit
// code 0); nothing where it did.
static QString whyTheEndWasNotClean(QProcess &tandemix, QByteArray &said)
{
    if (!MachineLoad::waitFor([&] { return tandemix.state() == QProcess::NotRunning; }, 60000))
        return QStringLiteral("the program did not end after the quit");
    said += tandemix.readAllStandardOutput();
    if (tandemix.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("the program crashed");
    if (tandemix.exitCode() != 0)
        return QStringLiteral("exit code %1: %2").arg(tandemix.exitCode()).arg(QString::fromUtf8(said));
    return {};
}

// Starts the program, which quits in the given way once its video widget has begun the hand-over,
// and checks that it ends with exit code 0.
void TestQuitWithVideo::quitJustAfterAVideoWidgetShows(const QString &quitBy, bool held)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TANDEMIX_TEST_QUIT_BY"), quitBy);
    if (held)
        environment.insert(QStringLiteral("TANDEMIX_TEST_HOLD_HAND_OVER"), QStringLiteral("1"));
    QProcess tandemix;
    QByteArray said;
    QVERIFY2(startUntilTheDriverQuits(tandemix, environment, said), said.constData());
    const QString unclean = whyTheEndWasNotClean(tandemix, said);
    QVERIFY2(unclean.isEmpty(), qPrintable(unclean));
}

// On a computer without GStreamer's plug-ins (an empty plug-in path and a new registry file) the
// program starts, shows its window and the dashboard's video widget, which says why it cannot play,
// and ends cleanly when the window closes.
void TestQuitWithVideo::runsWithoutTheMediaFrameworksPlugIns()
{
    QTemporaryDir registry;
    QVERIFY(registry.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    WithoutMediaPlugins::applyTo(environment, registry.filePath(QStringLiteral("registry.bin")));
    environment.insert(QStringLiteral("TANDEMIX_TEST_SAY_VIDEO_STATUS"), QStringLiteral("1"));
    QProcess tandemix;
    QByteArray said;
    QVERIFY2(startUntilTheDriverQuits(tandemix, environment, said),
             said.isEmpty() ? "the program ended before its window showed" : said.constData());
    QVERIFY2(said.contains("video status: Video cannot play on this computer: these GStreamer elements are missing: "
                           "decodebin, "),
             said.constData());
    const QString unclean = whyTheEndWasNotClean(tandemix, said);
    QVERIFY2(unclean.isEmpty(), qPrintable(unclean));
}

int main(int argc, char *argv[])
{
    return runAsProgram<TestQuitWithVideo>(argc, argv);
}

#include "tst_quitwithvideo.moc"
