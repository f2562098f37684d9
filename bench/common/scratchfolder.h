#pragma once

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

/// The template of a throw-away folder in the folder the benchmark runs in (the build folder, a real
/// disk where /tmp may be memory).
inline QString scratchFolderTemplate(const char *name)
{
    return QDir::currentPath() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral("-XXXXXX");
}

/// The folder's path; ends the benchmark with the reason when it could not be made (a build folder
/// the user may not write, for one): every file written there would fail, and a measuring loop that
/// waits for its bytes to land would wait for ever.
inline QString scratchFolderPath(const QTemporaryDir &dir)
{
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a scratch folder in %s: %s\n", qPrintable(QDir::currentPath()),
                     qPrintable(dir.errorString()));
        std::exit(1);
    }
    return dir.path();
}
