/*
 * Stores, reads and deletes the signal list that one interface has within one session, as rows of
 * com_interface_signals keyed by session id and instance name. Saving replaces the list inside one
 * write transaction: the old rows are deleted through QSqlQuery, the new ones go in through a raw
 * SQLite statement on the same connection, and a commit or a rollback ends it. Loading rebuilds
 * the optional protocol parts of a signal from the columns that are not NULL, so the binding code
 * and the row reader have to be changed together. Saving, loading and deleting use the default
 * database connection.
 */
#include "storage/sqlitedataaccessimpl.h"

#include "core/datatype.h"
#include "storage/writetransaction.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <optional>

#include <sqlite3.h>

namespace {

// NULL becomes an empty optional, which keeps "not set" apart from a stored 0 or empty text. A
// column name that the SELECT does not list also gives an invalid, hence null, QVariant, so a
// column forgotten there reads as not set instead of failing.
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

// One row of the signal list bound straight to SQLite's statement. QSqlQuery makes a placeholder
// name and a hash entry for every value it binds, which for a list of thousands of signals costs
// more than storing them, and the list is stored while the window waits.
class SignalRowInsert
{
public:
    // Leaves either a prepared statement or an error in m_error, never both; the caller asks
    // isPrepared() before the first insert. The connection is borrowed from the driver, so this
    // object must not outlive the open database.
    explicit SignalRowInsert(const QSqlDatabase &db)
    {
        const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
        // The type name is checked before the cast because a driver for another database hands out
        // a different handle type. The variant holds the pointer itself, so constData() points to
        // a sqlite3* and is dereferenced once.
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            m_db = *static_cast<sqlite3 *const *>(handle.constData());
        if (m_db && sqlite3_prepare_v2(m_db, kInsertSignal, -1, &m_statement, nullptr) != SQLITE_OK)
            m_error = currentError();
        else if (!m_db)
            m_error = QSqlError(QStringLiteral("Unable to store the signal"),
                                QStringLiteral("The database has no SQLite connection."), QSqlError::ConnectionError);
    }
    // Finalizing a null statement does nothing, so a failed preparation needs no special case.
    ~SignalRowInsert() { sqlite3_finalize(m_statement); }
    // A copy would finalize the same statement a second time.
    SignalRowInsert(const SignalRowInsert &) = delete;
    SignalRowInsert &operator=(const SignalRowInsert &) = delete;

    bool isPrepared() const { return m_statement != nullptr; }

    // The statement is reset after each row, so that no row is left running when the
    // transaction ends; a failure is read before that.
    bool insert(int sessionId, const QString &instanceName, int sortOrder, const ComSignalConfig &signal)
    {
        const DataSignal &dataSignal = signal.dataSignal;
        // Every bind() raises the counter before using it, so starting at 0 puts the session id at
        // parameter 1, where SQLite's numbering begins. The nine values bound here fill parameters
        // 1 to 9, and bindProtocolColumns() goes on with 10 to 23.
        m_column = 0;
        bind(sessionId);
        bind(instanceName);
        bind(dataSignal.name());
        bind(dataSignal.description());
        bind(dataSignal.unit());
        bind(dataTypeToString(dataSignal.dataType()));
        bind(dataSignal.minValue());
        bind(dataSignal.maxValue());
        bind(sortOrder);
        bindProtocolColumns(signal);
        // An INSERT without a RETURNING clause yields no rows, so SQLITE_DONE is the one result
        // that means the row was stored.
        const bool stored = sqlite3_step(m_statement) == SQLITE_DONE;
        if (!stored)
            m_error = currentError();
        // A reset keeps the bound values, but nothing leaks into the next row because each row
        // binds all 23 parameters again, the unset ones as NULL.
        sqlite3_reset(m_statement);
        return stored;
    }

    // Describes the latest failure only: a later successful insert does not clear it, so it is
    // meaningful right after isPrepared() or insert() returned false.
    QSqlError lastError() const { return m_error; }

private:
    // The placeholders are filled by position. A new column needs its name, its question mark and
    // its bind() call at the same place in the order, or the values after it land in the wrong
    // columns.
    static constexpr const char *kInsertSignal =
        "INSERT INTO com_interface_signals (session_id, instance_name, name, description, unit, data_type, "
        "min_value, max_value, sort_order, byte_offset, db_number, bit_number, message_id, start_bit, sig_length, "
        "byte_order, factor, sig_offset, topic, json_path, char_uuid, sim_behavior, update_rate_ms) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

    // The failure in the form the driver reports it: SQLite's message and its (extended) result code.
    QSqlError currentError() const
    {
        // The code travels as decimal text in the native error code, from which saveSignalList()
        // takes the low byte to recognise a constraint failure.
        return QSqlError(QStringLiteral("Unable to store the signal"),
                         QString(reinterpret_cast<const QChar *>(sqlite3_errmsg16(m_db))), QSqlError::StatementError,
                         QString::number(sqlite3_extended_errcode(m_db)));
    }

    // A null string is stored as NULL, as the driver stores it.
    void bind(const QString &text)
    {
        // Text that is empty but not null is stored as an empty string. The length is given in
        // bytes, so "abc" is passed as 6, and SQLITE_TRANSIENT makes SQLite copy the text at once,
        // since the argument may be a temporary that is gone before the statement runs.
        if (text.isNull())
            sqlite3_bind_null(m_statement, ++m_column);
        else
            sqlite3_bind_text16(m_statement, ++m_column, text.utf16(), int(text.size() * sizeof(char16_t)),
                                SQLITE_TRANSIENT);
    }
    void bind(int value) { sqlite3_bind_int(m_statement, ++m_column, value); }
    void bind(double value) { sqlite3_bind_double(m_statement, ++m_column, value); }
    // A set value goes to the overload for its own type. Either branch uses up exactly one
    // parameter, which keeps the following columns aligned.
    template<typename T>
    void bind(const std::optional<T> &value)
    {
        if (value)
            bind(*value);
        else
            sqlite3_bind_null(m_statement, ++m_column);
    }

    // Binds the columns from byte_offset to update_rate_ms in the order of the INSERT. The parts
    // that a signal lacks still bind NULL, and those NULLs are how signalFromRow() later knows
    // that the part was absent.
    void bindProtocolColumns(const ComSignalConfig &signal)
    {
        // Typed empty optionals give both branches of the conditional expressions below the same
        // type.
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

        bind(byteOffset);
        bind(signal.simatic ? signal.simatic->dbNumber : noInt);
        bind(bitNumber);
        bind(signal.can ? signal.can->messageId : noInt);
        bind(signal.can ? signal.can->startBit : noInt);
        bind(signal.can ? signal.can->length : noInt);
        bind(signal.can ? signal.can->byteOrder : noText);
        bind(signal.can ? signal.can->factor : noDouble);
        bind(signal.can ? signal.can->offset : noDouble);
        bind(signal.mqtt ? signal.mqtt->topic : noText);
        bind(signal.mqtt ? signal.mqtt->jsonPath : noText);
        bind(signal.ble ? signal.ble->characteristicUuid : noText);
        bind(signal.sim ? signal.sim->simulationBehavior : noText);
        bind(signal.sim ? signal.sim->updateRateMs : noInt);
    }

    // Owned by the driver and therefore not closed here; null when the database is not an SQLite
    // one.
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    QSqlError m_error;
    // Number of the parameter bound last in the current row.
    int m_column = 0;
};

// Turns the current row of loadSignalList()'s query into a signal. The columns are read by name,
// so their order in the SELECT does not matter. An unknown data type falls back to Float64, and a
// NULL limit reads as 0.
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
    // The shared byte_offset column is told apart by db_number: with db_number 5 and byte_offset
    // 10 the row gives an S7 part, with db_number NULL and byte_offset 10 a UDP part, and with
    // both NULL neither.
    if (dbNumber) {
        signal.simatic = SimaticSignalConfig{dbNumber, byteOffset, bitNumber};
    } else if (byteOffset) {
        signal.udp = UdpSignalConfig{byteOffset, bitNumber};
    }

    // The message id decides whether there is a CAN part; the other CAN columns may each be NULL
    // and then arrive as empty optionals.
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
    // One of the two columns is enough to make the part, and the other stays empty in it. The
    // simulation columns below follow the same rule.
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

// SQLite's primary result code for a violated constraint. An extended code carries the primary one
// in its low byte: a unique violation is 2067, and 2067 & 0xff is 19.
constexpr int SqliteConstraint = 19;

const char kDeleteSignalList[] = "DELETE FROM com_interface_signals WHERE session_id = ? AND instance_name = ?";

} // namespace

// Replaces the stored list with signalList, whose order is kept as sort_order; an empty list just
// clears the stored one. Once the transaction has begun, each failure path rolls back before it
// returns, so the earlier list remains.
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
    if (const QSqlError error = WriteTransaction::begin(db); error.isValid()) {
        qWarning() << "SqliteDataAccessImpl::saveSignalList - Error saving the signals of" << instanceName << ":"
                   << error.text();
        return notSaved(error);
    }

    // The old rows go first, so that a signal keeping its name does not collide with its own
    // earlier row.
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

    // Prepared once for the whole list. It runs on the connection that db uses, so its rows belong
    // to the transaction begun above.
    SignalRowInsert insert(db);
    if (!insert.isPrepared()) {
        // Copied before the rollback, like the commit error further down, so that the message
        // describes the original failure.
        const QSqlError error = insert.lastError();
        qWarning() << "SqliteDataAccessImpl::saveSignalList - Error preparing the insert:" << error.text();
        db.rollback();
        return notSaved(error);
    }
    // Every signal is tried so that the user learns about all that failed, but a list is stored
    // whole or not at all: a partly stored list would silently lose signals.
    QStringList failedNames;
    for (int i = 0; i < signalList.size(); ++i) {
        const ComSignalConfig &signal = signalList.at(i);
        // By default a constraint failure undoes only its own statement, so the transaction stays
        // open and the loop can try the remaining signals.
        if (!insert.insert(sessionId, instanceName, i, signal)) {
            const QSqlError error = insert.lastError();
            qWarning() << "SqliteDataAccessImpl::saveSignalList - Error inserting signal" << signal.dataSignal.name()
                       << ":" << error.text();
            // Only a second signal of the same name is the signal's fault; anything else stops the save.
            if ((error.nativeErrorCode().toInt() & 0xff) != SqliteConstraint) {
                db.rollback();
                return notSaved(error);
            }
            failedNames.append(signal.dataSignal.name());
        }
    }

    if (!failedNames.isEmpty()) {
        db.rollback();
        return Result::failure(QStringLiteral("The signal list of %1 was not saved because these signals could not "
                                              "be stored: %2. Each signal of an interface needs its own name.")
                                   .arg(instanceName, quotedNames(failedNames)));
    }

    // A commit that fails, for instance because the database is busy, can leave the transaction
    // open; the rollback ends it so that the next save can begin its own.
    if (!db.commit()) {
        const QSqlError error = db.lastError();
        qWarning() << "SqliteDataAccessImpl::saveSignalList - Failed to commit transaction:" << error.text();
        db.rollback();
        return notSaved(error);
    }
    return Result::success();
}

// Returns the signals in the order in which they were saved. A failed query is logged and gives an
// empty list, which the caller cannot tell from an interface without signals.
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

// A single DELETE is atomic by itself, so no transaction is opened. A failure is only logged, and
// having no matching rows is not a failure.
void SqliteDataAccessImpl::deleteSignalList(int sessionId, const QString &instanceName)
{
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(QLatin1String(kDeleteSignalList));
    query.addBindValue(sessionId);
    query.addBindValue(instanceName);
    if (!query.exec())
        qWarning() << "SqliteDataAccessImpl::deleteSignalList failed:" << query.lastError().text();
}
