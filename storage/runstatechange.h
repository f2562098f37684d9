#pragma once

#include <QDateTime>
#include <QString>

// One change of a recording run's stored state and the event that says why, written together:
// the run's new status, its end time when it ended, and the event at the moment it happened (a
// write that had to wait for the database keeps that moment).
struct RunStateChange
{
    QString runId;
    // An Enums::LoggingSessionStatus value.
    int status = 0;
    // The run's end; invalid leaves the stored end time as it is.
    QDateTime endTime;
    QString eventType;
    QString eventDetails;
    QDateTime eventTime;
};
