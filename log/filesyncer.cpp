/*
 * Runs fsync on a background thread and hands its errno result back through a future. That future
 * is also the state: it is valid from start() until takeResult() or finish() collects the result.
 */
#include "log/filesyncer.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace Log {

FileSyncer::~FileSyncer()
{
    finish();
}

void FileSyncer::start(int descriptor)
{
    // A finished sync that nobody has collected also blocks a new one, so its result is not
    // overwritten.
    if (m_pending.valid())
        return;
    try {
        m_pending = std::async(std::launch::async, [descriptor] { return syncNow(descriptor); });
    } catch (const std::system_error &) {
        // No thread to spare: sync here rather than not at all.
        std::promise<int> done;
        done.set_value(syncNow(descriptor));
        m_pending = done.get_future();
    }
}

std::optional<int> FileSyncer::takeResult()
{
    // A wait of zero seconds only polls, so the caller is never held up here.
    if (!m_pending.valid() || m_pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return std::nullopt;
    return m_pending.get();
}

std::optional<int> FileSyncer::finish()
{
    if (!m_pending.valid())
        return std::nullopt;
    return m_pending.get();
}

int FileSyncer::syncNow(int descriptor)
{
    if (descriptor < 0)
        return EBADF;
    return ::fsync(descriptor) == 0 ? 0 : errno;
}

int FileSyncer::syncDirectory(const QString &path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return errno;
    // Kept before the close, which may change errno.
    const int result = syncNow(descriptor);
    ::close(descriptor);
    return result;
}

QString FileSyncer::errorText(int error)
{
    return qt_error_string(error);
}

} // namespace Log
