#pragma once

// Signals and signal lists for tests, each built in one expression, as plug-ins and signal-list
// files describe them: a signal is a Float64 with no description, unit or range unless its form
// gives one, and carries a protocol address only where a test adds one.

#include "core/comsignalconfig.h"
#include "core/datasignal.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace TestSignals {

/// What the signals built from it share besides their names: data type, range, unit and description.
class SignalForm
{
public:
    explicit SignalForm(DataType type = DataType::Float64)
        : m_type(type)
    {
    }

    /// The same form with another data type.
    SignalForm typed(DataType type) const
    {
        SignalForm form = *this;
        form.m_type = type;
        return form;
    }

    SignalForm &range(double minValue, double maxValue)
    {
        m_minValue = minValue;
        m_maxValue = maxValue;
        return *this;
    }
    SignalForm &unit(const QString &unit)
    {
        m_unit = unit;
        return *this;
    }
    /// The description; "%1" in it stands for the signal's name.
    SignalForm &description(const QString &description)
    {
        m_description = description;
        return *this;
    }

    /// The signal of this form under `name`.
    DataSignal dataSignal(const QString &name) const
    {
        return DataSignalBuilder()
            .setName(name)
            .setDataType(m_type)
            .setDescription(m_description.contains(QLatin1String("%1")) ? m_description.arg(name) : m_description)
            .setUnit(m_unit)
            .setMinValue(m_minValue)
            .setMaxValue(m_maxValue)
            .build();
    }
    /// The same as a plug-in's signal configuration, without a protocol address.
    ComSignalConfig config(const QString &name) const
    {
        ComSignalConfig config;
        config.dataSignal = dataSignal(name);
        return config;
    }
    QList<DataSignal> dataSignals(const QStringList &names) const
    {
        QList<DataSignal> list;
        for (const QString &name : names)
            list.append(dataSignal(name));
        return list;
    }
    QList<ComSignalConfig> configs(const QStringList &names) const
    {
        QList<ComSignalConfig> list;
        for (const QString &name : names)
            list.append(config(name));
        return list;
    }

private:
    DataType m_type;
    double m_minValue = 0.0;
    double m_maxValue = 0.0;
    QString m_unit;
    QString m_description;
};

/// A signal configuration of the given name and type, nothing else given.
inline ComSignalConfig signalConfig(const QString &name, DataType type = DataType::Float64)
{
    return SignalForm(type).config(name);
}

/// Signal configurations of the given names, all of one type.
inline QList<ComSignalConfig> signalList(const QStringList &names, DataType type = DataType::Float64)
{
    return SignalForm(type).configs(names);
}

// Protocol addresses, set whole on a copy of the signal.
inline ComSignalConfig withS7(ComSignalConfig signal, std::optional<int> db, std::optional<int> byteOffset,
                              std::optional<int> bit)
{
    signal.simatic = SimaticSignalConfig{db, byteOffset, bit};
    return signal;
}
inline ComSignalConfig withUdp(ComSignalConfig signal, std::optional<int> byteOffset, std::optional<int> bit)
{
    signal.udp = UdpSignalConfig{byteOffset, bit};
    return signal;
}
inline ComSignalConfig withMqtt(ComSignalConfig signal, std::optional<QString> topic, std::optional<QString> path)
{
    signal.mqtt = MqttSignalConfig{topic, path};
    return signal;
}
inline ComSignalConfig withCan(ComSignalConfig signal, const CanSignalConfig &can)
{
    signal.can = can;
    return signal;
}
inline ComSignalConfig withBle(ComSignalConfig signal, const QString &uuid)
{
    signal.ble = BleSignalConfig{uuid};
    return signal;
}
inline ComSignalConfig withSim(ComSignalConfig signal, std::optional<QString> behavior, std::optional<int> rate)
{
    signal.sim = SimSignalConfig{behavior, rate};
    return signal;
}

/// A signal with an S7 address where any part of one is given, as a signal-list file has it.
inline ComSignalConfig s7Signal(const QString &name, DataType type, std::optional<int> db, std::optional<int> byteOffset,
                                std::optional<int> bit = std::nullopt)
{
    const ComSignalConfig signal = signalConfig(name, type);
    return db || byteOffset || bit ? withS7(signal, db, byteOffset, bit) : signal;
}

/// A signal with a datagram position where an offset or a bit is given, as a signal-list file has it.
inline ComSignalConfig udpSignal(const QString &name, DataType type, std::optional<int> byteOffset,
                                 std::optional<int> bit = std::nullopt)
{
    const ComSignalConfig signal = signalConfig(name, type);
    return byteOffset || bit ? withUdp(signal, byteOffset, bit) : signal;
}

/// A Float64 signal read from an MQTT topic, at a JSON path within the payload when one is given.
inline ComSignalConfig mqttSignal(const QString &name, const std::optional<QString> &topic,
                                  const std::optional<QString> &path = std::nullopt)
{
    return withMqtt(signalConfig(name), topic, path);
}

} // namespace TestSignals
