// The program's end in the real keyring: a secret handed to the keyring as the window goes (a
// settings field left at the quit), once the event loop has ended, is there afterwards.
#include "app/startup.h"
#include "com/secretstore.h"
#include "tests/support/keyringread.h"
#include "services/networkinterface.h"
#include "services/statusreporter.h"
#include "tests/support/programrun.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtTest>

#include <optional>

class TestShutdownKeyring : public QObject
{
    Q_OBJECT

private slots:
    void aUrlLeftAtTheQuitIsInTheKeyringAfterTheEnd();
};

void TestShutdownKeyring::aUrlLeftAtTheQuitIsInTheKeyringAfterTheEnd()
{
    Status::StatusReporter *reporter = Status::StatusReporter::instance();
    reporter->loadAndStartOnce();
    const QString id = reporter->addTarget(3);
    const QString url = QStringLiteral("https://example.com/hooks/left-at-the-quit");
    // What the target's URL field does when the quit takes the keyboard from it; the event loop has
    // ended, and the program goes on with its end.
    reporter->setTargetUrl(id, url);
    Startup::shutdownServices();
    // The process ends here: what it still has queued is never delivered.
    QCoreApplication::removePostedEvents(nullptr);

    QCOMPARE(readKeyring(QStringLiteral("status_target_url_") + id, this), std::optional<QString>(url));
}

int main(int argc, char *argv[])
{
    return runAsProgram<TestShutdownKeyring, QGuiApplication>(argc, argv);
}

#include "tst_shutdownkeyring.moc"
