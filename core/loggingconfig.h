#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>

// The recording configuration, as stored with a session and as sent to the log thread.
struct LoggingConfig
{
    // Recording switched on; false makes the recording coordinator close the current run.
    bool enabled = false;
    // Log root folder of the recordings.
    QString filePath;
    // Names of the signals selected for recording.
    QStringList selectedSignals;
    // Id of the current recording run (UUID text without braces); a new value starts a new run folder.
    QString sessionId;
    // Start time of the current run.
    QDateTime sessionStart;
    // The machine's host name, written into every recording header.
    QString deviceId;
};

Q_DECLARE_METATYPE(LoggingConfig)
