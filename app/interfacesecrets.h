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

// The outcome handler of a keyring write: a failure is shown to the user for that interface.
ComSecrets::StoreCallback reportSecretStoreFailure(const QString &instanceName);
