#pragma once

#include <QString>
#include <QStringList>

// The user's changes that the program could not store before it ended (another program held the
// database to the last), kept in a small note beside the database, so that the next start can say
// what was lost. The note names each change as the write queue does.
namespace UnstoredChanges {

/// The note's file beside the database at databasePath.
QString notePath(const QString &databasePath);

/// Adds the changes to the note (a note not yet taken keeps its own); false when it cannot be written.
bool note(const QString &databasePath, const QStringList &changes);

/// The changes noted, oldest first, and the note removed, so that each is said once.
QStringList take(const QString &databasePath);

} // namespace UnstoredChanges
