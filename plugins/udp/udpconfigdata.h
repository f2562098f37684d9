#pragma once

#include "core/comsignalconfig.h"

#include <QList>
#include <QMetaType>
#include <QString>

// Everything one UDP instance needs to listen and decode. Copied by value to the manager thread.
struct UdpConfigData
{
    QString instanceName;
    // "All interfaces" or empty: every local address, IPv4 and IPv6.
    QString listenAddress = QStringLiteral("All interfaces");
    // IPv4 address of the only sender to accept; empty accepts every sender.
    QString senderFilter;
    int port = 0;
    QList<ComSignalConfig> comSignals;
    // Exactly "Big" selects big-endian; anything else is little-endian.
    QString endianness = QStringLiteral("Little");
    // Length every accepted datagram must reach; 0 or less derives it from the signal list.
    int packetSize = 0;
};

Q_DECLARE_METATYPE(UdpConfigData)
