// The event search of ParquetQueryWorker: runs found inside DuckDB, merged and filtered here.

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

    const QString time = sqlIdentifier(m_timeColumn);
    const QString having = query->mergeGapUs == 0
        ? QStringLiteral("HAVING max(t) - min(t) >= %1").arg(query->minDurationUs)
        : QString();
    const QString sql =
        QStringLiteral(
            "WITH ordered AS (  SELECT %1 AS t, %2 AS v, %3 AS hit,         row_number() OVER (ORDER BY %4, filename, "
            "file_row_number) AS seq  FROM %6 WHERE %4 BETWEEN %7 AND %8), flagged AS (  SELECT t, v, hit, seq,         "
            "CASE WHEN t - lag(t) OVER (ORDER BY seq) > %5 THEN 1 ELSE 0 END AS newSeg  FROM ordered), marked AS (  "
            "SELECT t, v, hit, seq,         seq       - row_number() OVER (PARTITION BY hit ORDER BY seq)       + "
            "sum(newSeg) OVER (ORDER BY seq) AS grp  FROM flagged) SELECT min(t), max(t), count(*), min(v), max(v)  FROM "
            "marked WHERE hit GROUP BY grp %9 ORDER BY 1, min(seq) LIMIT %10")
            .arg(QStringLiteral("epoch_us(%1)").arg(time), nullIfNaN(sqlIdentifier(query->conditions.first().signal)),
                 QStringLiteral("coalesce(%1, false)").arg(conditionSql(*query)), time, QString::number(threshold),
                 parquetSource(files, true), timestampLiteral(t0Us), timestampLiteral(t1Us), having,
                 QStringLiteral("100000"));

    QueryResult result;
    if (!runQuery(sql, requestId, result, true)) {
        if (!failedSilently(requestId, result))
            emit eventsFailedInWorker(requestId, result.error);
        return;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QList<EventRun> runs;
    for (Log::DuckDbChunk chunk = result.result.fetchChunk(); !chunk.isNull(); chunk = result.result.fetchChunk()) {
        for (idx_t row = 0; row < chunk.size(); ++row) {
            if (!chunk.isValid(0, row) || !chunk.isValid(1, row))
                continue;
            runs << EventRun {chunk.int64At(0, row), chunk.int64At(1, row), chunk.int64At(2, row),
                              chunk.isValid(3, row) ? chunk.doubleAt(3, row) : nan,
                              chunk.isValid(4, row) ? chunk.doubleAt(4, row) : nan};
        }
        chunk.reset();
        if (isStopping())
            return;
    }
    forgetCancelledUpTo(requestId);

    const qsizetype found = runs.size();
    runs = filterRunsByDuration(mergeRuns(runs, query->mergeGapUs), query->minDurationUs);
    const auto [events, summary] = eventAnswer(runs, found > 99999);
    emit eventsSucceeded(requestId, events, summary);
}
