#include "storage/sqlitedataaccessimpl.h"

#include "core/datatype.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <optional>

namespace {

// A field of a protocol part as a bound value: the value when set, else a NULL of the column's type.
template<typename T>
QVariant boundOptional(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant(QMetaType::fromType<T>());
}

template<typename T>
std::optional<T> columnOptional(const QSqlQuery &query, const QString &column)
{
    const QVariant value = query.value(column);
    if (value.isNull())
        return std::nullopt;
    return value.value<T>();
}

std::optional<int> intColumn(const QSqlQuery &query, const char *column)
{
    return columnOptional<int>(query, QLatin1String(column));
}

std::optional<double> doubleColumn(const QSqlQuery &query, const char *column)
{
    return columnOptional<double>(query, QLatin1String(column));
}

std::optional<QString> textColumn(const QSqlQuery &query, const char *column)
{
    return columnOptional<QString>(query, QLatin1String(column));
}

void bindProtocolColumns(QSqlQuery &insert, const ComSignalConfig &signal)
{
    const std::optional<int> noInt;
    const std::optional<double> noDouble;
    const std::optional<QString> noText;

    // One byte position column serves both the S7 and the UDP part; a signal never has both.
    std::optional<int> byteOffset;
    if (signal.udp)
        byteOffset = signal.udp->byteOffset;
    else if (signal.simatic)
        byteOffset = signal.simatic->byteOffset;
    std::optional<int> bitNumber;
    if (signal.simatic)
        bitNumber = signal.simatic->bitNumber;
    else if (signal.udp)
        bitNumber = signal.udp->bitNumber;

    insert.addBindValue(boundOptional(byteOffset));
    insert.addBindValue(boundOptional(signal.simatic ? signal.simatic->dbNumber : noInt));
    insert.addBindValue(boundOptional(bitNumber));
    insert.addBindValue(boundOptional(signal.can ? signal.can->messageId : noInt));
    insert.addBindValue(boundOptional(signal.can ? signal.can->startBit : noInt));
    insert.addBindValue(boundOptional(signal.can ? signal.can->length : noInt));
    insert.addBindValue(boundOptional(signal.can ? signal.can->byteOrder : noText));
    insert.addBindValue(boundOptional(signal.can ? signal.can->factor : noDouble));
    insert.addBindValue(boundOptional(signal.can ? signal.can->offset : noDouble));
    insert.addBindValue(boundOptional(signal.mqtt ? signal.mqtt->topic : noText));
    insert.addBindValue(boundOptional(signal.mqtt ? signal.mqtt->jsonPath : noText));
    insert.addBindValue(boundOptional(signal.ble ? signal.ble->characteristicUuid : noText));
    insert.addBindValue(boundOptional(signal.sim ? signal.sim->simulationBehavior : noText));
    insert.addBindValue(boundOptional(signal.sim ? signal.sim->updateRateMs : noInt));
}

ComSignalConfig signalFromRow(const QSqlQuery &row)
{
    ComSignalConfig signal;
    signal.dataSignal = DataSignalBuilder()
                            .setName(row.value(QStringLiteral("name")).toString())
                            .setDescription(row.value(QStringLiteral("description")).toString())
                            .setUnit(row.value(QStringLiteral("unit")).toString())
                            .setDataType(dataTypeFromString(row.value(QStringLiteral("data_type")).toString())
                                             .value_or(DataType::Float64))
                            .setMinValue(row.value(QStringLiteral("min_value")).toDouble())
                            .setMaxValue(row.value(QStringLiteral("max_value")).toDouble())
                            .build();

    const std::optional<int> dbNumber = intColumn(row, "db_number");
    const std::optional<int> byteOffset = intColumn(row, "byte_offset");
    const std::optional<int> bitNumber = intColumn(row, "bit_number");
    if (dbNumber) {
        signal.simatic = SimaticSignalConfig{dbNumber, byteOffset, bitNumber};
    } else if (byteOffset) {
        signal.udp = UdpSignalConfig{byteOffset, bitNumber};
    }

    if (const std::optional<int> messageId = intColumn(row, "message_id")) {
        signal.can = CanSignalConfig{messageId,
                                     intColumn(row, "start_bit"),
                                     intColumn(row, "sig_length"),
                                     textColumn(row, "byte_order"),
                                     doubleColumn(row, "factor"),
                                     doubleColumn(row, "sig_offset")};
    }

    const std::optional<QString> topic = textColumn(row, "topic");
    const std::optional<QString> jsonPath = textColumn(row, "json_path");
    if (topic || jsonPath)
        signal.mqtt = MqttSignalConfig{topic, jsonPath};

    if (const std::optional<QString> characteristic = textColumn(row, "char_uuid"))
        signal.ble = BleSignalConfig{characteristic};

    const std::optional<QString> behavior = textColumn(row, "sim_behavior");
    const std::optional<int> updateRate = intColumn(row, "update_rate_ms");
    if (behavior || updateRate)
        signal.sim = SimSignalConfig{behavior, updateRate};
    return signal;
}

QString quotedNames(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted.append(QLatin1Char('"') + name + QLatin1Char('"'));
    return quoted.join(QStringLiteral(", "));
}

constexpr int SqliteConstraint = 19;

const char kDeleteSignalList[] = "DELETE FROM com_interface_signals WHERE session_id = ? AND instance_name = ?";

} // namespace

Result SqliteDataAccessImpl::saveSignalList(int sessionId, const QString &instanceName,
                                            const QList<ComSignalConfig> &signalList)
{
    QSqlDatabase db = QSqlDatabase::database();
    const auto notSaved = [&](const QSqlError &error) {
        return Result::failure(QStringLiteral("The signal list of %1 was not saved. %2")
                                       .arg(instanceName, describeFailure(error, db.databaseName())));
    };
    if (!db.isOpen()) {
        qWarning() << "SqliteDataAccessImpl::saveSignalList - Database is not open";
        return Result::failure(QStringLiteral("The signal list of %1 was not saved. The database %2 is not open.")
                                       .arg(instanceName, db.databaseName()));
    }
    db.transaction();

    QSqlQuery clear(db);
    clear.prepare(QLatin1String(kDeleteSignalList));
    clear.addBindValue(sessionId);
    clear.addBindValue(instanceName);
    if (!clear.exec()) {
        qWarning() << "SqliteDataAccessImpl::saveSignalList - Error deleting existing signals:"
                   << clear.lastError().text();
        db.rollback();
        return notSaved(clear.lastError());
    }

    QSqlQuery insert(db);
    insert.prepare(QStringLiteral(
        "INSERT INTO com_interface_signals (session_id, instance_name, name, description, unit, data_type, "
        "min_value, max_value, sort_order, byte_offset, db_number, bit_number, message_id, start_bit, sig_length, "
        "byte_order, factor, sig_offset, topic, json_path, char_uuid, sim_behavior, update_rate_ms) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    // Every signal is tried so that the user learns about all that failed, but a list is stored
    // whole or not at all: a partly stored list would silently lose signals.
    QStringList failedNames;
    for (int i = 0; i < signalList.size(); ++i) {
        const ComSignalConfig &signal = signalList.at(i);
        const DataSignal &dataSignal = signal.dataSignal;
        insert.addBindValue(sessionId);
        insert.addBindValue(instanceName);
        insert.addBindValue(dataSignal.name());
        insert.addBindValue(dataSignal.description());
        insert.addBindValue(dataSignal.unit());
        insert.addBindValue(dataTypeToString(dataSignal.dataType()));
        insert.addBindValue(dataSignal.minValue());
        insert.addBindValue(dataSignal.maxValue());
        insert.addBindValue(i);
        bindProtocolColumns(insert, signal);
        if (!insert.exec()) {
            const QSqlError error = insert.lastError();
            qWarning() << "SqliteDataAccessImpl::saveSignalList - Error inserting signal" << dataSignal.name() << ":"
                       << error.text();
            // Only a second signal of the same name is the signal's fault; anything else stops the save.
            if ((error.nativeErrorCode().toInt() & 0xff) != SqliteConstraint) {
                db.rollback();
                return notSaved(error);
            }
            failedNames.append(dataSignal.name());
        }
    }

    if (!failedNames.isEmpty()) {
        db.rollback();
        return Result::failure(QStringLiteral("The signal list of %1 was not saved because these signals could not "
                                              "be stored: %2. Each signal of an interface needs its own name.")
                                   .arg(instanceName, quotedNames(failedNames)));
    }

    if (!db.commit()) {
        const QSqlError error = db.lastError();
        qWarning() << "SqliteDataAccessImpl::saveSignalList - Failed to commit transaction:" << error.text();
        db.rollback();
        return notSaved(error);
    }
    return Result::success();
}

QList<ComSignalConfig> SqliteDataAccessImpl::loadSignalList(int sessionId, const QString &instanceName)
{
    QList<ComSignalConfig> signalList;
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(QStringLiteral(
        "SELECT name, description, unit, data_type, min_value, max_value, byte_offset, db_number, bit_number, "
        "message_id, start_bit, sig_length, byte_order, factor, sig_offset, topic, json_path, char_uuid, "
        "sim_behavior, update_rate_ms FROM com_interface_signals WHERE session_id = ? AND instance_name = ? "
        "ORDER BY sort_order"));
    query.addBindValue(sessionId);
    query.addBindValue(instanceName);
    if (!query.exec()) {
        qWarning() << "SqliteDataAccessImpl::loadSignalList failed:" << query.lastError().text();
        return signalList;
    }
    while (query.next())
        signalList.append(signalFromRow(query));
    return signalList;
}

void SqliteDataAccessImpl::deleteSignalList(int sessionId, const QString &instanceName)
{
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(QLatin1String(kDeleteSignalList));
    query.addBindValue(sessionId);
    query.addBindValue(instanceName);
    if (!query.exec())
        qWarning() << "SqliteDataAccessImpl::deleteSignalList failed:" << query.lastError().text();
}
