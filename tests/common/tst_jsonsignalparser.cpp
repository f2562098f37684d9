/*
 * Feeds JSON signal lists to JsonSignalParser::parse() and checks the signals it returns, the
 * reason it gives for a refusal and the warnings it logs. Each data row carries JSON text, which
 * writeFile() puts into a new file in the temporary directory before the parser reads it. Accepted
 * results are turned into one line of text per entry by describe() and compared as string lists,
 * so a wrong or missing part shows up as a text difference. Refusals are checked with
 * captureWarnings() installed as the message handler, which collects warnings in g_warnings;
 * init() empties that list before each test and data row.
 */
#include "plugins/common/jsonsignalparser.h"

#include <QtTest>

namespace {

QStringList g_warnings;

// While this handler is installed it replaces the one of Qt Test, so messages of other types are
// dropped here and warnings reach only the list.
void captureWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        g_warnings.append(message);
}

// The overloads are chosen by the field's type; an unset optional becomes "-" and a set 0 becomes
// "0", so the two stay apart in the expected lines.
QString optionalText(const std::optional<int> &value)
{
    return value ? QString::number(*value) : QStringLiteral("-");
}

QString optionalText(const std::optional<double> &value)
{
    // QString::number() writes up to six significant digits, so 0.5 gives "0.5" and -40 gives
    // "-40"; an expected value with more digits would have to be written rounded.
    return value ? QString::number(*value) : QStringLiteral("-");
}

QString optionalText(const std::optional<QString> &value)
{
    // Quotes keep a set text apart from an unset one: an empty text gives a pair of quotes and a
    // text holding a dash gives a quoted dash, where an unset one gives the bare dash.
    return value ? QLatin1Char('"') + *value + QLatin1Char('"') : QStringLiteral("-");
}

// One line per entry: the signal fields, then each present protocol part with its fields
// ("-" marks a field that is not set).
QString describe(const ComSignalConfig &config)
{
    const DataSignal &s = config.dataSignal;
    QStringList parts{QStringLiteral("%1 %2 desc=\"%3\" unit=\"%4\" %5..%6")
                          .arg(s.name(), dataTypeToString(s.dataType()), s.description(), s.unit())
                          .arg(s.minValue())
                          .arg(s.maxValue())};
    // The parts are added in a fixed order, S7, UDP, MQTT, CAN, BLE, simulation, and an absent one
    // leaves nothing behind. Expected lines must name the parts in this order whatever the order
    // of the JSON members.
    if (config.simatic)
        parts << QStringLiteral("s7(db=%1 byteOffset=%2 bit=%3)")
                     .arg(optionalText(config.simatic->dbNumber), optionalText(config.simatic->byteOffset),
                          optionalText(config.simatic->bitNumber));
    if (config.udp)
        parts << QStringLiteral("udp(byteOffset=%1 bit=%2)")
                     .arg(optionalText(config.udp->byteOffset), optionalText(config.udp->bitNumber));
    if (config.mqtt)
        parts << QStringLiteral("mqtt(topic=%1 jsonPath=%2)")
                     .arg(optionalText(config.mqtt->topic), optionalText(config.mqtt->jsonPath));
    if (config.can)
        parts << QStringLiteral("can(messageId=%1 startBit=%2 length=%3 byteOrder=%4 factor=%5 offset=%6)")
                     .arg(optionalText(config.can->messageId), optionalText(config.can->startBit),
                          optionalText(config.can->length), optionalText(config.can->byteOrder),
                          optionalText(config.can->factor), optionalText(config.can->offset));
    if (config.ble)
        parts << QStringLiteral("ble(uuid=%1)").arg(optionalText(config.ble->characteristicUuid));
    if (config.sim)
        parts << QStringLiteral("sim(behavior=%1 updateRateMs=%2)")
                     .arg(optionalText(config.sim->simulationBehavior), optionalText(config.sim->updateRateMs));
    return parts.join(QLatin1Char(' '));
}

QByteArray entries(const QByteArray &items)
{
    return "{\"dataSignals\": [" + items + "]}";
}

} // namespace

class JsonSignalParserTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Qt Test runs init() ahead of each data row as well, so warnings of one row can't satisfy
        // the log check of the next. A failure here keeps the row from running without a
        // directory.
        g_warnings.clear();
        QVERIFY(m_dir.isValid());
    }

    void acceptedFiles_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("expected");

        QTest::addRow("minimal entry gets defaults")
            << entries(R"({"name": "Temp", "dataType": "float32"})")
            << QStringList{R"(Temp float32 desc=" " unit="" 0..100)"};
        QTest::addRow("all signal fields")
            << entries(R"({"name": "Temp", "dataType": "int16", "description": "Oil", "unit": "°C",
                           "minValue": -5.5, "maxValue": 80})")
            << QStringList{R"(Temp int16 desc="Oil" unit="°C" -5.5..80)"};
        QTest::addRow("name and dataType trimmed, type case-insensitive")
            << entries(R"({"name": "  Temp  ", "dataType": "  Float32 "})")
            << QStringList{R"(Temp float32 desc=" " unit="" 0..100)"};
        QTest::addRow("empty description becomes a blank")
            << entries(R"({"name": "a", "dataType": "bool", "description": ""})")
            << QStringList{R"(a bool desc=" " unit="" 0..100)"};
        // A null member counts as absent here, not as a wrong type, while a number for 'unit' is
        // refused in rejectedFiles_data().
        QTest::addRow("null texts and limits use their defaults")
            << entries(R"({"name": "a", "dataType": "bool", "description": null, "unit": null,
                           "minValue": null, "maxValue": null})")
            << QStringList{R"(a bool desc=" " unit="" 0..100)"};
        QTest::addRow("minimum above maximum passes unchanged")
            << entries(R"({"name": "a", "dataType": "float64", "minValue": 10, "maxValue": 5})")
            << QStringList{R"(a float64 desc=" " unit="" 10..5)"};
        // The same word means two widths: without 'db' it is the generic 32-bit integer, with 'db'
        // the 16-bit INT of S7, as the next row shows.
        QTest::addRow("generic int is int32 without db")
            << entries(R"({"name": "a", "dataType": "int"})")
            << QStringList{R"(a int32 desc=" " unit="" 0..100)"};
        QTest::addRow("S7 int is int16 with db")
            << entries(R"({"name": "a", "dataType": "int", "db": 1})")
            << QStringList{R"(a int16 desc=" " unit="" 0..100 s7(db=1 byteOffset=- bit=-))"};
        QTest::addRow("S7 dword with db")
            << entries(R"({"name": "a", "dataType": "dword", "db": 1})")
            << QStringList{R"(a uint32 desc=" " unit="" 0..100 s7(db=1 byteOffset=- bit=-))"};
        QTest::addRow("generic boolean with db")
            << entries(R"({"name": "a", "dataType": "boolean", "db": 2, "byteOffset": 0, "bit": 3})")
            << QStringList{R"(a bool desc=" " unit="" 0..100 s7(db=2 byteOffset=0 bit=3))"};
        // 'byteOffset' belongs to two protocols, and the presence of 'db' decides: with it the
        // offset goes to the S7 part and no UDP part appears, without it the UDP part gets it.
        QTest::addRow("db with byteOffset gives S7 part only")
            << entries(R"({"name": "a", "dataType": "real", "db": 1, "byteOffset": 4})")
            << QStringList{R"(a float32 desc=" " unit="" 0..100 s7(db=1 byteOffset=4 bit=-))"};
        QTest::addRow("byteOffset and bit without db give UDP part")
            << entries(R"({"name": "a", "dataType": "bool", "byteOffset": 4, "bit": 3})")
            << QStringList{R"(a bool desc=" " unit="" 0..100 udp(byteOffset=4 bit=3))"};
        // The member's presence chooses the part, not its value: a null 'db' still steers
        // byteOffset 4 to S7 and leaves the db number unset.
        QTest::addRow("null db still makes the S7 part")
            << entries(R"({"name": "a", "dataType": "int16", "db": null, "byteOffset": 4})")
            << QStringList{R"(a int16 desc=" " unit="" 0..100 s7(db=- byteOffset=4 bit=-))"};
        QTest::addRow("bit or length alone make no part")
            << entries(R"({"name": "a", "dataType": "bool", "bit": 3},
                          {"name": "b", "dataType": "bool", "length": 8})")
            << QStringList{R"(a bool desc=" " unit="" 0..100)", R"(b bool desc=" " unit="" 0..100)"};
        // Zero is a valid start bit, so a check for a non-zero value instead of presence would
        // lose this part.
        QTest::addRow("startBit 0 alone gives CAN part")
            << entries(R"({"name": "a", "dataType": "uint8", "startBit": 0})")
            << QStringList{R"(a uint8 desc=" " unit="" 0..100 can(messageId=- startBit=0 length=- byteOrder=- factor=- offset=-))"};
        QTest::addRow("full CAN part")
            << entries(R"({"name": "a", "dataType": "uint16", "messageId": 256, "startBit": 8, "length": 16,
                           "byteOrder": "little", "factor": 0.5, "offset": -40})")
            << QStringList{R"(a uint16 desc=" " unit="" 0..100 can(messageId=256 startBit=8 length=16 byteOrder="little" factor=0.5 offset=-40))"};
        // Null is treated differently by member: a null 'topic' makes an MQTT part with nothing
        // set, whereas a null 'characteristicUuid' in the next row makes no BLE part.
        QTest::addRow("null topic alone gives empty MQTT part")
            << entries(R"({"name": "a", "dataType": "float64", "topic": null})")
            << QStringList{R"(a float64 desc=" " unit="" 0..100 mqtt(topic=- jsonPath=-))"};
        QTest::addRow("null characteristicUuid gives no BLE part")
            << entries(R"({"name": "a", "dataType": "float64", "characteristicUuid": null})")
            << QStringList{R"(a float64 desc=" " unit="" 0..100)"};
        QTest::addRow("characteristicUuid gives BLE part")
            << entries(R"({"name": "a", "dataType": "float64", "characteristicUuid": "2a37"})")
            << QStringList{R"(a float64 desc=" " unit="" 0..100 ble(uuid="2a37"))"};
        QTest::addRow("updateRateMs alone gives simulation part")
            << entries(R"({"name": "a", "dataType": "float64", "updateRateMs": 50})")
            << QStringList{R"(a float64 desc=" " unit="" 0..100 sim(behavior=- updateRateMs=50))"};
        QTest::addRow("db, topic and updateRateMs together")
            << entries(R"({"name": "a", "dataType": "dint", "db": 3, "topic": "t/a", "jsonPath": "$.v",
                           "simulationBehavior": "sine", "updateRateMs": 100})")
            << QStringList{R"(a int32 desc=" " unit="" 0..100 s7(db=3 byteOffset=- bit=-) mqtt(topic="t/a" jsonPath="$.v") sim(behavior="sine" updateRateMs=100))"};
        QTest::addRow("duplicate names kept in file order")
            << entries(R"({"name": "a", "dataType": "bool", "unit": "x"}, {"name": "a", "dataType": "bool", "unit": "y"})")
            << QStringList{R"(a bool desc=" " unit="x" 0..100)", R"(a bool desc=" " unit="y" 0..100)"};
        QTest::addRow("unknown members ignored")
            << QByteArray(R"({"version": 2, "dataSignals": [{"name": "a", "dataType": "bool", "colour": "red"}]})")
            << QStringList{R"(a bool desc=" " unit="" 0..100)"};
    }

    void acceptedFiles()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, expected);

        // Starts with a text so that the check for an empty error below proves that a successful
        // parse clears it, not merely that it was left alone.
        QString error = QStringLiteral("stale");
        const QList<ComSignalConfig> result = JsonSignalParser::parse(writeFile(json), &error);
        QStringList described;
        for (const ComSignalConfig &config : result)
            described << describe(config);
        QCOMPARE(described, expected);
        QVERIFY(error.isEmpty());
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n')));
    }

    // A file is taken whole or not at all; every fault names the file and the entry.
    void rejectedFiles_data()
    {
        // expectedError is a part of the reason, not the whole: rejectedFiles() looks for it with
        // contains(), so a row may stop early or leave out the entry prefix.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expectedError");

        QTest::addRow("not JSON") << QByteArray(R"({"dataSignals": [{"name": "a", "dataType": "bool"}])")
                                  << "not valid JSON";
        QTest::addRow("root is an array") << QByteArray(R"([{"name": "a", "dataType": "bool"}])")
                                          << "the root element is not a JSON object";
        QTest::addRow("no dataSignals") << QByteArray(R"({"signals": []})") << "no 'dataSignals' array";
        QTest::addRow("dataSignals is an object") << QByteArray(R"({"dataSignals": {"name": "a"}})")
                                                  << "no 'dataSignals' array";
        QTest::addRow("dataSignals is empty") << entries("") << "'dataSignals' holds no signal";
        QTest::addRow("entry not an object") << entries(R"({"name": "a", "dataType": "bool"}, 5)")
                                             << "dataSignals[1]: entry is not a JSON object";
        QTest::addRow("name is a number") << entries(R"({"name": 5, "dataType": "bool"})")
                                          << "dataSignals[0]: signal without 'name' field";
        QTest::addRow("name is null, dataType missing") << entries(R"({"name": null})")
                                                        << "dataSignals[0]: signal without 'name' field";
        QTest::addRow("name only blanks") << entries(R"({"name": "   ", "dataType": "bool"})")
                                          << "dataSignals[0]: signal with empty 'name'";
        QTest::addRow("dataType missing") << entries(R"({"name": "Temp"})")
                                          << "dataSignals[0]: signal \"Temp\" has no dataType. Expected one of: "
                                             "bool, int8, uint8, int16, uint16, int32, uint32, float32, float64";
        QTest::addRow("dataType is a number") << entries(R"({"name": "Temp", "dataType": 3})")
                                              << "dataSignals[0]: signal \"Temp\" has no dataType.";
        QTest::addRow("S7 word without db") << entries(R"({"name": "Temp", "dataType": " dword "})")
                                            << "dataSignals[0]: signal \"Temp\" has unknown dataType \"dword\".";
        QTest::addRow("maxValue as text") << entries(R"({"name": "Temp", "dataType": "bool", "maxValue": "50"})")
                                          << "dataSignals[0]: signal \"Temp\": 'maxValue' must be a number";
        QTest::addRow("db as text") << entries(R"({"name": "Temp", "dataType": "int", "db": "12"})")
                                    << "dataSignals[0]: signal \"Temp\": 'db' must be a whole number";
        QTest::addRow("db as fraction") << entries(R"({"name": "Temp", "dataType": "int", "db": 2.5})")
                                        << "'db' must be a whole number";
        // 4294967296 is 2^32; cut down to 32 bits it would become 0 and pass for a real offset, so
        // it must be refused by range.
        QTest::addRow("byteOffset out of 32-bit range")
            << entries(R"({"name": "Temp", "dataType": "int", "byteOffset": 4294967296})")
            << "'byteOffset' must be a whole number";
        QTest::addRow("unit as number") << entries(R"({"name": "Temp", "dataType": "bool", "unit": 7})")
                                        << "'unit' must be a text";
        QTest::addRow("characteristicUuid as number")
            << entries(R"({"name": "Temp", "dataType": "bool", "characteristicUuid": 7})")
            << "'characteristicUuid' must be a text";
        // Entries 1 and 3 are faulty, and both faults appear in one reason, joined by a semicolon,
        // so reading goes on after the first fault. The good entries 0 and 2 aren't returned:
        // rejectedFiles() requires an empty result.
        QTest::addRow("one bad entry among good ones loads nothing")
            << entries(R"({"name": "a", "dataType": "bool"}, {"name": "b", "dataType": "complex"},
                          {"name": "c", "dataType": "bool"}, {"name": "d"})")
            << "dataSignals[1]: signal \"b\" has unknown dataType \"complex\". Expected one of: bool, int8, "
               "uint8, int16, uint16, int32, uint32, float32, float64; dataSignals[3]: signal \"d\" has no dataType.";

        // The limits are checked before any entry is looked at.
        QByteArray manyEntries;
        // The bound is inclusive, so MaxSignals + 1 entries are built; a comma goes ahead of each
        // but the first.
        for (int i = 0; i <= JsonSignalParser::MaxSignals; ++i)
            manyEntries += QByteArray(i ? "," : "") + R"({"name": "a", "dataType": "bool"})";
        QTest::addRow("one entry more than the most signals")
            << entries(manyEntries)
            << QStringLiteral("'dataSignals' holds %1 entries; at most %2 signals are read")
                   .arg(JsonSignalParser::MaxSignals + 1)
                   .arg(JsonSignalParser::MaxSignals);
        // The blanks land ahead of the closing bracket, where JSON allows them, so the text stays
        // well formed and its size alone is the fault.
        QTest::addRow("one byte more than the largest file")
            << entries(R"({"name": "a", "dataType": "bool"})" + QByteArray(JsonSignalParser::MaxFileBytes, ' '))
            << "the file is larger than 4 MiB; signal-list files of at most 4 MiB are read";
    }

    // However many entries are faulty, the reason and the log name the first few and count the
    // rest, in one line.
    void faultsAreSummarisedOnce()
    {
        QByteArray items;
        // Each entry has a number as its unit, which gives one fault per entry: 50 in all, of
        // which 3 are named and 47 counted.
        for (int i = 0; i < 50; ++i)
            items += QByteArray(i ? "," : "") + "{\"name\": \"s" + QByteArray::number(i) + "\", \"dataType\": \"bool\", \"unit\": 1}";
        const QString path = writeFile(entries(items));
        QString error;
        // Installed only around the call, so that the warning lands in g_warnings; the returned
        // handler is put back afterwards, which lets Qt Test see later messages again.
        const QtMessageHandler testHandler = qInstallMessageHandler(captureWarnings);
        QVERIFY(JsonSignalParser::parse(path, &error).isEmpty());
        qInstallMessageHandler(testHandler);

        QCOMPARE(error, QStringLiteral("dataSignals[0]: signal \"s0\": 'unit' must be a text; dataSignals[1]: signal "
                                       "\"s1\": 'unit' must be a text; dataSignals[2]: signal \"s2\": 'unit' must be "
                                       "a text (and 47 more faults)"));
        QCOMPARE(g_warnings.size(), 1);
        QVERIFY2(g_warnings.constFirst().contains(path) && g_warnings.constFirst().contains(error),
                 qPrintable(g_warnings.constFirst()));
    }

    void rejectedFiles()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expectedError);

        const QString path = writeFile(json);
        QString error;
        const QtMessageHandler testHandler = qInstallMessageHandler(captureWarnings);
        const QList<ComSignalConfig> result = JsonSignalParser::parse(path, &error);
        qInstallMessageHandler(testHandler);

        QVERIFY(result.isEmpty());
        QVERIFY2(error.contains(expectedError), qPrintable(error));
        // The developer log names the file, and for entry faults the entry as well.
        const QString entry = expectedError.section(QLatin1Char(':'), 0, 0);
        // The text ahead of the first colon is the entry, as in dataSignals[1]. A row without such
        // a prefix, like "'db' must be a whole number", has no colon, so section() returns it
        // whole and only the path is demanded of the log.
        const bool namesEntry = entry.startsWith(QLatin1String("dataSignals["));
        bool logged = false;
        for (const QString &warning : std::as_const(g_warnings))
            logged = logged || (warning.contains(path) && (!namesEntry || warning.contains(entry)));
        if (expectedError != QLatin1String("'dataSignals' holds no signal"))
            QVERIFY2(logged, qPrintable(g_warnings.join('\n')));
    }

    void missingFileIsReported()
    {
        const QString path = m_dir.filePath(QStringLiteral("missing.json"));
        QString error;
        // ignoreMessage() has to come ahead of the call and covers one message, so each parse()
        // gets its own; a warning that doesn't appear fails the test.
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("JsonSignalParser::parse - cannot open file: \"%1\"").arg(path)));
        // The call without an error pointer must work as well, with the log as the only report.
        QVERIFY(JsonSignalParser::parse(path).isEmpty());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot open file")));
        QVERIFY(JsonSignalParser::parse(path, &error).isEmpty());
        QVERIFY2(error.startsWith(QLatin1String("cannot open the file")), qPrintable(error));
    }

private:
    QString writeFile(const QByteArray &contents)
    {
        // The counter goes up ahead of its use, so every call gets a new name and no row reads the
        // file of an earlier one.
        const QString path = m_dir.filePath(QStringLiteral("signals-%1.json").arg(++m_fileCount));
        QFile file(path);
        // A short write counts as a failure, since half a document would make the parser refuse it
        // for the wrong reason. qFatal() ends the whole run.
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
            qFatal("cannot write %s", qPrintable(path));
        // The QFile is destroyed on return, which flushes and closes it, so the caller can read
        // the full contents at once.
        return path;
    }

    QTemporaryDir m_dir;
    int m_fileCount = 0;
};

QTEST_GUILESS_MAIN(JsonSignalParserTest)
#include "tst_jsonsignalparser.moc"
