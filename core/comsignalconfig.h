#pragma once

#include "core/datasignal.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

#include <optional>

// Protocol parts of a signal. Every field is optional on its own: an absent field and a field
// holding 0 are different states. The comment after each field is its key in maps and files.

// Addressing in an S7 data block; present exactly when the signal has a data-block number.
struct SimaticSignalConfig
{
    std::optional<int> dbNumber;   // "db"
    std::optional<int> byteOffset; // "byteOffset"
    std::optional<int> bitNumber;  // "bit"

    friend bool operator==(const SimaticSignalConfig &a, const SimaticSignalConfig &b)
    {
        return a.dbNumber == b.dbNumber && a.byteOffset == b.byteOffset && a.bitNumber == b.bitNumber;
    }
    friend bool operator!=(const SimaticSignalConfig &a, const SimaticSignalConfig &b) { return !(a == b); }
};

// Fixed position in a datagram; present when a byte offset comes without a data-block number.
struct UdpSignalConfig
{
    std::optional<int> byteOffset; // "byteOffset"
    std::optional<int> bitNumber;  // "bit"

    friend bool operator==(const UdpSignalConfig &a, const UdpSignalConfig &b)
    {
        return a.byteOffset == b.byteOffset && a.bitNumber == b.bitNumber;
    }
    friend bool operator!=(const UdpSignalConfig &a, const UdpSignalConfig &b) { return !(a == b); }
};

// Topic and position of the value in the payload.
struct MqttSignalConfig
{
    std::optional<QString> topic;    // "topic"
    std::optional<QString> jsonPath; // "jsonPath"

    friend bool operator==(const MqttSignalConfig &a, const MqttSignalConfig &b)
    {
        return a.topic == b.topic && a.jsonPath == b.jsonPath;
    }
    friend bool operator!=(const MqttSignalConfig &a, const MqttSignalConfig &b) { return !(a == b); }
};

// CAN addressing; carried, stored and shown, not interpreted by any plug-in.
struct CanSignalConfig
{
    std::optional<int> messageId;     // "messageId"
    std::optional<int> startBit;      // "startBit"
    std::optional<int> length;        // "length"
    std::optional<QString> byteOrder; // "byteOrder"
    std::optional<double> factor;     // "factor"
    std::optional<double> offset;     // "offset"

    friend bool operator==(const CanSignalConfig &a, const CanSignalConfig &b)
    {
        return a.messageId == b.messageId && a.startBit == b.startBit && a.length == b.length
            && a.byteOrder == b.byteOrder && a.factor == b.factor && a.offset == b.offset;
    }
    friend bool operator!=(const CanSignalConfig &a, const CanSignalConfig &b) { return !(a == b); }
};

// Bluetooth LE addressing; carried, stored and shown, not interpreted by any plug-in.
struct BleSignalConfig
{
    std::optional<QString> characteristicUuid; // "characteristicUuid"

    friend bool operator==(const BleSignalConfig &a, const BleSignalConfig &b)
    {
        return a.characteristicUuid == b.characteristicUuid;
    }
    friend bool operator!=(const BleSignalConfig &a, const BleSignalConfig &b) { return !(a == b); }
};

// How the simulated plug-in generates the signal.
struct SimSignalConfig
{
    std::optional<QString> simulationBehavior; // "simulationBehavior"
    std::optional<int> updateRateMs;           // "updateRateMs"

    friend bool operator==(const SimSignalConfig &a, const SimSignalConfig &b)
    {
        return a.simulationBehavior == b.simulationBehavior && a.updateRateMs == b.updateRateMs;
    }
    friend bool operator!=(const SimSignalConfig &a, const SimSignalConfig &b) { return !(a == b); }
};

// One entry of a signal list: the signal followed by its optional protocol parts. The unit of every
// signal list in QML maps, the database, signal-list files and the plug-in interface. The S7 part
// and the UDP part never stand together.
struct ComSignalConfig
{
    DataSignal dataSignal;
    std::optional<SimaticSignalConfig> simatic;
    std::optional<UdpSignalConfig> udp;
    std::optional<MqttSignalConfig> mqtt;
    std::optional<CanSignalConfig> can;
    std::optional<BleSignalConfig> ble;
    std::optional<SimSignalConfig> sim;

    friend bool operator==(const ComSignalConfig &a, const ComSignalConfig &b)
    {
        return a.dataSignal == b.dataSignal && a.simatic == b.simatic && a.udp == b.udp && a.mqtt == b.mqtt
            && a.can == b.can && a.ble == b.ble && a.sim == b.sim;
    }
    friend bool operator!=(const ComSignalConfig &a, const ComSignalConfig &b) { return !(a == b); }
};

Q_DECLARE_METATYPE(ComSignalConfig)

// A whole signal list as one value. QML keeps a value of this type as it is, one wrapper, where it
// makes a script array with an element for every signal of a QList<ComSignalConfig>: lists of
// thousands of signals pass through QML to C++ without being copied.
struct ComSignalConfigList
{
    QList<ComSignalConfig> configs;
};

Q_DECLARE_METATYPE(ComSignalConfigList)
