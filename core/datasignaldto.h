#pragma once

#include "core/datasignal.h"
#include "core/datatype.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

// A signal as stored with a session: the signal fields, its database id (-1 while not stored)
// and free custom properties.
class DataSignalDto
{
    Q_GADGET
    Q_PROPERTY(int id READ id WRITE setId)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(DataType dataType READ dataType WRITE setDataType)
    Q_PROPERTY(QString description READ description WRITE setDescription)
    Q_PROPERTY(QString unit READ unit WRITE setUnit)
    Q_PROPERTY(double minValue READ minValue WRITE setMinValue)
    Q_PROPERTY(double maxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(QJsonObject customProperties READ customProperties WRITE setCustomProperties)

public:
    DataSignalDto() = default;
    // Copies the six signal fields; id -1, no custom properties.
    explicit DataSignalDto(const DataSignal &signal);

    // Database id; -1 while not stored.
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    // Signal name.
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // Value type; Float64 by default.
    DataType dataType() const { return m_dataType; }
    void setDataType(DataType dataType) { m_dataType = dataType; }
    // Free text.
    QString description() const { return m_description; }
    void setDescription(const QString &description) { m_description = description; }
    // Unit text.
    QString unit() const { return m_unit; }
    void setUnit(const QString &unit) { m_unit = unit; }
    // Lower end of the display range.
    double minValue() const { return m_minValue; }
    void setMinValue(double minValue) { m_minValue = minValue; }
    // Upper end of the display range.
    double maxValue() const { return m_maxValue; }
    void setMaxValue(double maxValue) { m_maxValue = maxValue; }
    // Further keys of the stored signal object.
    QJsonObject customProperties() const { return m_customProperties; }
    void setCustomProperties(const QJsonObject &properties) { m_customProperties = properties; }

    // The signal built from the six fields; never throws, every field is given.
    DataSignal toDataSignal() const;

    // "dataType", "description", "unit", "minValue", "maxValue", then every custom property over them.
    // Neither id nor name is part of the object.
    QJsonObject toJson() const;

    // Reads the five signal keys that the object holds (absent keys leave their field alone; an unknown
    // type name gives Float64) and makes every other key a custom property. Leaves id and name alone.
    void fromJson(const QJsonObject &json);

private:
    int m_id = -1;
    QString m_name;
    DataType m_dataType = DataType::Float64;
    QString m_description;
    QString m_unit;
    double m_minValue = 0.0;
    double m_maxValue = 0.0;
    QJsonObject m_customProperties;
};

Q_DECLARE_METATYPE(DataSignalDto)
