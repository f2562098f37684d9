/*
 * Decides which feature frames are due at a playback position, applies the fall of displayed
 * levels, and gathers decoded buffers into one list of stereo floats. paceFrames() walks over
 * passes and frames and keeps its place in the caller's PacerPosition between ticks, so the caller
 * must reset that when playback starts anew.
 */
#include "audiopacing.h"

#include "audiofeatures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

bool paceFrames(PacerPosition &position, qint64 played, int frameCount, qint64 totalFrames, bool loop,
                const std::function<void(int)> &emitFrame)
{
    if (frameCount <= 0 || totalFrames <= 0)
        return false;
    qint64 p = position.passIndex;
    int k = position.nextFrame;
    int emitted = 0;
    for (;;) {
        if (k < frameCount) {
            const qint64 passStart = p * totalFrames;
            if (played < passStart + qint64(k) * AudioHop)
                break;
            if (emitted >= MaxFramesPerTick) {
                // Nothing more is emitted in this tick: go straight to the first frame not yet due.
                const qint64 pass = loop ? std::max(p, played / totalFrames) : p;
                // With 480,000 total frames and a hop of 1024, played = 100,000 in pass 0 gives 97
                // + 1 = 98: frame 97 starts at 99,328 and is due, frame 98 at 100,352 is not.
                const qint64 next = (played - pass * totalFrames) / AudioHop + 1;
                if (next < frameCount) {
                    p = pass;
                    k = int(next);
                    break;
                }
                // All frames of this pass are due, so the branch below decides whether the pass
                // itself is over.
                p = pass;
                k = frameCount;
                continue;
            }
            emitFrame(k);
            ++k;
            ++emitted;
        } else {
            // With a hop of 1024, a first pass of 48,000 frames is over at 46,976; when looping,
            // frame 0 of the next pass still waits for 48,000.
            if (played < (p + 1) * totalFrames - AudioHop)
                break;
            if (!loop) {
                position = {p, k};
                return true;
            }
            ++p;
            k = 0;
        }
    }
    position = {p, k};
    return false;
}

double applyBallistics(LevelBallistics &ballistics, double x, double hopSeconds)
{
    // From -10, one hop of 1024 frames at 48 kHz falls 1.42 dB at the default rate: x = -30 then
    // gives -11.42, x = -5 gives -5.
    const double decayed = ballistics.state - hopSeconds * ballistics.fallRate;
    const double result = x > decayed ? x : std::max(decayed, ballistics.floor);
    ballistics.state = result;
    return result;
}

bool exceedsLengthLimit(qint64 framesSoFar, qint64 count, int sampleRate)
{
    // Exactly 20 minutes still passes: at 48 kHz the limit is 57,600,000 frames.
    return framesSoFar + count > qint64(sampleRate) * MaxAudioMinutes * 60;
}

namespace {

// Grows the capacity to hold extra more floats, at least doubling it when it must grow.
void reserveFor(QList<float> &pcm, qsizetype extra)
{
    const qsizetype needed = pcm.size() + extra;
    if (needed > pcm.capacity())
        pcm.reserve(std::max(needed, pcm.capacity() * 2));
}

float finiteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

} // namespace

bool appendAudioBuffer(QList<float> &pcm, const QAudioBuffer &buffer)
{
    const QAudioFormat format = buffer.format();
    const int channels = format.channelCount();
    const qint64 count = buffer.frameCount();
    if (!buffer.isValid() || channels <= 0 || count <= 0)
        return false;
    reserveFor(pcm, qsizetype(count) * 2);
    const qsizetype oldSize = pcm.size();

    if (format.sampleFormat() == QAudioFormat::Float && channels == 2) {
        pcm.resize(oldSize + qsizetype(count) * 2);
        const auto *source = buffer.constData<quint32>();
        auto *target = reinterpret_cast<quint32 *>(pcm.data() + oldSize);
        const qsizetype samples = qsizetype(count) * 2;
        // Bit test instead of isfinite so that the loop vectorises: an all-ones exponent is NaN or infinity.
        for (qsizetype i = 0; i < samples; ++i) {
            const quint32 bits = source[i];
            target[i] = (bits & 0x7f800000u) == 0x7f800000u ? 0u : bits;
        }
        return true;
    }

    const int bytesPerSample = format.bytesPerSample();
    const int bytesPerFrame = format.bytesPerFrame();
    // A frame must hold all its channels and the buffer all its frames, or the loop below would
    // read past the data. The list is resized only after this check, so a rejected buffer adds no
    // samples.
    if (bytesPerSample <= 0 || bytesPerFrame < bytesPerSample * channels
        || qint64(buffer.byteCount()) < count * bytesPerFrame)
        return false;
    pcm.resize(oldSize + qsizetype(count) * 2);
    float *target = pcm.data() + oldSize;
    const char *frame = buffer.constData<char>();
    for (qint64 i = 0; i < count; ++i, frame += bytesPerFrame) {
        const float left = finiteOrZero(format.normalizedSampleValue(frame));
        const float right = channels == 1 ? left : finiteOrZero(format.normalizedSampleValue(frame + bytesPerSample));
        *target++ = left;
        *target++ = right;
    }
    return true;
}
