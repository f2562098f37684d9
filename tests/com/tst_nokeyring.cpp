/*
 * Checks that storing and resolving a password both end in a readable error when the keyring is
 * out of reach, and that the password is not written to a file instead. Both calls answer through
 * callbacks, which the test awaits in turn.
 */
#include "com/comsecrets.h"
#include "com/secretstore.h"

#include <QtTest>

#include <optional>

// Runs with a session bus address that leads nowhere: no keyring can be reached.
class NoKeyringTest : public QObject
{
    Q_OBJECT

private slots:
    void everyOperationFailsWithAReasonAndNothingFallsBackToAFile()
    {
        // Guards the premise: with a working bus the test would write to a real keyring.
        QVERIFY(qgetenv("DBUS_SESSION_BUS_ADDRESS").contains("nonexistent"));

        QJsonObject configuration;
        std::optional<QString> stored;
        // Has to be set before the store. It also makes the test fail if the warning is never
        // logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^SecretStore - could not store"));
        ComSecrets::storeField(configuration, 2, "mq", "password", "s3cret", SecretStore::instance(), this,
                               [&stored](const QString &error) { stored = error; });
        QTRY_VERIFY_WITH_TIMEOUT(stored.has_value(), 20000);
        QVERIFY2(stored->startsWith("Could not store the password in the keychain: "), qPrintable(*stored));

        bool done = false;
        QString error;
        ComSecrets::resolve(configuration.toVariantMap(), 2, "mq", {"password"}, SecretStore::instance(), this,
                            [&](const QVariantMap &, const QString &reason) {
                                done = true;
                                error = reason;
                            });
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        // The failure must read as an unreachable keychain, not as a missing password.
        QVERIFY2(error.startsWith("Could not read the password from the keychain: "), qPrintable(error));

        const QString scratch = QString::fromLocal8Bit(qgetenv("TANDEMIX_TEST_SCRATCH"));
        // Hidden files and subfolders are included, since a fallback file could be in either.
        for (QDirIterator it(scratch, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                QVERIFY2(!file.readAll().contains("s3cret"), qPrintable(file.fileName()));
        }
    }
};

QTEST_GUILESS_MAIN(NoKeyringTest)
#include "tst_nokeyring.moc"
