#include "app/interfacesecrets.h"

#include "app/backend.h"

#include "com/comsecrets.h"
#include "com/secretstore.h"

#include <QVariant>

void moveSecretsToKeyring(QJsonObject &configuration, int sessionId, const QString &instanceName,
                          const QStringList &passwordFieldIds)
{
    for (const QString &fieldId : passwordFieldIds) {
        if (!configuration.contains(fieldId))
            continue;
        const QString value = configuration.value(fieldId).toVariant().toString();
        if (value.isEmpty())
            configuration.remove(fieldId);
        else
            ComSecrets::storeField(configuration, sessionId, instanceName, fieldId, value, SecretStore::instance(),
                                   Backend::instance(), reportSecretStoreFailure(instanceName));
    }
}

ComSecrets::StoreCallback reportSecretStoreFailure(const QString &instanceName)
{
    return [instanceName](const QString &error) {
        if (!error.isEmpty())
            Backend::instance()->reportSecretStoreFailure(instanceName, error);
    };
}
