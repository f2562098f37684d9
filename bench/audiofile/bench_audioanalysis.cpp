// analyseAudioFeatures over 5 minutes of 48 kHz stereo music-like PCM, octave and third-octave, on
// one thread, beside a bare pass over the same PCM (L^2, R^2 and L x R summed per hop), in the same
// run. Also checks a sample of hops against a direct complex transform of every band window, and
// times appending 20 minutes of decoded audio in 4096-frame buffers against one memcpy of the bytes.
#include "bench/common/benchverdict.h"
#include "plugins/audiofile/audiofeatures.h"
#include "plugins/audiofile/audiopacing.h"

#include <QAudioBuffer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int SampleRate = 48000;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor time of this thread: unlike wall time it does not count the waits of a busy machine.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The shortest processor time of a few runs.
template<typename Work>
double bestOf(int runs, Work &&work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const double start = threadSeconds();
        work();
        best = std::min(best, threadSeconds() - start);
    }
    return best;
}

// Chords, a kick every half second and some noise: enough spectrum, onsets and beats.
std::vector<float> musicLike(qint64 frames)
{
    std::vector<float> pcm(std::size_t(frames) * 2);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-0.02, 0.02);
    for (qint64 i = 0; i < frames; ++i) {
        const double t = double(i) / SampleRate;
        const double beat = std::fmod(t, 0.5);
        const double kick = beat < 0.08 ? 0.6 * std::exp(-beat * 40) * std::sin(2 * M_PI * 60 * beat) : 0.0;
        const double chord = 0.15 * (std::sin(2 * M_PI * 220 * t) + std::sin(2 * M_PI * 277.2 * t)
                                     + std::sin(2 * M_PI * 329.6 * t));
        pcm[std::size_t(2 * i)] = float(kick + chord + noise(random));
        pcm[std::size_t(2 * i + 1)] = float(kick + 0.8 * chord + noise(random));
    }
    return pcm;
}

double barePass(const std::vector<float> &pcm, qint64 frames)
{
    double checksum = 0;
    for (qint64 hop = 0; hop * AudioHop < frames; ++hop) {
        double ll = 0, rr = 0, lr = 0;
        const qint64 end = std::min<qint64>(frames, (hop + 1) * AudioHop);
        for (qint64 i = hop * AudioHop; i < end; ++i) {
            const double l = pcm[std::size_t(2 * i)];
            const double r = pcm[std::size_t(2 * i + 1)];
            ll += l * l;
            rr += r * r;
            lr += l * r;
        }
        checksum += ll + rr + lr;
    }
    return checksum;
}

// The band levels of one hop by a complex transform of all N points, as written out plainly.
QList<double> directBandLevels(const std::vector<float> &pcm, qint64 frames, qint64 hop, bool thirdOctave)
{
    const int n = fftSizeFor(thirdOctave);
    FftPlan plan(n);
    std::vector<double> x(std::size_t(2 * n), 0.0);
    double energy = 0;
    for (int i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / n);
        energy += w * w;
        const qint64 frame = hop * AudioHop + AudioHop / 2 - n / 2 + i;
        const double mono = frame < 0 || frame >= frames
            ? 0.0
            : (double(pcm[std::size_t(2 * frame)]) + double(pcm[std::size_t(2 * frame + 1)])) / 2.0;
        x[std::size_t(2 * i)] = mono * w;
    }
    plan.transform(x.data());
    QList<double> levels;
    for (const BandBins &band : bandBinRanges(thirdOctave, SampleRate)) {
        double power = 0;
        for (int k = band.lo; k <= band.hi; ++k)
            power += x[std::size_t(2 * k)] * x[std::size_t(2 * k)] + x[std::size_t(2 * k + 1)] * x[std::size_t(2 * k + 1)];
        levels.append(amplitudeToDbfs(std::sqrt(4.0 / (double(n) * energy) * power)));
    }
    return levels;
}

void appendBenchmark()
{
    const qint64 frames = qint64(SampleRate) * benchSize(1200, 10);
    const int bufferFrames = 4096;
    QAudioFormat format;
    format.setSampleFormat(QAudioFormat::Float);
    format.setChannelCount(2);
    format.setSampleRate(SampleRate);
    QByteArray bytes(bufferFrames * 2 * int(sizeof(float)), '\0');
    for (int i = 0; i < bufferFrames * 2; ++i)
        reinterpret_cast<float *>(bytes.data())[i] = float(std::sin(i * 0.01));
    const QAudioBuffer buffer(bytes, format);

    // The target is allocated in the timed part, as the appended list must be. Best of three, wall
    // time: most of the cost is the first touch of fresh memory, counted by the kernel.
    double memcpySeconds = 1e300;
    double appendSeconds = 1e300;
    for (int run = 0; run < 3; ++run) {
        auto start = Clock::now();
        std::unique_ptr<char[]> target(new char[std::size_t(frames) * 2 * sizeof(float)]);
        for (qint64 done = 0; done < frames; done += bufferFrames)
            std::memcpy(target.get() + done * 2 * qint64(sizeof(float)), bytes.constData(),
                        std::size_t(std::min<qint64>(bufferFrames, frames - done)) * 2 * sizeof(float));
        memcpySeconds = std::min(memcpySeconds, secondsSince(start));
        target.reset();

        QList<float> pcm;
        start = Clock::now();
        for (qint64 done = 0; done < frames; done += bufferFrames)
            appendAudioBuffer(pcm, buffer);
        appendSeconds = std::min(appendSeconds, secondsSince(start));
    }
    const double ratio = memcpySeconds / appendSeconds;
    std::printf("append %.1f min in %d-frame buffers: %.3f s, one memcpy %.3f s, ratio %.2f; target at least 0.5: %s\n",
                double(frames) / SampleRate / 60, bufferFrames, appendSeconds, memcpySeconds, ratio, BenchVerdict::target(ratio >= 0.5) ? "met" : "NOT met");
}

} // namespace

int main(int argc, char **argv)
{
    const bool appendOnly = argc > 1 && std::strcmp(argv[1], "--append") == 0;
    if (appendOnly) {
        appendBenchmark();
        return BenchVerdict::exitStatus();
    }
    const qint64 frames = qint64(SampleRate) * benchSize(300, 5);
    const std::vector<float> pcm = musicLike(frames);

    volatile double checksum = 0;
    const double bareSeconds = bestOf(9, [&] { checksum = checksum + barePass(pcm, frames); });
    std::printf("bare pass: %.0f frames/s (processor time, best of 9)\n", double(frames) / bareSeconds);

    for (bool thirdOctave : {false, true}) {
        QList<FeatureFrame> result;
        const double seconds =
            bestOf(3, [&] { result = analyseAudioFeatures(pcm.data(), frames, SampleRate, thirdOctave); });
        const double ratio = bareSeconds / seconds;
        const double target = thirdOctave ? 0.04 : 0.08;
        double worst = 0;
        int beats = 0;
        for (qint64 hop = 0; hop < result.size(); hop += 97) {
            const QList<double> direct = directBandLevels(pcm, frames, hop, thirdOctave);
            for (qsizetype b = 0; b < direct.size(); ++b)
                worst = std::max(worst, std::abs(direct.at(b) - result.at(hop).bandLevels.at(b)));
        }
        for (const FeatureFrame &frame : result)
            beats += frame.beat ? 1 : 0;
        BenchVerdict::check(!result.isEmpty(), "the analysis gave frames");
        std::printf("%s: %.0f frames/s, %.0fx real time, ratio to the bare pass %.3f; target at least %.2f: %s; "
                    "largest band difference to a direct transform %.2e dB (%s); %d beats\n",
                    thirdOctave ? "third-octave" : "octave", double(frames) / seconds, double(frames) / SampleRate / seconds,
                    ratio, target, BenchVerdict::target(ratio >= target) ? "met" : "NOT met", worst,
                    BenchVerdict::check(worst <= 1e-6, "band levels within 1e-6 dB of a direct transform") ? "within 1e-6" : "TOO LARGE",
                    beats);
    }
    appendBenchmark();
    return BenchVerdict::exitStatus();
}
