#pragma once

#include <QDateTime>
#include <QVariant>

// Reads a creation time that SQLite's CURRENT_TIMESTAMP wrote ("yyyy-MM-dd HH:mm:ss", UTC without a
// zone marker) and returns it in local time. An unreadable or NULL value gives an invalid date-time.
inline QDateTime dateTimeFromSqliteUtc(const QVariant &value)
{
    if (value.isNull())
        return QDateTime();
    const QString text = value.toString().trimmed();
    QDateTime utc = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!utc.isValid())
        utc = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!utc.isValid())
        return QDateTime();
    // Text that names its own offset keeps it; text without one is UTC by SQLite's convention.
    if (utc.timeSpec() == Qt::LocalTime)
        utc.setTimeSpec(Qt::UTC);
    return utc.toLocalTime();
}
