/*
 * Takes a password through store, lookup, resolve and removal against a real Secret Service, then
 * repeats store and resolve with the keyring locked. The configuration must never hold the secret
 * itself, and an independent command-line client confirms what the keyring holds. Results arrive
 * through callbacks, so each step waits on the event loop before the next. The order of the two
 * cases matters, since the second leaves the keyring locked.
 */
#include "com/comsecrets.h"
#include "com/secretstore.h"
#include "tests/support/keyringlabel.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDirIterator>
#include <QProcess>
#include <QtTest>

#include <optional>

// Runs against the desktop keyring of a private D-Bus session (see the test harness).
class KeyringSecretsTest : public QObject
{
    Q_OBJECT

private:
    static QString secretToolLookup(const QString &key)
    {
        QProcess tool;
        tool.start("secret-tool", {"lookup", "server", SecretStore::serviceName(), "user", key});
        // The text returned on a timeout matches neither a secret nor the empty result of a
        // missing entry, so a hung tool cannot pass for either.
        if (!tool.waitForFinished(10000))
            return QStringLiteral("<secret-tool did not finish>");
        return QString::fromUtf8(tool.readAllStandardOutput());
    }

    // Holds what the callback delivered; done tells an answer with an empty error from no answer
    // yet.
    struct Resolved
    {
        bool done = false;
        QVariantMap config;
        QString error;
    };

    Resolved resolve(const QVariantMap &config)
    {
        Resolved resolved;
        ComSecrets::resolve(config, 4, "broker1", {"password"}, SecretStore::instance(), this,
                            [&resolved](const QVariantMap &completed, const QString &error) {
                                resolved = {true, completed, error};
                            });
        // QTRY_VERIFY_WITH_TIMEOUT returns without a value when it fails, which a function
        // returning Resolved cannot do. The void lambda takes that return, so after a timeout the
        // failure is recorded and execution goes on with done still false.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(resolved.done, 20000); }();
        return resolved;
    }

private slots:
    void roundTripThroughTheKeyring()
    {
        // The time makes the secret differ between runs, so an entry left by an earlier one cannot
        // satisfy the lookup. The ö checks that text outside ASCII survives the trip.
        const QString secret = QStringLiteral("pa55-%1-wörd").arg(QDateTime::currentMSecsSinceEpoch());
        const QString key = ComSecrets::secretKey(4, "broker1", "password");
        QJsonObject configuration{{"host", "127.0.0.1"}};

        // Empty until the callback runs. Success is reported as an empty string, so a plain
        // QString could not tell success from still waiting.
        std::optional<QString> stored;
        ComSecrets::storeField(configuration, 4, "broker1", "password", secret, SecretStore::instance(), this,
                               [&stored](const QString &error) { stored = error; });
        QTRY_VERIFY_WITH_TIMEOUT(stored.has_value(), 20000);
        QCOMPARE(*stored, QString());
        QVERIFY(!QJsonDocument(configuration).toJson().contains(secret.toUtf8()));

        QCOMPARE(secretToolLookup(key), secret);
        // A keyring manager lists the entry by what it holds.
        QTRY_COMPARE_WITH_TIMEOUT(keyringLabel(key), QStringLiteral("Tandemix: broker1 password"), 20000);

        Resolved resolved = resolve(configuration.toVariantMap());
        QCOMPARE(resolved.error, QString());
        QCOMPARE(resolved.config.value("password").toString(), secret);

        // Nothing on disk holds the secret in the clear (no plain-text fallback anywhere).
        const QString scratch = QString::fromLocal8Bit(qgetenv("TANDEMIX_TEST_SCRATCH"));
        // With an empty path the scan below would not cover the scratch folder and would prove
        // nothing.
        QVERIFY(!scratch.isEmpty());
        for (QDirIterator it(scratch, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                QVERIFY2(!file.readAll().contains(secret.toUtf8()), qPrintable(file.fileName()));
        }

        ComSecrets::removeAll(4, "broker1", {"password"}, SecretStore::instance());
        // removeAll() takes no callback, so the test polls the keyring until the lookup prints
        // nothing.
        QTRY_COMPARE_WITH_TIMEOUT(secretToolLookup(key), QString(), 20000);
        // removeAll() was not given the configuration, which is therefore unchanged: resolve()
        // still looks for the entry and has to report it missing instead of handing back an empty
        // password.
        resolved = resolve(configuration.toVariantMap());
        QCOMPARE(resolved.error, QStringLiteral("The saved password is missing from the keychain. Enter it again"));
    }

    // Runs last: nothing can unlock the keyring again without a prompt.
    void aLockedKeyringIsReportedNotMistakenForAMissingEntry()
    {
        QJsonObject configuration;
        std::optional<QString> stored;
        ComSecrets::storeField(configuration, 4, "broker1", "password", "before-lock", SecretStore::instance(), this,
                               [&stored](const QString &error) { stored = error; });
        QTRY_VERIFY_WITH_TIMEOUT(stored.has_value(), 20000);
        QCOMPARE(*stored, QString());

        QDBusInterface service("org.freedesktop.secrets", "/org/freedesktop/secrets",
                               "org.freedesktop.Secret.Service", QDBusConnection::sessionBus());
        const auto collections = service.property("Collections").value<QList<QDBusObjectPath>>();
        QVERIFY(!collections.isEmpty());
        // Locks every collection, whichever one the entry was stored in.
        const QDBusMessage locked = service.call("Lock", QVariant::fromValue(collections));
        QVERIFY2(locked.type() == QDBusMessage::ReplyMessage, qPrintable(locked.errorMessage()));

        const Resolved resolved = resolve(configuration.toVariantMap());
        QCOMPARE(resolved.error, QStringLiteral("Could not read the password from the keychain: The keyring is locked"));
        // A failed read must leave the field out, so that a caller cannot mistake an empty value
        // for the password.
        QVERIFY(!resolved.config.contains("password"));

        // Cleared so that the wait below sees the second callback and not the result of the first
        // store.
        stored.reset();
        ComSecrets::storeField(configuration, 4, "broker1", "password", "after-lock", SecretStore::instance(), this,
                               [&stored](const QString &error) { stored = error; });
        QTRY_VERIFY_WITH_TIMEOUT(stored.has_value(), 20000);
        // Only the prefix is compared, as the reason after it comes from the keyring side.
        QVERIFY2(stored->startsWith("Could not store the password in the keychain: "), qPrintable(*stored));
    }
};

QTEST_GUILESS_MAIN(KeyringSecretsTest)
#include "tst_keyringsecrets.moc"
