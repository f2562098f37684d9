#pragma once

#include "log/markfile.h"

#include <QString>

namespace Log {

// Tells every process that a run folder is in use: being recorded into, waiting for its conversion
// or being converted. The recording coordinator holds it from before the run's first recording file
// is made until the run's conversion has ended; an archive converter holds it while it converts a
// folder no one else holds. The archive converter of any copy of the program, also of one on
// another data folder whose sessions record into the same folder, leaves the recordings and the
// archive temporaries of a folder held by someone else alone. A half-written recording converted
// beside its writer would keep only the rows written so far in its archive, for good, and two
// conversions of one recording remove each other's temporaries.
//
// It is the kernel's lock (flock) on the hidden mark ".recording" in the run folder (a MarkFile), which
// goes with the process that holds it: a crash leaves at most the file, never a hold. Every holder
// opens the file itself, so two holders in one process exclude each other as well.
class RunFolderLock
{
public:
    /// Holds the run folder (which must exist) until the object goes; holds nothing where the file
    /// cannot be made or someone else holds the folder.
    explicit RunFolderLock(const QString &runFolder);
    ~RunFolderLock();
    RunFolderLock(const RunFolderLock &) = delete;
    RunFolderLock &operator=(const RunFolderLock &) = delete;

    /// Whether this object holds the run folder.
    bool isHeld() const { return m_mark.isHeld(); }
    /// Why the run folder could not be held when that is not because someone else holds it (the
    /// folder is read-only, the mark is no file, ...); empty otherwise.
    QString error() const { return m_mark.errorString(); }

private:
    MarkFile m_mark;
};

} // namespace Log
