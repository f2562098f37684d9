#pragma once

#include <QString>

namespace Log {

// Tells every process that a run folder is being recorded into. The recording coordinator holds it
// while its run has recording files; the archive converter of any copy of the program, also of one
// on another data folder whose sessions record into the same folder, leaves the recordings of a held
// folder alone, as it does those of its own active runs. A half-written recording converted beside
// its writer would keep only the rows written so far in its archive, for good.
//
// It is the kernel's lock (flock) on the hidden file ".recording" in the run folder, which goes with
// the process that holds it: a crash leaves at most the file, never a hold.
class RunFolderLock
{
public:
    /// Holds the run folder (which must exist) until the object goes; holds nothing where the file
    /// cannot be made or locked.
    explicit RunFolderLock(const QString &runFolder);
    ~RunFolderLock();
    RunFolderLock(const RunFolderLock &) = delete;
    RunFolderLock &operator=(const RunFolderLock &) = delete;

    /// Whether a process (this one too) holds the run folder.
    static bool isRecording(const QString &runFolder);

private:
    QString m_path;
    int m_fd = -1;
};

} // namespace Log
