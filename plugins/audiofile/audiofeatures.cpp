/*
 * Analyses interleaved stereo samples hop by hop into levels, correlation, brightness, onset flux
 * and band levels, and describes the signals that carry such results. analyseAudioFeatures makes
 * one frame per hop, using one short FFT for onsets and one long FFT for the bands. Beats need the
 * flux of the whole file, so findOnsetsAndBeats fills them in after the last hop. The band tables
 * depend on the octave or third-octave choice, which must be the same for the analysis and the
 * signal list.
 */
#include "audiofeatures.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// Both the lowest level reported and the level given for silence.
constexpr double LevelFloorDb = -60.0;
// Sums at or below this count as silence, which keeps them from being used as divisors.
constexpr double SilenceFloor = 1e-12;
constexpr double CentroidCeilingHz = 10000.0;
constexpr int OnsetSize = 1024;
constexpr int OnsetBins = OnsetSize / 2;
// Band centres run from k = -17 to 13 third-octaves around 1 kHz.
constexpr int FirstBand = -17;
constexpr int LastBand = 13;
// Indexed by k - FirstBand, so it needs one entry for each of the 31 values of k; k = 0 picks
// entry 17, which is 1000.
constexpr int NominalHz[] = {20,   25,   31,   40,   50,   63,   80,    100,   125,   160,   200,
                             250,  315,  400,  500,  630,  800,  1000,  1250,  1600,  2000,  2500,
                             3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};

// Divides by n rather than n - 1, so the window would repeat smoothly with period n: for n = 4 it
// is 0, 0.5, 1, 0.5.
std::vector<double> periodicHann(int n)
{
    std::vector<double> window(std::size_t(n), 0.0);
    for (int i = 0; i < n; ++i)
        window[std::size_t(i)] = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / n);
    return window;
}

// Onsets and beats from the per-hop flux, once the whole file is analysed.
void findOnsetsAndBeats(QList<FeatureFrame> &frames, const std::vector<double> &flux, int sampleRate)
{
    const qsizetype n = qsizetype(flux.size());
    if (n == 0)
        return;
    // A copy, because nth_element reorders its input and the flux must stay in hop order.
    std::vector<double> sorted = flux;
    // The 99th percentile serves as the reference instead of the maximum, so a few extreme hits do
    // not flatten the rest. For 200 hops the index is 198.
    const auto index = std::min<qsizetype>(n - 1, qsizetype(0.99 * double(n)));
    std::nth_element(sorted.begin(), sorted.begin() + index, sorted.end());
    const double p = sorted[std::size_t(index)];
    // A file without notable flux keeps the default strengths and has no beats; this also avoids
    // dividing by almost zero.
    if (!(p > SilenceFloor))
        return;
    for (qsizetype i = 0; i < n; ++i)
        frames[i].onsetStrength = std::min(flux[std::size_t(i)] / p, 1.0);

    const double hopSeconds = double(AudioHop) / sampleRate;
    // Half a second of context on each side, and at least 0.1 s between beats. With a hop of 30 ms
    // that is 16 hops of context and a spacing of 4.
    const qsizetype window = std::max<qsizetype>(1, qsizetype(0.5 / hopSeconds));
    const qsizetype spacing = std::max<qsizetype>(1, qsizetype(std::ceil(0.1 / hopSeconds)));
    const double threshold = 0.1 * p;
    // Lets the very first hop pass the spacing test.
    qsizetype last = -spacing;
    for (qsizetype i = 0; i < n; ++i) {
        const double f = flux[std::size_t(i)];
        if (f < threshold || i - last < spacing)
            continue;
        // Only a local peak can be a beat. Equal neighbours pass, so on a plateau it is the
        // spacing test that drops the hops right after an accepted one.
        if (i > 0 && flux[std::size_t(i - 1)] > f)
            continue;
        if (i < n - 1 && flux[std::size_t(i + 1)] > f)
            continue;
        // The window is cut at the ends of the file, so the mean below divides by the real number
        // of hops.
        const qsizetype from = std::max<qsizetype>(0, i - window);
        const qsizetype to = std::min<qsizetype>(n - 1, i + window);
        double sum = 0.0;
        double sumSquares = 0.0;
        for (qsizetype j = from; j <= to; ++j) {
            sum += flux[std::size_t(j)];
            sumSquares += flux[std::size_t(j)] * flux[std::size_t(j)];
        }
        const double count = double(to - from + 1);
        const double mean = sum / count;
        const double variance = sumSquares / count - mean * mean;
        // Rounding can push the variance of a nearly constant stretch just below zero, where the
        // square root would give NaN.
        const double deviation = variance > 0.0 ? std::sqrt(variance) : 0.0;
        if (f > mean + 1.5 * deviation) {
            frames[i].beat = true;
            last = i;
        }
    }
}

} // namespace

// Prepares the tables for a complex FFT of n points; n must be a power of two. The reverse table
// mirrors the index bits: for n = 8, 1 (001) maps to 4 (100).
FftPlan::FftPlan(int n)
    : m_n(n)
    , m_reverse(std::size_t(n), 0)
{
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    for (int j = 0; j < n; ++j) {
        int reversed = 0;
        for (int b = 0; b < bits; ++b)
            reversed |= ((j >> b) & 1) << (bits - 1 - b);
        m_reverse[std::size_t(j)] = reversed;
    }
    m_twiddles.reserve(std::size_t(n) * 2);
    // Stages are stored one after the other, m / 2 cosine and sine pairs each. For n = 8 that is 1
    // + 2 + 4 = 7 pairs, and transform() relies on this layout.
    for (int m = 2; m <= n; m *= 2) {
        for (int j = 0; j < m / 2; ++j) {
            const double angle = -2.0 * M_PI * double(j) / double(m);
            m_twiddles.push_back(std::cos(angle));
            m_twiddles.push_back(std::sin(angle));
        }
    }
}

// Works in place on n complex values stored as alternating real and imaginary parts, so x must
// hold 2n doubles. The result is not scaled.
void FftPlan::transform(double *x) const
{
    const int n = m_n;
    for (int j = 0; j < n; ++j) {
        const int r = m_reverse[std::size_t(j)];
        // Each pair is swapped once; without this test the second visit would undo the swap.
        if (j < r) {
            std::swap(x[2 * j], x[2 * r]);
            std::swap(x[2 * j + 1], x[2 * r + 1]);
        }
    }
    const double *stageTwiddles = m_twiddles.data();
    int m = 2;
    if (n >= 4) {
        // The first two stages need no multiplication: twiddles 1 and -i.
        for (int b = 0; b < n; b += 4) {
            double *p = x + 2 * b;
            const double ar = p[0] + p[2], ai = p[1] + p[3];
            const double br = p[0] - p[2], bi = p[1] - p[3];
            const double cr = p[4] + p[6], ci = p[5] + p[7];
            const double dr = p[4] - p[6], di = p[5] - p[7];
            p[0] = ar + cr;
            p[1] = ai + ci;
            p[4] = ar - cr;
            p[5] = ai - ci;
            // (dr + i di) x -i = di - i dr
            p[2] = br + di;
            p[3] = bi - dr;
            p[6] = br - di;
            p[7] = bi + dr;
        }
        // Skips the stored twiddles of the two stages just done, one pair and two pairs of
        // doubles.
        stageTwiddles += 2 * (1 + 2);
        m = 8;
    }
    for (; m <= n; m *= 2) {
        const int half = m / 2;
        for (int b = 0; b < n; b += m) {
            double *__restrict lower = x + 2 * b;
            double *__restrict upper = lower + 2 * half;
            for (int j = 0; j < half; ++j) {
                // The upper half is multiplied by the twiddle, then the sum goes to the lower half
                // and the difference to the upper. All four inputs are read before anything is
                // written, because the results replace them.
                const double tr = stageTwiddles[2 * j];
                const double ti = stageTwiddles[2 * j + 1];
                const double vr = upper[2 * j];
                const double vi = upper[2 * j + 1];
                const double ur = tr * vr - ti * vi;
                const double ui = tr * vi + ti * vr;
                const double lr = lower[2 * j];
                const double li = lower[2 * j + 1];
                upper[2 * j] = lr - ur;
                upper[2 * j + 1] = li - ui;
                lower[2 * j] = lr + ur;
                lower[2 * j + 1] = li + ui;
            }
        }
        stageTwiddles += 2 * half;
    }
}

// Transforms n real samples with a complex FFT of half the size; n must be a power of two and at
// least 2. Stage tables begin at m = 8 because power() handles the smaller stages without them.
// The work buffers are members, so one object cannot serve two calls at the same time.
RealFft::RealFft(int n)
    : m_n(n)
{
    const int h = n / 2;
    int bits = 0;
    while ((1 << bits) < h)
        ++bits;
    m_reverse.resize(std::size_t(h));
    for (int j = 0; j < h; ++j) {
        int reversed = 0;
        for (int b = 0; b < bits; ++b)
            reversed |= ((j >> b) & 1) << (bits - 1 - b);
        m_reverse[std::size_t(j)] = reversed;
    }
    for (int m = 8; m <= h; m *= 2) {
        for (int j = 0; j < m / 2; ++j) {
            const double angle = -2.0 * M_PI * double(j) / double(m);
            m_stageRe.push_back(std::cos(angle));
            m_stageIm.push_back(std::sin(angle));
        }
    }
    m_re.resize(std::size_t(h));
    m_im.resize(std::size_t(h));
    // Twiddles for splitting the half-size result into the real signal's spectrum; they use the
    // full n, not h.
    for (int k = 0; k < h; ++k) {
        const double angle = -2.0 * M_PI * double(k) / double(n);
        m_postRe.push_back(std::cos(angle));
        m_postIm.push_back(std::sin(angle));
    }
}

// Reads n samples and writes n / 2 + 1 unscaled squared magnitudes, from 0 Hz to half the sample
// rate. The input is left unchanged. For n = 4, the input 1, 0, 0, 0 gives 1 in all three bins.
void RealFft::power(const double *input, double *powerOut)
{
    const int h = m_n / 2;
    double *__restrict re = m_re.data();
    double *__restrict im = m_im.data();
    // Even samples as real parts, odd samples as imaginary parts, in bit-reversed order.
    for (int j = 0; j < h; ++j) {
        const int r = m_reverse[std::size_t(j)];
        re[r] = input[2 * j];
        im[r] = input[2 * j + 1];
    }
    int m = 2;
    if (h >= 4) {
        // The first two stages need no multiplication: twiddles 1 and -i.
        for (int b = 0; b < h; b += 4) {
            const double ar = re[b] + re[b + 1], ai = im[b] + im[b + 1];
            const double br = re[b] - re[b + 1], bi = im[b] - im[b + 1];
            const double cr = re[b + 2] + re[b + 3], ci = im[b + 2] + im[b + 3];
            const double dr = re[b + 2] - re[b + 3], di = im[b + 2] - im[b + 3];
            re[b] = ar + cr;
            im[b] = ai + ci;
            re[b + 2] = ar - cr;
            im[b + 2] = ai - ci;
            re[b + 1] = br + di;
            im[b + 1] = bi - dr;
            re[b + 3] = br - di;
            im[b + 3] = bi + dr;
        }
        // Sizes 2 and 4 are done, so the general loop starts where the stage tables start.
        m = 8;
    } else if (h == 2) {
        const double ar = re[0] + re[1], ai = im[0] + im[1];
        re[1] = re[0] - re[1];
        im[1] = im[0] - im[1];
        re[0] = ar;
        im[0] = ai;
        m = 4;
    }
    // Offset of the current stage in the twiddle tables; it grows by half after each stage.
    std::size_t stage = 0;
    for (; m <= h; m *= 2) {
        const int half = m / 2;
        const double *__restrict tr = m_stageRe.data() + stage;
        const double *__restrict ti = m_stageIm.data() + stage;
        for (int b = 0; b < h; b += m) {
            double *__restrict lr = re + b;
            double *__restrict li = im + b;
            double *__restrict ur = re + b + half;
            double *__restrict ui = im + b + half;
            for (int j = 0; j < half; ++j) {
                const double xr = tr[j] * ur[j] - ti[j] * ui[j];
                const double xi = tr[j] * ui[j] + ti[j] * ur[j];
                const double ar = lr[j];
                const double ai = li[j];
                ur[j] = ar - xr;
                ui[j] = ai - xi;
                lr[j] = ar + xr;
                li[j] = ai + xi;
            }
        }
        stage += std::size_t(half);
    }

    // Bin 0 of the half-size result holds the sum of the even samples as its real part and that of
    // the odd ones as its imaginary part. Their sum gives 0 Hz and their difference the top bin;
    // both are purely real.
    powerOut[0] = (re[0] + im[0]) * (re[0] + im[0]);
    powerOut[h] = (re[0] - im[0]) * (re[0] - im[0]);
    const double *__restrict pr = m_postRe.data();
    const double *__restrict pi = m_postIm.data();
    for (int k = 1; k < h; ++k) {
        // The mirror bin is needed to separate the even and odd spectra; k runs from 1 to h - 1,
        // so c stays in the same range.
        const int c = h - k;
        // E = (Z_k + conj Z_c) / 2, O = (Z_k - conj Z_c) / 2i, X_k = E + w^k O.
        const double er = 0.5 * (re[k] + re[c]);
        const double ei = 0.5 * (im[k] - im[c]);
        const double orr = 0.5 * (im[k] + im[c]);
        const double oi = -0.5 * (re[k] - re[c]);
        const double xr = er + pr[k] * orr - pi[k] * oi;
        const double xi = ei + pr[k] * oi + pi[k] * orr;
        powerOut[k] = xr * xr + xi * xi;
    }
}

double amplitudeToDbfs(double amplitude)
{
    // Written as a negated test so that NaN also gives the floor, along with zero and negative
    // input.
    if (!(amplitude > 0.0))
        return LevelFloorDb;
    // Amplitude 0.5 gives about -6.02, and anything above 1 is held at 0.
    return std::clamp(20.0 * std::log10(amplitude), LevelFloorDb, 0.0);
}

int fftSizeFor(bool thirdOctave)
{
    // Third-octave bands are narrower and need finer bins: at 48000 Hz, 8192 points give about 5.9
    // Hz per bin and 4096 about 11.7 Hz.
    return thirdOctave ? 8192 : 4096;
}

QList<BandCentre> bandCentreFrequencies(bool thirdOctave)
{
    QList<BandCentre> centres;
    for (int k = FirstBand; k <= LastBand; ++k) {
        // Every third step is a whole octave, leaving k = -15 to 12: ten bands from 31.25 Hz to
        // 16000 Hz. The exact centre is used for the calculation, the nominal one for naming.
        if (!thirdOctave && k % 3 != 0)
            continue;
        centres.append({1000.0 * std::pow(2.0, double(k) / 3.0), NominalHz[k - FirstBand]});
    }
    return centres;
}

QList<BandBins> bandBinRanges(bool thirdOctave, int sampleRate)
{
    const int n = fftSizeFor(thirdOctave);
    const int half = n / 2;
    const double binHz = double(sampleRate) / n;
    // Half a band's width as a frequency ratio, so that a band's upper edge is the lower edge of
    // the next.
    const double edge = std::pow(2.0, thirdOctave ? 1.0 / 6.0 : 0.5);
    QList<BandBins> ranges;
    for (const BandCentre &band : bandCentreFrequencies(thirdOctave)) {
        BandBins bins;
        bins.lo = int(std::ceil(band.centreHz / edge / binHz));
        // The upper edge is exclusive, so neighbours share no bin. At 48000 Hz in octave mode, the
        // 1000 Hz band covers bins 61 to 120 and the 2000 Hz band starts at 121.
        bins.hi = std::min(half, int(std::ceil(band.centreHz * edge / binHz)) - 1);
        // No bin falls inside when the band is narrower than a bin or lies above half the sample
        // rate. The nearest bin then stands in, never bin 0. At 96000 Hz the 20 Hz third-octave
        // band gets bin 2 this way.
        if (bins.lo > bins.hi) {
            const int k = std::clamp(int(std::lround(band.centreHz / binHz)), 1, half);
            bins = {k, k};
        }
        ranges.append(bins);
    }
    return ranges;
}

// pcm must hold 2 * frames floats, left and right alternating. Missing or empty input and a sample
// rate below 1 give an empty list.
QList<FeatureFrame> analyseAudioFeatures(const float *pcm, qint64 frames, int sampleRate, bool thirdOctave)
{
    QList<FeatureFrame> result;
    if (!pcm || frames <= 0 || sampleRate <= 0)
        return result;

    const int bandSize = fftSizeFor(thirdOctave);
    const QList<BandBins> bands = bandBinRanges(thirdOctave, sampleRate);
    const std::vector<double> bandWindow = periodicHann(bandSize);
    const std::vector<double> onsetWindow = periodicHann(OnsetSize);
    double windowEnergy = 0.0;
    for (double w : bandWindow)
        windowEnergy += w * w;
    // Undoes the window's loss and the FFT's gain. A sine of amplitude A adds up to about A² *
    // bandSize * windowEnergy / 4 over its bins, so after scaling and the square root it reads A,
    // and a full-scale sine comes out near 0 dB.
    const double bandScale = 4.0 / (double(bandSize) * windowEnergy);
    const double onsetBinHz = double(sampleRate) / OnsetSize;

    RealFft onsetFft(OnsetSize);
    RealFft bandFft(bandSize);
    std::vector<double> onsetInput(OnsetSize);
    std::vector<double> onsetPower(OnsetBins + 1);
    std::vector<double> bandInput(static_cast<std::size_t>(bandSize), 0.0);
    std::vector<double> bandPower(static_cast<std::size_t>(bandSize / 2 + 1), 0.0);
    std::vector<double> previous(OnsetBins + 1, 0.0);

    // Rounded up, so a shorter last hop gets a frame too, and each hop has at least one sample to
    // divide by.
    const qint64 hops = (frames + AudioHop - 1) / AudioHop;
    result.reserve(hops);
    std::vector<double> flux;
    flux.reserve(std::size_t(hops));

    // Averages both channels and reads as silence outside the file, which lets the analysis
    // windows reach past either end.
    const auto mono = [pcm, frames](qint64 frame) {
        if (frame < 0 || frame >= frames)
            return 0.0;
        return (double(pcm[2 * frame]) + double(pcm[2 * frame + 1])) / 2.0;
    };

    for (qint64 hop = 0; hop < hops; ++hop) {
        const qint64 hopStart = hop * AudioHop;
        const qint64 count = std::min<qint64>(AudioHop, frames - hopStart);
        FeatureFrame frame;

        double sumLL = 0.0, sumRR = 0.0, sumLR = 0.0, peakL = 0.0, peakR = 0.0;
        const float *samples = pcm + 2 * hopStart;
        for (qint64 i = 0; i < count; ++i) {
            const double l = samples[2 * i];
            const double r = samples[2 * i + 1];
            sumLL += l * l;
            sumRR += r * r;
            sumLR += l * r;
            peakL = std::max(peakL, std::abs(l));
            peakR = std::max(peakR, std::abs(r));
        }
        frame.levelL = amplitudeToDbfs(std::sqrt(sumLL / double(count)));
        frame.levelR = amplitudeToDbfs(std::sqrt(sumRR / double(count)));
        frame.peakL = amplitudeToDbfs(peakL);
        frame.peakR = amplitudeToDbfs(peakR);
        // With a silent channel the quotient has no meaning, so the frame keeps its default
        // correlation. The clamp catches rounding just beyond 1.
        if (sumLL > SilenceFloor && sumRR > SilenceFloor)
            frame.correlation = std::clamp(sumLR / std::sqrt(sumLL * sumRR), -1.0, 1.0);

        for (int i = 0; i < OnsetSize; ++i)
            onsetInput[std::size_t(i)] = mono(hopStart + i) * onsetWindow[std::size_t(i)];
        onsetFft.power(onsetInput.data(), onsetPower.data());
        double sumA = 0.0, sumFA = 0.0, hopFlux = 0.0;
        // Starts at 1 to leave out the constant offset, which would pull the centroid down.
        for (int k = 1; k <= OnsetBins; ++k) {
            const double a = std::sqrt(onsetPower[std::size_t(k)]);
            sumA += a;
            sumFA += k * onsetBinHz * a;
            // The logarithm compresses loud bins so that quiet ones also count. Only increases
            // since the previous hop are added, so a fading sound gives no flux.
            const double compressed = std::log1p(100.0 * a);
            hopFlux += std::max(0.0, compressed - previous[std::size_t(k)]);
            previous[std::size_t(k)] = compressed;
        }
        // The first hop is compared with zeros and would look like one big hit, and a cut-off last
        // hop ends abruptly. The spectrum is still kept above, so the second hop has a real
        // predecessor.
        if (hop == 0 || count < AudioHop)
            hopFlux = 0.0;
        if (sumA > SilenceFloor)
            frame.centroidHz = std::clamp(sumFA / sumA, 0.0, CentroidCeilingHz);
        flux.push_back(hopFlux);

        // Centres the long window on the middle of the hop; near the start of the file this is
        // negative.
        const qint64 start = hopStart + AudioHop / 2 - bandSize / 2;
        // A window wholly inside the file is read directly; the other branch gives the same values
        // with a bounds check per sample.
        if (start >= 0 && start + bandSize <= frames) {
            const float *window = pcm + 2 * start;
            for (int i = 0; i < bandSize; ++i)
                bandInput[std::size_t(i)] =
                    (double(window[2 * i]) + double(window[2 * i + 1])) / 2.0 * bandWindow[std::size_t(i)];
        } else {
            for (int i = 0; i < bandSize; ++i)
                bandInput[std::size_t(i)] = mono(start + i) * bandWindow[std::size_t(i)];
        }
        bandFft.power(bandInput.data(), bandPower.data());
        frame.bandLevels.reserve(bands.size());
        for (const BandBins &band : bands) {
            double power = 0.0;
            for (int k = band.lo; k <= band.hi; ++k)
                power += bandPower[std::size_t(k)];
            // Powers are summed first and the root taken once, so the level reflects the energy of
            // the whole band.
            frame.bandLevels.append(amplitudeToDbfs(std::sqrt(bandScale * power)));
        }
        result.append(std::move(frame));
    }
    // Needs the complete flux, with entry i belonging to frame i.
    findOnsetsAndBeats(result, flux, sampleRate);
    return result;
}

ComSignalConfig makeSignalDefinition(const QString &name, DataType type, const QString &unit,
                                     const QString &description, double min, double max)
{
    ComSignalConfig signal;
    signal.dataSignal = DataSignalBuilder()
                            .setName(name)
                            .setDataType(type)
                            .setUnit(unit)
                            .setDescription(description)
                            .setMinValue(min)
                            .setMaxValue(max)
                            .build();
    return signal;
}

// Nine fixed signals come first, then one per band: 19 in octave mode and 40 in third-octave mode.
// The level, centroid and onset limits repeat the clamps used in the analysis and must change
// along with them.
QList<ComSignalConfig> audioSignalList(bool thirdOctave)
{
    const QString dbfs = QStringLiteral("dBFS");
    QList<ComSignalConfig> list{
        makeSignalDefinition(QStringLiteral("LevelL"), DataType::Float64, dbfs, QStringLiteral("RMS level, left channel"), -60, 0),
        makeSignalDefinition(QStringLiteral("LevelR"), DataType::Float64, dbfs, QStringLiteral("RMS level, right channel"), -60, 0),
        makeSignalDefinition(QStringLiteral("PeakL"), DataType::Float64, dbfs, QStringLiteral("Sample peak, left channel"), -60, 0),
        makeSignalDefinition(QStringLiteral("PeakR"), DataType::Float64, dbfs, QStringLiteral("Sample peak, right channel"), -60, 0),
        makeSignalDefinition(QStringLiteral("Correlation"), DataType::Float64, QString(),
                             QStringLiteral("Stereo phase correlation: 1 mono, 0 wide, below 0 out of phase"), -1, 1),
        makeSignalDefinition(QStringLiteral("Centroid"), DataType::Float64, QStringLiteral("Hz"),
                             QStringLiteral("Spectral centroid - the brightness of the sound"), 0, 10000),
        makeSignalDefinition(QStringLiteral("OnsetStrength"), DataType::Float64, QString(),
                             QStringLiteral("Spectral flux, normalised to the file; spikes on hits"), 0, 1),
        makeSignalDefinition(QStringLiteral("Beat"), DataType::Bool, QString(),
                             QStringLiteral("True for one frame on a detected onset"), 0, 1),
        makeSignalDefinition(QStringLiteral("Progress"), DataType::Float64, QStringLiteral("%"),
                             QStringLiteral("Position in the file"), 0, 100),
    };
    const QString kind = thirdOctave ? QStringLiteral("Third-octave") : QStringLiteral("Octave");
    // Same band order as bandLevels in each frame, since both come from bandCentreFrequencies.
    for (const BandCentre &band : bandCentreFrequencies(thirdOctave)) {
        list.append(makeSignalDefinition(QStringLiteral("Band%1Hz").arg(band.nominalHz), DataType::Float64,
                                         QStringLiteral("dB"),
                                         QStringLiteral("%1 band at %2 Hz").arg(kind).arg(band.nominalHz), -60, 0));
    }
    return list;
}
