#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

struct stat;

namespace Log {

// A file that the program keeps beside its data to tell its other copies what it does there (that it
// runs on a data folder, closes on a database, records into a run folder): the kernel's lock (flock)
// on it says that a process holds it.
//
// A mark is this user's alone (mode 0600) from the moment it is made. Another user of the machine who
// could open it could take its lock and be taken for a copy of the program: every start of the user
// would wait for it, turn away or leave the recordings unconverted. For the same reason a lock held by
// a process of another user is never taken for a copy of the program (the kernel says whose process
// holds it; the process is judged by the user who started it, its real user), and a mark found open
// to others or not this user's (left so by an earlier version, made by another user, or by root on
// this user's data) is replaced by a new file rather than made private: a descriptor opened on it
// before keeps what it was given, and its lock with it. A holder that /proc hides (hidepid) counts
// as a copy only where a process of this user, which /proc always shows, has the mark open.
//
// Root started on another user's data (FolderOwner) makes its marks there as that user's, and takes
// a process of that user for a copy of the program as well.
class MarkFile
{
public:
    /// Who holds the kernel's lock on a mark.
    enum class Holder {
        Nobody,
        /// A process of this user: a copy of the program.
        ThisUser,
        /// A process of another user, which no copy of the program is; holderUser says which.
        AnotherUser,
        /// A process of this pid namespace that /proc does not show this user (mounted with hidepid),
        /// while no process of this user has the mark open, as a copy holding it would: no copy.
        Hidden,
        /// Held, but its holder cannot be named (a process of another pid namespace); or no lock can
        /// be tried there at all. Taken for a copy of the program, as nothing says otherwise.
        Unknown,
    };

    enum class Outcome {
        Held,
        /// A copy of the program (or a process the kernel does not name) holds it.
        HeldElsewhere,
        /// It could not be made, opened or locked; errorString() says why.
        Failed,
    };

    /// The mark at path; not held until hold() or make().
    explicit MarkFile(const QString &path);
    ~MarkFile();
    MarkFile(const MarkFile &) = delete;
    MarkFile &operator=(const MarkFile &) = delete;

    /// Holds the mark, making it where there is none and replacing one that is open to others or
    /// held by a process of another user. A folder that lets this user read but not write still
    /// tells whether someone holds the mark there.
    Outcome hold();
    /// Makes the mark anew with the content and holds it; HeldElsewhere, without looking at who holds
    /// it, when there is one already. The kernel's lock is taken where the file system has one.
    Outcome make(const QByteArray &content);
    /// Lets go of the mark; with RemoveFile the file goes first, while still held, so that no process
    /// takes a lock on it that holds nothing.
    enum class Removal { KeepFile, RemoveFile };
    void release(Removal removal);

    bool isHeld() const { return m_fd >= 0; }
    QString path() const { return m_path; }
    QString errorString() const { return m_error; }

    /// Who holds the kernel's lock on the mark at path, which may be held only for an instant to look.
    /// holderUser, when given, is set to the user of a holder that is AnotherUser.
    static Holder holderOf(const QString &path, uid_t *holderUser = nullptr);
    /// The name of the user, or its number where it has none.
    static QString userName(uid_t user);

private:
    Outcome replaceHeldBy(Holder holder, uid_t user, const struct stat &held, bool *changedMeanwhile);
    int replaceAtPath(const struct stat &replaced, bool *changedMeanwhile);
    void fail(const QString &what, int error);

    QString m_path;
    int m_fd = -1;
    QString m_error;
};

} // namespace Log
