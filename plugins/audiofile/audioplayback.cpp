/*
 * Serves decoded samples to a pulling sink and converts elapsed time into audio frames. Without a
 * sink, ElapsedClock::create() supplies the clock; an ElapsedClock counts from its construction,
 * so it should be made when the output starts.
 */
#include "audioplayback.h"

#include <algorithm>
#include <cstring>

qint64 framesInDuration(qint64 elapsed, qint64 unitsPerSecond, int sampleRate)
{
    if (elapsed <= 0 || unitsPerSecond <= 0 || sampleRate <= 0)
        return 0;
    // 1,500,000 microseconds at 44,100 Hz give 44,100 + 22,050 = 66,150 frames.
    return (elapsed / unitsPerSecond) * sampleRate + (elapsed % unitsPerSecond) * sampleRate / unitsPerSecond;
}

PcmSource::PcmSource(const QList<float> *pcm, bool loop, QObject *parent)
    : QIODevice(parent)
    , m_pcm(pcm)
    , m_loop(loop)
{
}

qint64 PcmSource::bytesAvailable() const
{
    // When looping, the whole size is reported at any position, as the data never runs out.
    const qint64 own = m_loop ? dataSize() : std::max<qint64>(0, dataSize() - m_position);
    return own + QIODevice::bytesAvailable();
}

qint64 PcmSource::readData(char *data, qint64 maxSize)
{
    const qint64 size = dataSize();
    // Without the check for empty data a looping read would copy nothing and never end.
    if (size == 0 || maxSize <= 0)
        return 0;
    const char *bytes = reinterpret_cast<const char *>(m_pcm->constData());
    qint64 copied = 0;
    while (copied < maxSize) {
        if (m_position >= size) {
            if (!m_loop)
                break;
            m_position = 0;
        }
        // With 800 bytes, position 720 and maxSize 240, a looping read copies 80, wraps, copies
        // 160 and ends at position 160.
        const qint64 chunk = std::min(size - m_position, maxSize - copied);
        std::memcpy(data + copied, bytes + m_position, std::size_t(chunk));
        m_position += chunk;
        copied += chunk;
    }
    return copied;
}

qint64 PcmSource::writeData(const char *, qint64)
{
    return -1;
}

ElapsedClock::ElapsedClock(int sampleRate)
    : m_sampleRate(sampleRate)
{
    m_timer.start();
}

qint64 ElapsedClock::framesPlayed() const
{
    return framesInDuration(m_timer.nsecsElapsed(), 1'000'000'000, m_sampleRate);
}

namespace {

ElapsedClock::Factory &silentClockFactory()
{
    // Static inside the function, so it is constructed at its first use, whatever the order of
    // static initialisation; it stays empty until setFactory() fills it.
    static ElapsedClock::Factory factory;
    return factory;
}

} // namespace

void ElapsedClock::setFactory(Factory factory)
{
    silentClockFactory() = std::move(factory);
}

std::unique_ptr<PlaybackClock> ElapsedClock::create(int sampleRate)
{
    if (silentClockFactory())
        return silentClockFactory()(sampleRate);
    return std::make_unique<ElapsedClock>(sampleRate);
}
