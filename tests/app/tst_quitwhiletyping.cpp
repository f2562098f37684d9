// The real program quit by the user while a settings field that stores its text when it is left
// still holds the keyboard: the program's own quit path leaves the field before the window goes, so
// the typed text is stored. The program is driven by a library preloaded into it; nothing of the
// test's own window handling stands in for the program's end.
#include "services/statusreporter.h"
#include "tests/support/machineload.h"
#include "tests/support/programrun.h"
#include "tests/support/storedstatustarget.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QtTest>

class TestQuitWhileTyping : public QObject
{
    Q_OBJECT

private slots:
    void aNameTypedAndNotLeftIsStoredAtTheQuit();
};

void TestQuitWhileTyping::aNameTypedAndNotLeftIsStoredAtTheQuit()
{
    // A status target of the "Custom" kind (no URL is asked of the keyring for it), in the settings
    // file the program reads: the test's own, inside the harness's throw-away folders.
    Status::StatusReporter *reporter = Status::StatusReporter::instance();
    const QString id = reporter->addTarget(4);
    QVERIFY(!id.isEmpty());
    reporter->setTargetName(id, QStringLiteral("Uptime"));
    reporter->stop();
    QSettings().setValue(QStringLiteral("Onboarding/lastRunVersion"), QStringLiteral("1.1.4"));
    QSettings().sync();

    const QString typed = QStringLiteral("Pager");
    QProcess tandemix;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TANDEMIX_TYPING_PRELOAD));
    environment.insert(QStringLiteral("TANDEMIX_TEST_TYPED"), typed);
    tandemix.setProcessEnvironment(environment);
    tandemix.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tandemix.start(QDir(QStringLiteral(TANDEMIX_PLUGIN_DIR)).filePath(QStringLiteral("../tandemix")), {});
    QVERIFY(tandemix.waitForStarted(10000));

    // The start and the end take a busy machine several times as long as an idle one; the limits
    // only guard against a program that never gets there.
    QByteArray said;
    const bool typedOrEnded = MachineLoad::waitFor(
            [&] {
                said += tandemix.readAllStandardOutput();
                return said.contains("typed\n") || tandemix.state() == QProcess::NotRunning;
            },
            120000);
    QVERIFY2(typedOrEnded && said.contains("typed\n"), said.constData());
    QVERIFY2(MachineLoad::waitFor([&] { return tandemix.state() == QProcess::NotRunning; }, 60000),
             "the program did not end after the quit key");
    said += tandemix.readAllStandardOutput();
    QCOMPARE(tandemix.exitStatus(), QProcess::NormalExit);
    QVERIFY2(tandemix.exitCode() == 0, said.constData());
    QCOMPARE(storedStatusTarget(id).value(QStringLiteral("name")).toString(), typed);
}

int main(int argc, char *argv[])
{
    return runAsProgram<TestQuitWhileTyping>(argc, argv);
}

#include "tst_quitwhiletyping.moc"
