#include "models/samplehistory.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
