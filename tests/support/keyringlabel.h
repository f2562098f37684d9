#pragma once

#include "com/secretstore.h"

#include <QProcess>
#include <QString>

// The label the desktop keyring shows for an entry of the application, as a keyring manager lists
// it; read with secret-tool from the private D-Bus session of the test.
inline QString keyringLabel(const QString &key)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), {QStringLiteral("search"), QStringLiteral("server"),
                                               SecretStore::serviceName(), QStringLiteral("user"), key});
    if (!tool.waitForFinished(10000))
        return QStringLiteral("<secret-tool did not finish>");
    const QList<QByteArray> lines = tool.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("label = "))
            return QString::fromUtf8(line.mid(8));
    }
    return QString();
}
