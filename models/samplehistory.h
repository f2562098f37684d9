#pragma once

#include <QList>
#include <QPointF>
#include <QtGlobal>

// The timed history of one graph curve: times in seconds (ascending) and values, beside the finite
// minimum and maximum of every block of BlockSize samples. The blocks follow the samples as they
// arrive and leave, so the value range of a recent window reads a few blocks instead of every sample.
// A window reduced to time buckets keeps its buckets for the next call (see reduceToBuckets).
class SampleHistory
{
public:
    static constexpr qsizetype BlockSize = 64;

    const QList<double> &times() const { return m_times; }
    const QList<double> &values() const { return m_values; }
    qsizetype size() const { return m_times.size(); }
    bool isEmpty() const { return m_times.isEmpty(); }

    void append(double time, double value);
    // Drops the count oldest samples (all of them when count exceeds the size).
    void dropFront(qsizetype count);
    void clear();
    // Replaces the history; false, leaving it unchanged, for lists of different lengths.
    bool assign(const QList<double> &times, const QList<double> &values);

    // The least and the greatest finite value from index first to the newest sample; false when
    // none is finite (NaN and infinities do not count).
    bool finiteRange(qsizetype first, double &minimum, double &maximum) const;

    // The samples with t0 <= time <= t1 reduced to the minimum and the maximum of each time bucket
    // (as SeriesDownsampling::bucketExtremes), in time order, written to out in place of what it
    // held. The buckets are (t1 - t0) / bucketCount wide and lie on whole multiples of that width
    // on the time base, so that a bucket keeps its samples while the window moves on: the window
    // meets up to bucketCount + 1 of them, and each bucket it holds whole is reduced once and kept
    // for later calls with the same width; only the two at its ends are reduced on every call.
    // The whole window is copied when it holds at most 2 x bucketCount samples; out is empty for
    // bucketCount < 1 or unless t0 < t1.
    void reduceToBuckets(double t0, double t1, int bucketCount, QList<QPointF> &out) const;

private:
    struct Block
    {
        double minimum;
        double maximum;
    };

    struct BucketPoints;
    // The reduced buckets numbered from up to (not including) to, whose samples are those at
    // firstIndex up to endIndex: kept ones, and the rest reduced now and kept.
    const BucketPoints *keptBuckets(double from, double to, qsizetype firstIndex, qsizetype endIndex,
                                    double width) const;

    static Block emptyBlock();
    static void include(Block &block, double value);

    QList<double> m_times;
    QList<double> m_values;
    // Block k covers the samples numbered (m_firstBlock + k) x BlockSize onwards, counting every
    // sample appended since the last clear; the front block can still count dropped samples.
    QList<Block> m_blocks;
    qint64 m_dropped = 0;
    qint64 m_firstBlock = 0;

    // The reduced points of one bucket: count of them (0 to 2) in time order.
    struct BucketPoints
    {
        QPointF points[2];
        qsizetype count = 0;
    };
    // Buckets of the last reduction that lay wholly inside its window, kept for the next one: the
    // buckets numbered firstBucket onwards (their start over the width), contiguous, empty ones
    // included. A bucket is kept only once a later sample lies beyond it, so no sample still to come
    // can join it, and old samples leave from the front only, where the window no longer holds a
    // bucket whole. Cleared with the samples.
    struct BucketCache
    {
        double width = 0;
        double firstBucket = 0;
        // Number (counting from the last clear, as m_dropped does) of the first sample after them.
        qint64 endNumber = 0;
        QList<BucketPoints> buckets;
    };
    mutable BucketCache m_bucketCache;
};
