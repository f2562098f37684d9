/*
 * Saves lists of signal configurations through SqliteDataAccess into a real SQLite file, loads
 * them back and compares the two, with some checks reading or changing the stored rows by SQL.
 * Before every test function, and every data row of one, the database is made anew and a session
 * is created, so no test sees another's rows. Lists are stored under a session id and an interface
 * name. The SQL helpers go through Qt's default connection, so they work only once init() has
 * opened the database.
 */
#include <QtTest>

#include "tests/support/databasefixture.h"
#include "tests/support/testsignals.h"

using TestSignals::withBle;
using TestSignals::withCan;
using TestSignals::withMqtt;
using TestSignals::withS7;
using TestSignals::withSim;
using TestSignals::withUdp;

// Stored signal lists: every protocol part through the database and back.
class SignalListStoreTest : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this once, before the first init(), so the names are already set when the
    // database path is first asked for.
    void initTestCase() { DatabaseFixture::setApplicationNames(); }
    void init();
    // Drops the connection while the application object still lives. The last database file stays
    // on disk, as only removeDatabase(), at the next fresh open, deletes it.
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
    // Holds -1 until init() has created a session; each test then works with the id from its own
    // new database.
    int m_sessionId = -1;
};

namespace {

// Every stored field holds a value: a description after the name, a unit and a range.
const TestSignals::SignalForm Stored = TestSignals::SignalForm()
                                           .description(QStringLiteral("%1 description"))
                                           .unit(QStringLiteral("bar"))
                                           .range(-1.5, 250.25);

// Gives the text a failed comparison prints for a signal: the name, then one entry for each part
// that is set. An absent number shows as -99 and an absent text as "-", which keeps absent apart
// from 0: a UDP part at offset 2 without a bit reads "udp(2,-99)". Unit, range and most CAN fields
// are left out, so two equal texts do not prove equal signals. The text is allocated with qstrdup,
// and whoever receives it must free it with delete[].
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
// QCOMPARE finds this specialization by its type. It has to stand before the first comparison of
// signals in this file, since a template may not be specialized after it was already instantiated
// for that type.
template<>
char *toString(const ComSignalConfig &signal)
{
    return describe(signal);
}
} // namespace QTest

void SignalListStoreTest::init()
{
    // When a check fails here, QtTest does not run the test function's body, so the tests may rely
    // on an open database and a valid session.
    QVERIFY(DatabaseFixture::openFreshDatabase(m_dataAccess));
    m_sessionId = m_dataAccess.createSession(QStringLiteral("S"));
    QVERIFY(m_sessionId > 0);
}

void SignalListStoreTest::listRoundTrips_data()
{
    QTest::addColumn<QList<ComSignalConfig>>("signalList");
    // 0.125 and -40.0, like the range -1.5 to 250.25, have exact binary forms, so comparing them
    // for equality after the round trip does not hinge on rounding.
    const CanSignalConfig fullCan{0x1A0, 8, 16, QStringLiteral("little_endian"), 0.125, -40.0};
    QTest::addRow("no protocol part") << QList<ComSignalConfig>{Stored.config("plain")};
    QTest::addRow("S7 with all fields") << QList<ComSignalConfig>{withS7(Stored.config("s7"), 12, 4, 3)};
    // A stored 0 must come back as 0 and not as an absent field; code that tests a number for
    // truth instead of presence would fail here.
    QTest::addRow("S7 fields holding 0") << QList<ComSignalConfig>{withS7(Stored.config("zero"), 0, 0, 0)};
    QTest::addRow("UDP with bit") << QList<ComSignalConfig>{withUdp(Stored.config("udp"), 16, 7)};
    QTest::addRow("UDP without bit") << QList<ComSignalConfig>{withUdp(Stored.config("udp"), 2, std::nullopt)};
    QTest::addRow("MQTT topic and path")
        << QList<ComSignalConfig>{withMqtt(Stored.config("mqtt"), QStringLiteral("plant/line1"), QStringLiteral("$.a.b"))};
    // One of the two MQTT fields is enough for the part to come back, with the other still absent.
    QTest::addRow("MQTT path only")
        << QList<ComSignalConfig>{withMqtt(Stored.config("mqtt"), std::nullopt, QStringLiteral("$.v"))};
    QTest::addRow("CAN with all fields") << QList<ComSignalConfig>{withCan(Stored.config("can"), fullCan)};
    QTest::addRow("CAN with message id only")
        << QList<ComSignalConfig>{withCan(Stored.config("can"), CanSignalConfig{5, {}, {}, {}, {}, {}})};
    QTest::addRow("Bluetooth LE")
        << QList<ComSignalConfig>{withBle(Stored.config("ble"), QStringLiteral("00002a37-0000-1000-8000-00805f9b34fb"))};
    QTest::addRow("simulation, both fields")
        << QList<ComSignalConfig>{withSim(Stored.config("sim"), QStringLiteral("sine"), 100)};
    QTest::addRow("simulation, rate only") << QList<ComSignalConfig>{withSim(Stored.config("sim"), std::nullopt, 20)};
    // Each helper adds its part to the signal it is given, so this one carries S7, CAN, MQTT and
    // simulation together. UDP is not among them: it shares the offset and bit columns with S7.
    QTest::addRow("several parts on one signal")
        << QList<ComSignalConfig>{withSim(withMqtt(withCan(withS7(Stored.config("all"), 1, 2, 3), fullCan),
                                                   QStringLiteral("t"), std::nullopt),
                                          QStringLiteral("ramp"), 5)};
    // The names run c, a, b, so a load sorted by name instead of by position would fail.
    QTest::addRow("three signals keep their order")
        << QList<ComSignalConfig>{withUdp(Stored.config("c"), 0, 1), Stored.typed(DataType::Int16).config("a"),
                                  withS7(Stored.typed(DataType::Bool).config("b"), 3, 4, 1)};
}

void SignalListStoreTest::listRoundTrips()
{
    QFETCH(QList<ComSignalConfig>, signalList);
    QVERIFY(m_dataAccess.saveSignalList(m_sessionId, QStringLiteral("If"), signalList));
    QCOMPARE(m_dataAccess.loadSignalList(m_sessionId, QStringLiteral("If")), signalList);
}

// Rows whose loaded signal may differ from the saved one. Which part a signal gets on loading
// follows from the columns that hold a value: a data block number makes an S7 part, and an offset
// without one makes a UDP part, so S7 (none, 6, 2) returns as UDP (6, 2).
void SignalListStoreTest::partsAreRebuiltFromTheirColumns_data()
{
    QTest::addColumn<ComSignalConfig>("saved");
    QTest::addColumn<ComSignalConfig>("loaded");
    QTest::addRow("S7 part without data block reads as UDP")
        << withS7(Stored.config("x"), std::nullopt, 6, 2) << withUdp(Stored.config("x"), 6, 2);
    QTest::addRow("S7 part with data block but no offset stays S7")
        << withS7(Stored.config("x"), 9, std::nullopt, std::nullopt) << withS7(Stored.config("x"), 9, std::nullopt, std::nullopt);
    // The message id decides whether there is a CAN part: without it the part goes, even though
    // the other five fields hold values.
    QTest::addRow("CAN part without message id is dropped")
        << withCan(Stored.config("x"), CanSignalConfig{{}, 1, 2, QStringLiteral("big_endian"), 2.0, 1.0}) << Stored.config("x");
    QTest::addRow("empty parts are dropped")
        << withSim(withMqtt(Stored.config("x"), std::nullopt, std::nullopt), std::nullopt, std::nullopt) << Stored.config("x");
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
                                        {withUdp(Stored.config("u"), 0, std::nullopt)}));
    // typeof() yields the text "null" for a NULL column, so the joined string is not itself NULL,
    // as joining a bare NULL would make it. The offset 0 has to show as "integer", which tells a
    // stored zero from an absent value.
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
    // Each type's name also serves as its signal's name, which keeps the names in the list
    // distinct.
    for (const QString &name : names)
        signalList.append(Stored.typed(dataTypeFromString(name).value()).config(name));
    // Pins the number of data types, so adding a type fails here until the count is changed as
    // well.
    QCOMPARE(signalList.size(), 9);
    QVERIFY(m_dataAccess.saveSignalList(m_sessionId, QStringLiteral("If"), signalList));
    QCOMPARE(m_dataAccess.loadSignalList(m_sessionId, QStringLiteral("If")), signalList);
    // The inner query sorts the rows before group_concat joins them, so the result can be compared
    // with the names in list order. This checks the stored spelling itself, which a round trip
    // alone would not show.
    QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT group_concat(data_type, ',') FROM "
                                                    "(SELECT data_type FROM com_interface_signals ORDER BY sort_order)"))
                 .toString(),
             names.join(QLatin1Char(',')));
}

void SignalListStoreTest::unknownStoredTypeReadsAsFloat64()
{
    QVERIFY(m_dataAccess.saveSignalList(m_sessionId, QStringLiteral("If"),
                                        {Stored.typed(DataType::Int8).config("a"), Stored.typed(DataType::Int8).config("b")}));
    // The texts are written by SQL because a signal configuration holds a DataType and cannot
    // carry an unknown name. Both signals were saved as Int8, so neither expected type can be a
    // leftover of the save.
    QVERIFY(DatabaseFixture::exec(QStringLiteral("UPDATE com_interface_signals SET data_type = 'complex' "
                                                 "WHERE name = 'a'")));
    // Capitals and surrounding spaces are part of the case: ' INT ' still has to read as Int32.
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
    const QList<ComSignalConfig> previous{Stored.config("old")};
    QVERIFY(m_dataAccess.saveSignalList(m_sessionId, QStringLiteral("If"), previous));

    // Must be set before the save that logs the warning; the test also fails if the warning never
    // comes. The pattern is left open at its end, where the database's own error text follows.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^SqliteDataAccessImpl::saveSignalList - Error inserting signal \"rpm\" : ")));
    // The second "rpm" is the third entry, so "rpm" and "temp" come before the clash and "x" after
    // it. The message must name the repeated signal and not its neighbour.
    const Result result = m_dataAccess.saveSignalList(
        m_sessionId, QStringLiteral("If"), {Stored.config("rpm"), Stored.config("temp"), Stored.config("rpm"), Stored.config("x")});
    QVERIFY(!result.isSuccess());
    QVERIFY2(result.message().contains(QStringLiteral("\"rpm\"")), qPrintable(result.message()));
    QVERIFY2(!result.message().contains(QStringLiteral("\"temp\"")), qPrintable(result.message()));

    // The list that was stored before stays whole; no part of the new one is stored.
    QCOMPARE(m_dataAccess.loadSignalList(m_sessionId, QStringLiteral("If")), previous);
}

void SignalListStoreTest::emptyListAndDeleteClearTheStoredList()
{
    QVERIFY(m_dataAccess.saveSignalList(m_sessionId, QStringLiteral("If"), {Stored.config("a")}));
    QVERIFY(m_dataAccess.saveSignalList(m_sessionId, QStringLiteral("If"), {}));
    QVERIFY(m_dataAccess.loadSignalList(m_sessionId, QStringLiteral("If")).isEmpty());

    // Stored again because the empty save has just cleared the list, and the delete needs
    // something to remove.
    QVERIFY(m_dataAccess.saveSignalList(m_sessionId, QStringLiteral("If"), {Stored.config("a")}));
    m_dataAccess.deleteSignalList(m_sessionId, QStringLiteral("If"));
    // From here to the end of this test any warning is a failure: loading a list that was deleted,
    // or one of an unknown session and interface, must quietly give an empty list.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QVERIFY(m_dataAccess.loadSignalList(m_sessionId, QStringLiteral("If")).isEmpty());
    QVERIFY(m_dataAccess.loadSignalList(m_sessionId + 5, QStringLiteral("Unknown")).isEmpty());
}

void SignalListStoreTest::listsAreKeptPerSessionAndInterface()
{
    const int other = m_dataAccess.createSession(QStringLiteral("T"));
    // A list may be stored before its interface exists; names repeat freely across interfaces.
    QVERIFY(m_dataAccess.saveSignalList(m_sessionId, QStringLiteral("A"), {Stored.config("rpm"), Stored.config("t")}));
    QVERIFY(m_dataAccess.saveSignalList(m_sessionId, QStringLiteral("B"), {Stored.config("rpm")}));
    // The same interface name in another session, with Int32 instead of the default Float64, so
    // the load below shows which session's list it got.
    QVERIFY(m_dataAccess.saveSignalList(other, QStringLiteral("A"), {Stored.typed(DataType::Int32).config("rpm")}));

    QCOMPARE(m_dataAccess.loadSignalList(m_sessionId, QStringLiteral("A")).size(), 2);
    QCOMPARE(m_dataAccess.loadSignalList(m_sessionId, QStringLiteral("B")).size(), 1);
    QCOMPARE(m_dataAccess.loadSignalList(other, QStringLiteral("A")).first().dataSignal.dataType(), DataType::Int32);

    // The two lists that must survive each share half of the deleted key, one the session and the
    // other the interface name. A delete that matched only one of them would remove a neighbour.
    m_dataAccess.deleteSignalList(m_sessionId, QStringLiteral("A"));
    QCOMPARE(m_dataAccess.loadSignalList(m_sessionId, QStringLiteral("B")).size(), 1);
    QCOMPARE(m_dataAccess.loadSignalList(other, QStringLiteral("A")).size(), 1);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(SignalListStoreTest)
#include "tst_signalliststore.moc"
