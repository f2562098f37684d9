#pragma once

#include "core/comsignalconfig.h"
#include "core/datasignal.h"

#include <QMap>
#include <QStringList>

// Signal lists as the communication manager publishes them, for feeding the hub in tests.
namespace LiveFixtures {

inline ComSignalConfig signalConfig(const QString &name, double minValue = 0.0, double maxValue = 100.0,
                                    const QString &unit = QString())
{
    ComSignalConfig config;
    config.dataSignal = DataSignalBuilder()
                            .setName(name)
                            .setDataType(DataType::Float64)
                            .setDescription(QString())
                            .setUnit(unit)
                            .setMinValue(minValue)
                            .setMaxValue(maxValue)
                            .build();
    return config;
}

inline QList<ComSignalConfig> signalList(const QStringList &names)
{
    QList<ComSignalConfig> list;
    for (const QString &name : names)
        list.append(signalConfig(name));
    return list;
}

} // namespace LiveFixtures
