/*
 * Names the places recordings go to and makes the folders for them. An interface name passes
 * through sanitizeInterfaceName before recordingFileName adds the sequence number to it.
 * makeFolders also reports which folders gained entries.
 */
#include "log/recordingpaths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace Log {

QString runDirectory(const QString &logRoot, const QString &runId)
{
    return QDir(logRoot).filePath(QStringLiteral("sessions/%1").arg(runId));
}

QString sanitizeInterfaceName(const QString &interfaceName)
{
    static const QRegularExpression unsafeRun(QStringLiteral("[^a-zA-Z0-9._-]+"));
    QString cleaned = interfaceName;
    cleaned.replace(unsafeRun, QStringLiteral("_"));

    qsizetype first = 0;
    qsizetype last = cleaned.size();
    // Trimming both ends turns "::eth 0/", by now "_eth_0_", into "eth_0"; a name of underscores
    // alone ends up empty.
    while (first < last && cleaned.at(first) == u'_')
        ++first;
    while (last > first && cleaned.at(last - 1) == u'_')
        --last;
    cleaned = cleaned.mid(first, last - first);

    if (cleaned.isEmpty())
        return QStringLiteral("interface");
    return cleaned.left(64);
}

bool makeFolders(const QString &folder, QStringList *changed)
{
    const QString cleaned = QDir::cleanPath(folder);
    QStringList created;
    // Climbs to the nearest existing folder before mkpath runs, since afterwards the new folders
    // could not be told apart.
    for (QString path = cleaned; !QFileInfo::exists(path);) {
        created.prepend(path);
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    if (!QDir().mkpath(cleaned))
        return false;
    *changed = {cleaned};
    // With only /a present, /a/b/c gives /a/b/c, /a and /a/b.
    for (const QString &path : std::as_const(created)) {
        const QString parent = QFileInfo(path).path();
        if (!changed->contains(parent))
            changed->append(parent);
    }
    return true;
}

QString recordingFileName(const QString &cleanedName, int sequence)
{
    return QStringLiteral("%1-%2.tdmx").arg(cleanedName).arg(sequence, 3, 10, QLatin1Char('0'));
}

} // namespace Log
