#pragma once

#include "log/markfile.h"

#include <QString>

// Marks the database as held by a copy of the program that is closing. From the moment its window
// closes until its process ends, that copy still disconnects its interfaces, closes its recordings,
// converts them for analysis and stores what waited for the database, which can take many seconds
// on a busy machine. A start meanwhile waits until it has finished, rather than converting the same
// recordings or judging its runs beside it.
//
// The mark is a file beside the database (a Log::MarkFile) in QLockFile's format: the process id, the
// file name of its program, the host name of its machine and the boot it was written in; its copy
// keeps the kernel's lock on it while its process lives. It holds a start only while a process of the
// user still holds that lock (or, where the file system has no such locks, while it names another
// running process of that program) on this machine and since its last restart. A lock that a process
// of another user holds holds no start: the mark is removed and the user told whose it was. A mark
// that no process holds, which names another machine or boot, or which cannot be read at all, was
// left by a copy that ended without removing it (a kill, a power cut) or by something else; the next
// start removes it. A start never waits for a mark that names its own process id: its id was given
// to it again.
//
// What is not a regular file (a named pipe, a folder, a socket) is no mark: it is never opened
// (reading a named pipe would wait for a writer for ever), never waited for and never removed.
class ClosingLock
{
public:
    /// What a start found in the mark's place and had to leave there.
    struct Leftover
    {
        enum class Kind {
            None,
            /// A mark that no closing copy holds and which cannot be removed; `what` says why.
            CannotBeRemoved,
            /// Something that is no regular file; `what` says what it is ("a named pipe").
            NotAFile,
            /// A mark whose lock a process of another user holds; `what` names the user.
            HeldByAnotherUser,
        };
        Kind kind = Kind::None;
        QString what;
    };

    /// The lock of the database at databasePath; not held until hold().
    explicit ClosingLock(const QString &databasePath);
    ~ClosingLock();
    ClosingLock(const ClosingLock &) = delete;
    ClosingLock &operator=(const ClosingLock &) = delete;

    /// Takes the lock for this process until the object goes; false when it could not be taken.
    bool hold();
    /// Lets the lock go and removes the mark, as the object's end does.
    void release();

    /// Whether a copy of the program that is still running is closing on the database. A mark that
    /// no such copy holds is removed on the way; `leftover`, when given, says what had to stay.
    static bool isHeldElsewhere(const QString &databasePath, Leftover *leftover = nullptr);

    /// The file of the mark of the database at databasePath.
    static QString markPath(const QString &databasePath);

private:
    Log::MarkFile m_mark;
};
