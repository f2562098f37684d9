/*
 * Compares, streams and builds DataSignal values. Maps from QML or signal lists pass through
 * dataSignalFromMap, which runs the builder's setters and then build(), where the required fields
 * are checked. The builder notes separately that a field was given, so an empty text differs from
 * a missing call.
 */
#include "core/datasignal.h"

#include <QDataStream>
#include <QDebug>

#include <stdexcept>

bool operator==(const DataSignal &a, const DataSignal &b)
{
    return a.m_name == b.m_name && a.m_dataType == b.m_dataType && a.m_description == b.m_description
        && a.m_unit == b.m_unit && a.m_minValue == b.m_minValue && a.m_maxValue == b.m_maxValue;
}

QDataStream &operator<<(QDataStream &stream, const DataSignal &signal)
{
    // The order here must match operator>> field by field, since nothing in the stream names the
    // fields.
    return stream << signal.m_name << signal.m_dataType << signal.m_description << signal.m_unit
                  << signal.m_minValue << signal.m_maxValue;
}

QDataStream &operator>>(QDataStream &stream, DataSignal &signal)
{
    // Fields are written straight into the target and the stream status is not checked here, so
    // the caller has to look at it before using the signal.
    return stream >> signal.m_name >> signal.m_dataType >> signal.m_description >> signal.m_unit
        >> signal.m_minValue >> signal.m_maxValue;
}

DataSignal DataSignalBuilder::initialSignal()
{
    DataSignal signal;
    signal.m_dataType = DataType::Float64;
    return signal;
}

DataSignalBuilder &DataSignalBuilder::setName(const QString &name)
{
    m_signal.m_name = name;
    m_hasName = true;
    return *this;
}

DataSignalBuilder &DataSignalBuilder::setDataType(DataType dataType)
{
    m_signal.m_dataType = dataType;
    m_hasDataType = true;
    return *this;
}

DataSignalBuilder &DataSignalBuilder::setDescription(const QString &description)
{
    m_signal.m_description = description;
    m_hasDescription = true;
    return *this;
}

DataSignalBuilder &DataSignalBuilder::setUnit(const QString &unit)
{
    m_signal.m_unit = unit;
    m_hasUnit = true;
    return *this;
}

DataSignalBuilder &DataSignalBuilder::setMinValue(double minValue)
{
    m_signal.m_minValue = minValue;
    m_hasMinValue = true;
    return *this;
}

DataSignalBuilder &DataSignalBuilder::setMaxValue(double maxValue)
{
    m_signal.m_maxValue = maxValue;
    m_hasMaxValue = true;
    return *this;
}

DataSignal DataSignalBuilder::build() const
{
    // Only the first missing field is reported. Unit and limits may be left out and then stay
    // empty and 0.
    if (!m_hasName)
        throw std::runtime_error("DataSignal name is required");
    if (!m_hasDataType)
        throw std::runtime_error("DataSignal dataType is required");
    if (!m_hasDescription)
        throw std::runtime_error("DataSignal description is required");
    // Returns a copy, so the builder can be changed and built again without affecting earlier
    // signals.
    return m_signal;
}

std::optional<DataSignal> dataSignalFromMap(const QVariantMap &map)
{
    try {
        return DataSignalBuilder()
                .setName(map.value(QStringLiteral("name")).toString())
                .setDescription(map.value(QStringLiteral("description"), QStringLiteral(" ")).toString())
                .setUnit(map.value(QStringLiteral("unit")).toString())
                .setDataType(dataTypeFromString(map.value(QStringLiteral("dataType")).toString(), 0)
                                     .value_or(DataType::Float64))
                .setMinValue(map.value(QStringLiteral("minValue")).toDouble())
                .setMaxValue(map.value(QStringLiteral("maxValue")).toDouble())
                .build();
    } catch (const std::exception &error) {
        // The exception ends here as a logged warning, so callers need only test the optional.
        qWarning().noquote() << "dataSignalFromMap -" << error.what();
        return std::nullopt;
    }
}
