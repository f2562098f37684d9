#pragma once

// Pictures that tests leave for a look by eye all go to one folder, <build>/test-artefacts.

#include <QDir>
#include <QString>

/// The path of `fileName` in the folder of test pictures, which is made when missing.
inline QString artefactPath(const QString &fileName)
{
    QDir dir(QStringLiteral(TANDEMIX_ARTEFACT_DIR));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(fileName);
}
