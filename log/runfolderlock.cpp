#include "log/runfolderlock.h"

#include <QDir>
#include <QFile>

namespace Log {

namespace {

QString lockFileOf(const QString &runFolder)
{
    return QDir(runFolder).filePath(QStringLiteral(".recording"));
}

} // namespace

RunFolderLock::RunFolderLock(const QString &runFolder)
    : m_mark(lockFileOf(runFolder))
{
    m_mark.hold();
}

RunFolderLock::~RunFolderLock()
{
    // The file goes first, while still held, so that a run folder left without recordings can go too.
    m_mark.release(MarkFile::Removal::RemoveFile);
}

bool RunFolderLock::isRecording(const QString &runFolder)
{
    // Even a shared lock taken only to look would turn a holder away that tries at that moment. A
    // process of another user is no copy of the program: a converter takes the folder from it.
    const MarkFile::Holder holder = MarkFile::listedHolderOf(lockFileOf(runFolder));
    return holder == MarkFile::Holder::ThisUser || holder == MarkFile::Holder::Unknown;
}

} // namespace Log
