#pragma once

#include <QByteArray>
#include <QMetaType>

// One received frame for the raw-frame console.
struct RawFrame
{
    // The line, datagram, payload or block as received.
    QByteArray bytes;
    // Receive time, milliseconds since the epoch.
    qint64 timestampMs = 0;
};

Q_DECLARE_METATYPE(RawFrame)
