#pragma once

#include <QFile>
#include <QTemporaryDir>

/// Points the program's data and settings at folders inside dir, so a run starts from nothing and
/// leaves the user's own files alone. Call before the application object is made.
inline void useScratchHome(const QTemporaryDir &dir)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
}
