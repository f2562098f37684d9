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
    QStringList writtenKeys;
    QStringList removedKeys;
    // The label each entry was last given.
    QHash<QString, QString> labels;

    void read(const QString &key, QObject *context, ReadCallback callback) override
    {
        const ReadResult result = answerRead(key);
        QTimer::singleShot(0, context ? context : this, [result, callback] { callback(result); });
    }

    void write(const QString &key, const QString &value, const QString &label, QObject *context,
               WriteCallback callback) override
    {
        writtenKeys.append(key);
        const QString error = failures.value(key);
        if (error.isEmpty()) {
            entries.insert(key, value);
            labels.insert(key, label);
        }
        QTimer::singleShot(0, context ? context : this, [error, callback] {
            if (callback)
                callback(error);
        });
    }

    void relabel(const QString &key, const QString &label) override
    {
        if (entries.contains(key))
            labels.insert(key, label);
    }

    void remove(const QString &key) override
    {
        removedKeys.append(key);
        entries.remove(key);
    }

protected:
    // Counts the read of `key` and gives its answer: the failure set for it, else its entry.
    ReadResult answerRead(const QString &key)
    {
        readKeys.append(key);
        ReadResult result;
        if (failures.contains(key))
            result.error = failures.value(key);
        else if (entries.contains(key))
            result.value = entries.value(key);
        return result;
    }
};
