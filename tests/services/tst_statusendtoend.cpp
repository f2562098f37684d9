// The real program with one active status target on 127.0.0.1: it sends its started ping, and on a
// desktop session's termination its shutdown ping, and exits cleanly.
#include "com/secretstore.h"
#include "tests/support/recordinghttpserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

// Prepares a settings file and a keyring entry, runs the built program as a child process and
// judges it by the requests a local server records, its exit status and its error output. The
// order matters: settings must be on disk and the keyring must answer before the program starts,
// since it reads both on its own. Waiting is done with QTRY macros, which keep this process's
// event loop running for callbacks and requests.
class TestStatusEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void programPingsAtStartAndExit();
};

void TestStatusEndToEnd::programPingsAtStartAndExit()
{
    const QString program = QDir(QStringLiteral(TANDEMIX_PLUGIN_DIR)).filePath(QStringLiteral("../tandemix"));
    // Stops here with the expected path if the program has not been built, instead of failing
    // later at the start.
    QVERIFY2(QFile::exists(program), qPrintable(program));
    RecordingHttpServer server;
    QVERIFY(server.start());

    QTemporaryDir home;
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("data"))));
    {
        // The path is where the child's QSettings looks once XDG_CONFIG_HOME points to "config"
        // below. Leaving the block destroys the object, which writes the values to disk before the
        // program starts.
        QSettings settings(home.filePath(QStringLiteral("config/Tandemix/Tandemix.conf")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("StatusReporter/enabled"), true);
        // The target carries no URL here. Its id "e2e" completes the keyring key
        // status_target_url_e2e, under which the URL is stored next.
        settings.setValue(QStringLiteral("StatusReporter/targets"),
                          QStringLiteral(R"([{"id":"e2e","name":"Loopback","preset":3,"method":"GET","bodyTemplate":"{{event}}"}])"));
    }
    // An empty error means success, so it cannot also mean "not answered yet"; the separate flag
    // tells the two apart.
    bool written = false;
    QString writeError;
    SecretStore::instance().write(QStringLiteral("status_target_url_e2e"), server.url(QStringLiteral("/e2e")),
                                  SecretStore::entryLabel(QStringLiteral("status target Loopback")), this,
                                  [&](const QString &error) {
                                      writeError = error;
                                      written = true;
                                  });
    QTRY_VERIFY_WITH_TIMEOUT(written, 120000);
    QVERIFY2(writeError.isEmpty(), qPrintable(writeError));
    // The program reads the entry as it starts: the keyring must answer that read by then, not just
    // have taken the write.
    std::optional<SecretStore::ReadResult> readBack;
    SecretStore::instance().read(QStringLiteral("status_target_url_e2e"), this,
                                 [&](const SecretStore::ReadResult &result) { readBack = result; });
    // Any answer ends the wait, also a failed one; the next check then shows its error text.
    QTRY_VERIFY_WITH_TIMEOUT(readBack.has_value(), 120000);
    QVERIFY2(readBack->error.isEmpty(), qPrintable(readBack->error));
    // A missing entry becomes an empty string here and so fails the comparison with the URL.
    QCOMPARE(readBack->value.value_or(QString()), server.url(QStringLiteral("/e2e")));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program start without a display. The two XDG directories
    // keep its settings and data inside the temporary directory.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    QProcess tandemix;
    tandemix.setProcessEnvironment(environment);
    tandemix.start(program, {});
    QVERIFY(tandemix.waitForStarted(10000));

    // The program's start on a busy machine takes its time; it fails early only when it ends.
    QTRY_VERIFY_WITH_TIMEOUT(!server.requests.isEmpty() || tandemix.state() == QProcess::NotRunning, 300000);
    // Reading empties the buffer, so the later read only adds what came after this point.
    QByteArray errors = tandemix.readAllStandardError();
    // The wait also ends when the program quits without a ping; its error output is then the
    // failure message.
    QVERIFY2(server.requests.size() == 1, errors.constData());
    QCOMPARE(server.requests.first().method, QByteArray("GET"));
    tandemix.terminate();
    // A blocking waitForFinished would stop this thread's event loop just while the shutdown ping
    // is due.
    QTRY_VERIFY_WITH_TIMEOUT(tandemix.state() == QProcess::NotRunning, 60000);
    errors += tandemix.readAllStandardError();
    // Death by an unhandled signal would count as CrashExit. The exit code below means something
    // only after a normal exit.
    QCOMPARE(tandemix.exitStatus(), QProcess::NormalExit);
    QVERIFY2(tandemix.exitCode() == 0, errors.constData());
    QCOMPARE(server.requests.size(), 2);
    QCOMPARE(server.requests.last().method, QByteArray("POST"));
    QCOMPARE(server.requests.last().body, QByteArray("shutting down"));
    // The joined output covers the whole run, so the target's URL path must not be logged at
    // start, while running or at exit.
    QVERIFY2(!errors.contains("/e2e"), errors.constData());
}

QTEST_GUILESS_MAIN(TestStatusEndToEnd)
#include "tst_statusendtoend.moc"
