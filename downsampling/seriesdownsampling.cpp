#include "downsampling/seriesdownsampling.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace SeriesDownsampling {

namespace {

constexpr double LargestDouble = std::numeric_limits<double>::max();

struct EnvelopeBucket
{
    double minValue = LargestDouble;
    double maxValue = -LargestDouble;
    bool hasData = false;
};

bool isBucketable(const double *times, const double *values, qsizetype start, qsizetype end, int bucketCount,
                  double t0, double t1)
{
    return times && values && start < end && bucketCount > 0 && t1 > t0;
}

QList<QPointF> copyRange(const double *times, const double *values, qsizetype start, qsizetype end)
{
    QList<QPointF> points(end - start);
    QPointF *out = points.data();
    for (qsizetype i = start; i < end; ++i)
        *out++ = QPointF(times[i], values[i]);
    return points;
}

// The rule of bucketIndex, visible to the loops below so that they can inline it.
inline int bucketOf(double t, double t0, double width, int bucketCount)
{
    if (std::isnan(t) || !(width > 0.0) || bucketCount <= 0)
        return -1;
    const double position = std::trunc((t - t0) / width);
    if (!(position > 0.0)) // also catches a NaN quotient
        return 0;
    if (position >= double(bucketCount - 1))
        return bucketCount - 1;
    return int(position);
}

// End of bucket b (below the last bucket), given a guess in [first, end]: the guess is moved to the
// first sample whose bucket lies beyond b. The bucket of a sample only grows with its time, so the
// result is the same as placing every sample, at about two divisions when the guess is right.
inline qsizetype correctedBucketEnd(const double *times, qsizetype first, qsizetype guess, qsizetype end, int b,
                                   double t0, double width, int bucketCount)
{
    auto beyond = [&](qsizetype i) { return bucketOf(times[i], t0, width, bucketCount) > b; };
    while (guess > first && beyond(guess - 1))
        --guess;
    while (guess < end && !beyond(guess))
        ++guess;
    return guess;
}

// Calls visit(bucket, first, last) for each bucket with the index range [first, last) of the samples
// that fall into it. A bucket's end is guessed by comparing times with its nominal edge (no division),
// then corrected.
template<typename Visit>
void forEachBucket(const double *times, qsizetype start, qsizetype end, int bucketCount, double t0, double width,
                   Visit visit)
{
    qsizetype first = start;
    for (int b = 0; b < bucketCount; ++b) {
        qsizetype next = end;
        if (b < bucketCount - 1) {
            const double edge = double(b + 1) * width;
            next = first;
            while (next < end && times[next] - t0 < edge)
                ++next;
            next = correctedBucketEnd(times, first, next, end, b, t0, width, bucketCount);
        }
        visit(b, first, next);
        first = next;
    }
}

// Minimum and maximum of values[first, last) ignoring NaN, in a loop the compiler can vectorise (the
// comparisons are false for NaN, which so never replaces an extreme).
void scanExtremes(const double *values, qsizetype first, qsizetype last, double &minValue, double &maxValue)
{
    double low = LargestDouble;
    double high = -LargestDouble;
    for (qsizetype i = first; i < last; ++i) {
        const double v = values[i];
        low = v < low ? v : low;
        high = v > high ? v : high;
    }
    minValue = low;
    maxValue = high;
}

// Extremes of a bucket ignoring NaN, each with the earliest index holding it (-1 for an extreme
// never taken from a sample, as when every value is NaN or the largest double).
struct Extremes
{
    double minValue = LargestDouble;
    double maxValue = -LargestDouble;
    qsizetype minIndex = -1;
    qsizetype maxIndex = -1;
};

// Written as selections, not branches: the comparisons of live data are unpredictable.
inline void takeSample(Extremes &extremes, const double *values, qsizetype i)
{
    const double v = values[i];
    const bool lower = v < extremes.minValue;
    const bool higher = v > extremes.maxValue;
    extremes.minIndex = lower ? i : extremes.minIndex;
    extremes.minValue = lower ? v : extremes.minValue;
    extremes.maxIndex = higher ? i : extremes.maxIndex;
    extremes.maxValue = higher ? v : extremes.maxValue;
}

Extremes locateExtremes(const double *values, qsizetype first, qsizetype last)
{
    Extremes extremes;
    for (qsizetype i = first; i < last; ++i)
        takeSample(extremes, values, i);
    return extremes;
}

// Whether a scan met any value: every value met lies between the two extremes.
bool hasData(double minValue, double maxValue)
{
    return minValue <= maxValue;
}

// Writes the extremes of a bucket that met a value as points in time order: both, or one when they
// are the same value. Returns how many points were written; out has room for two.
inline int writeExtremes(const Extremes &extremes, const double *times, QPointF *out)
{
    // An extreme never taken from a sample keeps time 0.
    const double minTime = extremes.minIndex >= 0 ? times[extremes.minIndex] : 0.0;
    const double maxTime = extremes.maxIndex >= 0 ? times[extremes.maxIndex] : 0.0;
    const QPointF lowest(minTime, extremes.minValue);
    const QPointF highest(maxTime, extremes.maxValue);
    // In time order, selected rather than branched on: which comes first is as unpredictable as
    // the data.
    const bool lowestFirst = minTime <= maxTime;
    out[0] = lowestFirst ? lowest : highest;
    out[1] = lowestFirst ? highest : lowest;
    return 1 + int(!lowestFirst || extremes.maxValue != extremes.minValue);
}

// End of bucket b (below the last bucket): the first sample from first on whose bucket lies beyond
// b, as correctedBucketEnd places it. Regular samples fill neighbouring buckets alike, so the end is
// first guessed at the previous bucket's size from first and moved by at most one sample on the
// comparison with the edge. (t - t0) / width rounds to below b + 1 for an offset well inside the
// edge and to b + 1 or more for one well beyond it: a margin of 1e-14 of the edge is far wider than
// the few units in the last place by which the quotient and the edge's product can be off. A guess
// further off, or a sample that near the edge, takes the search that places every sample.
inline qsizetype bucketEnd(const double *times, qsizetype first, qsizetype guess, qsizetype end, int b, double t0,
                           double width, int bucketCount)
{
    const double edge = double(b + 1) * width;
    if (guess > first + 1 && guess + 1 < end) {
        const double *t = times + guess;
        const bool stepBack = !(t[-1] - t0 < edge);
        const bool stepOn = !stepBack && t[0] - t0 < edge;
        const qsizetype moved = guess + qsizetype(stepOn) - qsizetype(stepBack);
        const double margin = edge * 1e-14;
        const bool clearBefore = times[moved - 1] - t0 < edge - margin;
        const bool clearAfter = times[moved] - t0 >= edge + margin;
        if (clearBefore && clearAfter)
            return moved;
    }
    qsizetype next = first;
    while (next < end && times[next] - t0 < edge)
        ++next;
    return correctedBucketEnd(times, first, next, end, b, t0, width, bucketCount);
}

} // namespace

int bucketExtremes(const double *times, const double *values, qsizetype first, qsizetype last, QPointF *out)
{
    const Extremes extremes = locateExtremes(values, first, last);
    return hasData(extremes.minValue, extremes.maxValue) ? writeExtremes(extremes, times, out) : 0;
}

std::pair<qsizetype, qsizetype> timeRangeIndices(const double *times, qsizetype count, double t0, double t1)
{
    if (!times || count <= 0 || !(t0 < t1))
        return {0, 0};
    const double *begin = times;
    const double *end = times + count;
    const double *first = std::lower_bound(begin, end, t0);
    const double *last = std::upper_bound(first, end, t1);
    return {first - begin, last - begin};
}

double triangleArea(double x1, double y1, double x2, double y2, double x3, double y3)
{
    return std::abs(0.5 * ((y2 - y3) * x1 + (y3 - y1) * x2 + (y1 - y2) * x3));
}

int bucketIndex(double t, double t0, double width, int bucketCount)
{
    return bucketOf(t, t0, width, bucketCount);
}

QList<QPointF> lttbDownsample(const double *times, const double *values, qsizetype start, qsizetype end,
                              int threshold)
{
    if (threshold <= 2 || start >= end || !times || !values)
        return {};
    const qsizetype length = end - start;
    if (threshold >= length)
        return copyRange(times, values, start, end);

    const double *t = times + start;
    const double *v = values + start;
    QList<QPointF> points;
    points.reserve(threshold);
    points.append(QPointF(t[0], v[0]));

    const double every = double(length - 2) / double(threshold - 2);
    auto scaled = [every](qsizetype i) { return qsizetype(std::floor(double(i) * every)); };

    for (int bucket = 0; bucket < threshold - 2; ++bucket) {
        const qsizetype averageEnd = std::min(scaled(bucket + 2) + 1, length);
        const qsizetype averageStart = std::min(scaled(bucket + 1) + 1, averageEnd);
        double averageX = 0.0;
        double averageY = 0.0;
        qsizetype averaged = 0;
        for (qsizetype i = averageStart; i < averageEnd; ++i) {
            if (std::isnan(v[i]))
                continue;
            averageX += t[i];
            averageY += v[i];
            ++averaged;
        }
        if (averaged > 0) {
            averageX /= double(averaged);
            averageY /= double(averaged);
        }

        const qsizetype candidateStart = std::min(scaled(bucket) + 1, length - 1);
        const qsizetype candidateEnd = std::min(scaled(bucket + 1) + 1, length);
        const double ax = points.constLast().x();
        const double ay = points.constLast().y();
        // Starting at the range's first index means an all-NaN (or empty) range still yields a
        // defined sample, which then breaks the drawn line there.
        qsizetype chosen = candidateStart;
        double largestArea = -1.0;
        for (qsizetype i = candidateStart; i < candidateEnd; ++i) {
            const double y = v[i];
            if (std::isnan(y))
                continue;
            const double area = std::abs(((averageY - ay) * t[i] + (y - averageY) * ax + averageX * (ay - y)) * 0.5);
            if (area > largestArea) {
                largestArea = area;
                chosen = i;
            }
        }
        points.append(QPointF(t[chosen], v[chosen]));
    }
    points.append(QPointF(t[length - 1], v[length - 1]));
    return points;
}

QList<QPointF> minMaxDecimate(const double *times, const double *values, qsizetype start, qsizetype end,
                              int bucketCount, double t0, double t1, bool gapAware)
{
    if (!isBucketable(times, values, start, end, bucketCount, t0, t1))
        return {};
    if (2 * qsizetype(bucketCount) >= end - start)
        return copyRange(times, values, start, end);

    const double width = (t1 - t0) / bucketCount;
    // At most two points per bucket: a gap marker follows at least one empty bucket. A bucket
    // writes both of its slots and keeps one or two of them.
    QList<QPointF> points(2 * qsizetype(bucketCount));
    QPointF *out = points.data();
    qsizetype written = 0;
    bool gapPending = false;
    qsizetype first = start;
    qsizetype previousSize = 0;
    for (int b = 0; b < bucketCount; ++b) {
        const qsizetype next = b < bucketCount - 1
                ? bucketEnd(times, first, first + previousSize, end, b, t0, width, bucketCount)
                : end;
        const Extremes extremes = locateExtremes(values, first, next);
        previousSize = next - first;
        first = next;

        if (!hasData(extremes.minValue, extremes.maxValue)) {
            gapPending = gapAware && written > 0;
            continue;
        }
        if (gapPending) {
            out[written++] = QPointF(t0 + (b - 0.5) * width, std::numeric_limits<double>::quiet_NaN());
            gapPending = false;
        }
        written += writeExtremes(extremes, times, out + written);
    }
    points.resize(written);
    return points;
}

MinMaxEnvelope minMaxEnvelope(const double *times, const double *values, qsizetype start, qsizetype end,
                              int bucketCount, double t0, double t1, bool gapAware)
{
    MinMaxEnvelope envelope;
    if (!isBucketable(times, values, start, end, bucketCount, t0, t1))
        return envelope;

    const double width = (t1 - t0) / bucketCount;
    std::unique_ptr<EnvelopeBucket[]> buckets(new EnvelopeBucket[size_t(bucketCount)]);
    forEachBucket(times, start, end, bucketCount, t0, width, [&](int b, qsizetype first, qsizetype last) {
        EnvelopeBucket &bucket = buckets[b];
        scanExtremes(values, first, last, bucket.minValue, bucket.maxValue);
        bucket.hasData = hasData(bucket.minValue, bucket.maxValue);
    });

    envelope.lower.reserve(bucketCount);
    envelope.upper.reserve(bucketCount);
    bool gapPending = false;
    for (int b = 0; b < bucketCount; ++b) {
        const EnvelopeBucket &bucket = buckets[b];
        if (!bucket.hasData) {
            gapPending = gapAware && !envelope.lower.isEmpty();
            continue;
        }
        if (gapPending) {
            const QPointF marker(t0 + (b - 0.5) * width, std::numeric_limits<double>::quiet_NaN());
            envelope.lower.append(marker);
            envelope.upper.append(marker);
        }
        const double centre = t0 + (b + 0.5) * width;
        envelope.lower.append(QPointF(centre, bucket.minValue));
        envelope.upper.append(QPointF(centre, bucket.maxValue));
        gapPending = false;
    }
    return envelope;
}

QList<QPointF> downsampleTimeWindow(const double *times, const double *values, qsizetype count,
                                    int targetPoints, int mode, double t0, double t1)
{
    const auto [first, last] = timeRangeIndices(times, count, t0, t1);
    if (first >= last)
        return {};
    if (mode == 1)
        return lttbDownsample(times, values, first, last, targetPoints);
    return minMaxDecimate(times, values, first, last, targetPoints, t0, t1, true);
}

} // namespace SeriesDownsampling
