#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class SecretStore;

// Keeps the secret ("password") configuration fields of communication interfaces in the keyring.
// The stored configuration of an interface never holds a secret value, only the flag "<fieldId>Saved".
namespace ComSecrets {

// Called once with the completed configuration and an empty error, or with a reason for the user.
using ResolveCallback = std::function<void(const QVariantMap &config, const QString &error)>;
// Called once a secret was written: an empty text on success, else a reason for the user.
using StoreCallback = std::function<void(const QString &error)>;

// The ids of the fields of type "password" (exact match), in schema order.
QStringList passwordFieldIds(const QVariantList &fields);

// The keyring entry name "com-secret/<session id>/<instance name>/<field id>".
QString secretKey(int sessionId, const QString &instanceName, const QString &fieldId);

// The configuration key that says a value of the field is saved in the keyring.
QString savedFlagKey(const QString &fieldId);

// Moves an edited secret out of the configuration: a non-empty value is written to the keyring and
// flagged as saved, an empty one removes entry and flag. The optional callback reports the write's outcome.
void storeField(QJsonObject &configuration, int sessionId, const QString &instanceName, const QString &fieldId,
                const QString &value, SecretStore &store, QObject *context = nullptr, StoreCallback stored = {});

// Removes the keyring entries of the listed fields of one interface.
void removeAll(int sessionId, const QString &instanceName, const QStringList &fieldIds, SecretStore &store);

// Fills the saved secrets into a configuration before connecting. A value already present wins.
// `done` is always called later from the event loop, and never when the context dies first.
void resolve(const QVariantMap &config, int sessionId, const QString &instanceName,
             const QStringList &passwordFieldIds, SecretStore &store, QObject *context, ResolveCallback done);

} // namespace ComSecrets
