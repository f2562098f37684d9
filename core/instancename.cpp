/*
 * Refuses an empty or taken instance name with a single warning; emptiness is tested first, so
 * `taken` is irrelevant then.
 */
#include "instancename.h"

#include <QDebug>

bool acceptsNewInstanceName(const QString &instanceName, bool taken, const char *caller)
{
    if (instanceName.isEmpty()) {
        qWarning() << caller << "- empty instance name";
        return false;
    }
    if (taken) {
        qWarning() << caller << "- instance already exists:" << instanceName;
        return false;
    }
    return true;
}
