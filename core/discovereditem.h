#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

// MQTT details of a discovered item.
struct DiscoveredMqttPart
{
    QString topic;
    bool retained = false;
    QString jsonPath;
};

// Bluetooth LE details of a discovered item.
struct DiscoveredBlePart
{
    QString characteristicUuid;
    QString serviceUuid;
};

// One item found by an interface's signal discovery.
struct DiscoveredItem
{
    // Identifies the item among the instance's results.
    QString key;
    // Text shown for the item.
    QString label;
    // A sample of the item's data.
    QString preview;
    // When the item was last seen, milliseconds since the epoch.
    qint64 lastSeenMs = 0;
    std::optional<DiscoveredMqttPart> mqtt;
    std::optional<DiscoveredBlePart> ble;
};

Q_DECLARE_METATYPE(DiscoveredItem)
