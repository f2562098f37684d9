/*
 * Keeps a JSON note in the database's folder of changes that did not reach the database: named
 * changes, each with its check, and run states. Adding merges into the note already there; taking
 * returns everything but removes only the run states from the file, and the named changes stay
 * until they are forgotten separately. Each of these reads the whole note, alters it in memory and
 * hands it to one writer, which replaces or removes the file.
 */
#include "storage/unstoredchanges.h"

#include "core/folderowner.h"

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
// Beside the names, in the same order, so that a note stays readable as a list of names.
const QString ChecksKey = QStringLiteral("checks");
// These keys are the file format: a note written under other names would read back as empty.
const QString RunStatesKey = QStringLiteral("runStates");

// Written in UTC with milliseconds, so the instant survives a change of time zone between two
// starts. An invalid time becomes empty text, which parses back to an invalid time.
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

// Counterpart of runStateToJson(), whose keys it must match. A missing key gives empty text, 0 or
// an invalid time rather than an error.
RunStateChange runStateFromJson(const QJsonObject &object)
{
    const auto time = [&object](const QString &key) {
        return QDateTime::fromString(object.value(key).toString(), Qt::ISODateWithMs);
    };
    return {object.value(QStringLiteral("runId")).toString(), object.value(QStringLiteral("status")).toInt(),
            time(QStringLiteral("endTime")), object.value(QStringLiteral("eventType")).toString(),
            object.value(QStringLiteral("eventDetails")).toString(), time(QStringLiteral("eventTime"))};
}

// A file that is missing, cannot be opened or is not valid JSON gives an empty note, without a
// warning.
Note read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    Note note;
    const QJsonArray changes = object.value(ChangesKey).toArray();
    const QJsonArray checks = object.value(ChecksKey).toArray();
    // The index pairs each name with its check, so a skipped entry does not shift the others. Past
    // the end of the checks at() gives an undefined value and thus a null check: with three names
    // and one check, the last two changes come back without one.
    for (qsizetype i = 0; i < changes.size(); ++i) {
        if (changes.at(i).isString())
            note.changes.append({changes.at(i).toString(), StoredCheck::fromJson(checks.at(i).toObject())});
    }
    for (const QJsonValue &runState : object.value(RunStatesKey).toArray()) {
        const RunStateChange change = runStateFromJson(runState.toObject());
        // Without its run it would store nothing.
        if (!change.runId.isEmpty())
            note.runStates << change;
    }
    return note;
}

// Writes the note whole, or removes it when it holds nothing; false when that failed.
bool write(const QString &path, const Note &noted)
{
    if (noted.changes.isEmpty() && noted.runStates.isEmpty()) {
        // A note that was never there counts as removed.
        if (QFile::remove(path) || !QFile::exists(path))
            return true;
        qWarning().noquote() << "UnstoredChanges - cannot remove" << path;
        return false;
    }
    QJsonArray names;
    QJsonArray checks;
    for (const CheckedChange &change : std::as_const(noted.changes)) {
        names.append(change.what);
        // A change without a check adds an empty object, which holds its place so that later
        // checks stay beside their names.
        checks.append(change.check.toJson());
    }
    QJsonArray runStatesJson;
    for (const RunStateChange &change : std::as_const(noted.runStates))
        runStatesJson.append(runStateToJson(change));
    const QByteArray text =
            QJsonDocument(QJsonObject{{ChangesKey, names}, {ChecksKey, checks}, {RunStatesKey, runStatesJson}}).toJson();
    // Unbuffered, so that a full disk fails the write itself: a buffered write fails only as the file
    // is closed, which the commit does not see, and an empty note would replace the one there.
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the note only in commit(), so each failure
    // return below leaves the previous note as it was.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        qWarning().noquote() << "UnstoredChanges - cannot write" << path << file.errorString();
        return false;
    }
    if (file.write(text) != text.size()) {
        qWarning().noquote() << "UnstoredChanges - cannot write" << path << file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        qWarning().noquote() << "UnstoredChanges - cannot write" << path << file.errorString();
        return false;
    }
    // Comes after the commit, because only then is the new file at this path.
    FolderOwner::handOver(path);
    return true;
}

} // namespace

// The name is fixed, so /data/app/a.db gives /data/app/unstored-changes.json, and databases in the
// same folder share one note.
QString notePath(const QString &databasePath)
{
    return QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("unstored-changes.json"));
}

// Appends to what earlier calls left and does not look for duplicates. With nothing to add it
// succeeds without touching the file; false means that the additions were not written.
bool note(const QString &databasePath, const QList<CheckedChange> &changes, const QList<RunStateChange> &runStates)
{
    if (changes.isEmpty() && runStates.isEmpty())
        return true;
    const QString path = notePath(databasePath);
    Note noted = read(path);
    noted.changes += changes;
    noted.runStates += runStates;
    return write(path, noted);
}

// With three changes and two run states the file is rewritten with the three changes; with changes
// alone it is left untouched; with run states alone it is removed. The full note is returned even
// if that write fails.
Note take(const QString &databasePath)
{
    const QString path = notePath(databasePath);
    if (!QFile::exists(path))
        return {};
    const Note noted = read(path);
    // The run states go from the note, and so does a note with nothing readable left in it.
    if ((!noted.runStates.isEmpty() || noted.changes.isEmpty()) && !write(path, {noted.changes, {}}))
        qWarning().noquote() << "UnstoredChanges::take - the run states stay in" << path << "; they may be stored again";
    return noted;
}

// Drops the named changes but keeps run states not yet taken; when there are none, the file is
// removed.
void forgetChanges(const QString &databasePath)
{
    const QString path = notePath(databasePath);
    if (!QFile::exists(path))
        return;
    const Note noted = read(path);
    if (!write(path, {{}, noted.runStates}))
        qWarning().noquote() << "UnstoredChanges::forgetChanges - the changes stay in" << path << "; they may be named again";
}

} // namespace UnstoredChanges
