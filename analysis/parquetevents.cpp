/*
 * Finds the spans of time in which the conditions of an event query hold, by building DuckDB SQL
 * and running it through the ParquetConnection. search() parses the query, settles on the files to
 * read and then tries up to three ways in turn: stretches searched side by side and joined here,
 * one statement over files read in time order, and one statement that sorts its rows. The first
 * two fail with outOfOrderMarker() in the error text when a row is earlier than the one before it,
 * and that text is what moves the search on to the next way; another failure ends it.
 */
#include "parquetevents.h"

#include "parquetconnection.h"
#include "parquetfileset.h"

#include <QSet>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <limits>

using Log::sqlIdentifier;
using namespace LogAnalysis;

// Both arguments are kept as references, so the connection and the file set must outlive this
// object. A change to the set takes effect with the next search.
ParquetEventSearch::ParquetEventSearch(ParquetConnection &connection, const ParquetFileSet &set)
    : m_connection(connection)
    , m_set(set)
{
}

// Writes one parenthesised test per condition and joins them with AND or OR. A NaN sample becomes
// NULL and its test yields NULL, so the callers wrap the whole text in coalesce(..., false) to
// count such a row as no match, while another condition under OR can still match it. IsTrue and
// IsFalse split at 0.5: 0.5 is true, 0.49 is false, and NaN is neither.
QString ParquetEventSearch::conditionSql(const EventQuery &query) const
{
    QStringList pieces;
    for (const EventCondition &condition : query.conditions) {
        const QString lhs = ParquetFileSet::nullIfNaN(sqlIdentifier(condition.signal));
        if (condition.op == ConditionOp::IsTrue) {
            pieces << QStringLiteral("(%1 >= 0.5)").arg(lhs);
            continue;
        }
        if (condition.op == ConditionOp::IsFalse) {
            pieces << QStringLiteral("(%1 < 0.5)").arg(lhs);
            continue;
        }
        // Indexed by the numeric value of the condition's operator, so the entries must stand in
        // the order of the ConditionOp enumerators. IsTrue and IsFalse have been dealt with above
        // and do not get here.
        static const char *const operators[] = {">", ">=", "<", "<=", "=", "<>"};
        // Seventeen significant digits let a double be read back as the same value, so that = and
        // <> compare with exactly the number asked for.
        const QString rhs = condition.rhsSignal.isEmpty() ? QString::number(condition.value, 'g', 17)
                                                          : ParquetFileSet::nullIfNaN(sqlIdentifier(condition.rhsSignal));
        // One arg() call with all strings replaces the markers in a single pass. Chained calls
        // would also replace a %2 or %3 that happens to stand in a signal's name.
        pieces << QStringLiteral("(%1 %2 %3)").arg(lhs, QLatin1String(operators[int(condition.op)]), rhs);
    }
    return pieces.join(query.matchAll ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
}

// All attempts run under the same requestId, so a cancellation reaches whichever statement is
// running. The record of cancelled requests is not cleared between two attempts, because the
// request is still alive then.
bool ParquetEventSearch::search(quint64 requestId, const QVariantMap &queryMap, qint64 t0Us, qint64 t1Us,
                                QVariantList &events, QVariantMap &summary, QString &error)
{
    const std::optional<EventQuery> query = parseEventQuery(queryMap, &m_set.signalColumnSet, &error);
    if (!query)
        return false;

    // Collects the interfaces of the query's signals. A signal without an entry sets no
    // restriction, and -1 marks one held by files of several interfaces, for which no single
    // interface's file list would do. Two signals of interface 2 leave {2}, and the search reads
    // that interface's files; {0, 2} is refused below.
    QSet<int> groups;
    if (!m_set.columnGroup.isEmpty()) {
        for (const QString &name : conditionSignals(*query)) {
            const auto found = m_set.columnGroup.constFind(name);
            if (found == m_set.columnGroup.cend())
                continue;
            if (*found == -1) {
                error = QStringLiteral("%1 appears in the files of more than one interface, so it cannot be searched").arg(name);
                return false;
            }
            if (*found >= 0)
                groups.insert(*found);
        }
    }
    if (groups.size() > 1) {
        QStringList names;
        for (int group : std::as_const(groups)) {
            const QString name = m_set.interfaceGroups.at(group).name;
            names << (name.isEmpty() ? QStringLiteral("files without an interface") : name);
        }
        // A QSet has no fixed order; sorting keeps the message the same from one search to the
        // next.
        std::sort(names.begin(), names.end());
        error = QStringLiteral("These conditions use signals from different interfaces (%1). Searching across interfaces "
                               "is not supported yet - use signals from one interface.")
                    .arg(names.join(QStringLiteral(", ")));
        return false;
    }
    // Without a signal that points to an interface, all files of the set are read with the gap
    // threshold of the whole set.
    QStringList files = m_set.files;
    qint64 threshold = m_set.globalGapThreshold();
    if (groups.size() == 1) {
        const InterfaceGroup &group = m_set.interfaceGroups.at(*groups.cbegin());
        files = group.files;
        threshold = group.gapThresholdUs;
    }

    // Read in time order straight from the files when their spans follow each other; the statement
    // stops at the first row out of order, and the search then runs again on sorted rows.
    const QStringList streamed = m_set.filesInTimeOrder(files);
    QueryResult result;
    // Ends a failed request and yields false, so that the caller can return it directly. When
    // failedSilently() says so, error stays untouched, which the caller of search() takes as an
    // end without a message.
    const auto failed = [&] {
        if (!m_connection.failedSilently(requestId, result))
            error = result.error;
        return false;
    };
    bool found = false;
    if (!streamed.isEmpty()) {
        // Stretches of whole row groups searched side by side, their runs joined at the seams.
        const QList<Stretch> stretches = stretchesOf(streamed, t0Us, t1Us);
        // No stretches means that the row groups cannot be split, and a single one leaves nothing
        // to run side by side; both cases go on to the one statement below.
        if (stretches.size() > 1) {
            QList<EventRun> runs;
            QString stretchError;
            if (searchStretches(requestId, *query, stretches, threshold, runs, stretchError)) {
                std::tie(events, summary) = eventAnswer(runs, false);
                return true;
            }
            // The marker leads on to the next attempt. An empty text means that the request ended
            // silently, and its cancellation is forgotten here because searchStretches() does so
            // only when it succeeds.
            if (!stretchError.contains(outOfOrderMarker())) {
                if (stretchError.isEmpty())
                    m_connection.forgetCancelledUpTo(requestId);
                error = stretchError;
                return false;
            }
        }
    }
    if (!found && !streamed.isEmpty()) {
        found = m_connection.run(searchSql(*query, streamed, threshold, t0Us, t1Us, false), requestId, result, true);
        // Rows out of time order are the one failure that leads on to the sorted search. Anything
        // else, a cancellation included, ends the request.
        if (!found && !result.error.contains(outOfOrderMarker()))
            return failed();
    }
    if (!found) {
        // The sorted statement breaks ties of time by a file's place in this list, so the list is
        // put in a fixed order first. Comparing UTF-8 bytes differs from comparing QStrings for
        // characters beyond U+FFFF: their UTF-16 surrogates sort before U+FF5E, their UTF-8 bytes
        // after it.
        QStringList byName = files;
        std::sort(byName.begin(), byName.end(),
                  [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
        // Nothing of the failed attempt, neither its error text nor its flags, may be taken for
        // the outcome of the sorted statement.
        result = QueryResult();
        if (!m_connection.run(searchSql(*query, byName, threshold, t0Us, t1Us, true), requestId, result, true))
            return failed();
    }

    // NaN stands for "no value" here. The lowest and highest value are NULL when the first
    // condition's signal had no number in the whole run, which can happen when another condition
    // matched under OR.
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
        // When the source is going while rows are fetched, the runs read so far are dropped rather
        // than passed off as a full answer.
        if (m_connection.isStopping())
            return false;
    }
    m_connection.forgetCancelledUpTo(requestId);

    // The statement has merged, filtered and cut the runs already: one more than the answer holds
    // tells that events were left out.
    std::tie(events, summary) = eventAnswer(runs, false);
    return true;
}

// Cuts the row groups in the range into neighbouring stretches of roughly equal row counts, at
// most two per processor thread. An empty list tells search() to use a single statement instead.
QList<ParquetEventSearch::Stretch> ParquetEventSearch::stretchesOf(const QStringList &files, qint64 t0Us, qint64 t1Us) const
{
    // The row groups of the files in the range, in time order; only when each lies wholly after
    // the one before can they be read in stretches that follow each other.
    // Times finer than the microseconds of the stretches' edges would fall between two stretches.
    if (m_set.timeColumnInNanoseconds)
        return {};
    const QSet<QString> wanted(files.cbegin(), files.cend());
    QList<RowGroupSpan> spans;
    for (const RowGroupSpan &span : m_set.rowGroupSpans) {
        // Both ends of the range belong to it, so a row group that merely touches it is taken; the
        // edges of the stretches are clipped to the range below.
        if (wanted.contains(span.file) && span.t1Us >= t0Us && span.t0Us <= t1Us)
            spans << span;
    }
    std::sort(spans.begin(), spans.end(), [](const RowGroupSpan &a, const RowGroupSpan &b) { return a.t0Us < b.t0Us; });
    for (qsizetype i = 1; i < spans.size(); ++i) {
        // Equal times are refused as well. If one row group ended at 100 and the next began at
        // 100, a cut between them would let the BETWEEN of both stretches take the rows at 100,
        // counting them twice.
        if (spans.at(i).t0Us <= spans.at(i - 1).t1Us)
            return {};
    }
    const int count = int(std::min<qsizetype>(spans.size(), 2 * qsizetype(std::max(1, QThread::idealThreadCount()))));
    if (count < 2)
        return {};
    qint64 rows = 0;
    for (const RowGroupSpan &span : std::as_const(spans))
        rows += span.rows;
    QList<Stretch> stretches;
    qint64 taken = 0;
    for (qsizetype i = 0; i < spans.size(); ++i) {
        const RowGroupSpan &span = spans.at(i);
        // A new stretch begins once the rows taken reach the share of the stretches so far. With
        // four row groups of 100 rows and count 2, the second group finds 100 of the needed 200
        // and stays in the first stretch, and the third finds 200 and opens the second. Very
        // uneven row groups can give fewer stretches than count, even one: with 10, 10 and 980
        // rows the share is not reached before the last group.
        if (stretches.isEmpty() || (taken >= rows * stretches.size() / count && stretches.size() < count))
            stretches << Stretch {std::max(span.t0Us, t0Us), 0, {}, span};
        Stretch &stretch = stretches.last();
        stretch.toUs = std::min(span.t1Us, t1Us);
        if (!stretch.files.contains(span.file))
            stretch.files << span.file;
        stretch.lastRowGroup = span;
        taken += span.rows;
    }
    return stretches;
}

// The rows are numbered into runs as in searchSql(). The extra column f tells whether a run holds
// the stretch's first row, recognised by lag(t) being NULL, and searchStretches() needs it to see
// whether the run continues one from the stretch before.
QString ParquetEventSearch::stretchSql(const EventQuery &query, const Stretch &stretch, qint64 gapThresholdUs) const
{
    // As searchSql over one stretch, but a run that may go on in the next stretch, or that may
    // have begun in the one before, is kept whatever its duration: the first and the last merged
    // run, the first marked when it begins with the stretch's first row.
    const QString time = sqlIdentifier(m_set.timeColumn);
    const QString rows = QStringLiteral("SELECT epoch_us(%1) AS t, %2 AS v, %3 AS hit FROM %4 WHERE %1 BETWEEN %5 AND %6")
                             .arg(time, ParquetFileSet::nullIfNaN(sqlIdentifier(query.conditions.first().signal)),
                                  QStringLiteral("coalesce(%1, false)").arg(conditionSql(query)),
                                  ParquetFileSet::parquetSource(stretch.files, false), m_set.timestampLiteral(stretch.fromUs),
                                  m_set.timestampLiteral(stretch.toUs));
    // Sorting by "grp = last" first puts the stretch's last run ahead of the others, so that LIMIT
    // cannot cut it off; the next stretch may have to be joined to it. Of three runs whose second
    // is too short, the statement returns the third and then the first. sum() over BIGINT gives a
    // HUGEINT in DuckDB, hence the cast before the count is read as a 64-bit integer.
    return QStringLiteral(
               "WITH samples AS (%1), "
               "starts AS (SELECT t, v, hit, CASE WHEN t < lag(t) OVER () THEN error(%2) "
               "WHEN hit AND NOT coalesce(lag(hit) OVER () AND t - lag(t) OVER () <= %3, false) THEN 1 ELSE 0 END AS s, "
               "lag(t) OVER () IS NULL AS first FROM samples), "
               "numbered AS (SELECT t, v, hit, first, sum(s) OVER (ROWS UNBOUNDED PRECEDING) AS run FROM starts), "
               "runs AS (SELECT run, min(t) AS t0, max(t) AS t1, count(*) AS n, min(v) AS lo, max(v) AS hi, "
               "bool_or(first) AS f FROM numbered WHERE hit GROUP BY run), "
               "spaced AS (SELECT *, t0 - lag(t1) OVER (ORDER BY run) AS apart FROM runs), "
               "merged AS (SELECT *, sum(CASE WHEN apart < %4 THEN 0 ELSE 1 END) OVER (ORDER BY run ROWS UNBOUNDED "
               "PRECEDING) AS grp FROM spaced), "
               "groups AS (SELECT grp, min(t0) AS t0, max(t1) AS t1, sum(n)::BIGINT AS n, min(lo) AS lo, max(hi) AS hi, "
               "bool_or(f) AS f FROM merged GROUP BY grp) "
               "SELECT t0, t1, n, lo, hi, f FROM (SELECT *, max(grp) OVER () AS last FROM groups) "
               "WHERE t1 - t0 >= %5 OR grp = 1 OR grp = last ORDER BY grp = last DESC, t0 LIMIT %6")
        .arg(rows, Log::sqlLiteral(outOfOrderMarker()), QString::number(gapThresholdUs), QString::number(query.mergeGapUs),
             QString::number(query.minDurationUs), QString::number(maxAnsweredEvents + 2));
}

// Yields the time of the row just before the seam and whether it matched. Among rows of equal time
// the highest file_row_number is the one read last, and so the one that the next stretch follows.
// Starting at the last row group leaves the rest of the stretch unread, and std::max keeps the
// start inside a range that begins within that row group.
QString ParquetEventSearch::lastRowSql(const EventQuery &query, const Stretch &stretch) const
{
    // The stretch's last row: in its last row group, as a rule.
    const QString time = sqlIdentifier(m_set.timeColumn);
    return QStringLiteral("SELECT epoch_us(%1), coalesce(%2, false)::BIGINT FROM read_parquet(%3, file_row_number = true) "
                          "WHERE %1 BETWEEN %4 AND %5 ORDER BY %1 DESC, file_row_number DESC LIMIT 1")
        .arg(time, conditionSql(query), ParquetFileSet::sqlFileList({stretch.lastRowGroup.file}),
             m_set.timestampLiteral(std::max(stretch.fromUs, stretch.lastRowGroup.t0Us)),
             m_set.timestampLiteral(stretch.toUs));
}

bool ParquetEventSearch::searchStretches(quint64 requestId, const EventQuery &query, const QList<Stretch> &stretches,
                                         qint64 gapThresholdUs, QList<EventRun> &runs, QString &error)
{
    // Each stretch k has two statements, its runs at 2k and its last row at 2k + 1. The results
    // are read back by these positions, so the order of filling must not change.
    QStringList sqls;
    for (const Stretch &stretch : stretches)
        sqls << stretchSql(query, stretch, gapThresholdUs) << lastRowSql(query, stretch);
    std::vector<QueryResult> results;
    if (!m_connection.runConcurrently(sqls, requestId, results, std::max(2, QThread::idealThreadCount()))) {
        // A cancelled or interrupted statement met before an error text ends the search with error
        // left empty, which search() reads as a silent end. Otherwise the first text found is
        // handed on, with the marker in it when rows were out of order.
        for (QueryResult &result : results) {
            if (result.cancelled || result.interrupted || m_connection.isStopping())
                return false;
            if (!result.error.isEmpty()) {
                error = result.error;
                return false;
            }
        }
        error = QStringLiteral("query failed");
        return false;
    }

    // The runs of each stretch, joined to the last one so far where a run goes on across the seam
    // (the stretch's first row matches, as did the row before it, close enough in time) or where
    // they lie closer than the merge gap.
    struct Group
    {
        EventRun run;
        bool beginsAtFirstRow = false;
    };
    QList<EventRun> joined;
    std::optional<std::pair<qint64, bool>> rowBefore;
    for (size_t k = 0; k < size_t(stretches.size()); ++k) {
        QList<Group> groups;
        Log::DuckDbResult &found = results[2 * k].result;
        for (Log::DuckDbChunk chunk = found.fetchChunk(); !chunk.isNull(); chunk = found.fetchChunk()) {
            for (idx_t row = 0; row < chunk.size(); ++row) {
                const double nan = std::numeric_limits<double>::quiet_NaN();
                groups << Group {EventRun {chunk.int64At(0, row), chunk.int64At(1, row), chunk.int64At(2, row),
                                           chunk.isValid(3, row) ? chunk.doubleAt(3, row) : nan,
                                           chunk.isValid(4, row) ? chunk.doubleAt(4, row) : nan},
                                 chunk.isValid(5, row) && chunk.int64At(5, row) != 0};
            }
        }
        // The statement returns the last run first; joining needs them by time, with the stretch's
        // last run at the end of joined when the next stretch is looked at.
        std::sort(groups.begin(), groups.end(), [](const Group &a, const Group &b) { return a.run.startUs < b.run.startUs; });
        for (qsizetype g = 0; g < groups.size(); ++g) {
            const EventRun &run = groups.at(g).run;
            // The merge gap alone would not close a seam. With a merge gap of 0 and a gap
            // threshold of 5000, matching rows at 10000 before the seam and 11000 after it are one
            // run, though 1000 is not below 0.
            const bool goesOn = g == 0 && groups.at(g).beginsAtFirstRow && rowBefore && rowBefore->second
                && run.startUs - rowBefore->first <= gapThresholdUs;
            if (!joined.isEmpty() && (goesOn || run.startUs - joined.last().endUs < query.mergeGapUs)) {
                EventRun &last = joined.last();
                last.endUs = std::max(last.endUs, run.endUs);
                last.sampleCount += run.sampleCount;
                // fmin and fmax pass over a NaN when the other value is a number, so a part
                // without values does not wipe out the other part's extremes.
                last.minValue = std::fmin(last.minValue, run.minValue);
                last.maxValue = std::fmax(last.maxValue, run.maxValue);
            } else {
                joined << run;
            }
        }
        Log::DuckDbResult &lastRow = results[2 * k + 1].result;
        Log::DuckDbChunk chunk = lastRow.fetchChunk();
        // Set only after this stretch's runs are joined, as they are compared with the row before
        // the seam. A stretch that holds no rows, its range being clipped, leaves the earlier row
        // in place.
        if (!chunk.isNull() && chunk.size() > 0)
            rowBefore = std::make_pair(chunk.int64At(0, 0), chunk.int64At(1, 0) != 0);
    }
    m_connection.forgetCancelledUpTo(requestId);
    // Duration can be judged only now: with a minimum of 5 s, parts of 3 s and 4 s on the two
    // sides of a seam are each too short but make one long enough. One run beyond the limit is
    // kept to show that events were left out.
    for (const EventRun &run : std::as_const(joined)) {
        if (run.endUs - run.startUs >= query.minDurationUs) {
            runs << run;
            if (runs.size() > maxAnsweredEvents)
                break;
        }
    }
    return true;
}

QString ParquetEventSearch::outOfOrderMarker()
{
    // The statements pass this text to DuckDB's error(), and search() looks for it in the failure
    // message. Both take it from here, so they cannot drift apart.
    return QStringLiteral("rows out of time order");
}

// With a gap threshold of 5000 and matching rows at 0, 1000, 2000 and 9000, the first row opens
// run 1 and the last, 7000 after its predecessor, opens run 2. A merge gap of 8000 joins them into
// one event from 0 to 9000 with 4 samples; with 7000 they stay apart, as the test is strict.
QString ParquetEventSearch::searchSql(const EventQuery &query, const QStringList &files, qint64 gapThresholdUs,
                                      qint64 t0Us, qint64 t1Us, bool sortRows) const
{
    const QString time = sqlIdentifier(m_set.timeColumn);
    // samples: those of the range with their match flag, in time order (equal times in the order
    // of the file list, then of the rows in the file). starts: a matching sample whose predecessor
    // did not match or lies more than the gap threshold before it opens a run. Runs closer than the
    // merge gap are joined, short ones dropped, and one more than the answer holds is kept.
    const QString source = sortRows
        ? QStringLiteral("read_parquet(%1, union_by_name = true, file_row_number = true)").arg(ParquetFileSet::sqlFileList(files))
        : ParquetFileSet::parquetSource(files, false);
    // file_index is a file's position in the list, which is why search() sorts the names before it
    // asks for sorted rows.
    const QString order = sortRows ? QStringLiteral(" ORDER BY %1, file_index, file_row_number").arg(time) : QString();
    // The lowest and highest value of an event are those of the first condition's signal,
    // whichever condition matched, so the query must hold at least one condition.
    const QString rows = QStringLiteral("SELECT epoch_us(%1) AS t, %2 AS v, %3 AS hit FROM %4 WHERE %1 BETWEEN %5 AND %6%7")
                             .arg(time, ParquetFileSet::nullIfNaN(sqlIdentifier(query.conditions.first().signal)),
                                  QStringLiteral("coalesce(%1, false)").arg(conditionSql(query)), source,
                                  m_set.timestampLiteral(t0Us), m_set.timestampLiteral(t1Us), order);
    // Rows that do not match carry the number of the run before them and are dropped by "WHERE
    // hit", so they neither lengthen a run nor count as samples. The first run has no predecessor,
    // its distance is NULL, and the ELSE branch opens group 1 for it.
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
