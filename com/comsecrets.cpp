/*
 * Splits secrets from an interface's configuration: the value goes to the keyring under a key
 * built from session, instance and field, and the configuration keeps only a flag. storeField
 * writes that pair and resolve looks it up again, so both must build key and flag through the same
 * helpers. resolve starts one read per saved secret and joins the answers in a shared state, which
 * lets done run at most once.
 */
#include "com/comsecrets.h"

#include "com/secretstore.h"

#include <QTimer>

#include <memory>

namespace ComSecrets {

QStringList passwordFieldIds(const QVariantList &fields)
{
    QStringList ids;
    for (const QVariant &field : fields) {
        const QVariantMap map = field.toMap();
        if (map.value(QStringLiteral("type")).toString() == QLatin1String("password"))
            ids.append(map.value(QStringLiteral("id")).toString());
    }
    return ids;
}

QString secretKey(int sessionId, const QString &instanceName, const QString &fieldId)
{
    // Instance name and field id go in one pass so that a "%3" inside the name is kept as written.
    return QStringLiteral("com-secret/%1/%2/%3").arg(sessionId).arg(instanceName, fieldId);
}

QString savedFlagKey(const QString &fieldId)
{
    return fieldId + QStringLiteral("Saved");
}

void storeField(QJsonObject &configuration, int sessionId, const QString &instanceName, const QString &fieldId,
                const QString &value, SecretStore &store, QObject *context, StoreCallback stored)
{
    const QString key = secretKey(sessionId, instanceName, fieldId);
    // The plain value goes before the branch below, so neither path leaves it in the
    // configuration.
    configuration.remove(fieldId);
    if (value.isEmpty()) {
        store.remove(key);
        configuration.remove(savedFlagKey(fieldId));
        return;
    }
    SecretStore::WriteCallback written;
    if (stored) {
        // fieldId is captured by copy because the write may answer after this call has returned.
        written = [fieldId, stored = std::move(stored)](const QString &error) {
            stored(error.isEmpty() ? QString()
                                   : QStringLiteral("Could not store the %1 in the keychain: %2").arg(fieldId, error));
        };
    }
    store.write(key, value, SecretStore::entryLabel(QStringLiteral("%1 %2").arg(instanceName, fieldId)), context,
                std::move(written));
    // Set without waiting for the write; a failure reaches only the callback, and a later resolve
    // finds the flag without an entry.
    configuration.insert(savedFlagKey(fieldId), true);
}

void removeAll(int sessionId, const QString &instanceName, const QStringList &fieldIds, SecretStore &store)
{
    for (const QString &fieldId : fieldIds)
        store.remove(secretKey(sessionId, instanceName, fieldId));
}

namespace {

// Joins the answers of one resolve call; the read callbacks share ownership, so it outlives the
// call itself.
struct Resolution
{
    QVariantMap config;
    int outstanding = 0;
    bool finished = false;
};

} // namespace

void resolve(const QVariantMap &config, int sessionId, const QString &instanceName,
             const QStringList &passwordFieldIds, SecretStore &store, QObject *context, ResolveCallback done)
{
    QStringList toRead;
    for (const QString &fieldId : passwordFieldIds) {
        // A field with neither a value nor a flag is passed over without an error and stays empty.
        if (!config.value(fieldId).toString().isEmpty())
            continue;
        if (config.value(savedFlagKey(fieldId)).toBool())
            toRead.append(fieldId);
    }

    QObject *receiver = context ? context : &store;
    if (toRead.isEmpty()) {
        // The zero timer keeps done asynchronous even with nothing to read.
        QTimer::singleShot(0, receiver, [config, done] { done(config, QString()); });
        return;
    }

    auto state = std::make_shared<Resolution>();
    state->config = config;
    // Holds the full count before the first read starts, so an early answer cannot complete the
    // set. With two fields it goes 2, 1, 0, and only the second success calls done.
    state->outstanding = toRead.size();
    for (const QString &fieldId : toRead) {
        store.read(secretKey(sessionId, instanceName, fieldId), receiver,
                   [state, fieldId, done](const SecretStore::ReadResult &result) {
                       // Reads still under way after a failure are not cancelled; their answers
                       // end here.
                       if (state->finished)
                           return;
                       if (!result.error.isEmpty()) {
                           state->finished = true;
                           done(state->config,
                                QStringLiteral("Could not read the %1 from the keychain: %2").arg(fieldId, result.error));
                       } else if (result.value) {
                           state->config.insert(fieldId, *result.value);
                           if (--state->outstanding == 0) {
                               state->finished = true;
                               done(state->config, QString());
                           }
                       } else {
                           // Neither error nor value: the flag is set but the keyring has no such
                           // entry.
                           state->finished = true;
                           done(state->config,
                                QStringLiteral("The saved %1 is missing from the keychain. Enter it again").arg(fieldId));
                       }
                   });
    }
}

} // namespace ComSecrets
