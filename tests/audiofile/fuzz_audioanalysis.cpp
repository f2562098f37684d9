// libFuzzer target: arbitrary float buffers (NaN, infinities, denormals, +-3e38, odd lengths) appended
// as decoded audio and analysed. Every frame must hold finite values in their ranges.
#include "plugins/audiofile/audiofeatures.h"
#include "plugins/audiofile/audiopacing.h"

#include <QAudioBuffer>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void checkInRange(double value, double low, double high)
{
    check(std::isfinite(value) && value >= low && value <= high);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the channel count and the rate; the rest are the samples.
    QAudioFormat format;
    format.setSampleFormat(QAudioFormat::Float);
    format.setChannelCount(1 + data[0] % 3);
    format.setSampleRate(data[0] & 0x80 ? 8000 : 48000);
    const QAudioBuffer buffer(QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)), format);
    QList<float> pcm;
    appendAudioBuffer(pcm, buffer);
    appendAudioBuffer(pcm, buffer);
    for (float sample : pcm)
        check(std::isfinite(sample));
    const bool thirdOctave = data[0] & 0x40;
    const QList<FeatureFrame> frames =
        analyseAudioFeatures(pcm.constData(), pcm.size() / 2, format.sampleRate(), thirdOctave);
    check(frames.size() == (pcm.size() / 2 + AudioHop - 1) / AudioHop);
    for (const FeatureFrame &frame : frames) {
        for (double level : {frame.levelL, frame.levelR, frame.peakL, frame.peakR})
            checkInRange(level, -60.0, 0.0);
        checkInRange(frame.correlation, -1.0, 1.0);
        checkInRange(frame.centroidHz, 0.0, 10000.0);
        checkInRange(frame.onsetStrength, 0.0, 1.0);
        check(frame.bandLevels.size() == (thirdOctave ? 31 : 10));
        for (double level : frame.bandLevels)
            checkInRange(level, -60.0, 0.0);
    }
    return 0;
}
