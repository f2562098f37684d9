/*
 * Translates between flat key-value maps and typed signal configurations, and flattens discovered
 * items into the same kind of map. Reading first builds the common signal and then lets the
 * presence of certain keys decide which protocol parts exist, since the map carries no protocol
 * tag. Writing reverses this by leaving out unset fields, so absence in the map and an empty
 * optional stand for each other. The key names are the only link between both directions and must
 * change together.
 */
#include "core/signalconfigmaps.h"

#include "core/datasignal.h"

#include <QDebug>

namespace {

// A key that is present with a null value counts as unset, just like a missing key.
bool isSet(const QVariantMap &map, const QString &key)
{
    const auto it = map.constFind(key);
    return it != map.constEnd() && !it->isNull();
}

// Only absence gives an empty optional: a set value that cannot be converted, such as the text
// "abc", becomes 0.
std::optional<int> optionalInt(const QVariantMap &map, const QString &key)
{
    return isSet(map, key) ? std::optional<int>(map.value(key).toInt()) : std::nullopt;
}

std::optional<double> optionalDouble(const QVariantMap &map, const QString &key)
{
    return isSet(map, key) ? std::optional<double>(map.value(key).toDouble()) : std::nullopt;
}

std::optional<QString> optionalString(const QVariantMap &map, const QString &key)
{
    return isSet(map, key) ? std::optional<QString>(map.value(key).toString()) : std::nullopt;
}

// An empty optional inserts nothing, so it neither adds a null entry nor disturbs a value already
// under that key.
template<typename T>
void write(QVariantMap &map, const QString &key, const std::optional<T> &value)
{
    if (value)
        map.insert(key, QVariant::fromValue(*value));
}

} // namespace

ComSignalConfig variantToComSignalConfig(const QVariantMap &map)
{
    const std::optional<DataSignal> signal = dataSignalFromMap(map);
    // Without a signal the protocol keys are not looked at, however complete they are.
    if (!signal) {
        qWarning() << "variantToComSignalConfig - failed to build DataSignal for:"
                   << map.value(QStringLiteral("name")).toString();
        return ComSignalConfig();
    }
    ComSignalConfig config;
    config.dataSignal = *signal;

    // Presence alone decides here, even with a null value. It is kept because "byteOffset" and
    // "bit" are shared with the udp part below, and "db" settles which part they belong to.
    const bool hasDb = map.contains(QStringLiteral("db"));
    if (hasDb) {
        SimaticSignalConfig simatic;
        simatic.dbNumber = optionalInt(map, QStringLiteral("db"));
        simatic.byteOffset = optionalInt(map, QStringLiteral("byteOffset"));
        simatic.bitNumber = optionalInt(map, QStringLiteral("bit"));
        config.simatic = simatic;
    }
    // Either key creates the part; the remaining ones do not. A map with only "factor" yields no
    // can part, while "startBit" = 8 alone yields one whose other fields are empty.
    if (map.contains(QStringLiteral("messageId")) || map.contains(QStringLiteral("startBit"))) {
        CanSignalConfig can;
        can.messageId = optionalInt(map, QStringLiteral("messageId"));
        can.startBit = optionalInt(map, QStringLiteral("startBit"));
        can.length = optionalInt(map, QStringLiteral("length"));
        can.byteOrder = optionalString(map, QStringLiteral("byteOrder"));
        can.factor = optionalDouble(map, QStringLiteral("factor"));
        can.offset = optionalDouble(map, QStringLiteral("offset"));
        config.can = can;
    }
    if (map.contains(QStringLiteral("topic")) || map.contains(QStringLiteral("jsonPath"))) {
        MqttSignalConfig mqtt;
        mqtt.topic = optionalString(map, QStringLiteral("topic"));
        mqtt.jsonPath = optionalString(map, QStringLiteral("jsonPath"));
        config.mqtt = mqtt;
    }
    // Unlike the other parts, this one needs a non-null value, so a null "characteristicUuid"
    // creates no ble part.
    if (isSet(map, QStringLiteral("characteristicUuid"))) {
        BleSignalConfig ble;
        ble.characteristicUuid = optionalString(map, QStringLiteral("characteristicUuid"));
        config.ble = ble;
    }
    if (map.contains(QStringLiteral("simulationBehavior")) || map.contains(QStringLiteral("updateRateMs"))) {
        SimSignalConfig sim;
        sim.simulationBehavior = optionalString(map, QStringLiteral("simulationBehavior"));
        sim.updateRateMs = optionalInt(map, QStringLiteral("updateRateMs"));
        config.sim = sim;
    }
    // Reached by offset only when "db" is absent: {"byteOffset": 4, "bit": 2} becomes a udp part,
    // and adding "db": 1 makes it a simatic part instead. "bit" alone creates neither.
    if (!hasDb && map.contains(QStringLiteral("byteOffset"))) {
        UdpSignalConfig udp;
        udp.byteOffset = optionalInt(map, QStringLiteral("byteOffset"));
        udp.bitNumber = optionalInt(map, QStringLiteral("bit"));
        config.udp = udp;
    }
    return config;
}

QVariantMap comSignalConfigToVariant(const ComSignalConfig &config)
{
    const DataSignal &signal = config.dataSignal;
    // The value kind is derived from the data type on each write, so the two entries cannot
    // disagree.
    QVariantMap map{
            {QStringLiteral("name"), signal.name()},
            {QStringLiteral("description"), signal.description()},
            {QStringLiteral("unit"), signal.unit()},
            {QStringLiteral("dataType"), dataTypeToString(signal.dataType())},
            {QStringLiteral("valueKind"), int(defaultValueKindForDataType(signal.dataType()))},
            {QStringLiteral("minValue"), signal.minValue()},
            {QStringLiteral("maxValue"), signal.maxValue()},
    };
    if (config.simatic) {
        write(map, QStringLiteral("db"), config.simatic->dbNumber);
        write(map, QStringLiteral("byteOffset"), config.simatic->byteOffset);
        write(map, QStringLiteral("bit"), config.simatic->bitNumber);
    }
    // Uses the same keys as the simatic part, so if both parts were set, the values written here
    // would replace the earlier ones. The reader above never sets both.
    if (config.udp) {
        write(map, QStringLiteral("byteOffset"), config.udp->byteOffset);
        write(map, QStringLiteral("bit"), config.udp->bitNumber);
    }
    if (config.can) {
        write(map, QStringLiteral("messageId"), config.can->messageId);
        write(map, QStringLiteral("startBit"), config.can->startBit);
        write(map, QStringLiteral("length"), config.can->length);
        write(map, QStringLiteral("byteOrder"), config.can->byteOrder);
        write(map, QStringLiteral("factor"), config.can->factor);
        write(map, QStringLiteral("offset"), config.can->offset);
    }
    if (config.mqtt) {
        write(map, QStringLiteral("topic"), config.mqtt->topic);
        write(map, QStringLiteral("jsonPath"), config.mqtt->jsonPath);
    }
    if (config.ble)
        write(map, QStringLiteral("characteristicUuid"), config.ble->characteristicUuid);
    if (config.sim) {
        write(map, QStringLiteral("simulationBehavior"), config.sim->simulationBehavior);
        write(map, QStringLiteral("updateRateMs"), config.sim->updateRateMs);
    }
    return map;
}

QVariantMap discoveredItemToVariant(const DiscoveredItem &item)
{
    QVariantMap map{
            {QStringLiteral("key"), item.key},
            {QStringLiteral("label"), item.label},
            {QStringLiteral("preview"), item.preview},
            {QStringLiteral("lastSeenMs"), item.lastSeenMs},
    };
    // Inserted without a check for emptiness, so all three keys exist whenever the mqtt part does.
    // "topic" and "jsonPath" are spelled as in the signal maps.
    if (item.mqtt) {
        map.insert(QStringLiteral("topic"), item.mqtt->topic);
        map.insert(QStringLiteral("retained"), item.mqtt->retained);
        map.insert(QStringLiteral("jsonPath"), item.mqtt->jsonPath);
    }
    if (item.ble) {
        map.insert(QStringLiteral("characteristicUuid"), item.ble->characteristicUuid);
        map.insert(QStringLiteral("serviceUuid"), item.ble->serviceUuid);
    }
    return map;
}
