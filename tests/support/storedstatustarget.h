#pragma once

// A status target as the settings file holds it, for tests that check what the program stored.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QString>

/// The target of that id in the settings file as it is now, or an empty object.
inline QJsonObject storedStatusTarget(const QString &id)
{
    QSettings settings;
    settings.sync();
    const QJsonArray targets =
            QJsonDocument::fromJson(settings.value(QStringLiteral("StatusReporter/targets")).toString().toUtf8()).array();
    for (const QJsonValue &target : targets) {
        if (target.toObject().value(QStringLiteral("id")).toString() == id)
            return target.toObject();
    }
    return {};
}
