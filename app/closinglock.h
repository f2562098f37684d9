#pragma once

#include <QLockFile>
#include <QString>

// Marks the database as held by a copy of the program that is closing. From the moment its window
// closes until its process ends, that copy still disconnects its interfaces, closes its recordings,
// converts them for analysis and stores what waited for the database, which can take many seconds
// on a busy machine. A start meanwhile waits until it has finished, rather than converting the same
// recordings or judging its runs beside it.
class ClosingLock
{
public:
    /// The lock of the database at databasePath; not held until hold().
    explicit ClosingLock(const QString &databasePath);
    ClosingLock(const ClosingLock &) = delete;
    ClosingLock &operator=(const ClosingLock &) = delete;

    /// Takes the lock for this process until the object goes; false when it could not be taken.
    bool hold();

    /// Whether a copy of the program that is still running is closing on the database.
    static bool isHeldElsewhere(const QString &databasePath);

private:
    static QString lockPath(const QString &databasePath);

    QLockFile m_file;
};
