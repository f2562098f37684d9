#pragma once

#include "parquetfileset.h"

class ParquetConnection;

// Finds the gaps of a Parquet file set when it opens: per interface, between its row groups from
// their statistics, and inside those row groups whose statistics cannot rule a gap out, by reading
// their time column. The recording's gaps are the union of every interface's gaps: a stretch in
// which any interface has no samples.
class ParquetGapFinder
{
public:
    ParquetGapFinder(ParquetConnection &connection, const ParquetFileSet &set);

    /// Sets the metadata's gaps and segments over its range.
    void find(ParquetSessionMetadata &metadata);

    /// Whether a row group's time span leaves room for a gap longer than five typical intervals.
    static bool mayHoldGap(const RowGroupSpan &span, double typicalIntervalUs);
    /// Ranges sorted by start with overlapping or touching ones joined.
    static QList<TimeRange> mergedRanges(QList<TimeRange> ranges);

private:
    QList<TimeRange> gapsOfGroup(const InterfaceGroup &group);
    /// Adds the gaps of one stretch read in file order; false, adding nothing, when that order is
    /// not the order of time.
    bool gapsInOrderedRange(const InterfaceGroup &group, const TimeRange &range, QList<TimeRange> &gaps);
    QList<TimeRange> gapsInUnorderedRanges(const InterfaceGroup &group, const QList<TimeRange> &ranges);

    ParquetConnection &m_connection;
    const ParquetFileSet &m_set;
};
