#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

// One row of the paged session list.
struct SessionSummary
{
    int id = -1;
    QString name;
    // Creation time in local time (stored by SQLite as UTC text).
    QDateTime createdAt;
};

// One page of the session list, newest session first.
struct PaginatedResult
{
    QList<SessionSummary> items;
    // Number of sessions in the whole list.
    int totalCount = 0;
    // Page index from 0, as requested.
    int currentPage = 0;
    // Rows per page, as requested.
    int pageSize = 0;
};

Q_DECLARE_METATYPE(SessionSummary)
Q_DECLARE_METATYPE(PaginatedResult)
