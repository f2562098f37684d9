// The map form of signal configurations and discovered items that QML and the core exchange.
#include "core/signalconfigmaps.h"
#include "tests/support/testsignals.h"

#include <QCoreApplication>
#include <QtTest>

#include <cmath>

// The tests go through two directions: a map is read into a configuration, whose protocol parts
// are chosen by the keys present, and a configuration is written back as a map that holds only
// fields with a value. Since the map does not name the protocol, some configurations do not come
// back as the same parts.
class TestSignalConfigMaps : public QObject
{
    Q_OBJECT

private slots:
    void readsCommonKeys_data();
    void readsCommonKeys();
    void choosesProtocolPartsFromKeys();
    void writesOnlySetProtocolFields();
    void roundTripsEveryPart();
    void writesDiscoveredItems();
};

void TestSignalConfigMaps::readsCommonKeys_data()
{
    QTest::addColumn<QVariantMap>("map");
    QTest::addColumn<DataType>("dataType");
    QTest::addColumn<QString>("description");

    // An absent description becomes a single blank, while one given as empty stays empty, as the
    // next row shows.
    QTest::addRow("name only") << QVariantMap{{"name", "T"}} << DataType::Float64 << QStringLiteral(" ");
    QTest::addRow("empty description stays empty") << QVariantMap{{"name", "T"}, {"description", ""}}
                                                   << DataType::Float64 << QString();
    // Blanks around the word and its case are ignored: "  INTEGER " is read as "integer" and gives
    // Int32.
    QTest::addRow("generic word in capitals with blanks") << QVariantMap{{"name", "T"}, {"dataType", "  INTEGER "}}
                                                          << DataType::Int32 << QStringLiteral(" ");
    // "real" falls back to Float64 like any unknown word instead of giving a 32-bit type; "dint"
    // below likewise does not give Int32.
    QTest::addRow("S7 word real is not an alias") << QVariantMap{{"name", "T"}, {"dataType", "real"}}
                                                  << DataType::Float64 << QStringLiteral(" ");
    QTest::addRow("S7 word dint is not an alias") << QVariantMap{{"name", "T"}, {"dataType", "dint"}}
                                                  << DataType::Float64 << QStringLiteral(" ");
    QTest::addRow("BOOL") << QVariantMap{{"name", "T"}, {"dataType", "BOOL"}} << DataType::Bool << QStringLiteral(" ");
    QTest::addRow("unknown type") << QVariantMap{{"name", "T"}, {"dataType", "complex"}} << DataType::Float64
                                  << QStringLiteral(" ");
}

void TestSignalConfigMaps::readsCommonKeys()
{
    QFETCH(QVariantMap, map);
    QFETCH(DataType, dataType);
    QFETCH(QString, description);

    const ComSignalConfig config = variantToComSignalConfig(map);
    QCOMPARE(config.dataSignal.name(), QStringLiteral("T"));
    QCOMPARE(config.dataSignal.dataType(), dataType);
    QCOMPARE(config.dataSignal.description(), description);
    QCOMPARE(config.dataSignal.unit(), QString());
    QCOMPARE(config.dataSignal.minValue(), 0.0);
    // Without a protocol key, no part is created at all, not even an empty one.
    QVERIFY(!config.simatic && !config.udp && !config.can && !config.mqtt && !config.ble && !config.sim);

    const QVariantMap written = comSignalConfigToVariant(config);
    // The seven common keys are written even when they were absent from the input: name,
    // description, unit, dataType, valueKind, minValue and maxValue.
    QCOMPARE(written.size(), 7);
    QCOMPARE(written.value("dataType").toString(), dataTypeToString(dataType));
    QCOMPARE(written.value("valueKind").toInt(), int(defaultValueKindForDataType(dataType)));
    QCOMPARE(written.value("description").toString(), description);
}

void TestSignalConfigMaps::choosesProtocolPartsFromKeys()
{
    // The presence of "db" alone selects the S7 part; its null value only leaves the number unset.
    // The byte offset then belongs to that part, and no UDP part is made from it.
    const ComSignalConfig s7 = variantToComSignalConfig({{"name", "A"}, {"db", QVariant()}, {"byteOffset", 4}});
    QVERIFY(s7.simatic && !s7.udp);
    QVERIFY(!s7.simatic->dbNumber);
    QCOMPARE(s7.simatic->byteOffset, std::optional<int>(4));

    // The same offset key without "db" selects UDP.
    const ComSignalConfig udp = variantToComSignalConfig({{"name", "A"}, {"byteOffset", 2}, {"bit", 3}});
    QVERIFY(udp.udp && !udp.simatic);
    QCOMPARE(udp.udp->byteOffset, std::optional<int>(2));
    QCOMPARE(udp.udp->bitNumber, std::optional<int>(3));

    const ComSignalConfig emptyUdp = variantToComSignalConfig({{"name", "A"}, {"byteOffset", QVariant()}});
    QVERIFY(emptyUdp.udp && !emptyUdp.udp->byteOffset && !emptyUdp.udp->bitNumber);
    // The UDP part exists but has no value to write, so only the seven common keys remain. Read
    // back, this map would give no UDP part.
    QCOMPARE(comSignalConfigToVariant(emptyUdp).size(), 7);

    // A start bit of 0 is a value and has to stay distinct from an unset one.
    const ComSignalConfig can = variantToComSignalConfig({{"name", "A"}, {"startBit", 0}, {"bit", 5}});
    QVERIFY(can.can);
    QCOMPARE(can.can->startBit, std::optional<int>(0));
    QVERIFY(!can.can->messageId && !can.can->length);

    // The exception to the rule that a key is enough: a null characteristic UUID creates no BLE
    // part, whereas a null jsonPath below does create an MQTT part.
    const ComSignalConfig ble = variantToComSignalConfig({{"name", "A"}, {"characteristicUuid", QVariant()}});
    QVERIFY(!ble.ble);
    const ComSignalConfig mqtt = variantToComSignalConfig({{"name", "A"}, {"jsonPath", QVariant()}});
    QVERIFY(mqtt.mqtt && !mqtt.mqtt->jsonPath && !mqtt.mqtt->topic);

    // Parts do not exclude each other: each key brings in its own part, and keys that are not
    // known are passed over.
    const ComSignalConfig several = variantToComSignalConfig(
            {{"name", "A"}, {"db", 1}, {"topic", "t"}, {"updateRateMs", 100}, {"ignored", 1}});
    QVERIFY(several.simatic && several.mqtt && several.sim && !several.udp);
    QCOMPARE(several.sim->updateRateMs, std::optional<int>(100));
    QVERIFY(!several.sim->simulationBehavior);

    // Text that is no number reads as 0.0 and does not reject the configuration.
    const ComSignalConfig notANumber = variantToComSignalConfig({{"name", "A"}, {"minValue", "abc"}});
    QCOMPARE(notANumber.dataSignal.minValue(), 0.0);
}

void TestSignalConfigMaps::writesOnlySetProtocolFields()
{
    ComSignalConfig config = TestSignals::SignalForm(DataType::UInt16).description("d").unit("V").range(-1, 5).config("A");
    config.can = CanSignalConfig{};
    config.can->factor = 0.5;
    config.mqtt = MqttSignalConfig{};

    const QVariantMap map = comSignalConfigToVariant(config);
    // The kind is written as a number, so this fixes the value QML receives for an integer type.
    QCOMPARE(map.value("valueKind").toInt(), 0);
    QCOMPARE(map.value("factor").toDouble(), 0.5);
    QVERIFY(!map.contains("messageId"));
    QVERIFY(!map.contains("topic"));
    // Seven common keys plus "factor" make eight; the empty MQTT part adds none.
    QCOMPARE(map.size(), 8);
}

void TestSignalConfigMaps::roundTripsEveryPart()
{
    // Holds a key for every field of the S7, CAN, MQTT, BLE and simulation parts. There is no UDP
    // part, because "db" claims the byte offset and the bit.
    const QVariantMap input{{"name", "Speed"},         {"description", "d"},   {"unit", "rpm"},
                            {"dataType", "int16"},     {"minValue", -5.5},     {"maxValue", 99.0},
                            {"db", 3},                 {"byteOffset", 4},      {"bit", 1},
                            {"messageId", 256},        {"startBit", 8},        {"length", 16},
                            {"byteOrder", "intel"},    {"factor", 0.1},        {"offset", -40.0},
                            {"topic", "plant/speed"},  {"jsonPath", "$.v"},    {"characteristicUuid", "abcd"},
                            {"simulationBehavior", "sine"}, {"updateRateMs", 50}};
    const ComSignalConfig config = variantToComSignalConfig(input);
    // The comparison is between two configurations, not two maps, since writing adds "valueKind",
    // which the input does not have.
    const ComSignalConfig again = variantToComSignalConfig(comSignalConfigToVariant(config));
    QVERIFY(config == again);
    QCOMPARE(config.simatic->dbNumber, std::optional<int>(3));
    QCOMPARE(config.can->byteOrder, std::optional<QString>(QStringLiteral("intel")));

    // An S7 part without db is written as byteOffset and bit alone and reads back as UDP.
    ComSignalConfig noDb = config;
    noDb.simatic->dbNumber.reset();
    const ComSignalConfig read = variantToComSignalConfig(comSignalConfigToVariant(noDb));
    QVERIFY(!read.simatic && read.udp);
    QCOMPARE(read.udp->byteOffset, std::optional<int>(4));
}

void TestSignalConfigMaps::writesDiscoveredItems()
{
    DiscoveredItem item;
    item.key = "k";
    item.label = "l";
    item.preview = "p";
    item.lastSeenMs = 1234567890123;
    // Key, label, preview and time are always written; the protocol parts add their keys only once
    // they are set.
    QCOMPARE(discoveredItemToVariant(item).size(), 4);
    // This time does not fit into 32 bits, so it has to cross as a 64-bit number.
    QCOMPARE(discoveredItemToVariant(item).value("lastSeenMs").toLongLong(), 1234567890123);

    item.mqtt = DiscoveredMqttPart{"a/b", true, "$.x"};
    item.ble = DiscoveredBlePart{"c", "s"};
    const QVariantMap map = discoveredItemToVariant(item);
    // Four common keys, three from the MQTT part and two from the BLE part make nine, so no two of
    // them may share a key name.
    QCOMPARE(map.size(), 9);
    QCOMPARE(map.value("retained").toBool(), true);
    QCOMPARE(map.value("serviceUuid").toString(), QStringLiteral("s"));
}

QTEST_GUILESS_MAIN(TestSignalConfigMaps)
#include "tst_signalconfigmaps.moc"
