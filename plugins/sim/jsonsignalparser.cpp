/*
 * Turns a signal-list file into signals in stages: a bounded read, JSON parsing, checks on the
 * outer structure, then one pass over the entries. Each stage that fails stores its reason through
 * fail and ends the parse with an empty list. Within the pass a faulty entry does not stop the
 * reading, so the summary can count the faults of the whole file. The signals read so far are
 * thrown away if any fault was found.
 */
#include "jsonsignalparser.h"

#include "core/datatype.h"
#include "core/datasignal.h"

#include <QDebug>
#include <QFile>
#include <QStringList>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <exception>
#include <limits>
#include <optional>

namespace {

// Reads the members of one "dataSignals" entry. A key that is absent or null counts as not given;
// a given value of the wrong JSON type is recorded as a fault of the entry.
class EntryReader
{
public:
    explicit EntryReader(const QJsonObject &object) : m_object(object) {}

    // True for a key whose value is null as well, unlike the typed readers below, which treat null
    // as not given.
    bool isPresent(const QString &key) const { return m_object.contains(key); }

    // An empty answer has two meanings, not given or given with the wrong type, and only faults()
    // tells them apart. Callers must therefore look at faults() before they use what was read; the
    // same holds for number and integer.
    std::optional<QString> text(const QString &key)
    {
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isString()) {
            addFault(QStringLiteral("'%1' must be a text").arg(key));
            return std::nullopt;
        }
        return value.toString();
    }

    std::optional<double> number(const QString &key)
    {
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isDouble()) {
            addFault(QStringLiteral("'%1' must be a number").arg(key));
            return std::nullopt;
        }
        return value.toDouble();
    }

    std::optional<int> integer(const QString &key)
    {
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        const double number = value.toDouble(std::numeric_limits<double>::quiet_NaN());
        // JSON has a single number type, so 16.0 passes as 16, while 2.5 fails because trunc gives
        // 2, and 3000000000 fails the range test. The range has to be checked before the cast
        // below, as converting a double that does not fit into int is undefined.
        if (!value.isDouble() || std::trunc(number) != number
            || number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max()) {
            addFault(QStringLiteral("'%1' must be a whole number").arg(key));
            return std::nullopt;
        }
        return static_cast<int>(number);
    }

    void addFault(const QString &fault) { m_faults.append(fault); }
    const QStringList &faults() const { return m_faults; }

private:
    // Only a reference is kept, so the object must outlive the reader; readEntry declares the
    // object first for that reason. Passing a temporary would leave this dangling.
    const QJsonObject &m_object;
    QStringList m_faults;
};

QString expectedTypes()
{
    return dataTypeNames().join(QStringLiteral(", "));
}

// Builds the protocol parts of an entry. A part is made when one of its keys is present (null
// included); its fields are filled from the keys that are given.
void readProtocolParts(EntryReader &reader, ComSignalConfig &config)
{
    // Remembered because "byteOffset" and "bit" are shared keys: with "db" present they belong to
    // this part, without it to the UDP part at the end. An entry with "db": null still gets this
    // part, with its dbNumber left empty.
    const bool hasDb = reader.isPresent(QStringLiteral("db"));
    if (hasDb) {
        SimaticSignalConfig simatic;
        simatic.dbNumber = reader.integer(QStringLiteral("db"));
        simatic.byteOffset = reader.integer(QStringLiteral("byteOffset"));
        simatic.bitNumber = reader.integer(QStringLiteral("bit"));
        config.simatic = simatic;
    }
    // Either of these two keys brings the part into being. An entry that has only "length" or
    // "factor" gets no such part, and those keys are then not read or type-checked.
    if (reader.isPresent(QStringLiteral("messageId")) || reader.isPresent(QStringLiteral("startBit"))) {
        CanSignalConfig can;
        can.messageId = reader.integer(QStringLiteral("messageId"));
        can.startBit = reader.integer(QStringLiteral("startBit"));
        can.length = reader.integer(QStringLiteral("length"));
        can.byteOrder = reader.text(QStringLiteral("byteOrder"));
        can.factor = reader.number(QStringLiteral("factor"));
        can.offset = reader.number(QStringLiteral("offset"));
        config.can = can;
    }
    if (reader.isPresent(QStringLiteral("topic")) || reader.isPresent(QStringLiteral("jsonPath"))) {
        MqttSignalConfig mqtt;
        mqtt.topic = reader.text(QStringLiteral("topic"));
        mqtt.jsonPath = reader.text(QStringLiteral("jsonPath"));
        config.mqtt = mqtt;
    }
    // This part needs an actual text: a null makes no part, and a value of another type makes no
    // part but records a fault.
    if (const auto uuid = reader.text(QStringLiteral("characteristicUuid"))) {
        BleSignalConfig ble;
        ble.characteristicUuid = *uuid;
        config.ble = ble;
    }
    if (reader.isPresent(QStringLiteral("simulationBehavior")) || reader.isPresent(QStringLiteral("updateRateMs"))) {
        SimSignalConfig sim;
        sim.simulationBehavior = reader.text(QStringLiteral("simulationBehavior"));
        sim.updateRateMs = reader.integer(QStringLiteral("updateRateMs"));
        config.sim = sim;
    }
    // Skipped when "db" is present, so the two keys are read once and a wrong type in them is not
    // reported twice. A "bit" without a "byteOffset" makes no part here.
    if (!hasDb && reader.isPresent(QStringLiteral("byteOffset"))) {
        UdpSignalConfig udp;
        udp.byteOffset = reader.integer(QStringLiteral("byteOffset"));
        udp.bitNumber = reader.integer(QStringLiteral("bit"));
        config.udp = udp;
    }
}

// Reads one entry. Returns nothing and fills faults when the entry cannot be used.
std::optional<ComSignalConfig> readEntry(const QJsonValue &entry, QStringList &faults)
{
    if (!entry.isObject()) {
        faults.append(QStringLiteral("entry is not a JSON object"));
        return std::nullopt;
    }
    const QJsonObject object = entry.toObject();
    EntryReader reader(object);

    // Name and type are read straight from the object because their faults end the entry at once.
    // Without a name later messages could not say which signal they mean, and without a type no
    // signal can be built.
    const QJsonValue nameValue = object.value(QStringLiteral("name"));
    if (!nameValue.isString()) {
        faults.append(QStringLiteral("signal without 'name' field"));
        return std::nullopt;
    }
    const QString name = nameValue.toString().trimmed();
    if (name.isEmpty()) {
        faults.append(QStringLiteral("signal with empty 'name'"));
        return std::nullopt;
    }

    const QJsonValue typeValue = object.value(QStringLiteral("dataType"));
    // A dataType of another JSON type becomes an empty word here, so it is reported in the same
    // way as an absent or blank one.
    const QString typeWord = typeValue.isString() ? typeValue.toString().trimmed() : QString();
    if (typeWord.isEmpty()) {
        faults.append(QStringLiteral("signal \"%1\" has no dataType. Expected one of: %2").arg(name, expectedTypes()));
        return std::nullopt;
    }
    // Entries addressed in an S7 data block may use the S7 type words ("int" is then 16 bits).
    const int dialect = reader.isPresent(QStringLiteral("db")) ? 1 : 0;
    const std::optional<DataType> dataType = dataTypeFromString(typeWord, dialect);
    if (!dataType) {
        faults.append(QStringLiteral("signal \"%1\" has unknown dataType \"%2\". Expected one of: %3")
                          .arg(name, typeWord, expectedTypes()));
        return std::nullopt;
    }

    // A field with the wrong type also falls back to its default here, but that default never
    // reaches a signal: the reader has recorded the fault, and the check below rejects the entry.
    const QString description = reader.text(QStringLiteral("description")).value_or(QString());
    const QString unit = reader.text(QStringLiteral("unit")).value_or(QString());
    const double minValue = reader.number(QStringLiteral("minValue")).value_or(0.0);
    const double maxValue = reader.number(QStringLiteral("maxValue")).value_or(100.0);

    ComSignalConfig config;
    readProtocolParts(reader, config);

    // Checked only after the plain fields and the protocol parts have been read, so one pass
    // reports all their type faults together. A text "unit" given as 5 and a "bit" given as "x"
    // yield two messages, each with the signal's name in front.
    if (!reader.faults().isEmpty()) {
        for (const QString &fault : reader.faults())
            faults.append(QStringLiteral("signal \"%1\": %2").arg(name, fault));
        return std::nullopt;
    }

    // An exception from the builder becomes a fault of this entry, so the remaining entries are
    // still read and parse reports it like the other faults.
    try {
        DataSignalBuilder builder;
        builder.setName(name);
        builder.setDataType(*dataType);
        // A description that is absent, null or empty is stored as a single space.
        builder.setDescription(description.isEmpty() ? QStringLiteral(" ") : description);
        builder.setUnit(unit);
        builder.setMinValue(minValue);
        builder.setMaxValue(maxValue);
        config.dataSignal = builder.build();
    } catch (const std::exception &error) {
        faults.append(QStringLiteral("failed to build DataSignal for \"%1\": %2").arg(name, QString::fromUtf8(error.what())));
        return std::nullopt;
    }
    return config;
}

// Returns the empty list so that parse can store the reason and leave in one statement.
// errorMessage may be null, in which case the reason is dropped.
QList<ComSignalConfig> fail(QString *errorMessage, const QString &reason)
{
    if (errorMessage)
        *errorMessage = reason;
    return {};
}

// Reads at most MaxFileBytes + 1 bytes, so that a file that grows or a device that never ends
// cannot be read without bound.
std::optional<QByteArray> readBounded(const QString &filePath, QString *errorMessage)
{
    const auto tooLarge = [&] {
        // Both %1 places are filled by the single arg call; with the limit of 4 * 1024 * 1024
        // bytes they read 4.
        const QString reason = QStringLiteral("the file is larger than %1 MiB; signal-list files of at most %1 MiB "
                                              "are read")
                                       .arg(JsonSignalParser::MaxFileBytes / (1024 * 1024));
        qWarning().noquote() << "JsonSignalParser::parse - refused" << filePath << "-" << reason;
        fail(errorMessage, reason);
        return std::nullopt;
    };

    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "JsonSignalParser::parse - cannot open file:" << filePath;
        fail(errorMessage, QStringLiteral("cannot open the file (%1)").arg(file.errorString()));
        return std::nullopt;
    }
    // Refuses an ordinary oversized file without loading it. The size reported can be too small,
    // or 0 for a device, which is why the bytes really read are checked again below.
    if (file.size() > JsonSignalParser::MaxFileBytes)
        return tooLarge();
    // The one extra byte tells a file of exactly the limit from a larger one: 4194304 bytes are
    // accepted, while 4194305 bytes come back only if there is more than allowed.
    QByteArray contents = file.read(JsonSignalParser::MaxFileBytes + 1);
    if (contents.size() > JsonSignalParser::MaxFileBytes)
        return tooLarge();
    return contents;
}

// The faults of a refused file: the first few in full, the rest counted.
class FaultSummary
{
public:
    // Counts each fault but stores only the first MaxListedFaults texts, so a file with thousands
    // of faults does not build a huge message.
    void add(const QString &fault)
    {
        if (m_listed.size() < JsonSignalParser::MaxListedFaults)
            m_listed.append(fault);
        ++m_count;
    }
    bool isEmpty() const { return m_count == 0; }
    QString text() const
    {
        QString text = m_listed.join(QStringLiteral("; "));
        // With 5 faults and 3 listed, the text ends in " (and 2 more faults)".
        if (m_count > m_listed.size())
            text += QStringLiteral(" (and %1 more faults)").arg(m_count - m_listed.size());
        return text;
    }

private:
    QStringList m_listed;
    qsizetype m_count = 0;
};

} // namespace

QList<ComSignalConfig> JsonSignalParser::parse(const QString &filePath, QString *errorMessage)
{
    // Cleared first so that a successful parse leaves no reason from an earlier call in the
    // caller's string.
    if (errorMessage)
        errorMessage->clear();

    const std::optional<QByteArray> contents = readBounded(filePath, errorMessage);
    // readBounded has already logged the failure and stored the reason, so nothing is added here.
    if (!contents)
        return {};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*contents, &parseError);

    if (parseError.error != QJsonParseError::NoError) {
        const QString reason = QStringLiteral("%1 at offset %2").arg(parseError.errorString()).arg(parseError.offset);
        qWarning() << "JsonSignalParser::parse - JSON parse error in" << filePath << ":" << reason;
        return fail(errorMessage, QStringLiteral("not valid JSON: %1").arg(reason));
    }
    if (!document.isObject()) {
        qWarning() << "JsonSignalParser::parse - root element is not a JSON object:" << filePath;
        return fail(errorMessage, QStringLiteral("the root element is not a JSON object"));
    }
    const QJsonValue signalsValue = document.object().value(QStringLiteral("dataSignals"));
    // An absent key gives an undefined value, which is not an array either, so this one test
    // covers both a missing and a mistyped "dataSignals".
    if (!signalsValue.isArray()) {
        qWarning() << "JsonSignalParser::parse - 'dataSignals' array not found in:" << filePath;
        return fail(errorMessage, QStringLiteral("no 'dataSignals' array"));
    }

    const QJsonArray entries = signalsValue.toArray();
    // Tested before the reserve below, so the memory set aside is bounded by MaxSignals and not by
    // the file.
    if (entries.size() > MaxSignals) {
        const QString reason = QStringLiteral("'dataSignals' holds %1 entries; at most %2 signals are read")
                                       .arg(entries.size())
                                       .arg(MaxSignals);
        qWarning().noquote() << "JsonSignalParser::parse - refused" << filePath << "-" << reason;
        return fail(errorMessage, reason);
    }

    QList<ComSignalConfig> result;
    result.reserve(entries.size());
    FaultSummary faults;
    QStringList entryFaults;
    for (qsizetype index = 0, count = entries.size(); index < count; ++index) {
        entryFaults.clear();
        // readEntry must add at least one fault whenever it returns nothing. The faults are the
        // only trace of a dropped entry, so without one the list would be handed back with a
        // signal missing.
        if (auto config = readEntry(entries.at(index), entryFaults)) {
            result.append(std::move(*config));
            continue;
        }
        // The index is zero-based, so "dataSignals[3]" is the fourth entry. It also identifies
        // entries whose fault text has no signal name.
        for (const QString &fault : std::as_const(entryFaults))
            faults.add(QStringLiteral("dataSignals[%1]: %2").arg(index).arg(fault));
    }

    if (!faults.isEmpty()) {
        const QString reason = faults.text();
        qWarning().noquote() << "JsonSignalParser::parse - rejected" << filePath << "- no signal loaded:" << reason;
        return fail(errorMessage, reason);
    }
    // Reached with an empty result only when the array itself was empty, because an entry has by
    // now either been appended or caused a fault.
    if (result.isEmpty())
        return fail(errorMessage, QStringLiteral("'dataSignals' holds no signal"));
    return result;
}
