#pragma once

#include "com/secretstore.h"

#include <QObject>
#include <QString>
#include <QTest>

#include <optional>

// What the keyring holds for the key, read through the program's own store and waited for; nothing
// when the keyring gives no answer within 20 s.
inline std::optional<QString> readKeyring(const QString &key, QObject *context)
{
    bool done = false;
    std::optional<QString> value;
    SecretStore::instance().read(key, context, [&](const SecretStore::ReadResult &result) {
        value = result.value;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 20000))
        return std::nullopt;
    return value;
}
