#include "app/closinglock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A copy writes its process into the mark right after creating the file; only a mark this young may
// be one whose content is not written yet.
constexpr qint64 UnwrittenMarkMs = 5000;

// The file name of the program that the process runs, as QLockFile records it; empty when there is
// no such process or it is not this user's to look at.
QString programOfProcess(qint64 pid)
{
    const QByteArray link = QByteArrayLiteral("/proc/") + QByteArray::number(pid) + QByteArrayLiteral("/exe");
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.constData(), target, sizeof target);
    if (length <= 0)
        return {};
    QByteArray path(target, length);
    // A program replaced on disk while it runs (an update) still is the same program.
    const QByteArray replaced(" (deleted)");
    if (path.endsWith(replaced))
        path.chop(replaced.size());
    return QFileInfo(QFile::decodeName(path)).fileName();
}

// The boot the mark was written in, as QLockFile writes it (its fifth line); empty when it has none.
QByteArray bootOfMark(const QString &markPath)
{
    QFile mark(markPath);
    if (!mark.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = mark.read(4096).split('\n');
    return lines.size() > 4 ? lines.at(4).trimmed() : QByteArray();
}

// What a mark says of the copy that made it.
struct Verdict
{
    bool closingCopy = false;
    /// Held by a process of another user (named), which no copy of the program is.
    QString anotherUser;
};

// Whether the mark is held by a copy of the program that is still closing on this machine.
Verdict judge(const QString &markPath)
{
    QLockFile mark(markPath);
    qint64 pid = 0;
    QString host;
    QString program;
    if (!mark.getLockInfo(&pid, &host, &program)) {
        // Empty, unreadable or no lock at all: it names no process to wait for.
        const QDateTime modified = QFileInfo(markPath).lastModified();
        return {modified.isValid() && qAbs(modified.msecsTo(QDateTime::currentDateTime())) < UnwrittenMarkMs};
    }
    // The process of another machine cannot be looked at from here (the host may also have been
    // renamed since): no start waits for it.
    if (host != QSysInfo::machineHostName())
        return {};
    // No process outlives a restart of the machine.
    const QByteArray boot = bootOfMark(markPath);
    if (!boot.isEmpty() && boot != QSysInfo::bootUniqueId())
        return {};
    // The kernel's lock holds for as long as the copy's process lives, whatever that process's id: the
    // one answer that holds in a pid namespace, where every start is pid 1, and after a restart that
    // gave the id of a copy killed as it closed to another.
    uid_t user = 0;
    switch (Log::MarkFile::holderOf(markPath, &user)) {
    case Log::MarkFile::Holder::ThisUser:
        return {true};
    case Log::MarkFile::Holder::AnotherUser:
        return {false, Log::MarkFile::userName(user)};
    case Log::MarkFile::Holder::Nobody:
    case Log::MarkFile::Holder::Hidden: // no process of this user has it open, as a closing copy does
        return {};
    case Log::MarkFile::Holder::Unknown:
        break;
    }
    // Where the lock cannot tell, the process id must. This start is no copy that closes: its id was
    // given again to it (after a restart, or in a pid namespace).
    if (pid == QCoreApplication::applicationPid())
        return {};
    // A process of another program may have been given the id of a copy that is gone.
    return {!program.isEmpty() && programOfProcess(pid) == program};
}

// The mark's content as QLockFile writes it, which its readers expect: the process id, the file name
// of its program, the host name of its machine, the machine and the boot.
QByteArray contentOfThisProcess()
{
    const qint64 pid = QCoreApplication::applicationPid();
    return QByteArray::number(pid) + '\n' + programOfProcess(pid).toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8()
            + '\n' + QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + '\n';
}

// What stands in the mark's place when it is not a regular file ("a named pipe"); empty for a regular
// file, a symbolic link to nothing and no file at all. Looked at without opening it.
QString otherThanAFile(const QString &markPath)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(markPath).constData(), &info) != 0 || S_ISREG(info.st_mode))
        return {};
    if (S_ISFIFO(info.st_mode))
        return QCoreApplication::translate("ClosingLock", "a named pipe");
    if (S_ISDIR(info.st_mode))
        return QCoreApplication::translate("ClosingLock", "a folder");
    if (S_ISSOCK(info.st_mode))
        return QCoreApplication::translate("ClosingLock", "a socket");
    return QCoreApplication::translate("ClosingLock", "a device");
}

// Removes a mark that no closing copy holds; false, with the reason in why, when it stays.
bool removeLeftBehind(const QString &markPath, QString *why)
{
    QFile mark(markPath);
    if (mark.remove() || !mark.exists()) {
        qWarning().noquote() << "ClosingLock - removed" << markPath << "left by a Tandemix that is no longer closing";
        return true;
    }
    qWarning().noquote() << "ClosingLock - cannot remove" << markPath << "left by a Tandemix that is no longer closing:"
                         << mark.errorString();
    if (why)
        *why = mark.errorString();
    return false;
}

} // namespace

ClosingLock::ClosingLock(const QString &databasePath)
    : m_mark(markPath(databasePath))
{
}

ClosingLock::~ClosingLock()
{
    release();
}

void ClosingLock::release()
{
    m_mark.release(Log::MarkFile::Removal::RemoveFile);
}

bool ClosingLock::hold()
{
    const QString path = m_mark.path();
    if (const QString what = otherThanAFile(path); !what.isEmpty()) {
        qWarning().noquote() << "ClosingLock::hold - could not mark the database as closing:" << path << "is" << what;
        return false;
    }
    const QByteArray content = contentOfThisProcess();
    // A mark found in the way is taken away only where no closing copy holds it; once.
    for (bool leftBehindRemoved = false;; leftBehindRemoved = true) {
        switch (m_mark.make(content)) {
        case Log::MarkFile::Outcome::Held:
            return true;
        case Log::MarkFile::Outcome::Failed:
            qWarning().noquote() << "ClosingLock::hold - could not mark the database as closing:" << m_mark.errorString();
            return false;
        case Log::MarkFile::Outcome::HeldElsewhere:
            if (leftBehindRemoved || judge(path).closingCopy || !removeLeftBehind(path, nullptr)) {
                qWarning().noquote() << "ClosingLock::hold - could not mark the database as closing:" << path;
                return false;
            }
            break;
        }
    }
}

bool ClosingLock::isHeldElsewhere(const QString &databasePath, Leftover *leftover)
{
    const QString path = markPath(databasePath);
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return false;
    if (const QString what = otherThanAFile(path); !what.isEmpty()) {
        qWarning().noquote() << "ClosingLock -" << path << "is" << what << "and no mark of a Tandemix that is closing";
        if (leftover)
            *leftover = {Leftover::Kind::NotAFile, what};
        return false;
    }
    const Verdict verdict = judge(path);
    if (verdict.closingCopy)
        return true;
    QString why;
    const bool removed = removeLeftBehind(path, &why);
    if (!verdict.anotherUser.isEmpty()) {
        qWarning().noquote() << "ClosingLock -" << path << "is held by a process of the user" << verdict.anotherUser
                             << "which is no Tandemix of this user";
        if (leftover)
            *leftover = {Leftover::Kind::HeldByAnotherUser, verdict.anotherUser};
    } else if (!removed && leftover) {
        *leftover = {Leftover::Kind::CannotBeRemoved, why};
    }
    return false;
}

QString ClosingLock::markPath(const QString &databasePath)
{
    return databasePath + QStringLiteral(".closing");
}
