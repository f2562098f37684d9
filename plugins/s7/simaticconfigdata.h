#pragma once

#include "core/comsignalconfig.h"

#include <QList>
#include <QMetaType>
#include <QString>

// Configuration of one S7 instance. Copied whole wherever it goes; registered as "SimaticConfigData"
// so that it travels through queued invocations.
struct SimaticConfigData
{
    QString instanceName;
    // Address of the PLC as typed (a dotted IPv4 address).
    QString ipAddress = QStringLiteral("192.168.0.1");
    int rack = 0;
    int slot = 2;
    // TCP port; 102 is the ISO-on-TCP port.
    int port = 102;
    // Polls per second, 1 to 100.
    int pollInterval = 20;
    // The signal list; every sample carries one value per element, in this order.
    QList<ComSignalConfig> comSignals;
};

Q_DECLARE_METATYPE(SimaticConfigData)
