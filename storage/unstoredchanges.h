#pragma once

#include "storage/runstatechange.h"
#include "storage/storedcheck.h"

#include <QList>
#include <QString>
#include <QStringList>

// The user's changes that the program could not store before it ended (another program held the
// database to the last), kept in a small note beside the database, so that the next start can say
// what was lost. The note names each change as the write queue does, with the change's check where
// it has one, so that the next start names only what the database does not hold. The ends of
// recordings are kept in full instead: the next start stores them, so that a run the quit ended is
// not taken for one a crash left open.
namespace UnstoredChanges {

struct Note
{
    // The changes named for the user, oldest first.
    QList<CheckedChange> changes;
    // The run states still to be stored, oldest first.
    QList<RunStateChange> runStates;
};

/// The note's file beside the database at databasePath.
QString notePath(const QString &databasePath);

/// Adds the changes and run states to the note (a note not yet taken keeps its own); false when it
/// cannot be written.
bool note(const QString &databasePath, const QList<CheckedChange> &changes,
          const QList<RunStateChange> &runStates = {});

/// What the note holds. The run states are removed from it, so that each is stored once; the changes
/// stay until forgetChanges(), so that a start that ends before it has shown them leaves them to the
/// next one.
Note take(const QString &databasePath);

/// Removes the changes from the note, once the user has been shown them; the note goes when nothing
/// else is left in it.
void forgetChanges(const QString &databasePath);

} // namespace UnstoredChanges
