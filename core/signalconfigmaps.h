#pragma once

#include "core/comsignalconfig.h"
#include "core/discovereditem.h"

#include <QVariantMap>

// The map form of signal configurations and discovered items that QML, the application and the
// models exchange: the common keys of a signal ("name", "description", "unit", "dataType",
// "valueKind", "minValue", "maxValue") and the keys of each protocol part that is set.

/// Reads a signal configuration map; missing keys take their defaults. A map from which no signal
/// can be built gives an empty configuration and a warning.
ComSignalConfig variantToComSignalConfig(const QVariantMap &map);
/// Writes a signal configuration map with the common keys and every set protocol field.
QVariantMap comSignalConfigToVariant(const ComSignalConfig &config);
/// Writes the map of a discovered item.
QVariantMap discoveredItemToVariant(const DiscoveredItem &item);
