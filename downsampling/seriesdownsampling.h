#pragma once

#include <QList>
#include <QPointF>
#include <QtGlobal>

#include <utility>

// Selection of a time window from a sampled series and its reduction to about as many points as
// a chart can show. A series is two parallel arrays of equal length: times (sorted, non-decreasing)
// and values. A NaN value marks a missing sample: the decimating functions skip it, the
// pass-through copies keep it, and a chart breaks its line at a point whose value is NaN.
// Stateless and reentrant; the arrays are read in place and must not change during a call.
namespace SeriesDownsampling {

// Bucket minima (lower) and maxima (upper) at the bucket centres.
struct MinMaxEnvelope
{
    QList<QPointF> lower;
    QList<QPointF> upper;
};

// Half-open index range [first, last) of the samples with t0 <= time <= t1; (0, 0) for a null
// or empty array or when t0 < t1 does not hold. O(log count).
std::pair<qsizetype, qsizetype> timeRangeIndices(const double *times, qsizetype count, double t0, double t1);

// Area of the triangle through the three points.
double triangleArea(double x1, double y1, double x2, double y2, double x3, double y3);

// Largest-triangle-three-buckets reduction of [start, end) to exactly threshold points (the first
// and the last sample whatever their value, and per bucket the non-NaN sample spanning the largest
// triangle, or the bucket's first sample when all are NaN). Empty for threshold <= 2; the whole
// range unchanged when threshold >= its length.
QList<QPointF> lttbDownsample(const double *times, const double *values, qsizetype start, qsizetype end,
                              int threshold);

// The minimum and the maximum of values[first, last), NaN skipped, each at the time of the earliest
// sample holding it, written to out in time order: two points, one when both are the same value,
// none when no value is a number. Returns how many were written; out has room for two.
int bucketExtremes(const double *times, const double *values, qsizetype first, qsizetype last, QPointF *out);

// Minimum and maximum of each of bucketCount equal time buckets over [t0, t1], in time order.
// With gapAware, a run of empty buckets between buckets with data yields one (centre, NaN) marker.
// The whole range unchanged when it holds at most 2 x bucketCount samples.
QList<QPointF> minMaxDecimate(const double *times, const double *values, qsizetype start, qsizetype end,
                              int bucketCount, double t0, double t1, bool gapAware);

// Per-bucket minimum and maximum at the bucket centres, always bucketed.
MinMaxEnvelope minMaxEnvelope(const double *times, const double *values, qsizetype start, qsizetype end,
                              int bucketCount, double t0, double t1, bool gapAware);

// The window [t0, t1] of the series reduced to targetPoints: mode 1 is LTTB, any other mode
// gap-aware min/max buckets.
QList<QPointF> downsampleTimeWindow(const double *times, const double *values, qsizetype count,
                                    int targetPoints, int mode, double t0, double t1);

// Index of the bucket that receives time t; -1 for a NaN time. Computed in floating point and
// clamped to 0 .. bucketCount - 1 before it becomes an integer, so far-away times cannot overflow.
int bucketIndex(double t, double t0, double width, int bucketCount);

} // namespace SeriesDownsampling
