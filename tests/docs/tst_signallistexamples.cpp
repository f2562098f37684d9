// The example signal lists in examples/signal-lists, each shown in full in docs/signal-lists.md:
// every one is read by the signal-list parser, and what the document says each plug-in makes of its
// example (the columns of a serial line, the fields of a UDP datagram, the values of MQTT messages,
// the reads of S7 data blocks, the list the audio-file plug-in makes) is checked with that plug-in's
// own decoding, so that neither the examples nor the document can drift from the program.
#include "plugins/audiofile/audiofeatures.h"
#include "plugins/mqtt/mqttpayload.h"
#include "plugins/s7/s7readplan.h"
#include "plugins/serial/seriallineparser.h"
#include "plugins/serial/signalreconciler.h"
#include "plugins/common/jsonsignalparser.h"
#include "plugins/sim/simworker.h"
#include "plugins/udp/udpschemadataparser.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

QString examplePath(const QString &fileName)
{
    return QStringLiteral(TANDEMIX_SOURCE_DIR "/examples/signal-lists/") + fileName;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The example's signals; an empty list (and a failed check) when it does not load.
QList<ComSignalConfig> loadExample(const QString &fileName)
{
    QString error;
    const QList<ComSignalConfig> signalList = JsonSignalParser::parse(examplePath(fileName), &error);
    if (!error.isEmpty())
        qWarning().noquote() << fileName << "does not load:" << error;
    return signalList;
}

// The document, for the inputs it shows beside the examples.
QString documentText()
{
    return QString::fromUtf8(readFile(QStringLiteral(TANDEMIX_SOURCE_DIR "/docs/signal-lists.md")));
}

QStringList namesOf(const QList<ComSignalConfig> &signalList)
{
    QStringList names;
    for (const ComSignalConfig &signal : signalList)
        names << signal.dataSignal.name();
    return names;
}

} // namespace

class TestSignalListExamples : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void examplesAreShownInTheDocument();
    void examplesLoad_data();
    void examplesLoad();
    void simulatedValuesStayInTheListedRanges();
    void serialColumnsFollowTheHeaderLine();
    void udpFieldsDecodeFromTheDatagram_data();
    void udpFieldsDecodeFromTheDatagram();
    void mqttSignalsReadTheirMessages();
    void s7SignalsReadTheirDataBlocks();
    void audioFileListIsTheOneThePluginMakes();
};

void TestSignalListExamples::init()
{
    // A warning means an example or the document is off: the test fails on any.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

// Every example appears verbatim in the document, so that what a user copies from it loads.
void TestSignalListExamples::examplesAreShownInTheDocument()
{
    const QString document = documentText();
    QVERIFY(!document.isEmpty());
    const QFileInfoList examples = QDir(examplePath(QString())).entryInfoList({QStringLiteral("*.json")}, QDir::Files);
    QCOMPARE(examples.size(), 7);
    for (const QFileInfo &example : examples) {
        const QString text = QString::fromUtf8(readFile(example.filePath())).trimmed();
        QVERIFY2(!text.isEmpty(), qPrintable(example.fileName()));
        QVERIFY2(document.contains(QStringLiteral("`examples/signal-lists/%1`").arg(example.fileName())),
                 qPrintable(example.fileName() + QStringLiteral(" is not named in the document")));
        QVERIFY2(document.contains(QStringLiteral("```json\n%1\n```").arg(text)),
                 qPrintable(example.fileName() + QStringLiteral(" is not shown in full in the document")));
    }
}

void TestSignalListExamples::examplesLoad_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("types");

    QTest::newRow("simulated") << "simulated.json" << QStringList{"OvenTemperature", "FanSpeed", "DoorOpen"}
                               << QStringList{"float64", "int32", "bool"};
    QTest::newRow("serial") << "serial.json" << QStringList{"Temperature", "Humidity", "Heater"}
                            << QStringList{"float64", "float64", "bool"};
    QTest::newRow("udp") << "udp.json"
                         << QStringList{"Counter", "Pressure", "Temperature", "PumpRunning", "ValveOpen", "Mode", "FlowRate"}
                         << QStringList{"uint32", "float32", "int16", "bool", "bool", "uint8", "float64"};
    QTest::newRow("mqtt") << "mqtt.json"
                          << QStringList{"OvenTemperature", "DoorOpen", "Zone2", "ExhaustFlow", "PartsCount"}
                          << QStringList{"float64", "float64", "float64", "float64", "float64"};
    // S7 type words: "int" is 16 bits wide in a data block, "dint" 32, "real" a float.
    QTest::newRow("s7") << "s7.json" << QStringList{"MotorSpeed", "Setpoint", "RunTime", "Running", "Fault", "TankLevel"}
                        << QStringList{"int16", "float32", "int32", "bool", "bool", "float32"};
    QStringList audioNames{"LevelL", "LevelR", "PeakL", "PeakR", "Correlation", "Centroid", "OnsetStrength", "Beat",
                           "Progress"};
    for (const int hz : {31, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000})
        audioNames << QStringLiteral("Band%1Hz").arg(hz);
    QStringList audioTypes(audioNames.size(), QStringLiteral("float64"));
    audioTypes[7] = QStringLiteral("bool");
    QTest::newRow("audio file") << "audio-file.json" << audioNames << audioTypes;
}

void TestSignalListExamples::examplesLoad()
{
    QFETCH(QString, fileName);
    QFETCH(QStringList, names);
    QFETCH(QStringList, types);
    const QList<ComSignalConfig> signalList = loadExample(fileName);
    QCOMPARE(namesOf(signalList), names);
    QStringList loadedTypes;
    for (const ComSignalConfig &signal : signalList) {
        loadedTypes << dataTypeToString(signal.dataSignal.dataType());
        QVERIFY(signal.dataSignal.minValue() < signal.dataSignal.maxValue());
    }
    QCOMPARE(loadedTypes, types);
}

// The simulated plug-in uses only the signal fields: its values keep to each signal's range, and
// whole numbers for whole-number and true/false types.
void TestSignalListExamples::simulatedValuesStayInTheListedRanges()
{
    const QList<ComSignalConfig> signalList = loadExample(QStringLiteral("simulated.json"));
    QList<DataSignal> dataSignals;
    for (const ComSignalConfig &signal : signalList)
        dataSignals << signal.dataSignal;
    QCOMPARE(dataSignals.size(), 3);
    SimWorker worker;
    worker.setSignals(dataSignals);
    for (int tick = 0; tick < 500; ++tick) {
        for (int i = 0; i < dataSignals.size(); ++i) {
            const double value = worker.generateSmoothedSignal(i);
            QVERIFY(value >= dataSignals.at(i).minValue() && value <= dataSignals.at(i).maxValue());
            if (dataSignals.at(i).valueKind() != ValueKind::Floating)
                QCOMPARE(value, std::trunc(value));
        }
    }
}

// The serial device of the document names its columns in a header line: the columns are matched to
// the list by name, and each data line gives one value per signal.
void TestSignalListExamples::serialColumnsFollowTheHeaderLine()
{
    const QList<ComSignalConfig> signalList = loadExample(QStringLiteral("serial.json"));
    SerialLineParser parser;
    parser.configure(int(signalList.size()), DelimiterMode::Auto, QByteArray());
    const QByteArray device = "temperature,humidity,heater\n21.5,40.2,0\n21.7,40.0,1\n";
    QVERIFY(documentText().contains(QStringLiteral("```\n%1```").arg(QString::fromUtf8(device))));
    const SerialLineParser::ReadResult read = parser.feed(device);
    QCOMPARE(read.discovery, SerialLineParser::ColumnDiscovery::FromHeader);
    const ReconcileResult matched = reconcileSignals(read.columnNames, signalList);
    QCOMPARE(namesOf(matched.comSignals), namesOf(signalList));
    QCOMPARE(matched.comSignals.at(0).dataSignal.unit(), QStringLiteral("°C"));
    QVERIFY(matched.notes.isEmpty());

    QList<QList<double>> samples;
    for (const SerialLineParser::LineResult &line : read.lines) {
        if (line.kind == SerialLineParser::LineKind::Sample)
            samples << line.values;
    }
    QCOMPARE(samples, (QList<QList<double>>{{21.5, 40.2, 0}, {21.7, 40.0, 1}}));
}

// The datagram of the document, in either byte order of the interface.
void TestSignalListExamples::udpFieldsDecodeFromTheDatagram_data()
{
    QTest::addColumn<QString>("byteOrder");
    QTest::addColumn<QString>("datagram");
    QTest::newRow("little-endian") << "Little" << "e8 03 00 00  00 00 20 40  f4 ff  08  02  00 00 00 00 00 80 29 40";
    QTest::newRow("big-endian") << "Big" << "00 00 03 e8  40 20 00 00  ff f4  08  02  40 29 80 00 00 00 00 00";
}

void TestSignalListExamples::udpFieldsDecodeFromTheDatagram()
{
    QFETCH(QString, byteOrder);
    QFETCH(QString, datagram);
    QVERIFY(documentText().contains(datagram));
    UdpConfigData config;
    config.comSignals = loadExample(QStringLiteral("udp.json"));
    config.endianness = byteOrder;
    UdpSchemaDataParser parser;
    parser.setConfig(config);
    QVERIFY(parser.undecodableSignals().isEmpty());
    QCOMPARE(parser.minimumDatagramSize(), 20);
    const QByteArray bytes = QByteArray::fromHex(datagram.toLatin1());
    QCOMPARE(bytes.size(), 20);
    QCOMPARE(parser.decode(bytes), (QList<double>{1000, 2.5, -12, 0, 1, 2, 12.75}));
}

// Two topics: a JSON message whose members the paths pick, and a plain number. The paths are the
// ones the discovery offers for that message, written in either quoting.
void TestSignalListExamples::mqttSignalsReadTheirMessages()
{
    const QList<ComSignalConfig> signalList = loadExample(QStringLiteral("mqtt.json"));
    MqttRouteTable table;
    buildRouteTable(table, signalList);
    QVERIFY2(table.errors.isEmpty(), qPrintable(table.errors.join(QLatin1Char('\n'))));

    const QByteArray message = readFile(examplePath(QStringLiteral("mqtt-oven-message.json")));
    const MqttExtractResult oven = extractSignalValues(table, QStringLiteral("plant/line1/oven"), message);
    QVERIFY(oven.diagnostics.isEmpty());
    QList<QPair<int, double>> values;
    for (const MqttSignalValue &value : oven.values)
        values.append({value.signalIndex, value.value});
    QCOMPARE(values, (QList<QPair<int, double>>{{0, 182.5}, {1, 0.0}, {2, 184.9}, {3, 212.0}}));

    const MqttExtractResult counter = extractSignalValues(table, QStringLiteral("plant/line1/counter"), "1532");
    QCOMPARE(counter.values.size(), 1);
    QCOMPARE(counter.values.first().signalIndex, 4);
    QCOMPARE(counter.values.first().value, 1532.0);

    // The document names the values as the dashboard writes them: a discovered signal is a
    // float64, and the dashboard writes floating values with one decimal.
    QStringList shown;
    for (const auto &[index, value] : values)
        shown << QString::number(value, 'f', 1);
    const QString last = QString::number(counter.values.first().value, 'f', 1);
    const QString sentence = QStringLiteral("the dashboard shows these signals as %1 and %2:").arg(shown.join(QStringLiteral(", ")), last);
    QVERIFY2(documentText().simplified().contains(sentence), qPrintable(sentence));

    // Discovery lists each number of the message (not the operator's name) under a path that
    // leads to the same member as the signal's.
    const std::optional<QJsonValue> document = parseJsonPayload(message);
    QVERIFY(document);
    QList<QList<JsonPathSegment>> offered;
    for (const JsonLeaf &leaf : collectJsonLeaves(*document, 100))
        offered << *parseJsonPath(leaf.path);
    QCOMPARE(offered.size(), 6);
    for (int i = 0; i < 4; ++i)
        QVERIFY2(offered.contains(*parseJsonPath(*signalList.at(i).mqtt->jsonPath)), qPrintable(namesOf(signalList).at(i)));
}

// One read per data block covers its signals; the values are big-endian, a bit counts from the
// least significant bit of its byte.
void TestSignalListExamples::s7SignalsReadTheirDataBlocks()
{
    const QList<ComSignalConfig> signalList = loadExample(QStringLiteral("s7.json"));
    for (const ComSignalConfig &signal : signalList)
        QVERIFY2(isS7Addressable(signal), qPrintable(signal.dataSignal.name()));
    const S7ReadPlan plan = buildReadPlan(signalList);
    QCOMPARE(plan.blocks, (QList<S7ReadBlock>{{10, 0, 11}, {20, 4, 4}}));

    // Bytes 0 to 10 of data block 10 as the document shows them.
    const QString shown = QStringLiteral("fb 50 44 bb 80 00 00 00 0e 10 01");
    QVERIFY(documentText().contains(shown));
    const QByteArray db10 = QByteArray::fromHex(shown.toLatin1());
    QList<double> values;
    for (int i = 0; i < 5; ++i) {
        const S7ValueMapping &mapping = plan.mappings.at(i);
        QCOMPARE(mapping.blockIndex, 0);
        values << decodeValue(reinterpret_cast<const quint8 *>(db10.constData()) + mapping.offset,
                              unsigned(mapping.dataType), unsigned(mapping.bitNumber));
    }
    QCOMPARE(values, (QList<double>{-1200, 1500, 3600, 1, 0}));
    QCOMPARE(plan.mappings.at(5).blockIndex, 1);
    QCOMPARE(plan.mappings.at(5).offset, 0);
}

// The audio-file plug-in reads no file: the example shows the list it makes for the octave layout.
void TestSignalListExamples::audioFileListIsTheOneThePluginMakes()
{
    const QList<ComSignalConfig> example = loadExample(QStringLiteral("audio-file.json"));
    const QList<ComSignalConfig> made = audioSignalList(false);
    QCOMPARE(example.size(), made.size());
    for (qsizetype i = 0; i < made.size(); ++i)
        QCOMPARE(example.at(i).dataSignal, made.at(i).dataSignal);
}

QTEST_GUILESS_MAIN(TestSignalListExamples)
#include "tst_signallistexamples.moc"
