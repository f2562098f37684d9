#pragma once

#include <QElapsedTimer>
#include <QIODevice>
#include <QList>
#include <QtGlobal>

#include <functional>
#include <memory>

// Audio frames in elapsed time counted in units of 1/unitsPerSecond s, truncated: exact for any
// elapsed time, since whole seconds and the rest are scaled apart (no 64-bit overflow after days).
qint64 framesInDuration(qint64 elapsed, qint64 unitsPerSecond, int sampleRate);

// Hands the worker's decoded samples (interleaved stereo floats, read in place) to a pulling audio
// sink, and wraps to the start when looping.
class PcmSource : public QIODevice
{
public:
    PcmSource(const QList<float> *pcm, bool loop, QObject *parent = nullptr);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    qint64 dataSize() const { return qint64(m_pcm->size()) * qint64(sizeof(float)); }

    const QList<float> *m_pcm;
    qint64 m_position = 0;
    bool m_loop;
};

// The number of audio frames played since the output started.
class PlaybackClock
{
public:
    virtual ~PlaybackClock() = default;
    virtual qint64 framesPlayed() const = 0;
};

// Wall time since the clock was made, when nothing is played.
class ElapsedClock : public PlaybackClock
{
public:
    explicit ElapsedClock(int sampleRate);
    qint64 framesPlayed() const override;

    // Makes the clocks of playback without sound (an ElapsedClock when none is set). For tests that
    // must not depend on how promptly a busy machine runs the pacer.
    using Factory = std::function<std::unique_ptr<PlaybackClock>(int sampleRate)>;
    static void setFactory(Factory factory);
    static std::unique_ptr<PlaybackClock> create(int sampleRate);

private:
    QElapsedTimer m_timer;
    int m_sampleRate;
};
