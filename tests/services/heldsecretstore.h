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
        const ReadResult result = answerRead(key);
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
