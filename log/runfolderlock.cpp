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

} // namespace Log
