#include "storage/storedcheck.h"

#include "core/signalconfigmaps.h"
#include "storage/databaselockwatch.h"
#include "storage/sqlitedataaccessimpl.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

const QString KindKey = QStringLiteral("kind");
const QString StateKey = QStringLiteral("state");
const QString SessionSettingsKind = QStringLiteral("sessionSettings");
const QString SignalListKind = QStringLiteral("signalList");
const QString LogFolderKind = QStringLiteral("logFolder");

// Compact JSON of the object as it reads back from text, so that a value kept in the note and one
// just read compare alike (a whole number stays one, whichever way it came).
QByteArray canonical(const QJsonObject &object)
{
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return QJsonDocument::fromJson(text).toJson(QJsonDocument::Compact);
}

// The session state that updating the session stores, for the interfaces named in only (all when
// only is empty). The recording configuration is read back always disabled, so its switch is left out.
QJsonObject sessionSettingsState(const SessionDetailsDto &details, const QStringList &only = {})
{
    QJsonObject interfaces;
    for (const ComInterface &iface : details.interfaces()) {
        if (only.isEmpty() || only.contains(iface.instanceName()))
            interfaces.insert(iface.instanceName(), iface.configuration());
    }
    const LoggingConfig recording = details.loggingConfig();
    return {{QStringLiteral("sessionId"), details.id()},
            {QStringLiteral("name"), details.name()},
            {QStringLiteral("interfaces"), interfaces},
            {QStringLiteral("recording"),
             QJsonObject{{QStringLiteral("filePath"), recording.filePath},
                         {QStringLiteral("selectedSignals"), QJsonArray::fromStringList(recording.selectedSignals)}}}};
}

QString signalListDigest(const QList<ComSignalConfig> &signalList)
{
    QJsonArray entries;
    for (const ComSignalConfig &config : signalList)
        entries.append(QJsonObject::fromVariantMap(comSignalConfigToVariant(config)));
    const QByteArray text = canonical(QJsonObject{{QStringLiteral("signals"), entries}});
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

} // namespace

StoredCheck::StoredCheck(const QString &kind, const QJsonObject &state)
    : m_kind(kind)
    , m_state(state)
{
}

StoredCheck StoredCheck::sessionSettings(const SessionDetailsDto &details)
{
    return {SessionSettingsKind, sessionSettingsState(details)};
}

StoredCheck StoredCheck::signalList(int sessionId, const QString &instanceName, const QList<ComSignalConfig> &signalList)
{
    return {SignalListKind,
            {{QStringLiteral("sessionId"), sessionId},
             {QStringLiteral("instanceName"), instanceName},
             {QStringLiteral("count"), signalList.size()},
             {QStringLiteral("digest"), signalListDigest(signalList)}}};
}

StoredCheck StoredCheck::logFolder(const QString &path, bool registered)
{
    return {LogFolderKind, {{QStringLiteral("path"), path}, {QStringLiteral("registered"), registered}}};
}

bool StoredCheck::isStored() const
{
    const DatabaseLockWatch *lockWatch = DatabaseLockWatch::instance();
    const quint64 giveUps = lockWatch->giveUpCount();
    bool stored = false;
    if (m_kind == SessionSettingsKind)
        stored = sessionSettingsStored();
    else if (m_kind == SignalListKind)
        stored = signalListStored();
    else if (m_kind == LogFolderKind)
        stored = logFolderStored();
    // A read that met a held database may have come back short, and short could look stored.
    return stored && lockWatch->giveUpCount() == giveUps;
}

bool StoredCheck::sessionSettingsStored() const
{
    const int sessionId = m_state.value(QStringLiteral("sessionId")).toInt(-1);
    const SessionDetailsDto stored = SqliteDataAccessImpl().getSessionById(sessionId);
    if (stored.id() != sessionId)
        return false;
    const QStringList interfaces = m_state.value(QStringLiteral("interfaces")).toObject().keys();
    return canonical(sessionSettingsState(stored, interfaces)) == canonical(m_state);
}

bool StoredCheck::signalListStored() const
{
    const int sessionId = m_state.value(QStringLiteral("sessionId")).toInt(-1);
    const QString instanceName = m_state.value(QStringLiteral("instanceName")).toString();
    // The list's own read says nothing of a failure, so its length is asked first: a read that came
    // back short then differs from it.
    QSqlQuery count(QSqlDatabase::database());
    count.prepare(QStringLiteral("SELECT COUNT(*) FROM com_interface_signals WHERE session_id = ? AND instance_name = ?"));
    count.addBindValue(sessionId);
    count.addBindValue(instanceName);
    if (!count.exec() || !count.next())
        return false;
    const int storedCount = count.value(0).toInt();
    count.finish();
    if (storedCount != m_state.value(QStringLiteral("count")).toInt(-1))
        return false;
    const QList<ComSignalConfig> stored = SqliteDataAccessImpl().loadSignalList(sessionId, instanceName);
    return stored.size() == storedCount
            && signalListDigest(stored) == m_state.value(QStringLiteral("digest")).toString();
}

bool StoredCheck::logFolderStored() const
{
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(QStringLiteral("SELECT EXISTS (SELECT 1 FROM external_logging_sessions WHERE path = ?)"));
    query.addBindValue(m_state.value(QStringLiteral("path")).toString());
    if (!query.exec() || !query.next())
        return false;
    return query.value(0).toBool() == m_state.value(QStringLiteral("registered")).toBool();
}

QJsonObject StoredCheck::toJson() const
{
    if (isNull())
        return {};
    return {{KindKey, m_kind}, {StateKey, m_state}};
}

StoredCheck StoredCheck::fromJson(const QJsonObject &object)
{
    const QString kind = object.value(KindKey).toString();
    const QJsonValue state = object.value(StateKey);
    if (kind.isEmpty() || !state.isObject())
        return {};
    return {kind, state.toObject()};
}
