// The gaps of a Parquet file set, found when it opens: per interface, between its row groups from
// their statistics, and inside those row groups whose statistics cannot rule a gap out by reading
// their time column.

#include "parquetgaps.h"

#include "parquetconnection.h"

#include <QDebug>

#include <algorithm>
#include <limits>
#include <optional>

using Log::sqlIdentifier;

namespace {

// The longest gaps of one interface that are kept; a recording of bursts can have a gap between
// every two bursts, and the views draw each gap as a band of its own.
constexpr int mostGapsPerInterface = 1000;

// Row groups that are read for gaps when an interface has fewer measured ones: their median
// interval could be the one of a row group holding a gap.
constexpr qsizetype fewestRowGroupsForTheRule = 3;

QVariantMap rangeMap(qint64 startUs, qint64 endUs)
{
    return {{QStringLiteral("startUs"), qlonglong(startUs)}, {QStringLiteral("endUs"), qlonglong(endUs)}};
}

} // namespace

ParquetGapFinder::ParquetGapFinder(ParquetConnection &connection, const ParquetFileSet &set)
    : m_connection(connection)
    , m_set(set)
{
}

bool ParquetGapFinder::mayHoldGap(const RowGroupSpan &span, double typicalIntervalUs)
{
    if (span.rows < 2 || span.t1Us <= span.t0Us || typicalIntervalUs <= 0.0)
        return false;
    // A gap longer than five intervals among samples that are otherwise at least one interval apart
    // makes the span longer than (rows + 3) intervals.
    return double(span.t1Us - span.t0Us) > (double(span.rows) + 3.0) * typicalIntervalUs;
}

QList<TimeRange> ParquetGapFinder::mergedRanges(QList<TimeRange> ranges)
{
    std::sort(ranges.begin(), ranges.end(),
              [](const TimeRange &a, const TimeRange &b) { return a.startUs < b.startUs; });
    QList<TimeRange> merged;
    for (const TimeRange &range : std::as_const(ranges)) {
        if (!merged.isEmpty() && range.startUs <= merged.last().endUs)
            merged.last().endUs = std::max(merged.last().endUs, range.endUs);
        else
            merged << range;
    }
    return merged;
}

QList<TimeRange> ParquetGapFinder::gapsOfGroup(const InterfaceGroup &group)
{
    QList<TimeRange> gaps;
    if (group.spans.isEmpty() || group.gapThresholdUs == std::numeric_limits<qint64>::max())
        return gaps;
    const qint64 threshold = group.gapThresholdUs;

    // Between row groups, in order of their start; overlapping row groups never form a gap.
    qint64 maxEnd = group.spans.first().t1Us;
    for (qsizetype i = 1; i < group.spans.size(); ++i) {
        const RowGroupSpan &span = group.spans.at(i);
        // Compared as a difference that cannot overflow.
        if (span.t0Us > maxEnd && quint64(span.t0Us) - quint64(maxEnd) > quint64(threshold))
            gaps << TimeRange {maxEnd, span.t0Us};
        maxEnd = std::max(maxEnd, span.t1Us);
    }

    QList<TimeRange> toRead;
    const bool readEveryRowGroup = group.measuredRowGroups < fewestRowGroupsForTheRule;
    for (const RowGroupSpan &span : group.spans) {
        if (readEveryRowGroup ? span.rows > 1 && span.t1Us > span.t0Us : mayHoldGap(span, group.typicalIntervalUs))
            toRead << TimeRange {span.t0Us, span.t1Us};
    }
    if (toRead.isEmpty())
        return gaps;

    QList<TimeRange> unordered;
    for (const TimeRange &range : mergedRanges(toRead)) {
        if (!gapsInOrderedRange(group, range, gaps))
            unordered << range;
        if (m_connection.isStopping())
            return gaps;
    }
    if (!unordered.isEmpty())
        gaps << gapsInUnorderedRanges(group, unordered);
    if (gaps.size() > mostGapsPerInterface) {
        std::nth_element(gaps.begin(), gaps.begin() + mostGapsPerInterface, gaps.end(),
                         [](const TimeRange &a, const TimeRange &b) { return a.endUs - a.startUs > b.endUs - b.startUs; });
        gaps.resize(mostGapsPerInterface);
    }
    return gaps;
}

bool ParquetGapFinder::gapsInOrderedRange(const InterfaceGroup &group, const TimeRange &range, QList<TimeRange> &gaps)
{
    // Files come back row by row in file order, and the converter writes them in time order: then
    // one pass finds the gaps without sorting anything. The filter on the time column lets DuckDB
    // skip the row groups outside the range.
    const QString time = sqlIdentifier(m_set.timeColumn);
    const QString sql = QStringLiteral("SELECT epoch_us(%1) FROM %2 WHERE %1 BETWEEN %3 AND %4")
                            .arg(time, ParquetFileSet::parquetSource(group.files, false), m_set.timestampLiteral(range.startUs),
                                 m_set.timestampLiteral(range.endUs));
    QueryResult result;
    if (!m_connection.run(sql, 0, result, true)) {
        if (!m_connection.isStopping())
            qWarning().noquote() << "ParquetQueryWorker: could not look for gaps inside row groups:" << result.error;
        return true;
    }
    QList<TimeRange> found;
    std::optional<qint64> previous;
    for (Log::DuckDbChunk chunk = result.result.fetchChunk(); !chunk.isNull(); chunk = result.result.fetchChunk()) {
        for (idx_t row = 0; row < chunk.size(); ++row) {
            const qint64 t = chunk.int64At(0, row);
            if (previous && t < *previous)
                return false;
            // Compared as a difference that cannot overflow.
            if (previous && quint64(t) - quint64(*previous) > quint64(group.gapThresholdUs))
                found << TimeRange {*previous, t};
            previous = t;
        }
        chunk.reset();
        if (m_connection.isStopping())
            return true;
    }
    gaps << found;
    return true;
}

QList<TimeRange> ParquetGapFinder::gapsInUnorderedRanges(const InterfaceGroup &group, const QList<TimeRange> &ranges)
{
    // Each range on its own, so that the step from one range to the next is never taken for a gap.
    const QString time = sqlIdentifier(m_set.timeColumn);
    const QString source = ParquetFileSet::parquetSource(group.files, false);
    QStringList parts;
    for (const TimeRange &range : ranges) {
        parts << QStringLiteral("SELECT p, t FROM (SELECT t, lag(t) OVER (ORDER BY t) AS p FROM (SELECT epoch_us(%1) AS t "
                                "FROM %2 WHERE %1 BETWEEN %3 AND %4)) WHERE t - p > %5")
                     .arg(time, source, m_set.timestampLiteral(range.startUs), m_set.timestampLiteral(range.endUs),
                          QString::number(group.gapThresholdUs));
    }
    const QString sql = QStringLiteral("SELECT p, t FROM (%1) ORDER BY t - p DESC LIMIT %2")
                            .arg(parts.join(QStringLiteral(" UNION ALL ")), QString::number(mostGapsPerInterface));
    QList<TimeRange> gaps;
    QueryResult result;
    if (!m_connection.run(sql, 0, result, true)) {
        if (!m_connection.isStopping())
            qWarning().noquote() << "ParquetQueryWorker: could not look for gaps inside row groups:" << result.error;
        return gaps;
    }
    for (Log::DuckDbChunk chunk = result.result.fetchChunk(); !chunk.isNull(); chunk = result.result.fetchChunk()) {
        for (idx_t row = 0; row < chunk.size(); ++row)
            gaps << TimeRange {chunk.int64At(0, row), chunk.int64At(1, row)};
    }
    return gaps;
}

void ParquetGapFinder::find(ParquetSessionMetadata &metadata)
{
    metadata.gaps.clear();
    metadata.segments.clear();
    QList<TimeRange> all;
    for (const InterfaceGroup &group : std::as_const(m_set.interfaceGroups))
        all << gapsOfGroup(group);
    // A stretch in which any interface lost its samples is a gap of the recording.
    qint64 segmentStart = metadata.rangeStartUs;
    for (const TimeRange &gap : mergedRanges(all)) {
        metadata.gaps << rangeMap(gap.startUs, gap.endUs);
        metadata.segments << rangeMap(segmentStart, gap.startUs);
        segmentStart = gap.endUs;
    }
    metadata.segments << rangeMap(segmentStart, metadata.rangeEndUs);
}
