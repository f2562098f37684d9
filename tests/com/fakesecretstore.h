#pragma once

#include "com/secretstore.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QTimer>

// An in-memory keyring. Like the real one it answers later, from the event loop, in call order.
class FakeSecretStore : public SecretStore
{
public:
    QHash<QString, QString> entries;
    // Keys whose next operations fail with the given keyring error text.
    QHash<QString, QString> failures;
    QStringList readKeys;
    QStringList removedKeys;

    void read(const QString &key, QObject *context, ReadCallback callback) override
    {
        readKeys.append(key);
        ReadResult result;
        if (failures.contains(key))
            result.error = failures.value(key);
        else if (entries.contains(key))
            result.value = entries.value(key);
        QTimer::singleShot(0, context ? context : this, [result, callback] { callback(result); });
    }

    void write(const QString &key, const QString &value, QObject *context, WriteCallback callback) override
    {
        const QString error = failures.value(key);
        if (error.isEmpty())
            entries.insert(key, value);
        QTimer::singleShot(0, context ? context : this, [error, callback] {
            if (callback)
                callback(error);
        });
    }

    void remove(const QString &key) override
    {
        removedKeys.append(key);
        entries.remove(key);
    }
};
