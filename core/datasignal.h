#pragma once

#include "core/datatype.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

class QDataStream;

// One signal as the plug-ins and the live views know it. Made only by DataSignalBuilder,
// by copying or by default construction (empty texts, Bool, both limits 0).
class DataSignal
{
    Q_GADGET
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(DataType dataType READ dataType CONSTANT)
    Q_PROPERTY(ValueKind valueKind READ valueKind CONSTANT)
    Q_PROPERTY(QString description READ description CONSTANT)
    Q_PROPERTY(QString unit READ unit CONSTANT)
    Q_PROPERTY(double minValue READ minValue CONSTANT)
    Q_PROPERTY(double maxValue READ maxValue CONSTANT)

public:
    DataSignal() = default;

    // Signal name.
    QString name() const { return m_name; }
    // Value type of the signal.
    DataType dataType() const { return m_dataType; }
    // How the value is shown and edited, derived from the data type.
    ValueKind valueKind() const { return defaultValueKindForDataType(m_dataType); }
    // Free text.
    QString description() const { return m_description; }
    // Unit text, may be empty.
    QString unit() const { return m_unit; }
    // Lower end of the display range.
    double minValue() const { return m_minValue; }
    // Upper end of the display range.
    double maxValue() const { return m_maxValue; }

    // All six fields equal; limits compare as doubles, so a NaN limit never compares equal.
    friend bool operator==(const DataSignal &a, const DataSignal &b);
    friend bool operator!=(const DataSignal &a, const DataSignal &b) { return !(a == b); }

    // Name, data type (as its type name), description, unit, minValue, maxValue.
    friend QDataStream &operator<<(QDataStream &stream, const DataSignal &signal);
    // Reads the fields written by operator<<; a type name that does not parse reads as Float64.
    friend QDataStream &operator>>(QDataStream &stream, DataSignal &signal);

private:
    friend class DataSignalBuilder;

    QString m_name;
    DataType m_dataType = DataType::Bool;
    QString m_description;
    QString m_unit;
    double m_minValue = 0.0;
    double m_maxValue = 0.0;
};

// Validating builder of DataSignal. Each setter marks its field as given, whatever the value
// (an empty name counts as given). build() throws std::runtime_error when name, data type or
// description was never given; callers catch it.
class DataSignalBuilder
{
public:
    DataSignalBuilder &setName(const QString &name);
    DataSignalBuilder &setDataType(DataType dataType);
    DataSignalBuilder &setDescription(const QString &description);
    DataSignalBuilder &setUnit(const QString &unit);
    DataSignalBuilder &setMinValue(double minValue);
    DataSignalBuilder &setMaxValue(double maxValue);

    // The signal; throws std::runtime_error "DataSignal name is required", "DataSignal dataType is
    // required" or "DataSignal description is required", checked in this order.
    DataSignal build() const;

private:
    DataSignal m_signal = initialSignal();
    bool m_hasName = false;
    bool m_hasDataType = false;
    bool m_hasDescription = false;
    bool m_hasUnit = false;
    bool m_hasMinValue = false;
    bool m_hasMaxValue = false;

    static DataSignal initialSignal();
};

// Instance name to that instance's signals, in signal-list order.
using DataSignalMap = QMap<QString, QList<DataSignal>>;

// The DataSignal of a signal configuration map, the form QML and the signal lists exchange: "name"
// (empty when absent), "description" (" " when absent; an empty text stays empty), "unit", "dataType"
// (a type name read with dialect 0; float64 when absent or unknown), "minValue" and "maxValue" (0 when
// absent or no number); other keys are ignored. Every field is given, so the builder accepts every
// map, one without a name too; should it refuse all the same, the result is empty, never a throw.
std::optional<DataSignal> dataSignalFromMap(const QVariantMap &map);

Q_DECLARE_METATYPE(DataSignal)
