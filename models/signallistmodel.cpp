/*
 * Keeps signal configurations as the rows of a list model and converts between them, the loose
 * arguments and maps used by QML, and the typed lists used by C++. Single additions go through
 * appendRow(), while a whole list is swapped in under one model reset. Each path that changes the
 * rows also adjusts the name counts, because the name lookups consult those counts instead of
 * scanning the rows. A signal whose name is empty after conversion from a map is taken as a failed
 * build and left out.
 */
#include "models/signallistmodel.h"

#include "core/signalconfigmaps.h"

#include <QDebug>
#include <QJSValue>

namespace {

// The kind a value-kind argument stands for; values outside the enumeration count as Floating.
ValueKind effectiveValueKind(int valueKind)
{
    return defaultValueKindForDataType(dataTypeForValueKind(valueKind));
}

// An empty description is handed to the builder as a single space, so the text read back for such
// a signal need not be empty.
DataSignal signalFromFields(const QString &name, const QString &description, const QString &unit, DataType dataType,
                            double minValue, double maxValue)
{
    return DataSignalBuilder()
            .setName(name)
            .setDescription(description.isEmpty() ? QStringLiteral(" ") : description)
            .setUnit(unit)
            .setDataType(dataType)
            .setMinValue(minValue)
            .setMaxValue(maxValue)
            .build();
}

// A value that came from QML: script objects inside a list arrive as the script values themselves.
QVariant plainValue(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<QJSValue>() ? value.value<QJSValue>().toVariant() : value;
}

// An unset optional becomes an invalid QVariant, which QML sees as undefined, so a missing field
// stays distinct from a field that holds 0.
template<typename T>
QVariant optionalValue(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

} // namespace

SignalListModel::SignalListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void SignalListModel::clear()
{
    beginResetModel();
    m_signalRows.clear();
    m_nameCounts.clear();
    endResetModel();
    emit signalCountChanged();
}

// Fills only the general signal data; the protocol parts stay as a new ComSignalConfig has them. A
// name that is already present is accepted and raises its count.
void SignalListModel::addSignal(const QString &name, const QString &description, const QString &unit, int valueKind,
                                double minValue, double maxValue)
{
    ComSignalConfig config;
    config.dataSignal =
            signalFromFields(name, description, unit, dataTypeForValueKind(valueKind), minValue, maxValue);
    appendRow(config);
}

void SignalListModel::removeSignalAt(int index)
{
    if (index < 0 || index >= m_signalRows.size()) {
        qWarning() << "SignalListModel::removeSignalAt - invalid index:" << index;
        return;
    }
    beginRemoveRows(QModelIndex(), index, index);
    // The name is read from the row itself, so it has to be uncounted before the row is removed.
    uncountName(m_signalRows.at(index).dataSignal.name());
    m_signalRows.removeAt(index);
    endRemoveRows();
    emit signalCountChanged();
}

void SignalListModel::updateSignalAt(int index, const QString &name, const QString &description, const QString &unit,
                                     int valueKind, double minValue, double maxValue)
{
    if (index < 0 || index >= m_signalRows.size()) {
        qWarning() << "SignalListModel::updateSignalAt - invalid index:" << index;
        return;
    }
    // A reference into the list, so the assignment below changes the stored row. Only its
    // dataSignal is replaced, which lets the protocol parts survive the edit.
    ComSignalConfig &row = m_signalRows[index];
    // Editing the name, unit or limits must not turn a UInt16 or Float32 signal into the kind's
    // canonical type: the device still sends the narrower type. Only a change of kind retypes it.
    const DataType currentType = row.dataSignal.dataType();
    const DataType dataType = effectiveValueKind(valueKind) == defaultValueKindForDataType(currentType)
            ? currentType
            : dataTypeForValueKind(valueKind);
    DataSignal updated = signalFromFields(name, description, unit, dataType, minValue, maxValue);
    // The old name must be uncounted while the row still holds it. If two rows are named "a" and
    // one becomes "b", the count of "a" goes from 2 to 1 and "b" starts at 1; with an unchanged
    // name the two steps cancel out.
    uncountName(row.dataSignal.name());
    row.dataSignal = std::move(updated);
    countName(row.dataSignal.name());
    // The parameter hides QAbstractListModel::index(), hence the explicit this. The empty role
    // list below tells views that any role may have changed.
    const QModelIndex changed = this->index(index, 0);
    emit dataChanged(changed, changed, {});
}

// An index out of range gives an empty map, without the warning that the modifying methods log.
QVariantMap SignalListModel::getSignalAt(int index) const
{
    if (index < 0 || index >= m_signalRows.size())
        return {};
    return comSignalConfigToVariant(m_signalRows.at(index));
}

QVariantList SignalListModel::getAllSignals() const
{
    QVariantList list;
    list.reserve(m_signalRows.size());
    for (const ComSignalConfig &row : m_signalRows)
        list.append(comSignalConfigToVariant(row));
    return list;
}

// The list is implicitly shared, so wrapping it copies no rows. setSignalListFromVariant() accepts
// the result directly in its first branch.
QVariant SignalListModel::signalConfigs() const
{
    return QVariant::fromValue(ComSignalConfigList{m_signalRows});
}

// Testing for the key is enough because uncountName() erases an entry once its count reaches 0.
bool SignalListModel::hasSignalNamed(const QString &name) const
{
    return m_nameCounts.contains(name);
}

bool SignalListModel::isNameTakenByOtherRow(const QString &name, int exceptIndex) const
{
    // The excepted row accounts for one bearer if it has the name itself. With a single row "a" at
    // index 0, excepting 0 compares 1 > 1 and gives false, while excepting -1 compares 1 > 0 and
    // gives true. An index out of range excepts nothing.
    const int bearers = m_nameCounts.value(name);
    const bool exceptBearsIt = exceptIndex >= 0 && exceptIndex < m_signalRows.size()
            && m_signalRows.at(exceptIndex).dataSignal.name() == name;
    return bearers > (exceptBearsIt ? 1 : 0);
}

// The input is converted completely before the reset begins, so views never see a half-converted
// list. A value that is no list converts to an empty one and therefore clears the model. Duplicate
// names are kept and counted.
bool SignalListModel::setSignalListFromVariant(const QVariant &signalList)
{
    const QVariant list = plainValue(signalList);
    QList<ComSignalConfig> configs;
    if (list.metaType() == QMetaType::fromType<ComSignalConfigList>()) {
        configs = list.value<ComSignalConfigList>().configs;
    } else if (list.metaType() == QMetaType::fromType<QList<ComSignalConfig>>()) {
        configs = list.value<QList<ComSignalConfig>>();
    } else {
        // Elements are examined one by one, so a list may mix finished configurations with maps. A
        // map that yields no name is skipped with a warning and the rest still load.
        const QVariantList elements = list.toList();
        configs.reserve(elements.size());
        for (const QVariant &element : elements) {
            const QVariant value = plainValue(element);
            if (value.metaType() == QMetaType::fromType<ComSignalConfig>()) {
                configs.append(value.value<ComSignalConfig>());
                continue;
            }
            const QVariantMap map = value.toMap();
            ComSignalConfig config = variantToComSignalConfig(map);
            if (config.dataSignal.name().isEmpty()) {
                qWarning() << "SignalListModel::setSignalListFromVariant - failed to build signal for name:"
                           << map.value(QStringLiteral("name")).toString();
                continue;
            }
            configs.append(std::move(config));
        }
    }
    // Sharing makes this copy cheap: clearing m_signalRows detaches it and leaves the old rows
    // here for the comparison at the end.
    const QList<ComSignalConfig> shownBefore = m_signalRows;
    beginResetModel();
    m_signalRows.clear();
    m_nameCounts.clear();
    m_signalRows.reserve(configs.size());
    for (ComSignalConfig &config : configs) {
        // Catches nameless entries from the typed lists too, which did not pass the check on maps
        // above.
        if (config.dataSignal.name().isEmpty()) {
            qWarning() << "SignalListModel::setSignalListFromVariant - skipping a signal without a name";
            continue;
        }
        countName(config.dataSignal.name());
        m_signalRows.append(std::move(config));
    }
    endResetModel();
    emit signalCountChanged();
    // Compares the rows actually kept, so an input that differs from the previous list only by
    // skipped entries returns false. The reset and the count signal have happened either way.
    return m_signalRows != shownBefore;
}

// A map that yields no name leaves the rows untouched and emits nothing.
void SignalListModel::addSignalFromConfig(const QVariantMap &configMap)
{
    const ComSignalConfig config = variantToComSignalConfig(configMap);
    if (config.dataSignal.name().isEmpty()) {
        qWarning() << "SignalListModel::addSignalFromConfig - failed to build signal for name:"
                   << configMap.value(QStringLiteral("name")).toString();
        return;
    }
    appendRow(config);
}

int SignalListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: only the invalid root index has rows, and a row has no children.
    return parent.isValid() ? 0 : int(m_signalRows.size());
}

// The protocol roles give an invalid QVariant when the row lacks that protocol part or the field
// in it is unset.
QVariant SignalListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_signalRows.size())
        return {};
    const ComSignalConfig &row = m_signalRows.at(index.row());
    const DataSignal &signal = row.dataSignal;
    switch (role) {
    case SignalNameRole:
        return signal.name();
    case DescriptionRole:
        return signal.description();
    case UnitRole:
        return signal.unit();
    case DataTypeRole:
        return dataTypeToString(signal.dataType());
    case MinValueRole:
        return signal.minValue();
    case MaxValueRole:
        return signal.maxValue();
    // Derived from the data type rather than stored, in the integer form that addSignal() and
    // updateSignalAt() take.
    case ValueKindRole:
        return int(defaultValueKindForDataType(signal.dataType()));
    // Two protocols share this role; if a row had both parts, the UDP one would decide, even with
    // its offset unset.
    case ByteOffsetRole:
        if (row.udp)
            return optionalValue(row.udp->byteOffset);
        return row.simatic ? optionalValue(row.simatic->byteOffset) : QVariant();
    case DbRole:
        return row.simatic ? optionalValue(row.simatic->dbNumber) : QVariant();
    // Shared like the byte offset, but here the Simatic part is asked first.
    case BitRole:
        if (row.simatic)
            return optionalValue(row.simatic->bitNumber);
        return row.udp ? optionalValue(row.udp->bitNumber) : QVariant();
    case MessageIdRole:
        return row.can ? optionalValue(row.can->messageId) : QVariant();
    case StartBitRole:
        return row.can ? optionalValue(row.can->startBit) : QVariant();
    case LengthRole:
        return row.can ? optionalValue(row.can->length) : QVariant();
    case ByteOrderRole:
        return row.can ? optionalValue(row.can->byteOrder) : QVariant();
    case FactorRole:
        return row.can ? optionalValue(row.can->factor) : QVariant();
    case OffsetRole:
        return row.can ? optionalValue(row.can->offset) : QVariant();
    case TopicRole:
        return row.mqtt ? optionalValue(row.mqtt->topic) : QVariant();
    case JsonPathRole:
        return row.mqtt ? optionalValue(row.mqtt->jsonPath) : QVariant();
    case CharacteristicUuidRole:
        return row.ble ? optionalValue(row.ble->characteristicUuid) : QVariant();
    case SimulationBehaviorRole:
        return row.sim ? optionalValue(row.sim->simulationBehavior) : QVariant();
    case UpdateRateMsRole:
        return row.sim ? optionalValue(row.sim->updateRateMs) : QVariant();
    default:
        return {};
    }
}

// Delegates reach the roles by these names, so a new role needs an entry here as well as a case in
// data().
QHash<int, QByteArray> SignalListModel::roleNames() const
{
    return {
        {SignalNameRole, "signalname"},
        {DescriptionRole, "description"},
        {UnitRole, "unit"},
        {DataTypeRole, "datatype"},
        {MinValueRole, "minvalue"},
        {MaxValueRole, "maxvalue"},
        {ValueKindRole, "valuekind"},
        {ByteOffsetRole, "byteoffset"},
        {DbRole, "db"},
        {BitRole, "bit"},
        {MessageIdRole, "messageid"},
        {StartBitRole, "startbit"},
        {LengthRole, "length"},
        {ByteOrderRole, "byteorder"},
        {FactorRole, "factor"},
        {OffsetRole, "offset"},
        {TopicRole, "topic"},
        {JsonPathRole, "jsonpath"},
        {CharacteristicUuidRole, "characteristicuuid"},
        {SimulationBehaviorRole, "simulationbehavior"},
        {UpdateRateMsRole, "updateratems"},
    };
}

void SignalListModel::appendRow(const ComSignalConfig &config)
{
    // The new row's position is the size before the append, and views must be told of it before
    // the list grows.
    const int row = int(m_signalRows.size());
    beginInsertRows(QModelIndex(), row, row);
    m_signalRows.append(config);
    // Counted before endInsertRows(), so a slot reacting to the inserted row already finds its
    // name.
    countName(config.dataSignal.name());
    endInsertRows();
    emit signalCountChanged();
}

void SignalListModel::countName(const QString &name)
{
    // operator[] inserts a 0 for a new name, which makes its first count 1.
    ++m_nameCounts[name];
}

// An unknown name is ignored rather than given a negative count. Dropping the entry at 0 is what
// hasSignalNamed() relies on.
void SignalListModel::uncountName(const QString &name)
{
    const auto it = m_nameCounts.find(name);
    if (it == m_nameCounts.end())
        return;
    if (--it.value() == 0)
        m_nameCounts.erase(it);
}
