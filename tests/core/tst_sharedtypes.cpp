/*
 * Checks that the value types shared by the core, QML and other threads keep their contents
 * through each form they travel in. Signals are built by a builder, then sent through a data
 * stream, a DTO and JSON text; results, sessions and configurations are copied through the
 * meta-type registered under their name. The tests share only constant input and two helpers, so
 * they do not depend on each other's order. A test that looks a type up by name has to call
 * registerSharedMetaTypes() first, because the lookup finds nothing before that.
 */
#include "core/cominterface.h"
#include "core/comsignalconfig.h"
#include "core/databatch.h"
#include "core/datasignal.h"
#include "core/datasignaldto.h"
#include "core/enums.h"
#include "core/loggingsession.h"
#include "core/metatypes.h"
#include "core/result.h"
#include "core/sessiondetailsdto.h"
#include "tests/support/testsignals.h"

#include <QDataStream>
#include <QJsonDocument>
#include <QTest>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// The signal of most checks here, in the data type each check needs.
const TestSignals::SignalForm OilTemperature =
        TestSignals::SignalForm().description(QStringLiteral("Oil temperature")).unit(QStringLiteral("°C")).range(0.0, 100.0);

// Text that is no JSON object yields an empty object rather than an error, so a mistyped literal
// in a test behaves like "{}".
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// A copy made as queued calls and QML make one: through the type registered under that name.
template <typename T>
T copyByName(const char *name, const T &value)
{
    // The lookup takes the spelling at run time, as a queued call does. The second half of the
    // check below matters as well: a name registered for a different type would make the cast
    // further down read the wrong object.
    const QMetaType type = QMetaType::fromName(name);
    if (!type.isValid() || type != QMetaType::fromType<T>()) {
        qWarning("%s is not registered under its name", name);
        // QVERIFY and QCOMPARE return without a value when they fail, so they cannot be used in a
        // function that returns T. The mismatch is reported as a warning and a default value goes
        // back to the caller.
        return T();
    }
    // create() copy-constructs a new object on the heap from the given value. The caller owns it,
    // so the result is copied out before destroy() runs the destructor and frees the memory.
    void *copy = type.create(&value);
    T result = *static_cast<T *>(copy);
    type.destroy(copy);
    return result;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself:
// it fills the table that the slot of the same name then runs through once per row.
class TestSharedTypes : public QObject
{
    Q_OBJECT

private slots:
    void builder_data();
    void builder();
    void defaultSignal();
    void signalEqualityWithNaN();
    void signalStreamRoundTrip();
    void signalStreamUnknownTypeReadsAsFloat64();
    void dtoFromAndToSignal();
    void dtoToJson();
    void dtoFromJson_data();
    void dtoFromJson();
    void dtoJsonRoundTrip();
    void protocolPartsKeepAbsentApartFromZero();
    void result();
    void records();
    void registrationByName_data();
    void registrationByName();
};

// Which setters to call, as letters: n name, t data type, d description, u unit, l limits.
void TestSharedTypes::builder_data()
{
    // An empty error column means that build() has to succeed. Any other text is the exact message
    // of the exception expected for that row.
    QTest::addColumn<QString>("setters");
    QTest::addColumn<QString>("error");

    QTest::newRow("all six") << "ntdul" << QString();
    // What counts is whether a setter was called, not what it was given: the test passes a null
    // string for both name and description, and build() still succeeds. Unit and limits are
    // optional and left out here.
    QTest::newRow("empty name and description count as given") << "ntd" << QString();
    QTest::newRow("no description") << "ntul" << "DataSignal description is required";
    QTest::newRow("no data type") << "ndul" << "DataSignal dataType is required";
    QTest::newRow("no name") << "tdul" << "DataSignal name is required";
    // With two required fields missing, only one message can be thrown. This row fixes the order
    // of the checks: name comes before data type.
    QTest::newRow("neither name nor type: name first") << "dul" << "DataSignal name is required";
    QTest::newRow("nothing") << "" << "DataSignal name is required";
}

void TestSharedTypes::builder()
{
    QFETCH(QString, setters);
    QFETCH(QString, error);

    // The builder is new for each row, so a field set for one row cannot satisfy the
    // required-field check of the next.
    DataSignalBuilder builder;
    if (setters.contains(QLatin1Char('n')))
        builder.setName(QString());
    if (setters.contains(QLatin1Char('t')))
        builder.setDataType(DataType::UInt16);
    if (setters.contains(QLatin1Char('d')))
        builder.setDescription(QString());
    if (setters.contains(QLatin1Char('u')))
        builder.setUnit(QStringLiteral("bar"));
    if (setters.contains(QLatin1Char('l')))
        builder.setMinValue(-1.5).setMaxValue(2.5);

    // Both outcomes are covered in both directions. If build() returns although an error was
    // expected, the QVERIFY2 fails; if it throws although none was expected, the catch block
    // compares the message with an empty string and fails.
    try {
        const DataSignal signal = builder.build();
        QVERIFY2(error.isEmpty(), "build() should have thrown");
        QCOMPARE(signal.dataType(), DataType::UInt16);
        // The kind is never given to the builder; it follows from UInt16.
        QCOMPARE(signal.valueKind(), ValueKind::Integer);
        // Optional fields that were not set fall back to an empty unit and limits of 0. For "ntd"
        // that means "", 0.0 and 0.0; for "ntdul" it means "bar", -1.5 and 2.5.
        QCOMPARE(signal.unit(), setters.contains(QLatin1Char('u')) ? QStringLiteral("bar") : QString());
        QCOMPARE(signal.minValue(), setters.contains(QLatin1Char('l')) ? -1.5 : 0.0);
        QCOMPARE(signal.maxValue(), setters.contains(QLatin1Char('l')) ? 2.5 : 0.0);
    } catch (const std::runtime_error &e) {
        QCOMPARE(QString::fromUtf8(e.what()), error);
    }
}

// A default signal stands for "no such signal" (what lookups return and callers test by its empty
// name): it is no built signal, it stays itself through every form it travels in, and QML reads its
// properties in order, with the kind derived from the type.
void TestSharedTypes::defaultSignal()
{
    // Needed before copyByName(), which finds the type only by its registered name.
    registerSharedMetaTypes();
    const DataSignal none;
    QVERIFY(none.name().isEmpty());
    QVERIFY(none != OilTemperature.typed(DataType::Bool).range(0.0, 0.0).dataSignal(QStringLiteral("x")));
    QCOMPARE(copyByName("DataSignal", none), none);

    // The inner scope ends the writing stream before the same bytes are opened for reading.
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << none;
    }
    QDataStream in(bytes);
    // The target starts out with a name, a unit and limits of its own. If reading skipped a field
    // instead of overwriting it, the old value would remain and the comparison with the default
    // signal would fail.
    DataSignal streamed = OilTemperature.typed(DataType::Float32).dataSignal(QStringLiteral("x"));
    in >> streamed;
    QCOMPARE(streamed, none);
    // The way back from a DTO accepts the empty name as it is, so the test for "no such signal"
    // still works after the conversion.
    QCOMPARE(DataSignalDto(none).toDataSignal().name(), QString());

    const QMetaObject &meta = DataSignal::staticMetaObject;
    QStringList names;
    // Starting at propertyOffset() leaves out anything inherited. The comparison below covers
    // names and order, so adding, renaming or moving a property of DataSignal has to be matched
    // here.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        names << QString::fromLatin1(meta.property(i).name());
    QCOMPARE(names, (QStringList{"name", "dataType", "valueKind", "description", "unit", "minValue", "maxValue"}));
    const QMetaProperty kind = meta.property(meta.indexOfProperty("valueKind"));
    // readOnGadget() reads through a plain pointer, since a gadget is no QObject. The second read,
    // on a Float32 signal, shows that the kind changes with the type and is not a fixed value.
    QCOMPARE(kind.readOnGadget(&none).value<ValueKind>(), ValueKind::Boolean);
    const DataSignal floating = OilTemperature.typed(DataType::Float32).dataSignal(QStringLiteral("x"));
    QCOMPARE(kind.readOnGadget(&floating).value<ValueKind>(), ValueKind::Floating);
}

// Equality compares the fields by value, and the limits by the rules for floating-point numbers,
// where NaN is unequal to everything, itself included. A signal with a NaN limit is therefore not
// even equal to its own copy.
void TestSharedTypes::signalEqualityWithNaN()
{
    const DataSignal a = OilTemperature.typed(DataType::Float64).dataSignal(QStringLiteral("t"));
    QCOMPARE(a, OilTemperature.typed(DataType::Float64).dataSignal(QStringLiteral("t")));
    QVERIFY(a != OilTemperature.typed(DataType::Float32).dataSignal(QStringLiteral("t")));
    QVERIFY(a != OilTemperature.typed(DataType::Float64).range(0.0, 99.0).dataSignal(QStringLiteral("t")));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const DataSignal withNaN = OilTemperature.typed(DataType::Float64).range(nan, 100.0).dataSignal(QStringLiteral("t"));
    const DataSignal copy = withNaN;
    // Written as a negated == rather than != so that operator== itself is what gets tested.
    QVERIFY(!(withNaN == OilTemperature.typed(DataType::Float64).range(nan, 100.0).dataSignal(QStringLiteral("t"))));
    // A shortcut in operator== that treats a copy as equal without looking at its fields would
    // break this line.
    QVERIFY(!(copy == withNaN));
}

void TestSharedTypes::signalStreamRoundTrip()
{
    // The limits are doubles and are not clamped to the data type: -5 is below and 5e9 above what
    // a uint32 can hold (0 to 4294967295), yet both have to come back. 1e300 would overflow a
    // 32-bit float, and the last entry carries an empty name.
    const QList<DataSignal> signalList{OilTemperature.typed(DataType::Bool).range(0, 1).dataSignal(QStringLiteral("a")),
                                       OilTemperature.typed(DataType::UInt32).range(-5, 5e9).dataSignal(QStringLiteral("b")),
                                       OilTemperature.typed(DataType::Float64).range(-1e300, 1e300).dataSignal(QString())};
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << signalList;
    }
    QDataStream in(bytes);
    QList<DataSignal> back;
    in >> back;
    // Reading past the end sets the stream's status instead of throwing, so the status is checked
    // before the values.
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(back, signalList);

    // The wire layout: name, type name, description, unit, min, max.
    QByteArray expected;
    {
        // The expected bytes are written field by field, without using the signal's own operator.
        // The data type crosses as text, not as its enum number, and the value kind is not written
        // because it can be derived from the type. A change of field order or of a type name
        // breaks the comparison, even where writing and reading still agree with each other.
        QDataStream out(&expected, QIODevice::WriteOnly);
        out << QStringLiteral("b") << QStringLiteral("uint32") << QStringLiteral("Oil temperature")
            << QStringLiteral("°C") << -5.0 << 5e9;
    }
    QByteArray single;
    {
        QDataStream out(&single, QIODevice::WriteOnly);
        out << signalList.at(1);
    }
    QCOMPARE(single, expected);
}

// An unknown type name does not stop the reading. The signal falls back to Float64 and the fields
// after the type are still taken in order, which the maximum of 2.0, the last field written,
// shows.
void TestSharedTypes::signalStreamUnknownTypeReadsAsFloat64()
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << QStringLiteral("p") << QStringLiteral("complex") << QStringLiteral("d") << QStringLiteral("u") << 1.0 << 2.0;
    }
    QDataStream in(bytes);
    // A default signal has the kind Boolean, so the Float64 checked below can only come from the
    // reading.
    DataSignal signal;
    in >> signal;
    QCOMPARE(signal.name(), QStringLiteral("p"));
    QCOMPARE(signal.dataType(), DataType::Float64);
    QCOMPARE(signal.maxValue(), 2.0);
}

void TestSharedTypes::dtoFromAndToSignal()
{
    const DataSignal signal = OilTemperature.typed(DataType::Int32).range(-10, 8000).dataSignal(QStringLiteral("rpm"));
    const DataSignalDto dto(signal);
    // A signal carries no id, so a DTO made from one starts with -1, the same value a default DTO
    // has.
    QCOMPARE(dto.id(), -1);
    QVERIFY(dto.customProperties().isEmpty());
    QCOMPARE(dto.name(), QStringLiteral("rpm"));
    QCOMPARE(dto.toDataSignal(), signal);

    // The defaults differ between the two classes: an empty DTO is Float64, while a default
    // DataSignal reads as Boolean.
    const DataSignalDto fresh;
    QCOMPARE(fresh.id(), -1);
    QCOMPARE(fresh.dataType(), DataType::Float64);
    QCOMPARE(fresh.toDataSignal().dataType(), DataType::Float64); // never throws, even when empty
}

void TestSharedTypes::dtoToJson()
{
    DataSignalDto dto(OilTemperature.typed(DataType::UInt8).range(1, 2).dataSignal(QStringLiteral("rpm")));
    dto.setId(7);
    // The key "unit" collides with the signal's own unit on purpose. "°C" is written first in
    // effect and "1/min" replaces it, while "color" collides with nothing and is simply added.
    dto.setCustomProperties(parse(R"({"unit": "1/min", "color": "#ff0000"})"));
    const QJsonObject json = dto.toJson();
    // Custom properties win over the signal's own fields; id and name stay out.
    QCOMPARE(json, parse(R"({"dataType": "uint8", "description": "Oil temperature", "unit": "1/min",
                             "minValue": 1, "maxValue": 2, "color": "#ff0000"})"));

    // 9 lies just outside the values 0 to 8 that the round trip below runs through. Converting it
    // gives no type name, and the conversion still returns normally.
    dto.setDataType(static_cast<DataType>(9));
    QCOMPARE(dto.toJson().value(QStringLiteral("dataType")).toString(), QString());
}

void TestSharedTypes::dtoFromJson_data()
{
    // The first column is the input; the others hold what the DTO should contain afterwards.
    // Custom properties are given as JSON text and compared as objects, so the order of their keys
    // does not matter.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<DataType>("dataType");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("minValue");
    QTest::addColumn<double>("maxValue");
    QTest::addColumn<QByteArray>("custom");

    // The starting DTO has type Bool, description "old", unit "old", limits -1 and 1.
    QTest::newRow("padded mixed-case type, unit and one extra key")
        << QByteArray(R"({"dataType": " InT16 ", "unit": "V", "scale": 2})")
        << DataType::Int16 << "old" << "V" << -1.0 << 1.0 << QByteArray(R"({"scale": 2})");
    // A type that is present but not understood resets the DTO to Float64. It does not keep the
    // previous Bool, as an absent key would.
    QTest::newRow("unknown type name") << QByteArray(R"({"dataType": "complex"})")
                                       << DataType::Float64 << "old" << "old" << -1.0 << 1.0 << QByteArray("{}");
    // A number is not taken as an enum value, even if it lies in the enum's range.
    QTest::newRow("type is no string") << QByteArray(R"({"dataType": 3})")
                                       << DataType::Float64 << "old" << "old" << -1.0 << 1.0 << QByteArray("{}");
    QTest::newRow("s7 word is not a type here") << QByteArray(R"({"dataType": "lreal"})")
                                                << DataType::Float64 << "old" << "old" << -1.0 << 1.0 << QByteArray("{}");
    QTest::newRow("generic word") << QByteArray(R"({"dataType": "int"})")
                                  << DataType::Int32 << "old" << "old" << -1.0 << 1.0 << QByteArray("{}");
    // A key that is present with the wrong kind of value overwrites the field with an empty string
    // or 0. Nothing is converted: the text "3" gives 0.0, not 3.0.
    QTest::newRow("wrong value types") << QByteArray(R"({"description": 5, "unit": null, "minValue": "3", "maxValue": true})")
                                       << DataType::Bool << "" << "" << 0.0 << 0.0 << QByteArray("{}");
    // Absent keys leave their fields alone, but the custom properties are always replaced, so the
    // "stale" entry set by the test disappears.
    QTest::newRow("empty object keeps fields, clears custom") << QByteArray("{}")
                                                              << DataType::Bool << "old" << "old" << -1.0 << 1.0 << QByteArray("{}");
    // Only the DTO's own id and name are out of reach for the JSON. The keys are not dropped: they
    // end up among the custom properties like any unknown key.
    QTest::newRow("id and name are custom keys here") << QByteArray(R"({"id": 4, "name": "n", "minValue": 0.5})")
                                                      << DataType::Bool << "old" << "old" << 0.5 << 1.0
                                                      << QByteArray(R"({"id": 4, "name": "n"})");
}

void TestSharedTypes::dtoFromJson()
{
    QFETCH(QByteArray, json);
    QFETCH(DataType, dataType);
    QFETCH(QString, description);
    QFETCH(QString, unit);
    QFETCH(double, minValue);
    QFETCH(double, maxValue);
    QFETCH(QByteArray, custom);

    // Each field gets a value that differs from the default, so a field that was kept can be told
    // from one that was reset: a kept minimum is -1, a reset one is 0.
    DataSignalDto dto;
    dto.setId(12);
    dto.setName(QStringLiteral("kept"));
    dto.setDataType(DataType::Bool);
    dto.setDescription(QStringLiteral("old"));
    dto.setUnit(QStringLiteral("old"));
    dto.setMinValue(-1);
    dto.setMaxValue(1);
    dto.setCustomProperties(parse(R"({"stale": true})"));

    dto.fromJson(QJsonDocument::fromJson(json).object());
    // Expected to be the same in all rows, including the one whose JSON has an id of 4 and the
    // name "n".
    QCOMPARE(dto.id(), 12);
    QCOMPARE(dto.name(), QStringLiteral("kept"));
    QCOMPARE(dto.dataType(), dataType);
    QCOMPARE(dto.description(), description);
    QCOMPARE(dto.unit(), unit);
    QCOMPARE(dto.minValue(), minValue);
    QCOMPARE(dto.maxValue(), maxValue);
    QCOMPARE(dto.customProperties(), QJsonDocument::fromJson(custom).object());
}

void TestSharedTypes::dtoJsonRoundTrip()
{
    // Covers the enum values 0 to 8 through their text names. A type added after 8 is not tested
    // until this bound is raised.
    for (int type = 0; type <= 8; ++type) {
        DataSignalDto original(OilTemperature.typed(static_cast<DataType>(type)).range(-0.25, 1e12).dataSignal(QStringLiteral("s")));
        original.setCustomProperties(parse(R"({"color": "#00ff00", "nested": {"a": [1, 2]}})"));
        // Through text, as the database stores it.
        const QByteArray text = QJsonDocument(original.toJson()).toJson(QJsonDocument::Compact);
        DataSignalDto back;
        back.fromJson(QJsonDocument::fromJson(text).object());
        // Compared field by field because id and name are not part of the JSON: the DTO read back
        // has an empty name while the original is called "s".
        QCOMPARE(back.dataType(), original.dataType());
        QCOMPARE(back.description(), original.description());
        QCOMPARE(back.unit(), original.unit());
        QCOMPARE(back.minValue(), original.minValue());
        QCOMPARE(back.maxValue(), original.maxValue());
        QCOMPARE(back.customProperties(), original.customProperties());
    }
}

// Three states have to stay distinct: no part at all, a part whose fields are all unset, and a
// part with the value 0. If 0 were treated as unset, a signal at byte offset 0 would look like one
// without an offset.
void TestSharedTypes::protocolPartsKeepAbsentApartFromZero()
{
    ComSignalConfig absent;
    QVERIFY(!absent.simatic && !absent.udp && !absent.mqtt && !absent.can && !absent.ble && !absent.sim);

    ComSignalConfig zero = absent;
    zero.udp = UdpSignalConfig{0, std::nullopt};
    ComSignalConfig emptyPart = absent;
    emptyPart.udp = UdpSignalConfig{};
    QVERIFY(zero != absent);
    QVERIFY(zero != emptyPart);
    QVERIFY(emptyPart != absent);

    // A copy travels whole through a QVariant, as it does across queued connections.
    ComSignalConfig full;
    full.dataSignal = OilTemperature.typed(DataType::Float32).dataSignal(QStringLiteral("level"));
    full.mqtt = MqttSignalConfig{QStringLiteral("plant/level"), QStringLiteral("$.value")};
    full.can = CanSignalConfig{0x101, 8, 16, QStringLiteral("little"), 0.1, std::nullopt};
    full.sim = SimSignalConfig{QStringLiteral("sine"), 100};
    // The list mixes a configuration with several parts and one holding only the offset 0, so the
    // comparison covers the order as well as the difference between 0 and unset.
    const QVariant carried = QVariant::fromValue(QList<ComSignalConfig>{full, zero});
    QCOMPARE(carried.value<QList<ComSignalConfig>>(), (QList<ComSignalConfig>{full, zero}));
}

// A command's outcome travels to QML and through queued calls by value: a failure keeps its
// reason for the user, and an outcome made without arguments is a success without a message.
void TestSharedTypes::result()
{
    registerSharedMetaTypes();
    const Result failed = Result::failure(QStringLiteral("Session name is empty."));
    const Result copied = copyByName("Result", failed);
    QVERIFY(!copied);
    QCOMPARE(copied.message(), QStringLiteral("Session name is empty."));
    // The list type is looked up under a name of its own; finding "Result" does not imply finding
    // "QList<Result>". The default entry stands next to a failed one to show that each keeps its
    // own state.
    const QList<Result> list = copyByName("QList<Result>", QList<Result>{Result(), failed});
    QCOMPARE(list.size(), 2);
    QVERIFY(list.at(0));
    QCOMPARE(list.at(0).message(), QString());
    QCOMPARE(list.at(1).message(), failed.message());
    // QML reads it through its gadget properties.
    const QMetaObject &meta = Result::staticMetaObject;
    QCOMPARE(meta.property(meta.indexOfProperty("message")).readOnGadget(&copied).toString(),
             QStringLiteral("Session name is empty."));
    // Property reads go by name, as QML does, so renaming a property breaks this even if the C++
    // accessors stay.
    QCOMPARE(meta.property(meta.indexOfProperty("isSuccess")).readOnGadget(&copied).toBool(), false);
}

// A session travels to QML and between threads by value: everything it holds arrives, interfaces in
// order; its logging configuration is replaced whole, never merged.
void TestSharedTypes::records()
{
    registerSharedMetaTypes();
    // Each field that is compared later gets a non-default value, so one that is lost in the copy
    // shows up.
    LoggingConfig config;
    config.enabled = true;
    config.filePath = QStringLiteral("/tmp/logs");
    config.selectedSignals = {QStringLiteral("a")};
    config.sessionId = QStringLiteral("2f1c0e9a-0000-4000-8000-000000000001");
    config.sessionStart = QDateTime::fromSecsSinceEpoch(1700000000);
    config.deviceId = QStringLiteral("bench-pc");

    QList<ComInterface> interfaces;
    for (const char *name : {"Demo", "Line"}) {
        ComInterface com;
        // The size is read before the interface is appended, so the ids are 7 and 8. Different ids
        // and names make a swapped order visible.
        com.setId(int(interfaces.size()) + 7);
        com.setPluginType(QStringLiteral("Simulated"));
        com.setInstanceName(QLatin1String(name));
        com.setConfiguration(parse(R"({"updateRate": 20})"));
        com.setDataSignals({DataSignalDto(OilTemperature.typed(DataType::Float64).dataSignal(QStringLiteral("t")))});
        interfaces << com;
    }
    SessionDetailsDto session(3, QStringLiteral("Default"), QDateTime::fromSecsSinceEpoch(1), interfaces);
    session.setLoggingConfig(config);

    const SessionDetailsDto arrived = copyByName("SessionDetailsDto", session);
    QCOMPARE(arrived.id(), 3);
    QCOMPARE(arrived.name(), QStringLiteral("Default"));
    QCOMPARE(arrived.createdAt(), QDateTime::fromSecsSinceEpoch(1));
    QCOMPARE(arrived.interfaces().size(), 2);
    for (int i = 0; i < 2; ++i) {
        const ComInterface &com = arrived.interfaces().at(i);
        QCOMPARE(com.id(), interfaces.at(i).id());
        QCOMPARE(com.instanceName(), interfaces.at(i).instanceName());
        QCOMPARE(com.configuration(), interfaces.at(i).configuration());
        QCOMPARE(com.dataSignals().size(), 1);
        QCOMPARE(com.dataSignals().first().toDataSignal(), OilTemperature.typed(DataType::Float64).dataSignal(QStringLiteral("t")));
    }
    const LoggingConfig arrivedConfig = arrived.loggingConfig();
    QVERIFY(arrivedConfig.enabled);
    QCOMPARE(arrivedConfig.filePath, config.filePath);
    QCOMPARE(arrivedConfig.selectedSignals, config.selectedSignals);
    QCOMPARE(arrivedConfig.sessionId, config.sessionId);
    QCOMPARE(arrivedConfig.sessionStart, config.sessionStart);
    QCOMPARE(arrivedConfig.deviceId, config.deviceId);

    // Only the path is set here. The session id, device id and selected signals of the earlier
    // configuration have to be gone afterwards; a merge would leave them in place.
    LoggingConfig other;
    other.filePath = QStringLiteral("/data");
    session.setLoggingConfig(other);
    QCOMPARE(session.loggingConfig().filePath, QStringLiteral("/data"));
    QVERIFY(session.loggingConfig().sessionId.isEmpty());
    QVERIFY(session.loggingConfig().deviceId.isEmpty());
    QVERIFY(session.loggingConfig().selectedSignals.isEmpty());

    // A running session has no end time, which is expressed by a null QDateTime, and its status is
    // passed as the enum's integer value.
    const LoggingSession running(config.sessionId, 3, QStringLiteral("Run 1"), config.sessionStart, QDateTime(),
                                 int(Enums::LoggingSessionStatus::Active), QString(), config,
                                 {{QStringLiteral("rig"), QStringLiteral("A")}}, QString());
    // LoggingSession is not among the names listed in registrationByName_data(), so this lookup is
    // what checks its registration.
    const LoggingSession copiedRun = copyByName("LoggingSession", running);
    QVERIFY(!copiedRun.endTime().isValid());
    QCOMPARE(copiedRun.loggingConfig().filePath, config.filePath);
    QCOMPARE(copiedRun.tags().value(QStringLiteral("rig")), QStringLiteral("A"));
}

void TestSharedTypes::registrationByName_data()
{
    // The name doubles as the row's label. The map type is written without a blank after the
    // comma, which is how Qt normalizes type names.
    QTest::addColumn<QByteArray>("name");
    for (const char *name : {"DataSignalDto", "QList<DataSignalDto>", "ComInterface", "QList<ComInterface>",
                             "SessionDetailsDto", "QList<DataSignal>", "DataSignalMap", "DataType", "ValueKind",
                             "ComSignalConfig", "QList<ComSignalConfig>", "QMap<QString,QList<ComSignalConfig>>",
                             "DataSample", "DataBatch", "RawFrame", "DiscoveredItem", "Result", "QList<Result>",
                             "LoggingConfig", "Enums::ComState", "Enums::NotificationSeverity"})
        QTest::newRow(name) << QByteArray(name);
}

void TestSharedTypes::registrationByName()
{
    QFETCH(QByteArray, name);
    // Runs once per row, so registering the same types again has to be harmless.
    registerSharedMetaTypes();
    const QMetaType type = QMetaType::fromName(name);
    QVERIFY2(type.isValid(), name.constData());
    // A value made by name is usable as the type itself.
    QVariant value(type);
    // The variant is built from the meta-type alone and holds a default-constructed value, so this
    // checks more than the name: the type has to be constructible without arguments.
    QVERIFY(value.isValid());
    // A valid lookup only proves that some type has this name. This row also checks that it is the
    // type C++ code knows as DataSignalMap.
    if (name == "DataSignalMap")
        QCOMPARE(type, QMetaType::fromType<DataSignalMap>());
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include that follows is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSharedTypes)
#include "tst_sharedtypes.moc"
