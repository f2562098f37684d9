// Status target URLs and header values survive a restart in the real keyring, and only there.
#include "tests/support/keyringlabel.h"
#include "com/secretstore.h"
#include "tests/support/keyringread.h"
#include "tests/support/recordinghttpserver.h"
#include "services/networkinterface.h"
#include "services/statusreporter.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QtTest>

#include "tests/support/clockwaits.h"

using namespace Status;

// Stores a target through one StatusReporter, destroys it, and checks that a second one gets the
// same URL and header value back. Between the two, the settings file is read raw to prove that it
// holds neither secret. Keyring work finishes some time after the call that asks for it, so each
// step waits for its effect before the next begins. A test request to the local server then shows
// the restored header in use.
class TestStatusKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void urlAndHeadersSurviveANewReporter();
};

void TestStatusKeyring::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tandemix"));
    QCoreApplication::setApplicationName(QStringLiteral("Tandemix"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1.4"));
}

void TestStatusKeyring::urlAndHeadersSurviveANewReporter()
{
    RecordingHttpServer server;
    QVERIFY(server.start());
    // The path holds an unmistakable text that can be searched for in the settings file later; the
    // header value serves the same way.
    const QString url = server.url(QStringLiteral("/hook/abcdef0123456789"));
    QString id;
    {
        // The block ends this reporter's life before the second is made, so nothing can pass
        // between them except through the settings and the keyring.
        StatusReporter first(new QtNetworkAdapter, &SecretStore::instance());
        first.loadAndStartOnce();
        // The new id is part of both keyring keys and is how the second reporter is asked for the
        // same target.
        id = first.addTarget(3);
        first.setTargetUrl(id, url);
        first.setTargetHeader(id, QStringLiteral("Authorization"), QStringLiteral("Bearer k3y-material"));
        // Waiting for the stored value matters: leaving the block earlier could end the reporter
        // before its write is done.
        TM_TRY_COMPARE_WITHIN(readKeyring(QStringLiteral("status_target_url_") + id, this), std::optional<QString>(url), 20000);
        // Looks for the value inside the entry rather than comparing the whole text. An entry not
        // yet there counts as empty, and the wait goes on.
        TM_TRY_VERIFY_WITHIN(readKeyring(QStringLiteral("status_target_headers_") + id, this)
                                     .value_or(QString())
                                     .contains(QStringLiteral("k3y-material")),
                             20000);
        // A keyring manager lists both entries by the target they belong to, also after a rename.
        TM_TRY_COMPARE_WITHIN(keyringLabel(QStringLiteral("status_target_url_") + id),
                              QStringLiteral("Tandemix: status target Generic JSON"), 20000);
        TM_TRY_COMPARE_WITHIN(keyringLabel(QStringLiteral("status_target_headers_") + id),
                              QStringLiteral("Tandemix: status target Generic JSON (headers)"), 20000);
        // Only the name changes, yet both labels must follow, while the keys stay the same because
        // they are built from the id.
        first.setTargetName(id, QStringLiteral("Rig 7"));
        TM_TRY_COMPARE_WITHIN(keyringLabel(QStringLiteral("status_target_url_") + id),
                              QStringLiteral("Tandemix: status target Rig 7"), 20000);
        TM_TRY_COMPARE_WITHIN(keyringLabel(QStringLiteral("status_target_headers_") + id),
                              QStringLiteral("Tandemix: status target Rig 7 (headers)"), 20000);
    }
    // QSettings may hold changes back in memory; sync writes them out so that the raw read sees
    // the current state.
    QSettings().sync();
    QFile file(QSettings().fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    // The header's name is expected in the file, only its value is not. Finding the name also
    // shows that the target was saved, so the two checks below cannot pass on an empty file.
    QVERIFY(stored.contains("Authorization"));
    QVERIFY(!stored.contains("abcdef0123456789"));
    QVERIFY(!stored.contains("k3y-material"));

    StatusReporter second(new QtNetworkAdapter, &SecretStore::instance());
    second.loadAndStartOnce();
    // The URL is not in the settings, so it appears only once the keyring has answered.
    QTRY_COMPARE_WITH_TIMEOUT(second.targetUrl(id), url, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(second.activeTargetCount(), 1, 20000);
    // The spy must exist before sendTest, or a signal sent at once would be missed.
    QSignalSpy tested(&second, &StatusReporter::testCompleted);
    // Header values arrive with their own read; wait until the reporting start shows both answered.
    QTRY_VERIFY_WITH_TIMEOUT(second.summaryText() != QStringLiteral("No targets configured"), 20000);
    second.sendTest(id);
    QTRY_COMPARE_WITH_TIMEOUT(tested.size(), 1, 20000);
    // The value comes from the keyring by way of the second reporter, which was never given it
    // directly. The last request is taken, as reporting may have sent others before the test.
    QCOMPARE(server.requests.last().headers.value("authorization"), QByteArray("Bearer k3y-material"));

    // Removing the target must delete its URL entry: an empty optional is expected, not an empty
    // string. It also keeps the test from leaving that entry in the user's real keyring.
    second.removeTarget(id);
    TM_TRY_COMPARE_WITHIN(readKeyring(QStringLiteral("status_target_url_") + id, this), std::optional<QString>(), 20000);
}

QTEST_GUILESS_MAIN(TestStatusKeyring)
#include "tst_statuskeyring.moc"
