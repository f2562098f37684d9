/*
 * Keeps a series of timed samples that grows at the end and shrinks at the front, and answers
 * range and reduction queries without rereading it all. A sample has a running number, m_dropped
 * plus its index, which dropping the front does not change; blocks and bucket cache are addressed
 * through it. Appending and dropping keep the blocks in step for finiteRange, while
 * reduceToBuckets reuses points of its previous call through keptBuckets. That call is const but
 * writes the mutable cache, so calls on one object must not overlap between threads.
 */
#include "models/samplehistory.h"

#include "downsampling/seriesdownsampling.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Bucket numbers are whole numbers, held exactly in a double well below this.
constexpr double largestBucketNumber = 1e15;

} // namespace

// An inverted range: the minimum lies above the maximum until include() takes a finite value, so
// merging an empty block changes nothing and no flag is needed.
SampleHistory::Block SampleHistory::emptyBlock()
{
    return {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()};
}

void SampleHistory::include(Block &block, double value)
{
    if (!std::isfinite(value))
        return;
    block.minimum = std::min(block.minimum, value);
    block.maximum = std::max(block.maximum, value);
}

void SampleHistory::append(double time, double value)
{
    const qint64 number = m_dropped + m_times.size();
    m_times.append(time);
    m_values.append(value);
    // A new block starts when the number reaches a multiple of BlockSize. With m_firstBlock at 1
    // and two blocks held, sample 192 belongs to entry 3 - 1 = 2, so a third is added.
    if (number / BlockSize - m_firstBlock >= m_blocks.size())
        m_blocks.append(emptyBlock());
    include(m_blocks.last(), value);
}

void SampleHistory::dropFront(qsizetype count)
{
    count = std::clamp<qsizetype>(count, 0, m_times.size());
    // QList keeps the freed space at its front, so dropping old samples copies nothing.
    m_times.remove(0, count);
    m_values.remove(0, count);
    m_dropped += count;
    // Only blocks whose samples are all gone leave. Dropping 70 from a fresh history of 100
    // removes one block, and the next still counts samples 64 to 69.
    const qsizetype wholeBlocks = std::min<qint64>(m_dropped / BlockSize - m_firstBlock, m_blocks.size());
    m_blocks.remove(0, wholeBlocks);
    m_firstBlock += wholeBlocks;
}

void SampleHistory::clear()
{
    m_times.clear();
    m_values.clear();
    m_blocks.clear();
    m_dropped = 0;
    m_firstBlock = 0;
    // The numbering restarts at 0, so a cached endNumber would point at unrelated samples.
    m_bucketCache = BucketCache();
}

bool SampleHistory::assign(const QList<double> &times, const QList<double> &values)
{
    if (times.size() != values.size())
        return false;
    clear();
    m_times = times;
    m_values = values;
    m_blocks.reserve((values.size() + BlockSize - 1) / BlockSize);
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i % BlockSize == 0)
            m_blocks.append(emptyBlock());
        include(m_blocks.last(), values.at(i));
    }
    return true;
}

bool SampleHistory::finiteRange(qsizetype first, double &minimum, double &maximum) const
{
    Block range = emptyBlock();
    first = std::max<qsizetype>(first, 0);
    const qsizetype count = m_values.size();
    // Samples before the next block boundary are read one by one (their block may count samples
    // outside the range); whole blocks from there on, the newest one filled as far as the history.
    const qint64 number = m_dropped + first;
    // The outer remainder makes the head empty when first lies on a block boundary. With 70
    // dropped and first at 10 the number is 80, so 48 samples are read singly up to index 58,
    // which is number 128, the start of a block.
    const qsizetype headEnd = std::min<qint64>(count, first + (BlockSize - number % BlockSize) % BlockSize);
    for (qsizetype i = first; i < headEnd; ++i)
        include(range, m_values.at(i));
    if (headEnd < count) {
        for (qsizetype k = (m_dropped + headEnd) / BlockSize - m_firstBlock; k < m_blocks.size(); ++k) {
            range.minimum = std::min(range.minimum, m_blocks.at(k).minimum);
            range.maximum = std::max(range.maximum, m_blocks.at(k).maximum);
        }
    }
    if (!(range.minimum <= range.maximum))
        return false;
    minimum = range.minimum;
    maximum = range.maximum;
    return true;
}

void SampleHistory::reduceToBuckets(double t0, double t1, int bucketCount, QList<QPointF> &out) const
{
    const double *times = m_times.constData();
    const double *values = m_values.constData();
    const auto [first, last] = SeriesDownsampling::timeRangeIndices(times, size(), t0, t1);
    if (bucketCount < 1 || first >= last) {
        out.clear();
        return;
    }
    if (last - first <= 2 * qsizetype(bucketCount)) {
        out.resize(last - first);
        QPointF *point = out.data();
        for (qsizetype i = first; i < last; ++i)
            *point++ = QPointF(times[i], values[i]);
        return;
    }

    const double width = (t1 - t0) / bucketCount;
    // Counted from time 0 instead of t0, so a sample keeps its bucket as the window slides. A
    // window from 10.25 to 14.25 in 4 buckets has width 1 and can meet buckets 10 to 14, of which
    // 11 to 13 are whole.
    const auto bucketOf = [width](double t) { return std::floor(t / width); };
    const double firstBucket = bucketOf(times[first]);
    const double lastBucket = bucketOf(times[last - 1]);
    // The window spans bucketCount widths; anything else means times the grid cannot number.
    if (!(std::abs(firstBucket) < largestBucketNumber && std::abs(lastBucket) < largestBucketNumber)
        || !(lastBucket >= firstBucket && lastBucket - firstBucket <= bucketCount + 1.0)) {
        out = SeriesDownsampling::minMaxDecimate(times, values, first, last, bucketCount, t0, t1, false);
        return;
    }
    // The buckets at the ends hold [first, headEnd) and [tailStart, last), part of their samples.
    qsizetype headEnd = first;
    while (headEnd < last && bucketOf(times[headEnd]) <= firstBucket)
        ++headEnd;
    // Stopping at headEnd leaves the tail empty when the whole window lies in one bucket, so no
    // sample is reduced twice.
    qsizetype tailStart = last;
    while (tailStart > headEnd && bucketOf(times[tailStart - 1]) >= lastBucket)
        --tailStart;

    const auto whole = std::max<qsizetype>(qsizetype(lastBucket - firstBucket) - 1, 0);
    out.resize(2 * (whole + 2));
    QPointF *point = out.data();
    qsizetype written = SeriesDownsampling::bucketExtremes(times, values, first, headEnd, point);
    if (whole > 0) {
        const BucketPoints *kept = keptBuckets(firstBucket + 1, lastBucket, headEnd, tailStart, width);
        // Both points are copied whatever the count; a surplus one is overwritten by what follows
        // or cut off by the final resize.
        for (qsizetype k = 0; k < whole; ++k) {
            point[written] = kept[k].points[0];
            point[written + 1] = kept[k].points[1];
            written += kept[k].count;
        }
    }
    if (tailStart < last)
        written += SeriesDownsampling::bucketExtremes(times, values, tailStart, last, point + written);
    out.resize(written);
}

const SampleHistory::BucketPoints *SampleHistory::keptBuckets(double from, double to, qsizetype firstIndex,
                                                              qsizetype endIndex, double width) const
{
    BucketCache &cache = m_bucketCache;
    const auto restart = [&] {
        cache.width = width;
        cache.firstBucket = from;
        cache.endNumber = m_dropped + firstIndex;
        cache.buckets.clear();
    };
    const double cachedEnd = cache.firstBucket + double(cache.buckets.size());
    // Kept buckets serve only on the same grid and when they reach the wanted start without a
    // hole. With 11 to 13 kept and 12 to 14 wanted, one bucket leaves the front and only 14 is
    // reduced.
    if (cache.width != width || cache.firstBucket > from || cachedEnd < from)
        restart();
    else if (cache.firstBucket < from) {
        cache.buckets.remove(0, qsizetype(from - cache.firstBucket));
        cache.firstBucket = from;
    }
    // Turns the stored number into a current index. It is negative when samples beyond that point
    // were dropped since, which then leads to a restart.
    qsizetype i = qsizetype(cache.endNumber - m_dropped);
    if (i < firstIndex || i > endIndex) {
        restart();
        i = firstIndex;
    }

    const double *times = m_times.constData();
    const double *values = m_values.constData();
    for (double bucket = cache.firstBucket + double(cache.buckets.size()); bucket < to; bucket += 1) {
        qsizetype end = i;
        while (end < endIndex && std::floor(times[end] / width) <= bucket)
            ++end;
        BucketPoints reduced;
        reduced.count = SeriesDownsampling::bucketExtremes(times, values, i, end, reduced.points);
        // Empty buckets are stored too, with count 0, so that entry k stays bucket firstBucket +
        // k.
        cache.buckets.append(reduced);
        i = end;
    }
    cache.endNumber = m_dropped + i;
    return cache.buckets.constData();
}
