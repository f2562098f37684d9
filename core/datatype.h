#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

class QDataStream;

// The value type of one signal. The numeric values are part of the stored formats.
enum class DataType : qint32 {
    Bool = 0,
    Int8 = 1,
    UInt8 = 2,
    Int16 = 3,
    UInt16 = 4,
    Int32 = 5,
    UInt32 = 6,
    Float32 = 7,
    Float64 = 8,
};

// How a value is shown and edited in the user interface.
enum class ValueKind : qint32 {
    Integer = 0,
    Floating = 1,
    Boolean = 2,
};

Q_DECLARE_METATYPE(DataType)
Q_DECLARE_METATYPE(ValueKind)

// Type name of a data type ("bool", "int8", ... "float64"); an empty text for a value outside the enumeration.
QString dataTypeToString(DataType type);

// Size of one value in bytes; 0 for a value outside the enumeration.
int dataTypeSize(DataType type);

// Boolean for Bool, Integer for the integer types, Floating for the float types and for unknown values.
ValueKind defaultValueKindForDataType(DataType type);

// The data type the system uses for a value kind: Int32, Float64 or Bool; Float64 for unknown kinds.
DataType dataTypeForValueKind(ValueKind kind);
DataType dataTypeForValueKind(int kind);

// The nine type names in enumeration order.
QStringList dataTypeNames();

// Parses a type name, trimmed and case-insensitive. Dialect 0 knows the canonical names and the generic
// words ("int", "float", "double", ...); dialect 1 looks up the S7 words ("word", "dint", "real", ...)
// before the generic words. An empty or unknown text gives no value.
std::optional<DataType> dataTypeFromString(const QString &text, int dialect = 0);

// A DataType travels as its type name; a name that does not parse reads back as Float64.
QDataStream &operator<<(QDataStream &stream, DataType type);
QDataStream &operator>>(QDataStream &stream, DataType &type);
