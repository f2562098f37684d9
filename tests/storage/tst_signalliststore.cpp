#include <QtTest>

#include "tests/support/databasefixture.h"

// Stored signal lists: every protocol part through the database and back.
class SignalListStoreTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { DatabaseFixture::setApplicationNames(); }
    void init();
    void cleanupTestCase() { DatabaseFixture::closeConnection(); }

    void listRoundTrips_data();
    void listRoundTrips();
    void partsAreRebuiltFromTheirColumns_data();
    void partsAreRebuiltFromTheirColumns();
    void absentFieldsAreStoredAsNull();
    void everyDataTypeRoundTrips();
    void unknownStoredTypeReadsAsFloat64();
    void duplicateNameStoresNothingAndNamesTheSignal();
    void emptyListAndDeleteClearTheStoredList();
    void listsAreKeptPerSessionAndInterface();

private:
    SqliteDataAccess m_dataAccess;
    int m_sessionId = -1;
};

namespace {

ComSignalConfig makeSignal(const QString &name, DataType type = DataType::Float64)
{
    ComSignalConfig signal;
    signal.dataSignal = DataSignalBuilder()
                            .setName(name)
                            .setDataType(type)
                            .setDescription(name + QStringLiteral(" description"))
                            .setUnit(QStringLiteral("bar"))
                            .setMinValue(-1.5)
                            .setMaxValue(250.25)
                            .build();
    return signal;
}

ComSignalConfig withS7(ComSignalConfig signal, std::optional<int> db, std::optional<int> offset,
                       std::optional<int> bit)
{
    signal.simatic = SimaticSignalConfig{db, offset, bit};
    return signal;
}

ComSignalConfig withUdp(ComSignalConfig signal, std::optional<int> offset, std::optional<int> bit)
{
    signal.udp = UdpSignalConfig{offset, bit};
    return signal;
}

ComSignalConfig withMqtt(ComSignalConfig signal, std::optional<QString> topic, std::optional<QString> path)
{
    signal.mqtt = MqttSignalConfig{topic, path};
    return signal;
}

ComSignalConfig withCan(ComSignalConfig signal, const CanSignalConfig &can)
{
    signal.can = can;
    return signal;
}

ComSignalConfig withBle(ComSignalConfig signal, const QString &uuid)
{
    signal.ble = BleSignalConfig{uuid};
    return signal;
}

ComSignalConfig withSim(ComSignalConfig signal, std::optional<QString> behavior, std::optional<int> rate)
{
    signal.sim = SimSignalConfig{behavior, rate};
    return signal;
}

char *describe(const ComSignalConfig &signal)
{
    QStringList parts{signal.dataSignal.name()};
    if (signal.simatic)
        parts << QStringLiteral("s7(%1,%2,%3)")
                     .arg(signal.simatic->dbNumber.value_or(-99))
                     .arg(signal.simatic->byteOffset.value_or(-99))
                     .arg(signal.simatic->bitNumber.value_or(-99));
    if (signal.udp)
        parts << QStringLiteral("udp(%1,%2)")
                     .arg(signal.udp->byteOffset.value_or(-99))
                     .arg(signal.udp->bitNumber.value_or(-99));
    if (signal.mqtt)
        parts << QStringLiteral("mqtt(%1,%2)")
                     .arg(signal.mqtt->topic.value_or("-"), signal.mqtt->jsonPath.value_or("-"));
    if (signal.can)
        parts << QStringLiteral("can(%1)").arg(signal.can->messageId.value_or(-99));
    if (signal.ble)
        parts << QStringLiteral("ble");
    if (signal.sim)
        parts << QStringLiteral("sim(%1,%2)")
                     .arg(signal.sim->simulationBehavior.value_or("-"))
                     .arg(signal.sim->updateRateMs.value_or(-99));
    return qstrdup(qPrintable(parts.join(QLatin1Char(' '))));
}

} // namespace

namespace QTest {
template<>
char *toString(const ComSignalConfig &signal)
{
    return describe(signal);
}
} // namespace QTest

void SignalListStoreTest::init()
{
    QVERIFY(DatabaseFixture::openFreshDatabase(m_dataAccess));
    m_sessionId = m_dataAccess.createSession(QStringLiteral("S"));
    QVERIFY(m_sessionId > 0);
}

void SignalListStoreTest::listRoundTrips_data()
{
    QTest::addColumn<QList<ComSignalConfig>>("signalList");
    const CanSignalConfig fullCan{0x1A0, 8, 16, QStringLiteral("little_endian"), 0.125, -40.0};
    QTest::addRow("no protocol part") << QList<ComSignalConfig>{makeSignal("plain")};
    QTest::addRow("S7 with all fields") << QList<ComSignalConfig>{withS7(makeSignal("s7"), 12, 4, 3)};
    QTest::addRow("S7 fields holding 0") << QList<ComSignalConfig>{withS7(makeSignal("zero"), 0, 0, 0)};
    QTest::addRow("UDP with bit") << QList<ComSignalConfig>{withUdp(makeSignal("udp"), 16, 7)};
    QTest::addRow("UDP without bit") << QList<ComSignalConfig>{withUdp(makeSignal("udp"), 2, std::nullopt)};
    QTest::addRow("MQTT topic and path")
        << QList<ComSignalConfig>{withMqtt(makeSignal("mqtt"), QStringLiteral("plant/line1"), QStringLiteral("$.a.b"))};
    QTest::addRow("MQTT path only")
        << QList<ComSignalConfig>{withMqtt(makeSignal("mqtt"), std::nullopt, QStringLiteral("$.v"))};
    QTest::addRow("CAN with all fields") << QList<ComSignalConfig>{withCan(makeSignal("can"), fullCan)};
    QTest::addRow("CAN with message id only")
        << QList<ComSignalConfig>{withCan(makeSignal("can"), CanSignalConfig{5, {}, {}, {}, {}, {}})};
    QTest::addRow("Bluetooth LE")
        << QList<ComSignalConfig>{withBle(makeSignal("ble"), QStringLiteral("00002a37-0000-1000-8000-00805f9b34fb"))};
    QTest::addRow("simulation, both fields")
        << QList<ComSignalConfig>{withSim(makeSignal("sim"), QStringLiteral("sine"), 100)};
    QTest::addRow("simulation, rate only") << QList<ComSignalConfig>{withSim(makeSignal("sim"), std::nullopt, 20)};
    QTest::addRow("several parts on one signal")
        << QList<ComSignalConfig>{withSim(withMqtt(withCan(withS7(makeSignal("all"), 1, 2, 3), fullCan),
                                                   QStringLiteral("t"), std::nullopt),
                                          QStringLiteral("ramp"), 5)};
    QTest::addRow("three signals keep their order")
        << QList<ComSignalConfig>{withUdp(makeSignal("c"), 0, 1), makeSignal("a", DataType::Int16),
                                  withS7(makeSignal("b", DataType::Bool), 3, 4, 1)};
}

void SignalListStoreTest::listRoundTrips()
{
    QFETCH(QList<ComSignalConfig>, signalList);
    QVERIFY(m_dataAccess.saveSignalList(m_sessionId, QStringLiteral("If"), signalList));
    QCOMPARE(m_dataAccess.loadSignalList(m_sessionId, QStringLiteral("If")), signalList);
}

void SignalListStoreTest::partsAreRebuiltFromTheirColumns_data()
{
    QTest::addColumn<ComSignalConfig>("saved");
    QTest::addColumn<ComSignalConfig>("loaded");
    QTest::addRow("S7 part without data block reads as UDP")
        << withS7(makeSignal("x"), std::nullopt, 6, 2) << withUdp(makeSignal("x"), 6, 2);
    QTest::addRow("S7 part with data block but no offset stays S7")
        << withS7(makeSignal("x"), 9, std::nullopt, std::nullopt) << withS7(makeSignal("x"), 9, std::nullopt, std::nullopt);
    QTest::addRow("CAN part without message id is dropped")
        << withCan(makeSignal("x"), CanSignalConfig{{}, 1, 2, QStringLiteral("big_endian"), 2.0, 1.0}) << makeSignal("x");
    QTest::addRow("empty parts are dropped")
        << withSim(withMqtt(makeSignal("x"), std::nullopt, std::nullopt), std::nullopt, std::nullopt) << makeSignal("x");
}

void SignalListStoreTest::partsAreRebuiltFromTheirColumns()
{
    QFETCH(ComSignalConfig, saved);
    QFETCH(ComSignalConfig, loaded);
    QVERIFY(m_dataAccess.saveSignalList(m_sessionId, QStringLiteral("If"), {saved}));
    const QList<ComSignalConfig> list = m_dataAccess.loadSignalList(m_sessionId, QStringLiteral("If"));
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first(), loaded);
}

void SignalListStoreTest::absentFieldsAreStoredAsNull()
{
    QVERIFY(m_dataAccess.saveSignalList(m_sessionId, QStringLiteral("If"),
                                        {withUdp(makeSignal("u"), 0, std::nullopt)}));
    QCOMPARE(DatabaseFixture::scalar(QStringLiteral(
                                         "SELECT typeof(byte_offset) || ' ' || typeof(db_number) || ' ' || "
                                         "typeof(bit_number) || ' ' || typeof(topic) || ' ' || typeof(factor) || ' ' "
                                         "|| typeof(update_rate_ms) || ' ' || data_type FROM com_interface_signals"))
                 .toString(),
             QStringLiteral("integer null null null null null float64"));
}

void SignalListStoreTest::everyDataTypeRoundTrips()
{
    QList<ComSignalConfig> signalList;
    const QStringList names = dataTypeNames();
    for (const QString &name : names)
        signalList.append(makeSignal(name, dataTypeFromString(name).value()));
    QCOMPARE(signalList.size(), 9);
    QVERIFY(m_dataAccess.saveSignalList(m_sessionId, QStringLiteral("If"), signalList));
    QCOMPARE(m_dataAccess.loadSignalList(m_sessionId, QStringLiteral("If")), signalList);
    QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT group_concat(data_type, ',') FROM "
                                                    "(SELECT data_type FROM com_interface_signals ORDER BY sort_order)"))
                 .toString(),
             names.join(QLatin1Char(',')));
}

void SignalListStoreTest::unknownStoredTypeReadsAsFloat64()
{
    QVERIFY(m_dataAccess.saveSignalList(m_sessionId, QStringLiteral("If"),
                                        {makeSignal("a", DataType::Int8), makeSignal("b", DataType::Int8)}));
    QVERIFY(DatabaseFixture::exec(QStringLiteral("UPDATE com_interface_signals SET data_type = 'complex' "
                                                 "WHERE name = 'a'")));
    QVERIFY(DatabaseFixture::exec(QStringLiteral("UPDATE com_interface_signals SET data_type = ' INT ' "
                                                 "WHERE name = 'b'")));
    const QList<ComSignalConfig> list = m_dataAccess.loadSignalList(m_sessionId, QStringLiteral("If"));
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).dataSignal.dataType(), DataType::Float64);
    // Stored texts are read with the generic aliases as well.
    QCOMPARE(list.at(1).dataSignal.dataType(), DataType::Int32);
}

void SignalListStoreTest::duplicateNameStoresNothingAndNamesTheSignal()
{
    const QList<ComSignalConfig> previous{makeSignal("old")};
    QVERIFY(m_dataAccess.saveSignalList(m_sessionId, QStringLiteral("If"), previous));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^SqliteDataAccessImpl::saveSignalList - Error inserting signal \"rpm\" : ")));
    const Result result = m_dataAccess.saveSignalList(
        m_sessionId, QStringLiteral("If"), {makeSignal("rpm"), makeSignal("temp"), makeSignal("rpm"), makeSignal("x")});
    QVERIFY(!result.isSuccess());
    QVERIFY2(result.message().contains(QStringLiteral("\"rpm\"")), qPrintable(result.message()));
    QVERIFY2(!result.message().contains(QStringLiteral("\"temp\"")), qPrintable(result.message()));

    // The list that was stored before stays whole; no part of the new one is stored.
    QCOMPARE(m_dataAccess.loadSignalList(m_sessionId, QStringLiteral("If")), previous);
}

void SignalListStoreTest::emptyListAndDeleteClearTheStoredList()
{
    QVERIFY(m_dataAccess.saveSignalList(m_sessionId, QStringLiteral("If"), {makeSignal("a")}));
    QVERIFY(m_dataAccess.saveSignalList(m_sessionId, QStringLiteral("If"), {}));
    QVERIFY(m_dataAccess.loadSignalList(m_sessionId, QStringLiteral("If")).isEmpty());

    QVERIFY(m_dataAccess.saveSignalList(m_sessionId, QStringLiteral("If"), {makeSignal("a")}));
    m_dataAccess.deleteSignalList(m_sessionId, QStringLiteral("If"));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QVERIFY(m_dataAccess.loadSignalList(m_sessionId, QStringLiteral("If")).isEmpty());
    QVERIFY(m_dataAccess.loadSignalList(m_sessionId + 5, QStringLiteral("Unknown")).isEmpty());
}

void SignalListStoreTest::listsAreKeptPerSessionAndInterface()
{
    const int other = m_dataAccess.createSession(QStringLiteral("T"));
    // A list may be stored before its interface exists; names repeat freely across interfaces.
    QVERIFY(m_dataAccess.saveSignalList(m_sessionId, QStringLiteral("A"), {makeSignal("rpm"), makeSignal("t")}));
    QVERIFY(m_dataAccess.saveSignalList(m_sessionId, QStringLiteral("B"), {makeSignal("rpm")}));
    QVERIFY(m_dataAccess.saveSignalList(other, QStringLiteral("A"), {makeSignal("rpm", DataType::Int32)}));

    QCOMPARE(m_dataAccess.loadSignalList(m_sessionId, QStringLiteral("A")).size(), 2);
    QCOMPARE(m_dataAccess.loadSignalList(m_sessionId, QStringLiteral("B")).size(), 1);
    QCOMPARE(m_dataAccess.loadSignalList(other, QStringLiteral("A")).first().dataSignal.dataType(), DataType::Int32);

    m_dataAccess.deleteSignalList(m_sessionId, QStringLiteral("A"));
    QCOMPARE(m_dataAccess.loadSignalList(m_sessionId, QStringLiteral("B")).size(), 1);
    QCOMPARE(m_dataAccess.loadSignalList(other, QStringLiteral("A")).size(), 1);
}

QTEST_GUILESS_MAIN(SignalListStoreTest)
#include "tst_signalliststore.moc"
