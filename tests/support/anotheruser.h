#pragma once

// Another user of the machine beside the program: a process of nobody, started through setpriv,
// which only root may do. The tests that need one are skipped, with this reason, where it cannot be.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

namespace AnotherUser {

inline constexpr const char *Unavailable = "another user's process is started through setpriv, which takes root";

inline bool available()
{
    return ::geteuid() == 0;
}

/// Lets other users enter the folder and those above it, as folders made under umask 022 let them.
/// Only the test run's own folders are opened (the harness's scratch folder and below, or the
/// folder itself); false when a folder on the way is not the test's to open.
inline bool letEnter(const QString &folder)
{
    const QString scratch = qEnvironmentVariable("TANDEMIX_TEST_SCRATCH", folder);
    for (QString current = QFileInfo(folder).absoluteFilePath();; current = QFileInfo(current).absolutePath()) {
        struct stat info = {};
        if (::stat(QFile::encodeName(current).constData(), &info) != 0)
            return false;
        const bool ours = current.startsWith(scratch);
        if (!(info.st_mode & S_IXOTH)
            && (!ours || ::chmod(QFile::encodeName(current).constData(), info.st_mode | S_IXOTH | S_IROTH) != 0))
            return false;
        if (current == QLatin1String("/"))
            return true;
    }
}

/// Who the process of the other user is, as setpriv's options say it: nobody, or nobody acting as
/// root (its effective user root, as a program that is setuid root runs, and its /proc folder
/// root's, as it is for any process whose users differ).
inline const QStringList Nobody{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup")};
inline const QStringList NobodyActingAsRoot{QStringLiteral("--ruid=nobody"), QStringLiteral("--euid=root"),
                                            QStringLiteral("--regid=nogroup")};

/// The command line that runs the program with the arguments as the other user, from a copy in the
/// folder (which that user must be let into): the build folder may lie in a home that it cannot enter.
inline QStringList command(const QString &program, const QStringList &arguments, const QString &copyFolder,
                           const QStringList &identity = Nobody)
{
    const QString copy = QDir(copyFolder).filePath(QFileInfo(program).fileName());
    if (!QFile::exists(copy))
        QFile::copy(program, copy);
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                        | QFileDevice::ReadOther | QFileDevice::ExeOther);
    return QStringList{QStringLiteral("setpriv")} + identity + QStringList{QStringLiteral("--clear-groups"), QStringLiteral("--"), copy}
            + arguments;
}

/// Starts the program with the arguments as the other user (see command()).
inline void start(QProcess &process, const QString &program, const QStringList &arguments, const QString &copyFolder,
                  const QStringList &identity = Nobody)
{
    const QStringList line = command(program, arguments, copyFolder, identity);
    process.start(line.first(), line.mid(1));
}

} // namespace AnotherUser
