#pragma once

#include <QDir>

// Number of threads of this process, from /proc.
inline int processThreadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}
