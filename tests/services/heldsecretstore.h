#pragma once

#include "tests/support/fakesecretstore.h"

#include <QList>

#include <functional>

// An in-memory keyring whose reads answer only when the test releases them.
class HeldSecretStore : public FakeSecretStore
{
public:
    QList<std::function<void()>> heldReads;

    void read(const QString &key, QObject *context, ReadCallback callback) override
    {
        readKeys.append(key);
        ReadResult result;
        if (failures.contains(key))
            result.error = failures.value(key);
        else if (entries.contains(key))
            result.value = entries.value(key);
        QPointer<QObject> guard(context);
        heldReads.append([guard, result, callback] {
            if (guard)
                callback(result);
        });
    }

    void releaseNextRead()
    {
        if (!heldReads.isEmpty())
            heldReads.takeFirst()();
    }
};
