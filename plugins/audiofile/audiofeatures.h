#pragma once

#include "core/comsignalconfig.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <vector>

// What one hop of 1024 audio frames sounds like.
struct FeatureFrame
{
    double levelL = -60.0; // RMS level, dBFS, -60 to 0
    double levelR = -60.0;
    double peakL = -60.0; // largest absolute sample, dBFS, -60 to 0
    double peakR = -60.0;
    double correlation = 0.0; // stereo phase correlation, -1 to 1; 0 when a channel is silent
    double centroidHz = 0.0; // spectral centroid, 0 to 10000 Hz
    double onsetStrength = 0.0; // spectral flux normalised to the file, 0 to 1
    bool beat = false;
    QList<double> bandLevels; // dB per band, -60 to 0
};

struct BandCentre
{
    double centreHz = 0.0;
    int nominalHz = 0;
};

// Bins lo to hi of a transform that make up one band.
struct BandBins
{
    int lo = 0;
    int hi = 0;
};

constexpr int AudioHop = 1024;

// A forward radix-2 transform of n points (n a power of two), with a bit-reversal table and the
// twiddles of every stage laid out one stage after the other.
class FftPlan
{
public:
    explicit FftPlan(int n);
    int size() const { return m_n; }
    // In place over n complex values, interleaved re, im; no scaling.
    void transform(double *data) const;

private:
    int m_n;
    std::vector<int> m_reverse;
    std::vector<double> m_twiddles; // per stage m = 2, 4, …, n: m/2 pairs cos, sin of -2 pi j / m
};

// The transform of n real values through one complex transform of n/2 points, on split real and
// imaginary arrays so that the butterflies of a stage run over contiguous memory.
class RealFft
{
public:
    explicit RealFft(int n);
    int size() const { return m_n; }
    // Power |X_k|^2 for k = 0 .. n/2 of the real input of n values.
    void power(const double *input, double *powerOut);

private:
    int m_n;
    std::vector<int> m_reverse; // of the n/2-point transform
    std::vector<double> m_stageRe; // per stage m = 8, 16, …, n/2: m/2 twiddles of -2 pi j / m
    std::vector<double> m_stageIm;
    std::vector<double> m_re;
    std::vector<double> m_im;
    std::vector<double> m_postRe; // e^{-2 pi i k / n} for k < n/2
    std::vector<double> m_postIm;
};

// 20 log10(amplitude) limited to -60 .. 0; -60 for amplitude <= 0 and NaN.
double amplitudeToDbfs(double amplitude);
// 8192 for the third-octave layout, 4096 for the octave layout.
int fftSizeFor(bool thirdOctave);
// Band centres in ascending frequency: 10 octave or 31 third-octave bands.
QList<BandCentre> bandCentreFrequencies(bool thirdOctave);
// The bins of every band at the sample rate.
QList<BandBins> bandBinRanges(bool thirdOctave, int sampleRate);

// One frame per hop of 1024 frames of interleaved stereo pcm (frames x 2 floats). Empty for null
// pcm, frames <= 0 or sampleRate <= 0.
QList<FeatureFrame> analyseAudioFeatures(const float *pcm, qint64 frames, int sampleRate, bool thirdOctave);

ComSignalConfig makeSignalDefinition(const QString &name, DataType type, const QString &unit,
                                     const QString &description, double min, double max);
// The nine fixed signals, then one per band: 19 signals for octaves, 40 for third-octaves.
QList<ComSignalConfig> audioSignalList(bool thirdOctave);
