#pragma once

#include <QString>

#include <future>
#include <optional>

namespace Log {

/// Forces a file to disk on a thread of its own, so that the thread that writes the file never waits
/// for the disk. Results are errno values: 0 for success.
class FileSyncer
{
public:
    FileSyncer() = default;
    /// Waits for a sync that is still running.
    ~FileSyncer();
    FileSyncer(const FileSyncer &) = delete;
    FileSyncer &operator=(const FileSyncer &) = delete;

    /// Starts an fsync of `descriptor` in the background; does nothing while one is running.
    /// The descriptor must stay open until the sync has finished (see finish()).
    void start(int descriptor);
    /// True while a started sync has not been collected.
    bool isPending() const { return m_pending.valid(); }
    /// The result of a finished sync, once; nothing while it runs or when none was started.
    std::optional<int> takeResult();
    /// Waits for a started sync and returns its result; nothing when none was started.
    std::optional<int> finish();

    /// fsync of `descriptor` on the calling thread.
    static int syncNow(int descriptor);
    /// fsync of the folder itself, which makes the creation of the files in it durable.
    static int syncDirectory(const QString &path);
    /// Readable text of an errno value.
    static QString errorText(int error);

private:
    std::future<int> m_pending;
};

} // namespace Log
