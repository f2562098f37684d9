#include "log/markfile.h"

#include "core/folderowner.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace Log {

namespace {

constexpr mode_t OwnerOnly = S_IRUSR | S_IWUSR;

// The user whose marks are made in the folder of the mark at path: this user or, for root on another
// user's data, that user (FolderOwner).
uid_t markOwnerOf(const QByteArray &path)
{
    return FolderOwner::ownerOf(QFileInfo(QFile::decodeName(path)).absolutePath());
}

bool isOpenToOthers(const struct stat &info, uid_t owner)
{
    return (info.st_mode & (S_IRWXG | S_IRWXO)) != 0 || info.st_uid != owner;
}

bool isSameFile(const struct stat &one, const struct stat &other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Whether the path still names the file.
bool names(const QByteArray &path, const struct stat &file)
{
    struct stat named {};
    return ::stat(path.constData(), &named) == 0 && isSameFile(named, file);
}

// Made for this user alone, never through a link; the mode is set again should the umask have taken
// the owner's bits from it.
int makeOwnersOnly(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, OwnerOnly);
    if (fd >= 0) {
        ::fchmod(fd, OwnerOnly);
        FolderOwner::handOver(fd, QFile::decodeName(path));
    }
    return fd;
}

bool writeAll(int fd, const QByteArray &content)
{
    qsizetype written = 0;
    while (written < content.size()) {
        const ssize_t step = ::write(fd, content.constData() + written, size_t(content.size() - written));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            return false;
        written += step;
    }
    return true;
}

enum class ProcessUser {
    Named,
    /// In this pid namespace, but /proc does not show it to this user (mounted with hidepid), or it
    /// has just ended.
    Hidden,
    /// Not in this pid namespace: the kernel names no process for it.
    Unnamed,
};

// The user who started the process: its real user, which a program that changes its effective user
// (a setuid one) or that may not be looked into (whose /proc folder root owns) keeps.
ProcessUser userOfProcess(qint64 pid, uid_t *user)
{
    if (pid <= 0)
        return ProcessUser::Unnamed;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return ProcessUser::Hidden;
    // "Uid:" followed by the real, effective, saved and file system user.
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2 && fields.at(0) == "Uid:") {
            bool ok = false;
            *user = uid_t(fields.at(1).toULongLong(&ok));
            return ok ? ProcessUser::Named : ProcessUser::Hidden;
        }
    }
    return ProcessUser::Hidden;
}

// Whether a process other than this one, among those /proc shows this user and lets it look into
// (its own), has the file open: a copy of the program that holds a mark has it open.
bool isOpenInAnotherProcessOfThisUser(const struct stat &file)
{
    const QString self = QString::number(::getpid());
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &process : processes) {
        bool numeric = false;
        process.toLongLong(&numeric);
        if (!numeric || process == self)
            continue;
        const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(process));
        for (const QString &descriptor : descriptors.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
            struct stat opened {};
            if (::stat(QFile::encodeName(descriptors.filePath(descriptor)).constData(), &opened) == 0
                && isSameFile(opened, file))
                return true;
        }
    }
    return false;
}

// Who holds the kernel's lock on a file that someone holds, from the kernel's list of locks: each line
// names the holder's process and the file as device and inode ("1: FLOCK ADVISORY WRITE 4711
// 08:01:12345 0 EOF"); a process waiting for a lock has "->" before the kind and holds nothing yet.
// The process of a copy is one of this user's or, for root on another user's data, of that user.
MarkFile::Holder holdersOf(const struct stat &file, uid_t owner, uid_t *holderUser,
                           MarkFile::Holder unlisted = MarkFile::Holder::Unknown)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return MarkFile::Holder::Unknown;
    const QByteArray fileKey = QString::asprintf("%02x:%02x:%llu", major(file.st_dev), minor(file.st_dev),
                                                 static_cast<unsigned long long>(file.st_ino))
                                       .toLatin1();
    bool thisUser = false;
    bool unnamed = false;
    bool hidden = false;
    bool anotherUser = false;
    const QList<QByteArray> lines = locks.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields.at(1) == "->" || fields.at(5) != fileKey)
            continue;
        uid_t user = 0;
        switch (userOfProcess(fields.at(4).toLongLong(), &user)) {
        case ProcessUser::Unnamed:
            unnamed = true;
            break;
        case ProcessUser::Hidden:
            hidden = true;
            break;
        case ProcessUser::Named:
            if (user == ::geteuid() || user == owner) {
                thisUser = true;
            } else {
                anotherUser = true;
                if (holderUser)
                    *holderUser = user;
            }
            break;
        }
    }
    if (thisUser)
        return MarkFile::Holder::ThisUser;
    // A lock the list does not show (let go of meanwhile, or a file system that shows it otherwise)
    // is not known to be another user's.
    if (unnamed || (!anotherUser && !hidden))
        return unnamed ? MarkFile::Holder::Unknown : unlisted;
    // /proc shows every process of this user: a copy that holds the mark is seen to have it open.
    if (hidden)
        return isOpenInAnotherProcessOfThisUser(file) ? MarkFile::Holder::ThisUser : MarkFile::Holder::Hidden;
    return MarkFile::Holder::AnotherUser;
}

} // namespace

MarkFile::MarkFile(const QString &path)
    : m_path(path)
{
}

MarkFile::~MarkFile()
{
    release(Removal::KeepFile);
}

MarkFile::Outcome MarkFile::hold()
{
    if (m_fd >= 0)
        return Outcome::Held;
    m_error.clear();
    const QByteArray path = QFile::encodeName(m_path);
    // A holder that removes the mark as it lets go may do so between this open and this lock: the
    // lock then holds a removed file, and is taken again on the one the path names now.
    const uid_t owner = markOwnerOf(path);
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            fd = makeOwnersOnly(path);
            if (fd < 0 && errno == EEXIST)
                continue;
        } else if (fd < 0 && (errno == EACCES || errno == EROFS)) {
            // A lock needs no write access.
            fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        }
        if (fd < 0 && errno == EACCES) {
            // Another user's mark that this user may not even open (root's, say, made by a start of
            // root on this user's data): where this user may write the folder, it is replaced like
            // any other mark that is not this user's, judged by the kernel's list of locks alone.
            struct stat found {};
            if (::lstat(path.constData(), &found) == 0 && S_ISREG(found.st_mode) && found.st_uid != owner) {
                bool changedMeanwhile = false;
                uid_t user = 0;
                const Holder holder = holdersOf(found, owner, &user, Holder::Nobody);
                const Outcome outcome = replaceHeldBy(holder, user, found, &changedMeanwhile);
                if (changedMeanwhile)
                    continue;
                if (outcome != Outcome::Failed)
                    return outcome;
            }
            fail(QStringLiteral("cannot open"), EACCES);
            return Outcome::Failed;
        }
        if (fd < 0) {
            fail(QStringLiteral("cannot open"), errno);
            return Outcome::Failed;
        }
        struct stat held {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            fail(QStringLiteral("cannot use"), ENOTSUP);
            return Outcome::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error != EWOULDBLOCK) {
                fail(QStringLiteral("cannot lock"), error);
                return Outcome::Failed;
            }
            bool changedMeanwhile = false;
            uid_t user = 0;
            const Holder holder = holdersOf(held, owner, &user);
            const Outcome outcome = replaceHeldBy(holder, user, held, &changedMeanwhile);
            if (changedMeanwhile)
                continue;
            return outcome;
        }
        if (!names(path, held)) {
            ::close(fd);
            continue;
        }
        if (isOpenToOthers(held, owner)) {
            bool changedMeanwhile = false;
            const int replaced = replaceAtPath(held, &changedMeanwhile);
            if (replaced >= 0 || changedMeanwhile) {
                ::close(fd);
                fd = replaced;
                if (changedMeanwhile)
                    continue;
            } else {
                // In a folder this user may not write, it is at least closed to other users' opens
                // from now on; what they opened before stays theirs.
                qWarning().noquote() << "MarkFile -" << m_error << "which is open to other users";
                if (::fchmod(fd, OwnerOnly) != 0)
                    qWarning().noquote() << "MarkFile - nor can it be made this user's alone:" << qt_error_string(errno);
                m_error.clear();
            }
        }
        m_fd = fd;
        return Outcome::Held;
    }
    fail(QStringLiteral("cannot hold"), EAGAIN);
    return Outcome::Failed;
}

MarkFile::Outcome MarkFile::make(const QByteArray &content)
{
    if (m_fd >= 0)
        return Outcome::Held;
    m_error.clear();
    const int fd = makeOwnersOnly(QFile::encodeName(m_path));
    if (fd < 0) {
        if (errno == EEXIST)
            return Outcome::HeldElsewhere;
        fail(QStringLiteral("cannot make"), errno);
        return Outcome::Failed;
    }
    // Without the kernel's lock (a file system that has none) the file alone marks it.
    ::flock(fd, LOCK_EX | LOCK_NB);
    if (!writeAll(fd, content)) {
        fail(QStringLiteral("cannot write"), errno);
        ::unlink(QFile::encodeName(m_path).constData());
        ::close(fd);
        return Outcome::Failed;
    }
    m_fd = fd;
    return Outcome::Held;
}

void MarkFile::release(Removal removal)
{
    if (m_fd < 0)
        return;
    struct stat held {};
    const QByteArray path = QFile::encodeName(m_path);
    if (removal == Removal::RemoveFile && ::fstat(m_fd, &held) == 0 && names(path, held))
        ::unlink(path.constData());
    ::close(m_fd);
    m_fd = -1;
}

MarkFile::Holder MarkFile::holderOf(const QString &path, uid_t *holderUser)
{
    // Not blocking, should a named pipe have taken the mark's place since it was looked at.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Holder::Nobody : Holder::Unknown;
    Holder holder = Holder::Unknown; // a file system without such locks says neither
    struct stat file {};
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
        holder = Holder::Nobody; // and let go again as the file is closed
    else if (errno == EWOULDBLOCK && ::fstat(fd, &file) == 0)
        holder = holdersOf(file, markOwnerOf(QFile::encodeName(path)), holderUser);
    ::close(fd);
    return holder;
}

QString MarkFile::userName(uid_t user)
{
    passwd entry {};
    passwd *found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(user, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(user);
}

// A mark that a process holds, or that this user may not open, is replaced only where no copy of the
// program holds it: its holder is another user's process, or one that /proc does not show this user
// (mounted with hidepid) and no process of this user has it open.
MarkFile::Outcome MarkFile::replaceHeldBy(Holder holder, uid_t user, const struct stat &held, bool *changedMeanwhile)
{
    if (holder == Holder::ThisUser || holder == Holder::Unknown)
        return Outcome::HeldElsewhere;
    if (holder == Holder::AnotherUser)
        qWarning().noquote() << "MarkFile -" << m_path << "is held by a process of the user" << userName(user)
                             << "which is no Tandemix of this user; it is replaced";
    else if (holder == Holder::Hidden)
        qWarning().noquote() << "MarkFile -" << m_path << "is held by a process that this user may not look at"
                             << "and that no process of this user has open: no Tandemix of this user; it is replaced";
    m_fd = replaceAtPath(held, changedMeanwhile);
    return m_fd >= 0 ? Outcome::Held : Outcome::Failed;
}

// Only the file that was looked at is replaced: another start may have replaced it meanwhile
// (changedMeanwhile). The new file is held before it takes the path, so that it is never there unheld.
int MarkFile::replaceAtPath(const struct stat &replaced, bool *changedMeanwhile)
{
    const QByteArray path = QFile::encodeName(m_path);
    QByteArray temporary = path + QByteArrayLiteral(".XXXXXX");
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC); // made 0600
    if (fd < 0) {
        fail(QStringLiteral("cannot make a new"), errno);
        return -1;
    }
    FolderOwner::handOver(fd, m_path);
    ::flock(fd, LOCK_EX | LOCK_NB);
    if (!names(path, replaced)) {
        *changedMeanwhile = true;
    } else if (::rename(temporary.constData(), path.constData()) == 0) {
        return fd;
    } else {
        fail(QStringLiteral("cannot replace"), errno);
    }
    ::unlink(temporary.constData());
    ::close(fd);
    return -1;
}

void MarkFile::fail(const QString &what, int error)
{
    m_error = QStringLiteral("%1 %2: %3").arg(what, m_path, qt_error_string(error));
}

} // namespace Log
