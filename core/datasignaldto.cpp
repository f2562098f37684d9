/*
 * Moves a signal between three forms: a DataSignal, this value object and a JSON object. The
 * constructor and toDataSignal carry six fields, while toJson and fromJson carry five of them plus
 * the custom properties, so a caller must store and restore name and id separately. Both JSON
 * directions share the key constants.
 */
#include "core/datasignaldto.h"

#include <QJsonValue>

namespace {
const QString dataTypeKey = QStringLiteral("dataType");
const QString descriptionKey = QStringLiteral("description");
const QString unitKey = QStringLiteral("unit");
const QString minValueKey = QStringLiteral("minValue");
const QString maxValueKey = QStringLiteral("maxValue");
} // namespace

DataSignalDto::DataSignalDto(const DataSignal &signal)
    : m_name(signal.name())
    , m_dataType(signal.dataType())
    , m_description(signal.description())
    , m_unit(signal.unit())
    , m_minValue(signal.minValue())
    , m_maxValue(signal.maxValue())
{
}

DataSignal DataSignalDto::toDataSignal() const
{
    return DataSignalBuilder()
        .setName(m_name)
        .setDataType(m_dataType)
        .setDescription(m_description)
        .setUnit(m_unit)
        .setMinValue(m_minValue)
        .setMaxValue(m_maxValue)
        .build();
}

QJsonObject DataSignalDto::toJson() const
{
    QJsonObject json;
    json.insert(dataTypeKey, dataTypeToString(m_dataType));
    json.insert(descriptionKey, m_description);
    json.insert(unitKey, m_unit);
    json.insert(minValueKey, m_minValue);
    json.insert(maxValueKey, m_maxValue);
    // Inserted last because insert replaces an existing key: a custom "unit" wins over m_unit in
    // the result.
    for (auto it = m_customProperties.constBegin(); it != m_customProperties.constEnd(); ++it)
        json.insert(it.key(), it.value());
    return json;
}

void DataSignalDto::fromJson(const QJsonObject &json)
{
    QJsonObject custom;
    // A known key whose value has the wrong JSON type reads as an empty text or 0.0, and as
    // Float64 for the data type.
    for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
        const QString &key = it.key();
        const QJsonValue value = it.value();
        if (key == dataTypeKey)
            m_dataType = dataTypeFromString(value.toString(), 0).value_or(DataType::Float64);
        else if (key == descriptionKey)
            m_description = value.toString();
        else if (key == unitKey)
            m_unit = value.toString();
        else if (key == minValueKey)
            m_minValue = value.toDouble();
        else if (key == maxValueKey)
            m_maxValue = value.toDouble();
        else
            custom.insert(key, value);
    }
    // Replaces the earlier custom properties instead of merging, so an object with only known keys
    // leaves none.
    m_customProperties = custom;
}
