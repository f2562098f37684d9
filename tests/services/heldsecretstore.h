#pragma once

#include "tests/support/fakesecretstore.h"

#include <QList>
#include <QPair>

#include <functional>

// An in-memory keyring whose reads answer only when the test releases them.
class HeldSecretStore : public FakeSecretStore
{
public:
    // The key of each read not yet answered, with its answer, in call order.
    QList<QPair<QString, std::function<void()>>> heldReads;

    void read(const QString &key, QObject *context, ReadCallback callback) override
    {
        const ReadResult result = answerRead(key);
        QPointer<QObject> guard(context);
        heldReads.append({key, [guard, result, callback] {
                              if (guard)
                                  callback(result);
                          }});
    }

    void releaseNextRead()
    {
        if (!heldReads.isEmpty())
            heldReads.takeFirst().second();
    }

    // Answers the first held read of the key; false when none is held.
    bool releaseRead(const QString &key)
    {
        for (qsizetype i = 0; i < heldReads.size(); ++i) {
            if (heldReads.at(i).first == key) {
                heldReads.takeAt(i).second();
                return true;
            }
        }
        return false;
    }
};
