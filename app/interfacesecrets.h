#pragma once

#include "com/comsecrets.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

// Moves the values of password fields out of an interface configuration before it is stored:
// a non-empty value goes to the keyring and leaves only the flag "<field id>Saved"; an empty value
// is dropped without touching a secret saved earlier (an untouched field, not a request to forget).
void moveSecretsToKeyring(QJsonObject &configuration, int sessionId, const QString &instanceName,
                          const QStringList &passwordFieldIds);

// Sets one field of an interface configuration as the user gave it: a password field's text goes
// to the keyring (an empty text forgets it) and leaves only its flag; for any other field a null or
// invalid value removes the key.
void setConfigurationField(QJsonObject &configuration, int sessionId, const QString &instanceName,
                           const QStringList &passwordFieldIds, const QString &fieldId, const QVariant &value,
                           QObject *context);

// The outcome handler of a keyring write: a failure is shown to the user for that interface.
ComSecrets::StoreCallback reportSecretStoreFailure(const QString &instanceName);
