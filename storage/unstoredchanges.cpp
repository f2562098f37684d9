#include "storage/unstoredchanges.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace UnstoredChanges {

namespace {

const QString ChangesKey = QStringLiteral("changes");
const QString RunStatesKey = QStringLiteral("runStates");

QString timeText(const QDateTime &time)
{
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs) : QString();
}

QJsonObject runStateToJson(const RunStateChange &change)
{
    return {{QStringLiteral("runId"), change.runId},
            {QStringLiteral("status"), change.status},
            {QStringLiteral("endTime"), timeText(change.endTime)},
            {QStringLiteral("eventType"), change.eventType},
            {QStringLiteral("eventDetails"), change.eventDetails},
            {QStringLiteral("eventTime"), timeText(change.eventTime)}};
}

RunStateChange runStateFromJson(const QJsonObject &object)
{
    const auto time = [&object](const QString &key) {
        return QDateTime::fromString(object.value(key).toString(), Qt::ISODateWithMs);
    };
    return {object.value(QStringLiteral("runId")).toString(), object.value(QStringLiteral("status")).toInt(),
            time(QStringLiteral("endTime")), object.value(QStringLiteral("eventType")).toString(),
            object.value(QStringLiteral("eventDetails")).toString(), time(QStringLiteral("eventTime"))};
}

Note read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    Note note;
    for (const QJsonValue &change : object.value(ChangesKey).toArray()) {
        if (change.isString())
            note.changes << change.toString();
    }
    for (const QJsonValue &runState : object.value(RunStatesKey).toArray()) {
        const RunStateChange change = runStateFromJson(runState.toObject());
        // Without its run it would store nothing.
        if (!change.runId.isEmpty())
            note.runStates << change;
    }
    return note;
}

} // namespace

QString notePath(const QString &databasePath)
{
    return QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("unstored-changes.json"));
}

bool note(const QString &databasePath, const QStringList &changes, const QList<RunStateChange> &runStates)
{
    if (changes.isEmpty() && runStates.isEmpty())
        return true;
    const QString path = notePath(databasePath);
    Note noted = read(path);
    noted.changes += changes;
    noted.runStates += runStates;
    QJsonArray runStatesJson;
    for (const RunStateChange &change : std::as_const(noted.runStates))
        runStatesJson.append(runStateToJson(change));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "UnstoredChanges::note - cannot write" << path << file.errorString();
        return false;
    }
    file.write(QJsonDocument(QJsonObject{{ChangesKey, QJsonArray::fromStringList(noted.changes)},
                                         {RunStatesKey, runStatesJson}})
                       .toJson());
    if (!file.commit()) {
        qWarning().noquote() << "UnstoredChanges::note - cannot write" << path << file.errorString();
        return false;
    }
    return true;
}

Note take(const QString &databasePath)
{
    const QString path = notePath(databasePath);
    if (!QFile::exists(path))
        return {};
    const Note noted = read(path);
    if (!QFile::remove(path))
        qWarning().noquote() << "UnstoredChanges::take - cannot remove" << path << "; it may be said again";
    return noted;
}

} // namespace UnstoredChanges
