/*
 * Checks how password fields are kept out of an interface configuration and brought back for a
 * connect, using a fake store whose entries and failures the tests set and whose reads and
 * removals they inspect. Storing moves a value into an entry named by session, instance and field,
 * and leaves only a boolean flag in the configuration. Resolving goes the other way: the flag
 * decides whether the entry is read, and the completed configuration arrives through a callback.
 * That answer comes later, so these tests must let the event loop run before they compare.
 */
#include "com/comsecrets.h"
#include "tests/support/fakesecretstore.h"
#include "tests/support/timerwaits.h"

#include <QtTest>

#include <optional>

namespace {

// Counts the callbacks as well as keeping the last result, so a second answer shows up as 2
// instead of silently overwriting the first.
struct ResolveOutcome
{
    int calls = 0;
    QVariantMap config;
    QString error;
};

QVariantMap field(const QString &id, const QString &type)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("type"), type}, {QStringLiteral("label"), id}};
}

} // namespace

class ComSecretsTest : public QObject
{
    Q_OBJECT

private slots:
    void passwordFieldIdsKeepSchemaOrderAndExactType()
    {
        // "Password" with a capital must not match, so token is left out. The expected order is
        // that of the schema; sorted ids would put apiKey before password.
        const QVariantList schema{field("host", "text"), field("password", "password"), field("token", "Password"),
                                  field("apiKey", "password")};
        QCOMPARE(ComSecrets::passwordFieldIds(schema), QStringList({"password", "apiKey"}));
        QVERIFY(ComSecrets::passwordFieldIds({}).isEmpty());
    }

    void secretKeyNamesSessionInstanceAndField_data()
    {
        QTest::addColumn<int>("sessionId");
        QTest::addColumn<QString>("instanceName");
        QTest::addColumn<QString>("expected");
        QTest::addRow("plain") << 4 << "broker1" << "com-secret/4/broker1/password";
        // %3 and %1 are also QString::arg() place markers. Chained arg() calls on
        // "com-secret/%1/%2/%3" would fill the %1 inside the name with the field and give
        // "com-secret/7/a%3bpassword/%3", so the name has to go in without being scanned again.
        QTest::addRow("percent sequence in the name stays") << 7 << "a%3b%1" << "com-secret/7/a%3b%1/password";
    }

    void secretKeyNamesSessionInstanceAndField()
    {
        QFETCH(int, sessionId);
        QFETCH(QString, instanceName);
        QFETCH(QString, expected);
        QCOMPARE(ComSecrets::secretKey(sessionId, instanceName, "password"), expected);
        // The flag's name depends on the field alone, because it sits inside the configuration of
        // one instance.
        QCOMPARE(ComSecrets::savedFlagKey("password"), QStringLiteral("passwordSaved"));
    }

    void storeFieldKeepsOnlyTheFlag()
    {
        FakeSecretStore store;
        // Starts with a plain password already present, to show that storing strips an old value
        // and doesn't merely avoid adding one.
        QJsonObject configuration{{"host", "localhost"}, {"password", "typed-in"}};

        ComSecrets::storeField(configuration, 4, "broker1", "password", "s3cret", store);
        QVERIFY(!configuration.contains("password"));
        QCOMPARE(configuration.value("passwordSaved"), QJsonValue(true));
        QCOMPARE(configuration.value("host"), QJsonValue("localhost"));
        QCOMPARE(store.entries.value("com-secret/4/broker1/password"), QStringLiteral("s3cret"));

        // An empty value means delete: the entry goes, and the flag is removed, not set to false.
        // The single removed key checked below also shows that the first, non-empty store removed
        // nothing.
        ComSecrets::storeField(configuration, 4, "broker1", "password", QString(), store);
        QVERIFY(!configuration.contains("password"));
        QVERIFY(!configuration.contains("passwordSaved"));
        QVERIFY(!store.entries.contains("com-secret/4/broker1/password"));
        QCOMPARE(store.removedKeys, QStringList({"com-secret/4/broker1/password"}));
    }

    void storeFieldReportsAFailedWrite()
    {
        FakeSecretStore store;
        store.failures.insert("com-secret/1/b/password", "The keyring is locked");
        QJsonObject configuration;
        // Optional, so that "not answered yet" differs from an answer with an empty string. The
        // callback writes to this local by reference, so the test waits for it before returning.
        std::optional<QString> outcome;
        ComSecrets::storeField(configuration, 1, "b", "password", "x", store, this,
                               [&outcome](const QString &error) { outcome = error; });
        QTRY_VERIFY(outcome.has_value());
        QCOMPARE(*outcome, QStringLiteral("Could not store the password in the keychain: The keyring is locked"));
        // A failed write must not fall back to leaving the password in the configuration.
        QVERIFY(!configuration.contains("password"));
    }

    void removeAllDeletesEveryListedEntry()
    {
        // The third entry differs from the first only in its session number, so it survives only
        // if the session is part of what removeAll matches.
        FakeSecretStore store;
        store.entries.insert("com-secret/2/mqtt/password", "a");
        store.entries.insert("com-secret/2/mqtt/token", "b");
        store.entries.insert("com-secret/3/mqtt/password", "c");
        ComSecrets::removeAll(2, "mqtt", {"password", "token"}, store);
        QCOMPARE(store.removedKeys, QStringList({"com-secret/2/mqtt/password", "com-secret/2/mqtt/token"}));
        QCOMPARE(store.entries.keys(), QStringList({"com-secret/3/mqtt/password"}));
    }

    void resolve_data()
    {
        // keyring and failures both map a full entry key, to the stored value or to the error its
        // read reports. expectedReads pins the lookups and their order, so a needless keychain
        // access fails the row even when the resulting configuration is right.
        QTest::addColumn<QVariantMap>("config");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QVariantMap>("keyring");
        QTest::addColumn<QVariantMap>("failures");
        QTest::addColumn<QStringList>("expectedReads");
        QTest::addColumn<QVariantMap>("expectedConfig");
        QTest::addColumn<QString>("expectedError");

        // These keys must agree with the session 9 and instance "mq" that resolve() passes.
        const QString k1 = "com-secret/9/mq/password";
        const QString k2 = "com-secret/9/mq/token";
        const QVariantMap bothSaved{{"passwordSaved", true}, {"tokenSaved", true}, {"host", "h"}};

        QTest::addRow("no secret fields")
            << QVariantMap{{"host", "h"}} << QStringList() << QVariantMap() << QVariantMap() << QStringList()
            << QVariantMap{{"host", "h"}} << QString();
        // The entry exists, yet nothing is read: without the flag, a leftover entry is neither
        // used nor reported.
        QTest::addRow("flag absent") << QVariantMap{{"host", "h"}} << QStringList{"password"}
                                     << QVariantMap{{k1, "kept"}} << QVariantMap() << QStringList()
                                     << QVariantMap{{"host", "h"}} << QString();
        QTest::addRow("flag false") << QVariantMap{{"passwordSaved", false}} << QStringList{"password"}
                                    << QVariantMap{{k1, "kept"}} << QVariantMap() << QStringList()
                                    << QVariantMap{{"passwordSaved", false}} << QString();
        QTest::addRow("value entered for this connection wins")
            << QVariantMap{{"password", "typed"}, {"passwordSaved", true}} << QStringList{"password"}
            << QVariantMap{{k1, "stored"}} << QVariantMap() << QStringList()
            << QVariantMap{{"password", "typed"}, {"passwordSaved", true}} << QString();
        QTest::addRow("both saved") << bothSaved << QStringList{"password", "token"}
                                    << QVariantMap{{k1, "p"}, {k2, "t"}} << QVariantMap() << QStringList{k1, k2}
                                    << QVariantMap{{"passwordSaved", true}, {"tokenSaved", true}, {"host", "h"},
                                                   {"password", "p"}, {"token", "t"}}
                                    << QString();
        // A set flag with no entry is an error, not an empty password, and the configuration comes
        // back unchanged.
        QTest::addRow("saved but missing")
            << QVariantMap{{"passwordSaved", true}} << QStringList{"password"} << QVariantMap() << QVariantMap()
            << QStringList{k1} << QVariantMap{{"passwordSaved", true}}
            << "The saved password is missing from the keychain. Enter it again";
        // The result is all or nothing. The token is still read after the password fails, but its
        // value "t" is not in the expected configuration, which equals the input, and the one
        // error names the password.
        QTest::addRow("first read fails, second succeeds")
            << bothSaved << QStringList{"password", "token"} << QVariantMap{{k2, "t"}}
            << QVariantMap{{k1, "Cannot autolaunch D-Bus"}} << QStringList{k1, k2} << bothSaved
            << "Could not read the password from the keychain: Cannot autolaunch D-Bus";
    }

    void resolve()
    {
        QFETCH(QVariantMap, config);
        QFETCH(QStringList, fields);
        QFETCH(QVariantMap, keyring);
        QFETCH(QVariantMap, failures);
        QFETCH(QStringList, expectedReads);
        QFETCH(QVariantMap, expectedConfig);
        QFETCH(QString, expectedError);

        FakeSecretStore store;
        for (auto it = keyring.cbegin(); it != keyring.cend(); ++it)
            store.entries.insert(it.key(), it.value().toString());
        for (auto it = failures.cbegin(); it != failures.cend(); ++it)
            store.failures.insert(it.key(), it.value().toString());

        ResolveOutcome outcome;
        // The lambda holds a reference to the local outcome, so the waits below must see the
        // answer before this function returns.
        ComSecrets::resolve(config, 9, "mq", fields, store, this,
                            [&outcome](const QVariantMap &completed, const QString &error) {
                                ++outcome.calls;
                                outcome.config = completed;
                                outcome.error = error;
                            });
        QCOMPARE(outcome.calls, 0); // never answered from inside the call
        QTRY_COMPARE(outcome.calls, 1);
        QVERIFY(TimerWaits::letPeriodsPass(0, 10)); // later completions must not answer again
        QCOMPARE(outcome.calls, 1);
        QCOMPARE(store.readKeys, expectedReads);
        QCOMPARE(outcome.config, expectedConfig);
        QCOMPARE(outcome.error, expectedError);
    }

    void resolveIsDroppedWhenTheContextDies()
    {
        FakeSecretStore store;
        store.entries.insert("com-secret/1/i/password", "p");
        int calls = 0;
        // Covers both routes to an answer: the first configuration needs a keychain read, while
        // the second has no flag and would be answered without one.
        for (const QVariantMap &config : {QVariantMap{{"passwordSaved", true}}, QVariantMap()}) {
            auto *context = new QObject;
            ComSecrets::resolve(config, 1, "i", {"password"}, store, context,
                                [&calls](const QVariantMap &, const QString &) { ++calls; });
            // Deleted before the event loop runs again, so the answer is still outstanding at this
            // point.
            delete context;
        }
        // Without this wait a count of zero would prove nothing, since an answer never arrives
        // during the call itself.
        QVERIFY(TimerWaits::letPeriodsPass(0, 10));
        QCOMPARE(calls, 0);
    }
};

// Needs no display, but still creates the application object whose event loop the delayed answers
// depend on.
QTEST_GUILESS_MAIN(ComSecretsTest)
#include "tst_comsecrets.moc"
