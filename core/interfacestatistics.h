#pragma once

#include <QMetaType>
#include <QString>

// Frame counters of one interface instance.
struct InterfaceStatistics
{
    // Batches observed.
    quint64 framesReceived = 0;
    // Sum of the sample counts of those batches.
    quint64 samplesReceived = 0;
    // Frames the plug-in had to discard.
    quint64 framesDropped = 0;
    // Milliseconds since the last observed batch when read; -1 when there is none.
    qint64 msSinceLastFrame = -1;
    // Reason given with the last drop.
    QString lastDropReason;
};

Q_DECLARE_METATYPE(InterfaceStatistics)
