#pragma once

#include <QList>
#include <QtGlobal>

// The timed history of one graph curve: times in seconds (ascending) and values, beside the finite
// minimum and maximum of every block of BlockSize samples. The blocks follow the samples as they
// arrive and leave, so the value range of a recent window reads a few blocks instead of every sample.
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

private:
    struct Block
    {
        double minimum;
        double maximum;
    };

    static Block emptyBlock();
    static void include(Block &block, double value);

    QList<double> m_times;
    QList<double> m_values;
    // Block k covers the samples numbered (m_firstBlock + k) x BlockSize onwards, counting every
    // sample appended since the last clear; the front block can still count dropped samples.
    QList<Block> m_blocks;
    qint64 m_dropped = 0;
    qint64 m_firstBlock = 0;
};
