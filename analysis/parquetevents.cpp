// The event search of ParquetQueryWorker: runs found, merged, filtered and cut inside DuckDB.

#include "parquetqueryworker.h"

#include <algorithm>
#include <limits>

using Log::sqlIdentifier;
using namespace LogAnalysis;

QString ParquetQueryWorker::conditionSql(const EventQuery &query) const
{
    QStringList pieces;
    for (const EventCondition &condition : query.conditions) {
        const QString lhs = nullIfNaN(sqlIdentifier(condition.signal));
        if (condition.op == ConditionOp::IsTrue) {
            pieces << QStringLiteral("(%1 >= 0.5)").arg(lhs);
            continue;
        }
        if (condition.op == ConditionOp::IsFalse) {
            pieces << QStringLiteral("(%1 < 0.5)").arg(lhs);
            continue;
        }
        static const char *const operators[] = {">", ">=", "<", "<=", "=", "<>"};
        const QString rhs = condition.rhsSignal.isEmpty() ? QString::number(condition.value, 'g', 17)
                                                          : nullIfNaN(sqlIdentifier(condition.rhsSignal));
        pieces << QStringLiteral("(%1 %2 %3)").arg(lhs, QLatin1String(operators[int(condition.op)]), rhs);
    }
    return pieces.join(query.matchAll ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
}

void ParquetQueryWorker::doEvents(quint64 requestId, const QVariantMap &queryMap, qint64 t0Us, qint64 t1Us)
{
    if (droppedAsCancelled(requestId))
        return;
    if (!m_isOpen) {
        emit eventsFailedInWorker(requestId, QStringLiteral("source is not open"));
        return;
    }
    QString error;
    const std::optional<EventQuery> query = parseEventQuery(queryMap, &m_signalColumnSet, &error);
    if (!query) {
        emit eventsFailedInWorker(requestId, error);
        return;
    }

    QSet<int> groups;
    if (!m_columnGroup.isEmpty()) {
        for (const QString &name : conditionSignals(*query)) {
            const auto found = m_columnGroup.constFind(name);
            if (found == m_columnGroup.cend())
                continue;
            if (*found == -1) {
                emit eventsFailedInWorker(
                    requestId, QStringLiteral("%1 appears in the files of more than one interface, so it cannot be searched").arg(name));
                return;
            }
            if (*found >= 0)
                groups.insert(*found);
        }
    }
    if (groups.size() > 1) {
        QStringList names;
        for (int group : std::as_const(groups)) {
            const QString name = m_interfaceGroups.at(group).name;
            names << (name.isEmpty() ? QStringLiteral("files without an interface") : name);
        }
        std::sort(names.begin(), names.end());
        emit eventsFailedInWorker(requestId,
                                  QStringLiteral("These conditions use signals from different interfaces (%1). Searching "
                                                 "across interfaces is not supported yet - use signals from one interface.")
                                      .arg(names.join(QStringLiteral(", "))));
        return;
    }
    QStringList files = m_files;
    qint64 threshold = globalGapThreshold();
    if (groups.size() == 1) {
        const InterfaceGroup &group = m_interfaceGroups.at(*groups.cbegin());
        files = group.files;
        threshold = group.gapThresholdUs;
    }

    // Read in time order straight from the files when their spans follow each other; the statement
    // stops at the first row out of order, and the search then runs again on sorted rows.
    const QStringList streamed = filesInTimeOrder(files);
    QueryResult result;
    bool found = false;
    if (!streamed.isEmpty()) {
        found = runQuery(eventSearchSql(*query, streamed, threshold, t0Us, t1Us, false), requestId, result, true);
        if (!found && !result.error.contains(outOfOrderMarker()))
            return endFailedSearch(requestId, result);
    }
    if (!found) {
        QStringList byName = files;
        std::sort(byName.begin(), byName.end(),
                  [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
        result = QueryResult();
        if (!runQuery(eventSearchSql(*query, byName, threshold, t0Us, t1Us, true), requestId, result, true))
            return endFailedSearch(requestId, result);
    }

    const double nan = std::numeric_limits<double>::quiet_NaN();
    QList<EventRun> runs;
    for (Log::DuckDbChunk chunk = result.result.fetchChunk(); !chunk.isNull(); chunk = result.result.fetchChunk()) {
        for (idx_t row = 0; row < chunk.size(); ++row) {
            if (!chunk.isValid(0, row) || !chunk.isValid(1, row))
                continue;
            runs << EventRun {chunk.int64At(0, row), chunk.int64At(1, row), chunk.isValid(2, row) ? chunk.int64At(2, row) : 0,
                              chunk.isValid(3, row) ? chunk.doubleAt(3, row) : nan,
                              chunk.isValid(4, row) ? chunk.doubleAt(4, row) : nan};
        }
        chunk.reset();
        if (isStopping())
            return;
    }
    forgetCancelledUpTo(requestId);

    // The statement has merged, filtered and cut the runs already: one more than the answer holds
    // tells that events were left out.
    const auto [events, summary] = eventAnswer(runs, false);
    emit eventsSucceeded(requestId, events, summary);
}

void ParquetQueryWorker::endFailedSearch(quint64 requestId, const QueryResult &result)
{
    if (!failedSilently(requestId, result))
        emit eventsFailedInWorker(requestId, result.error);
}

QString ParquetQueryWorker::outOfOrderMarker()
{
    return QStringLiteral("rows out of time order");
}

QStringList ParquetQueryWorker::filesInTimeOrder(const QStringList &files) const
{
    QList<std::pair<RowGroupSpan, QString>> spans;
    for (const QString &file : files) {
        const auto found = m_fileSpans.constFind(file);
        if (found == m_fileSpans.cend())
            return {};
        spans.append({*found, file});
    }
    std::sort(spans.begin(), spans.end(), [](const auto &a, const auto &b) { return a.first.t0Us < b.first.t0Us; });
    QStringList ordered;
    for (qsizetype i = 0; i < spans.size(); ++i) {
        // Rows of equal time in two files are taken in the order of the file names: only files
        // that neither overlap nor touch can be read one after the other.
        if (i > 0 && spans.at(i - 1).first.t1Us >= spans.at(i).first.t0Us)
            return {};
        ordered << spans.at(i).second;
    }
    return ordered;
}

QString ParquetQueryWorker::eventSearchSql(const EventQuery &query, const QStringList &files, qint64 gapThresholdUs,
                                           qint64 t0Us, qint64 t1Us, bool sortRows) const
{
    const QString time = sqlIdentifier(m_timeColumn);
    // samples: those of the range with their match flag, in time order (equal times in the order
    // of the file list, then of the rows in the file). starts: a matching sample whose predecessor
    // did not match or lies more than the gap threshold before it opens a run. Runs closer than the
    // merge gap are joined, short ones dropped, and one more than the answer holds is kept.
    const QString source = sortRows
        ? QStringLiteral("read_parquet(%1, union_by_name = true, file_row_number = true)").arg(sqlFileList(files))
        : parquetSource(files, false);
    const QString order = sortRows ? QStringLiteral(" ORDER BY %1, file_index, file_row_number").arg(time) : QString();
    const QString rows = QStringLiteral("SELECT epoch_us(%1) AS t, %2 AS v, %3 AS hit FROM %4 WHERE %1 BETWEEN %5 AND %6%7")
                             .arg(time, nullIfNaN(sqlIdentifier(query.conditions.first().signal)),
                                  QStringLiteral("coalesce(%1, false)").arg(conditionSql(query)), source,
                                  timestampLiteral(t0Us), timestampLiteral(t1Us), order);
    return QStringLiteral(
               "WITH samples AS (%1), "
               "starts AS (SELECT t, v, hit, CASE WHEN t < lag(t) OVER () THEN error(%2) "
               "WHEN hit AND NOT coalesce(lag(hit) OVER () AND t - lag(t) OVER () <= %3, false) THEN 1 ELSE 0 END AS s "
               "FROM samples), "
               "numbered AS (SELECT t, v, hit, sum(s) OVER (ROWS UNBOUNDED PRECEDING) AS run FROM starts), "
               "runs AS (SELECT run, min(t) AS t0, max(t) AS t1, count(*) AS n, min(v) AS lo, max(v) AS hi FROM numbered "
               "WHERE hit GROUP BY run), "
               "spaced AS (SELECT *, t0 - lag(t1) OVER (ORDER BY run) AS apart FROM runs), "
               "merged AS (SELECT *, sum(CASE WHEN apart < %4 THEN 0 ELSE 1 END) OVER (ORDER BY run ROWS UNBOUNDED "
               "PRECEDING) AS grp FROM spaced) "
               "SELECT min(t0), max(t1), sum(n)::BIGINT, min(lo), max(hi) FROM merged GROUP BY grp "
               "HAVING max(t1) - min(t0) >= %5 ORDER BY 1, min(run) LIMIT %6")
        .arg(rows, Log::sqlLiteral(outOfOrderMarker()), QString::number(gapThresholdUs), QString::number(query.mergeGapUs),
             QString::number(query.minDurationUs), QString::number(maxAnsweredEvents + 1));
}
