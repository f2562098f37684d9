#pragma once

// The recording settings of a test that records through the log thread.

#include "core/loggingconfig.h"

#include <QDateTime>
#include <QUuid>

/// Recording switched on into `folder`, for a new run that starts now on the device "host".
inline LoggingConfig recordingInto(const QString &folder)
{
    LoggingConfig config;
    config.enabled = true;
    config.filePath = folder;
    config.sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    config.sessionStart = QDateTime::currentDateTimeUtc();
    config.deviceId = QStringLiteral("host");
    return config;
}
