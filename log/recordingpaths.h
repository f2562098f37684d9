#pragma once

#include <QString>
#include <QStringList>

namespace Log {

/// Highest number of recording files one interface can have in one run folder (000 to 999).
inline constexpr int maxRecordingSequence = 1000;

/// The run folder of `runId` below the log root: logRoot/sessions/runId.
QString runDirectory(const QString &logRoot, const QString &runId);

/// The interface name in a form safe for file names: runs of characters outside [a-zA-Z0-9._-]
/// become one "_", leading and trailing "_" are dropped, an empty result becomes "interface",
/// and the result is cut to 64 characters.
QString sanitizeInterfaceName(const QString &interfaceName);

/// Makes folder and the folders on its way; false when it cannot. changed gets the folders whose
/// entries must reach the disk for a file made in folder to last: folder itself and the parent of
/// each folder made.
bool makeFolders(const QString &folder, QStringList *changed);

/// "<cleanedName>-<sequence, three digits>.tdmx".
QString recordingFileName(const QString &cleanedName, int sequence);

} // namespace Log
