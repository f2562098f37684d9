/*
 * Reduces a series of times and values to fewer points for drawing while keeping its visible
 * shape. downsampleTimeWindow cuts the window out by bisection and passes the index range on:
 * lttbDownsample picks one sample per bucket by triangle area, minMaxDecimate up to two, the
 * lowest and the highest. minMaxEnvelope returns those extremes as two separate lines instead. The
 * last two share forEachBucket, which relies on ascending times, and treat a bucket holding only
 * NaN as empty. No state is kept between calls.
 */
#include "models/seriesdownsampling.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace SeriesDownsampling {

namespace {

constexpr double LargestDouble = std::numeric_limits<double>::max();

struct MinMaxBucket
{
    double minValue = LargestDouble;
    double maxValue = -LargestDouble;
    double minTime = 0.0;
    double maxTime = 0.0;
    bool hasData = false;
};

// Holds no times, because envelope points are placed at the centre of their bucket.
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
    QList<QPointF> points;
    points.reserve(end - start);
    for (qsizetype i = start; i < end; ++i)
        points.append(QPointF(times[i], values[i]));
    return points;
}

// Calls visit(bucket, first, last) for each bucket with the index range [first, last) of the samples
// that fall into it. The bucket of a sample only grows with its time, so the ranges are found by
// bisection on the bucket rule itself: the same placement as computing it per sample, at the cost of
// a few divisions per bucket instead of one per sample. A NaN time never converts to an integer.
template<typename Visit>
void forEachBucket(const double *times, qsizetype start, qsizetype end, int bucketCount, double t0, double width,
                   Visit visit)
{
    qsizetype first = start;
    for (int b = 0; b < bucketCount; ++b) {
        qsizetype low = first;
        qsizetype high = end;
        if (b < bucketCount - 1) {
            while (low < high) {
                const qsizetype middle = low + (high - low) / 2;
                // Finds the first index whose bucket lies beyond b. With t0 = 0, width 10, 3
                // buckets and times 0, 4, 9, 12, 25, bucket 0 gets indices 0 to 2, bucket 1 index
                // 3 and bucket 2 index 4.
                if (bucketIndex(times[middle], t0, width, bucketCount) > b)
                    high = middle;
                else
                    low = middle + 1;
            }
        } else {
            // The last bucket takes all that is left, matching the upper clamp in bucketIndex, so
            // a sample at exactly t1 is not lost.
            low = end;
        }
        visit(b, first, low);
        first = low;
    }
}

// Minimum and maximum of values[first, last) ignoring NaN, in a loop the compiler can vectorise (the
// comparisons are false for NaN, which so never replaces an extreme).
void scanExtremes(const double *values, qsizetype first, qsizetype last, double &minValue, double &maxValue)
{
    // Both starting values survive an empty or all-NaN range, and low then lies above high, which
    // hasData() reads as no value.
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

// Extremes of a bucket with the earliest index holding each (-1 for an extreme never taken from a
// sample). The bucket is scanned in short chunks, each vectorised; only the first chunk holding an
// extreme is searched again for its index.
struct Extremes
{
    double minValue = LargestDouble;
    double maxValue = -LargestDouble;
    qsizetype minIndex = -1;
    qsizetype maxIndex = -1;
};

Extremes locateExtremes(const double *values, qsizetype first, qsizetype last)
{
    constexpr qsizetype ChunkSize = 256;
    Extremes extremes;
    qsizetype minChunk = -1;
    qsizetype maxChunk = -1;
    for (qsizetype chunk = first; chunk < last; chunk += ChunkSize) {
        double low;
        double high;
        scanExtremes(values, chunk, std::min(chunk + ChunkSize, last), low, high);
        // The strict comparison keeps the earliest chunk among equals. If indices 300 and 700 both
        // hold the minimum of a range starting at 0, the chunk at 256 is remembered and the search
        // from there stops at 300.
        if (low < extremes.minValue) {
            extremes.minValue = low;
            minChunk = chunk;
        }
        if (high > extremes.maxValue) {
            extremes.maxValue = high;
            maxChunk = chunk;
        }
    }
    if (minChunk >= 0)
        extremes.minIndex = std::find(values + minChunk, values + last, extremes.minValue) - values;
    if (maxChunk >= 0)
        extremes.maxIndex = std::find(values + maxChunk, values + last, extremes.maxValue) - values;
    return extremes;
}

// Whether a scan met any value: every value met lies between the two extremes.
bool hasData(double minValue, double maxValue)
{
    return minValue <= maxValue;
}

} // namespace

std::pair<qsizetype, qsizetype> timeRangeIndices(const double *times, qsizetype count, double t0, double t1)
{
    if (!times || count <= 0 || !(t0 < t1))
        return {0, 0};
    const double *begin = times;
    const double *end = times + count;
    // Both limits are inclusive: for times 0, 1, 2, 3, 4 with t0 = 1 and t1 = 3 the result is 1
    // and 4, the second being one past the last sample.
    const double *first = std::lower_bound(begin, end, t0);
    const double *last = std::upper_bound(first, end, t1);
    return {first - begin, last - begin};
}

double triangleArea(double x1, double y1, double x2, double y2, double x3, double y3)
{
    // The sum is signed by the order of the corners, hence the absolute value. Corners (0, 0), (4,
    // 0) and (0, 3) give 0.5 x 12 = 6.
    return std::abs(0.5 * ((y2 - y3) * x1 + (y3 - y1) * x2 + (y1 - y2) * x3));
}

// Times outside the window go to the nearest end bucket; -1 is left for a NaN time or a grid
// without buckets. With t0 = 10, width 2 and 5 buckets, time 15 gives trunc(2.5) = 2, time 20
// gives 5 and is clamped to 4, and time 9 gives 0.
int bucketIndex(double t, double t0, double width, int bucketCount)
{
    if (std::isnan(t) || !(width > 0.0) || bucketCount <= 0)
        return -1;
    const double position = std::trunc((t - t0) / width);
    if (!(position > 0.0)) // also catches a NaN quotient
        return 0;
    if (position >= double(bucketCount - 1))
        return bucketCount - 1;
    // Converted only after both bounds were checked, since a double outside the int range has no
    // defined conversion.
    return int(position);
}

// Largest-triangle-three-buckets: the first and last samples are kept, and each of the threshold -
// 2 buckets between them adds the sample that spans the largest triangle with the point chosen
// before and the average of the next bucket. Buckets are cut by sample count, not by time. A range
// longer than threshold yields exactly threshold points; a threshold of 2 or less yields none.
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
    // Start of a bucket before the + 1 that skips the first sample. For 10 samples and threshold
    // 4, every is 8 / 2 = 4: bucket 0 chooses among indices 1 to 4 against the average of 5 to 8,
    // and bucket 1 among 5 to 8 against index 9 alone.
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
        // Lies below a possible area, so that a sample with area 0, as on a straight line, still
        // wins over a NaN at the start of the range.
        double largestArea = -1.0;
        for (qsizetype i = candidateStart; i < candidateEnd; ++i) {
            const double y = v[i];
            if (std::isnan(y))
                continue;
            // The formula of triangleArea with its terms in another order. The result is NaN when
            // the previous point is, and then no candidate passes the test and the first index
            // stays chosen.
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
    // Two points per bucket would save nothing here, so the range is returned as it is, NaN values
    // included.
    if (2 * qsizetype(bucketCount) >= end - start)
        return copyRange(times, values, start, end);

    const double width = (t1 - t0) / bucketCount;
    std::unique_ptr<MinMaxBucket[]> buckets(new MinMaxBucket[size_t(bucketCount)]);
    forEachBucket(times, start, end, bucketCount, t0, width, [&](int b, qsizetype first, qsizetype last) {
        MinMaxBucket &bucket = buckets[b];
        const Extremes extremes = locateExtremes(values, first, last);
        bucket.minValue = extremes.minValue;
        bucket.maxValue = extremes.maxValue;
        bucket.hasData = hasData(bucket.minValue, bucket.maxValue);
        // An extreme never taken from a sample keeps time 0, as its initial value does.
        if (extremes.minIndex >= 0)
            bucket.minTime = times[extremes.minIndex];
        if (extremes.maxIndex >= 0)
            bucket.maxTime = times[extremes.maxIndex];
    });

    QList<QPointF> points;
    points.reserve(2 * qsizetype(bucketCount));
    bool gapPending = false;
    for (int b = 0; b < bucketCount; ++b) {
        const MinMaxBucket &bucket = buckets[b];
        if (!bucket.hasData) {
            // Set only once a point is out, so empty buckets at the start leave no marker. Several
            // in a row give one, and those at the end none, as the next filled bucket writes it.
            gapPending = gapAware && !points.isEmpty();
            continue;
        }
        // The marker sits at the centre of the empty bucket just before b: with t0 = 0, width 2
        // and b = 3 its time is 5, the middle of 4 to 6.
        if (gapPending)
            points.append(QPointF(t0 + (b - 0.5) * width, std::numeric_limits<double>::quiet_NaN()));
        // Points leave in time order. In a constant bucket both extremes come from the same
        // sample, so it takes this branch and gives one point.
        if (bucket.minTime <= bucket.maxTime) {
            points.append(QPointF(bucket.minTime, bucket.minValue));
            if (bucket.maxValue != bucket.minValue)
                points.append(QPointF(bucket.maxTime, bucket.maxValue));
        } else {
            points.append(QPointF(bucket.maxTime, bucket.maxValue));
            points.append(QPointF(bucket.minTime, bucket.minValue));
        }
        gapPending = false;
    }
    return points;
}

// Both lines get the same number of points at the same times, gap markers included, so that one
// index describes one bucket in both. Short ranges are bucketed too, without the copy that
// minMaxDecimate makes.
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
    // For mode 1 targetPoints is the total number of points; for other modes it is the number of
    // buckets, so 100 can give up to 200 points.
    if (mode == 1)
        return lttbDownsample(times, values, first, last, targetPoints);
    return minMaxDecimate(times, values, first, last, targetPoints, t0, t1, true);
}

} // namespace SeriesDownsampling
