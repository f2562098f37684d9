#pragma once

#include "eventquery.h"
#include "parquetfileset.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

class ParquetConnection;

// The event search over an opened Parquet set: the stretches in which the conditions of an event
// query hold, over the files of the one interface whose signals they use. The runs are found,
// merged, filtered by duration and cut to one more than an answer holds inside one DuckDB
// statement, which reads the rows in file order when the files follow each other in time.
class ParquetEventSearch
{
public:
    ParquetEventSearch(ParquetConnection &connection, const ParquetFileSet &set);

    /// The answer (events and summary of the data-source contract); false when the query is
    /// refused or a statement failed (error filled) or the request ended silently (error empty).
    bool search(quint64 requestId, const QVariantMap &queryMap, qint64 t0Us, qint64 t1Us, QVariantList &events,
                QVariantMap &summary, QString &error);

    QString conditionSql(const LogAnalysis::EventQuery &query) const;
    /// The search statement: runs found, merged, filtered by duration and cut to one more than an
    /// answer holds. Without sortRows the rows are taken in the order of the files, which must
    /// follow each other in time; a row earlier than its predecessor fails the statement with
    /// outOfOrderMarker() in its text.
    QString searchSql(const LogAnalysis::EventQuery &query, const QStringList &files, qint64 gapThresholdUs, qint64 t0Us,
                      qint64 t1Us, bool sortRows) const;
    static QString outOfOrderMarker();

private:
    // Consecutive row groups of files in time order, searched on their own.
    struct Stretch
    {
        qint64 fromUs = 0;
        qint64 toUs = 0;
        QStringList files;
        RowGroupSpan lastRowGroup;
    };

    /// The stretches of the range that use the machine's threads, or none when the row groups do
    /// not follow each other in time or too few are in the range.
    QList<Stretch> stretchesOf(const QStringList &files, qint64 t0Us, qint64 t1Us) const;
    QString stretchSql(const LogAnalysis::EventQuery &query, const Stretch &stretch, qint64 gapThresholdUs) const;
    QString lastRowSql(const LogAnalysis::EventQuery &query, const Stretch &stretch) const;
    /// The runs of the stretches searched side by side and joined at their seams, filtered and cut
    /// as searchSql does; false when a statement failed (error filled; the out-of-order marker when
    /// the rows of a stretch are not in time order) or the request ended silently (error empty).
    bool searchStretches(quint64 requestId, const LogAnalysis::EventQuery &query, const QList<Stretch> &stretches,
                         qint64 gapThresholdUs, QList<LogAnalysis::EventRun> &runs, QString &error);

    ParquetConnection &m_connection;
    const ParquetFileSet &m_set;
};
