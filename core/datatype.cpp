/*
 * Describes the data types in one table, indexed by enumeration value, that gives name, size and
 * value kind. Parsing runs the other way through hash tables of lower-case words, canonical names
 * first, then the S7 words if chosen, then the generic words. The stream operators combine both
 * directions, so a type is written and read by name.
 */
#include "core/datatype.h"

#include <QDataStream>
#include <QHash>

namespace {

struct DataTypeInfo
{
    const char *name;
    int size;
    ValueKind kind;
};

// Indexed by the enumeration value.
constexpr DataTypeInfo dataTypeTable[] = {
    {"bool", 1, ValueKind::Boolean},   {"int8", 1, ValueKind::Integer},
    {"uint8", 1, ValueKind::Integer},  {"int16", 2, ValueKind::Integer},
    {"uint16", 2, ValueKind::Integer}, {"int32", 4, ValueKind::Integer},
    {"uint32", 4, ValueKind::Integer}, {"float32", 4, ValueKind::Floating},
    {"float64", 8, ValueKind::Floating},
};

// Derived from the table, so an added row extends the range check, the name list and the parser
// together. The row must sit at the index of its enumeration value.
constexpr int dataTypeCount = int(sizeof(dataTypeTable) / sizeof(dataTypeTable[0]));

const DataTypeInfo *infoFor(DataType type)
{
    // A cast integer can lie outside the enumeration: 8 finds the float64 row, while 9 and -1 give
    // null, which each caller turns into its own fallback.
    const int index = static_cast<int>(type);
    return index >= 0 && index < dataTypeCount ? &dataTypeTable[index] : nullptr;
}

using AliasTable = QHash<QString, DataType>;

const AliasTable &canonicalNames()
{
    // Built once, on the first call; C++ makes the initialisation of a local static thread-safe.
    static const AliasTable table = [] {
        AliasTable names;
        for (int i = 0; i < dataTypeCount; ++i)
            names.insert(QString::fromLatin1(dataTypeTable[i].name), static_cast<DataType>(i));
        return names;
    }();
    return table;
}

const AliasTable &s7Words()
{
    static const AliasTable table = {
        {QStringLiteral("bool"), DataType::Bool},     {QStringLiteral("byte"), DataType::UInt8},
        {QStringLiteral("sint"), DataType::Int8},     {QStringLiteral("usint"), DataType::UInt8},
        {QStringLiteral("word"), DataType::UInt16},   {QStringLiteral("int"), DataType::Int16},
        {QStringLiteral("uint"), DataType::UInt16},   {QStringLiteral("dword"), DataType::UInt32},
        {QStringLiteral("dint"), DataType::Int32},    {QStringLiteral("udint"), DataType::UInt32},
        {QStringLiteral("real"), DataType::Float32},  {QStringLiteral("lreal"), DataType::Float64},
    };
    return table;
}

// "int" means Int32 here but Int16 in s7Words, so the order of the lookups decides the result.
const AliasTable &genericWords()
{
    static const AliasTable table = {
        {QStringLiteral("boolean"), DataType::Bool},   {QStringLiteral("int"), DataType::Int32},
        {QStringLiteral("integer"), DataType::Int32},  {QStringLiteral("float"), DataType::Float32},
        {QStringLiteral("double"), DataType::Float64}, {QStringLiteral("number"), DataType::Float64},
    };
    return table;
}

std::optional<DataType> lookUp(const AliasTable &table, const QString &key)
{
    const auto it = table.constFind(key);
    if (it == table.constEnd())
        return std::nullopt;
    return it.value();
}

} // namespace

QString dataTypeToString(DataType type)
{
    const DataTypeInfo *info = infoFor(type);
    return info ? QString::fromLatin1(info->name) : QString();
}

int dataTypeSize(DataType type)
{
    const DataTypeInfo *info = infoFor(type);
    return info ? info->size : 0;
}

ValueKind defaultValueKindForDataType(DataType type)
{
    const DataTypeInfo *info = infoFor(type);
    return info ? info->kind : ValueKind::Floating;
}

DataType dataTypeForValueKind(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Integer:
        return DataType::Int32;
    case ValueKind::Floating:
        return DataType::Float64;
    case ValueKind::Boolean:
        return DataType::Bool;
    }
    return DataType::Float64;
}

DataType dataTypeForValueKind(int kind)
{
    // A number such as 7 survives the cast, matches no case in the overload above and ends as
    // Float64.
    return dataTypeForValueKind(static_cast<ValueKind>(kind));
}

QStringList dataTypeNames()
{
    QStringList names;
    names.reserve(dataTypeCount);
    for (const DataTypeInfo &info : dataTypeTable)
        names.append(QString::fromLatin1(info.name));
    return names;
}

std::optional<DataType> dataTypeFromString(const QString &text, int dialect)
{
    const QString key = text.trimmed().toLower();
    if (key.isEmpty())
        return std::nullopt;
    if (auto type = lookUp(canonicalNames(), key))
        return type;
    // Example: " INT " becomes "int", which is no canonical name. Dialect 1 finds Int16 here;
    // other dialects go on to the generic words and get Int32.
    if (dialect == 1) {
        if (auto type = lookUp(s7Words(), key))
            return type;
    }
    return lookUp(genericWords(), key);
}

QDataStream &operator<<(QDataStream &stream, DataType type)
{
    return stream << dataTypeToString(type);
}

QDataStream &operator>>(QDataStream &stream, DataType &type)
{
    QString name;
    stream >> name;
    // A failed read leaves name empty, so type still gets a defined value; the error stays in the
    // stream's status for the caller.
    type = dataTypeFromString(name, 0).value_or(DataType::Float64);
    return stream;
}
