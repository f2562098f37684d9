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

QStringList read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList changes;
    for (const QJsonValue &change : QJsonDocument::fromJson(file.readAll()).object().value(ChangesKey).toArray()) {
        if (change.isString())
            changes << change.toString();
    }
    return changes;
}

} // namespace

QString notePath(const QString &databasePath)
{
    return QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("unstored-changes.json"));
}

bool note(const QString &databasePath, const QStringList &changes)
{
    if (changes.isEmpty())
        return true;
    const QString path = notePath(databasePath);
    const QStringList noted = read(path) + changes;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "UnstoredChanges::note - cannot write" << path << file.errorString();
        return false;
    }
    file.write(QJsonDocument(QJsonObject{{ChangesKey, QJsonArray::fromStringList(noted)}}).toJson());
    if (!file.commit()) {
        qWarning().noquote() << "UnstoredChanges::note - cannot write" << path << file.errorString();
        return false;
    }
    return true;
}

QStringList take(const QString &databasePath)
{
    const QString path = notePath(databasePath);
    if (!QFile::exists(path))
        return {};
    const QStringList changes = read(path);
    if (!QFile::remove(path))
        qWarning().noquote() << "UnstoredChanges::take - cannot remove" << path << "; it may be said again";
    return changes;
}

} // namespace UnstoredChanges
