#include "core/folderowner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FolderOwner {

namespace {

// The nearest folder at or above path that is not root's, and the entries below it down to path
// (all root's), outermost first; false where everything up to "/" is root's or path is not there.
bool findOwnedFolder(const QString &path, QString *folder, QStringList *rootsEntries, struct stat *folderInfo)
{
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (;;) {
        struct stat info {};
        if (::lstat(QFile::encodeName(current).constData(), &info) != 0)
            return false;
        if (info.st_uid != 0) {
            *folder = current;
            *folderInfo = info;
            return S_ISDIR(info.st_mode);
        }
        rootsEntries->prepend(QFileInfo(current).fileName());
        const QString parent = QFileInfo(current).path();
        if (parent == current)
            return false;
        current = parent;
    }
}

// Hands each of the entries, one below the other under the folder, to the folder's owner. Each is
// reached from the one above it without following a link, and handed only as it is found: root's,
// a folder or a file with a single name (a hard link that the user made to a file of root's is not).
void handEntries(const QString &folder, const QStringList &entries)
{
    int above = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat owner {};
    if (above < 0 || ::fstat(above, &owner) != 0 || owner.st_uid == 0) {
        if (above >= 0)
            ::close(above);
        return;
    }
    for (const QString &name : entries) {
        const int entry = ::openat(above, QFile::encodeName(name).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        ::close(above);
        above = entry;
        struct stat info {};
        if (entry < 0 || ::fstat(entry, &info) != 0 || info.st_uid != 0)
            break;
        const bool handable = S_ISDIR(info.st_mode) || (S_ISREG(info.st_mode) && info.st_nlink == 1);
        if (!handable || ::fchownat(entry, "", owner.st_uid, owner.st_gid, AT_EMPTY_PATH) != 0)
            break;
    }
    if (above >= 0)
        ::close(above);
}

} // namespace

uid_t ownerOf(const QString &folder)
{
    if (::geteuid() != 0)
        return ::geteuid();
    QString owned;
    QStringList rootsEntries;
    struct stat info {};
    // A folder not made yet is made in the nearest one that is there.
    QString existing = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    while (!QFileInfo::exists(existing) && QFileInfo(existing).path() != existing)
        existing = QFileInfo(existing).path();
    return findOwnedFolder(existing, &owned, &rootsEntries, &info) ? info.st_uid : 0;
}

void handOver(const QString &path)
{
    if (::geteuid() != 0)
        return;
    QString owned;
    QStringList rootsEntries;
    struct stat info {};
    if (findOwnedFolder(path, &owned, &rootsEntries, &info) && !rootsEntries.isEmpty())
        handEntries(owned, rootsEntries);
}

void handOver(int fd, const QString &path)
{
    if (::geteuid() != 0 || fd < 0)
        return;
    const QString folder = QFileInfo(path).absolutePath();
    handOver(folder);
    struct stat owner {};
    struct stat file {};
    if (::stat(QFile::encodeName(folder).constData(), &owner) != 0 || owner.st_uid == 0 || ::fstat(fd, &file) != 0
        || file.st_uid != 0 || !S_ISREG(file.st_mode))
        return;
    if (::fchown(fd, owner.st_uid, owner.st_gid) != 0)
        return; // the file stays root's, as it would without this
}

} // namespace FolderOwner
