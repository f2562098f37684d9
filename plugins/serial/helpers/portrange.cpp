/*
 * Checks the port at 64 bits; zero and negative values are refused too.
 */
#include "portrange.h"

QString portRangeError(const QString &fieldLabel, qint64 port)
{
    if (port >= 1 && port <= 65535)
        return {};
    return QStringLiteral("%1 %2 is out of range: use a port from 1 to 65535").arg(fieldLabel).arg(port);
}
