/*
 * Reduces names to one comparable form and compares lists through it, position by position, so the
 * same columns in another order do not match.
 */
#include "columnnames.h"

QString normalisedColumnName(const QString &name)
{
    return name.trimmed().toLower();
}

bool sameColumnNames(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (normalisedColumnName(a.at(i)) != normalisedColumnName(b.at(i)))
            return false;
    }
    return true;
}

QString numberedColumnName(qsizetype index)
{
    return QStringLiteral("Channel %1").arg(index + 1);
}
