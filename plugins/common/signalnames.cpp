/*
 * Compares two signal lists by name and writes names as one quoted list.
 */
#include "signalnames.h"

// Order counts: A, B and B, A differ, while two empty lists are the same.
bool sameSignalNames(const QList<ComSignalConfig> &a, const QList<ComSignalConfig> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).dataSignal.name() != b.at(i).dataSignal.name())
            return false;
    }
    return true;
}

// An empty list gives an empty string.
QString quotedNameList(const QStringList &names)
{
    QStringList quoted;
    quoted.reserve(names.size());
    for (const QString &name : names)
        quoted.append(QStringLiteral("\"%1\"").arg(name));
    return quoted.join(QStringLiteral(", "));
}
