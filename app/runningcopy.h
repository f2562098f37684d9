#pragma once

#include "log/markfile.h"

#include <QObject>
#include <QString>

class ShowWindowListener;

// Keeps to one copy of the program per data folder. A second copy on the same database and
// recordings would take the first one's live run for one left over by a crash: it would mark the run
// interrupted and convert its half-written recording, whose archive then keeps only what was
// recorded so far. The copy that starts first holds the data folder while its window is open; a
// later start finds it held, asks that copy to bring its window forward and ends without changing
// anything.
//
// The hold is the kernel's lock (flock) on the file "<database>.running". The kernel keeps it for as
// long as the process that took it lives, whatever that process's id: a kill, a power cut or a
// restart of the machine leave nothing to clear, and copies in separate pid namespaces (as sandboxes
// run programs, each copy being pid 1) still see each other. The file itself stays.
//
// The file is a mark (Log::MarkFile): the user's own, and a lock on it that a process of another user
// holds turns no start away. A start of root on the user's data leaves it the user's.
//
// A copy whose window has closed lets go (release()) once it has marked the database as closing
// (ClosingLock): a start from then on is not turned away but waits for the close to end.
class RunningCopy : public QObject
{
    Q_OBJECT

public:
    enum class Claim {
        Taken, ///< this process is the copy of the data folder
        HeldElsewhere, ///< another copy that still runs holds it
        /// Neither taken nor tested (a file system without locks, a folder that cannot be read, a mark
        /// that can be neither opened nor replaced): the start goes on without knowing, and tells the
        /// user why (errorString())
        NotChecked,
    };

    /// The claim on the data folder of the database at databasePath; not taken until claim().
    explicit RunningCopy(const QString &databasePath, QObject *parent = nullptr);
    ~RunningCopy() override;

    /// Takes the data folder for this process and, once taken, listens for later starts.
    Claim claim();
    /// Lets go of the data folder; a start from now on is no second copy.
    void release();
    /// Why the data folder could not be claimed, after a claim() that was NotChecked.
    QString errorString() const { return m_mark.errorString(); }

    /// The file whose lock holds the data folder of the database at databasePath.
    static QString lockPath(const QString &databasePath);
    /// The socket on which the copy that holds the data folder of the database at databasePath
    /// listens for later starts (ShowWindowRequest); empty when this user has no runtime folder.
    static QString serverPath(const QString &databasePath);

signals:
    /// A later start on the same data folder asked for this copy's window.
    void showWindowRequested();

private:
    QString m_databasePath;
    Log::MarkFile m_mark;
    ShowWindowListener *m_listener = nullptr;
};
