/*
 * Keeps password texts out of interface configurations by routing them through
 * ComSecrets::storeField, for a whole configuration or for one field being set. Both ways edit the
 * caller's JSON object in place and hand over the same kind of callback, which passes a failed
 * write to Backend under the interface's name.
 */
#include "app/interfacesecrets.h"

#include "app/backend.h"

#include "com/comsecrets.h"
#include "com/secretstore.h"

#include <QJsonValue>
#include <QVariant>

void moveSecretsToKeyring(QJsonObject &configuration, int sessionId, const QString &instanceName,
                          const QStringList &passwordFieldIds)
{
    for (const QString &fieldId : passwordFieldIds) {
        if (!configuration.contains(fieldId))
            continue;
        // Going through QVariant turns a JSON number such as 1234 into "1234";
        // QJsonValue::toString() would give an empty text and the value would be dropped.
        const QString value = configuration.value(fieldId).toVariant().toString();
        if (value.isEmpty())
            configuration.remove(fieldId);
        else
            ComSecrets::storeField(configuration, sessionId, instanceName, fieldId, value, SecretStore::instance(),
                                   Backend::instance(), reportSecretStoreFailure(instanceName));
    }
}

void setConfigurationField(QJsonObject &configuration, int sessionId, const QString &instanceName,
                           const QStringList &passwordFieldIds, const QString &fieldId, const QVariant &value,
                           QObject *context)
{
    // Tested before the null check, so a null password reaches storeField as an empty text.
    if (passwordFieldIds.contains(fieldId)) {
        ComSecrets::storeField(configuration, sessionId, instanceName, fieldId, value.toString(),
                               SecretStore::instance(), context, reportSecretStoreFailure(instanceName));
    } else if (!value.isValid() || value.isNull()) {
        configuration.remove(fieldId);
    } else {
        configuration.insert(fieldId, QJsonValue::fromVariant(value));
    }
}

ComSecrets::StoreCallback reportSecretStoreFailure(const QString &instanceName)
{
    // The name is captured by copy, so the callback does not depend on the caller's string living
    // on.
    return [instanceName](const QString &error) {
        if (!error.isEmpty())
            Backend::instance()->reportSecretStoreFailure(instanceName, error);
    };
}
