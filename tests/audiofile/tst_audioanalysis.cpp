/*
 * Feeds small synthetic inputs to the audio code and compares the results with values worked out
 * by hand or by a direct formula. The helpers build interleaved stereo samples or raw audio
 * buffers, and analyse() runs the feature analysis on them at 48 kHz. Playback is tested without a
 * sound device: the source is read as a plain QIODevice, and the pacer gets its position from a
 * clock that the test moves. Hops of 1024 frames underlie the expected counts throughout.
 */
#include "plugins/audiofile/audiofeatures.h"
#include "plugins/audiofile/audiofileconfigdata.h"
#include "plugins/audiofile/audiopacing.h"
#include "plugins/audiofile/audioplayback.h"

#include <QtTest>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace {

// Calls the function once per frame, in order, and stores its left and right values side by side:
// frame i lands at 2i and 2i + 1. The values are computed as double and narrowed to float only
// here.
std::vector<float> stereo(qint64 frames, const std::function<std::pair<double, double>(qint64)> &sample)
{
    std::vector<float> pcm(std::size_t(frames) * 2);
    for (qint64 i = 0; i < frames; ++i) {
        const auto [l, r] = sample(i);
        pcm[std::size_t(2 * i)] = float(l);
        pcm[std::size_t(2 * i + 1)] = float(r);
    }
    return pcm;
}

// The analysis counts frames, not floats, hence the halved size.
QList<FeatureFrame> analyse(const std::vector<float> &pcm, bool thirdOctave = false)
{
    return analyseAudioFeatures(pcm.data(), qint64(pcm.size() / 2), 48000, thirdOctave);
}

QAudioBuffer makeBuffer(const QByteArray &bytes, QAudioFormat::SampleFormat sampleFormat, int channels, int rate = 48000)
{
    QAudioFormat format;
    format.setSampleFormat(sampleFormat);
    format.setChannelCount(channels);
    format.setSampleRate(rate);
    return QAudioBuffer(bytes, format);
}

// Copies the values in the machine's own byte order, which is how QAudioBuffer reads them back.
// The type is named at each call, because it must match the sample format of the buffer.
template<typename T>
QByteArray bytesOf(std::initializer_list<T> values)
{
    QByteArray bytes;
    for (T value : values)
        bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
    return bytes;
}

// A clock whose position the test sets.
class FakeClock : public PlaybackClock
{
public:
    qint64 played = 0;
    qint64 framesPlayed() const override { return played; }
};

} // namespace

// The pure parts of the audio-file plug-in: analysis, signal set, configuration, sample conversion,
// playback source, clocks, pacing and ballistics.
class AudioAnalysisTest : public QObject
{
    Q_OBJECT

private slots:
    // Silence has no finite decibel value and no defined correlation or centroid, so the fixed
    // results matter: levels stop at -60 and the others are 0. 48000 frames make 46.875 hops,
    // which rounds up to 47.
    void silence()
    {
        const QList<FeatureFrame> frames = analyse(stereo(48000, [](qint64) { return std::pair{0.0, 0.0}; }));
        QCOMPARE(frames.size(), 47);
        for (const FeatureFrame &frame : frames) {
            QCOMPARE(frame.levelL, -60.0);
            QCOMPARE(frame.levelR, -60.0);
            QCOMPARE(frame.peakL, -60.0);
            QCOMPARE(frame.correlation, 0.0);
            QCOMPARE(frame.centroidHz, 0.0);
            QCOMPARE(frame.onsetStrength, 0.0);
            QVERIFY(!frame.beat);
            QCOMPARE(frame.bandLevels, QList<double>(10, -60.0));
        }
    }

    // Correlation depends on the sign and not on the loudness. A silent right channel would mean
    // dividing by zero, and 0 is expected instead.
    void correlation_data()
    {
        QTest::addColumn<double>("rightFactor");
        QTest::addColumn<double>("correlation");
        QTest::newRow("identical") << 1.0 << 1.0;
        QTest::newRow("inverted") << -1.0 << -1.0;
        QTest::newRow("right silent") << 0.0 << 0.0;
    }

    void correlation()
    {
        QFETCH(double, rightFactor);
        QFETCH(double, correlation);
        const QList<FeatureFrame> frames = analyse(stereo(4096, [rightFactor](qint64 i) {
            const double v = 0.3 * std::sin(i * 0.05);
            return std::pair{v, rightFactor * v};
        }));
        for (const FeatureFrame &frame : frames)
            QVERIFY(std::abs(frame.correlation - correlation) < 1e-9);
    }

    // A started hop counts as a whole one: 1025 frames give one full hop and a second that holds a
    // single frame.
    void frameCounts_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("hops");
        QTest::newRow("one frame") << 1 << 1;
        QTest::newRow("one hop and one frame") << 1025 << 2;
    }

    void frameCounts()
    {
        QFETCH(int, frames);
        QFETCH(int, hops);
        // Full scale everywhere but the last frame, which is at half scale.
        const QList<FeatureFrame> result = analyse(stereo(frames, [frames](qint64 i) {
            const double v = i == frames - 1 ? 0.5 : 1.0;
            return std::pair{v, v};
        }));
        QCOMPARE(result.size(), hops);
        // The single frame at 0.5 must give -6.02 dB. Averaging it over all 1024 places of the hop
        // would give about -36 dB, and letting the full-scale hop before it leak in would give a
        // level near 0.
        QCOMPARE(result.last().onsetStrength, 0.0);
        QVERIFY(!result.last().beat);
        // The last hop's level comes from its own frames only.
        QVERIFY(std::abs(result.last().levelL - 20.0 * std::log10(0.5)) < 1e-9);
    }

    void sineHasItsCentroidAndBand()
    {
        const QList<FeatureFrame> frames =
            analyse(stereo(48000, [](qint64 i) { const double v = 0.5 * std::sin(2 * M_PI * 1000.0 * i / 48000); return std::pair{v, v}; }));
        const QList<ComSignalConfig> signalList = audioSignalList(false);
        // Frame 20 begins at sample 20480, well away from both ends of the one-second tone, so the
        // edges do not disturb the spectrum.
        const FeatureFrame &frame = frames.at(20);
        QVERIFY2(std::abs(frame.centroidHz - 1000.0) < 48000.0 / 1024, qPrintable(QString::number(frame.centroidHz)));
        const auto loudest = std::max_element(frame.bandLevels.cbegin(), frame.bandLevels.cend());
        // The bands follow the nine fixed signals, so band b is signal 9 + b. The 1000 Hz band is
        // number 5 and therefore signal 14.
        QCOMPARE(signalList.at(9 + int(loudest - frame.bandLevels.cbegin())).dataSignal.name(), QStringLiteral("Band1000Hz"));
        // A 0.5 sine: RMS -9.03 dBFS, peak -6.02 dBFS; the band level is scaled to the amplitude.
        QVERIFY(std::abs(frame.levelL - 20 * std::log10(0.5 / std::sqrt(2.0))) < 0.1);
        QVERIFY(std::abs(frame.peakL - 20 * std::log10(0.5)) < 0.1);
        // Comparing with the peak tells the two scalings apart, as the RMS level of a sine lies 3
        // dB lower and would miss the limit of 0.5.
        QVERIFY(std::abs(*loudest - frame.peakL) < 0.5);
    }

    void clicksGiveBeats_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QList<int>>("clickHops");
        QTest::addColumn<QList<int>>("beatHops");
        // Half a second is 23.4375 hops, so the rounded positions are 23, 47, 70, 94 and so on up
        // to 188. All of them lie within the 235 hops of five seconds.
        QList<int> halfSeconds;
        for (int i = 1; i <= 8; ++i)
            halfSeconds << int(std::lround(i * 0.5 * 48000 / 1024.0));
        QTest::newRow("every 0.5 s") << 5 << halfSeconds << halfSeconds;
        // Three hops are only 64 ms, and the second click must not count as a beat of its own. The
        // row above shows that a distance of 23 hops is enough.
        QTest::newRow("3 hops apart") << 1 << QList<int>{20, 23} << QList<int>{20};
    }

    void clicksGiveBeats()
    {
        QFETCH(int, seconds);
        QFETCH(QList<int>, clickHops);
        QFETCH(QList<int>, beatHops);
        // A short click inside each hop named, in silence.
        const qint64 frames = qint64(48000) * seconds;
        const QList<FeatureFrame> result = analyse(stereo(frames, [&clickHops](qint64 i) {
            double v = 0.0;
            for (int hop : clickHops) {
                // The click covers places 200 to 263 of its hop, so it never spills into the next
                // one and the expected hop is unambiguous. Its sign flips with every sample, which
                // makes it a sharp broadband change against the silence.
                const qint64 at = qint64(hop) * 1024 + 200;
                if (i >= at && i < at + 64)
                    v = (i - at) % 2 ? 0.9 : -0.9;
            }
            return std::pair{v, v};
        }));
        QList<int> beats;
        for (int i = 0; i < result.size(); ++i) {
            if (result.at(i).beat)
                beats << i;
        }
        QCOMPARE(beats, beatHops);
    }

    void transformMatchesTheDefinition()
    {
        // The real transform against a direct DFT of the same values.
        const int n = 64;
        // Neither wave completes a whole number of cycles in 64 samples, and the extra 1.0 at
        // index 5 is an impulse that reaches every bin, so an error in any single bin can show.
        std::vector<double> input(n);
        for (int i = 0; i < n; ++i)
            input[std::size_t(i)] = std::sin(i * 0.7) + 0.25 * std::cos(i * 2.1) + (i == 5 ? 1.0 : 0.0);
        RealFft fft(n);
        // For real input the upper half of the spectrum mirrors the lower, so bins 0 to n / 2 are
        // enough: 33 values for n = 64.
        std::vector<double> power(n / 2 + 1);
        fft.power(input.data(), power.data());
        for (int k = 0; k <= n / 2; ++k) {
            // The phase is evaluated from left to right starting with a double, so the division by
            // n is not an integer one. std::norm() is the squared magnitude, which means power()
            // must return it without any scaling.
            std::complex<double> sum;
            for (int i = 0; i < n; ++i)
                sum += input[std::size_t(i)] * std::polar(1.0, -2 * M_PI * k * i / n);
            QVERIFY(std::abs(std::norm(sum) - power[std::size_t(k)]) < 1e-9);
        }
    }

    // The expected bounds agree with bins 48000 / 4096 = 11.72 Hz apart and octave edges at the
    // centre divided and multiplied by the square root of 2. For 1000 Hz that is 707 to 1414 Hz,
    // or 60.3 to 120.7 bins, leaving 61 to 120 with both ends included.
    void bandBins_data()
    {
        QTest::addColumn<int>("band");
        QTest::addColumn<int>("lo");
        QTest::addColumn<int>("hi");
        QTest::newRow("31.25 Hz") << 0 << 2 << 3;
        QTest::newRow("1000 Hz") << 5 << 61 << 120;
    }

    void bandBins()
    {
        QFETCH(int, band);
        QFETCH(int, lo);
        QFETCH(int, hi);
        const QList<BandBins> bins = bandBinRanges(false, 48000);
        QCOMPARE(bins.size(), 10);
        QCOMPARE(bins.at(band).lo, lo);
        QCOMPARE(bins.at(band).hi, hi);
    }

    // The order is part of the contract, because other code reaches a band by its index. Nine
    // fixed signals and 10 or 31 bands make 19 or 40 in all.
    void signalLists()
    {
        const QStringList fixed{"LevelL", "LevelR", "PeakL", "PeakR", "Correlation", "Centroid", "OnsetStrength",
                                "Beat", "Progress"};
        for (bool thirdOctave : {false, true}) {
            const QList<ComSignalConfig> list = audioSignalList(thirdOctave);
            QCOMPARE(list.size(), thirdOctave ? 40 : 19);
            QStringList names;
            for (const ComSignalConfig &signal : list)
                names << signal.dataSignal.name();
            QCOMPARE(names.mid(0, 9), fixed);
            QCOMPARE(names.at(9), thirdOctave ? QStringLiteral("Band20Hz") : QStringLiteral("Band31Hz"));
            QCOMPARE(names.last(), thirdOctave ? QStringLiteral("Band20000Hz") : QStringLiteral("Band16000Hz"));
            QCOMPARE(list.at(7).dataSignal.dataType(), DataType::Bool);
            QCOMPARE(list.last().dataSignal.description(),
                     thirdOctave ? QStringLiteral("Third-octave band at 20000 Hz") : QStringLiteral("Octave band at 16000 Hz"));
        }
        // Names carry rounded frequencies while the calculation uses the exact ones: Band31Hz is
        // centred on 31.25 Hz, and Band20000Hz on 1000 x 2^(13/3) = 20158.7 Hz.
        QCOMPARE(bandCentreFrequencies(false).first().centreHz, 31.25);
        QVERIFY(std::abs(bandCentreFrequencies(true).last().centreHz - 20158.7) < 0.1);
    }

    void configuration_data()
    {
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QString>("audioFile");
        QTest::addColumn<bool>("playback");
        QTest::addColumn<int>("volume");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<bool>("thirdOctave");
        QTest::newRow("empty map") << QVariantMap() << "" << true << 70 << true << false;
        QTest::newRow("Off and Third-octave") << QVariantMap{{"playback", "Off"}, {"loop", "Off"}, {"bandLayout", "Third-octave"}}
                                              << "" << false << 70 << false << true;
        // The values are compared with exact case, and a text that is not recognised leaves the
        // default instead of switching anything off.
        QTest::newRow("lower case keeps the defaults")
            << QVariantMap{{"playback", "off"}, {"loop", "OFF"}, {"bandLayout", "third-octave"}} << "" << true << 70 << true
            << false;
        // Volume is limited to 0 to 100. A text without a number ends as 0, not as the default 70,
        // since the default applies only when the key is missing.
        QTest::newRow("volume 150") << QVariantMap{{"volume", 150}} << "" << true << 100 << true << false;
        QTest::newRow("volume -5") << QVariantMap{{"volume", -5}} << "" << true << 0 << true << false;
        QTest::newRow("volume letters") << QVariantMap{{"volume", "loud"}} << "" << true << 0 << true << false;
        QTest::newRow("volume text 35") << QVariantMap{{"volume", "35"}} << "" << true << 35 << true << false;
        // Only the outer white space goes; the space inside the file name has to survive.
        QTest::newRow("path trimmed") << QVariantMap{{"audioFile", "  /tmp/a b.wav \t"}} << "/tmp/a b.wav" << true << 70
                                      << true << false;
    }

    void configuration()
    {
        QFETCH(QVariantMap, values);
        QFETCH(QString, audioFile);
        QFETCH(bool, playback);
        QFETCH(int, volume);
        QFETCH(bool, loop);
        QFETCH(bool, thirdOctave);
        const AudioFileConfigData config = AudioFileConfigData::fromVariantMap(values);
        QCOMPARE(config.audioFile, audioFile);
        QCOMPARE(config.playback, playback);
        QCOMPARE(config.volume, volume);
        QCOMPARE(config.loop, loop);
        QCOMPARE(config.bandLayout == BandLayout::ThirdOctave, thirdOctave);
    }

    void conversion_data()
    {
        QTest::addColumn<QAudioBuffer>("buffer");
        QTest::addColumn<QList<float>>("pcm");
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        // NaN and both infinities become 0, because one such sample would spoil every sum it
        // enters. The denormal 1e-40 is finite and passes unchanged.
        QTest::newRow("float stereo as it is, non-finite as 0")
            << makeBuffer(bytesOf<float>({0.5f, -0.25f, nan, inf, -inf, 1e-40f}), QAudioFormat::Float, 2)
            << QList<float>{0.5f, -0.25f, 0.0f, 0.0f, 0.0f, 1e-40f};
        // The output is stereo throughout, so each mono sample is written twice, once per channel.
        QTest::newRow("float mono doubled") << makeBuffer(bytesOf<float>({0.5f, nan}), QAudioFormat::Float, 1)
                                            << QList<float>{0.5f, 0.5f, 0.0f, 0.0f};
        // Integer samples as Qt's format normalises them.
        const auto normalised = [](QAudioFormat::SampleFormat sampleFormat, auto value) {
            QAudioFormat format;
            format.setSampleFormat(sampleFormat);
            return format.normalizedSampleValue(&value);
        };
        const float u128 = normalised(QAudioFormat::UInt8, quint8(128));
        const float u255 = normalised(QAudioFormat::UInt8, quint8(255));
        const float u0 = normalised(QAudioFormat::UInt8, quint8(0));
        QTest::newRow("unsigned 8-bit mono") << makeBuffer(bytesOf<quint8>({128, 255, 0}), QAudioFormat::UInt8, 1)
                                             << QList<float>{u128, u128, u255, u255, u0, u0};
        QTest::newRow("signed 16-bit stereo")
            << makeBuffer(bytesOf<qint16>({16384, -32768}), QAudioFormat::Int16, 2)
            << QList<float>{normalised(QAudioFormat::Int16, qint16(16384)), normalised(QAudioFormat::Int16, qint16(-32768))};
        // The channels after the second are dropped, not mixed in; the 7s would change the result
        // if they were.
        QTest::newRow("six channels: the first two")
            << makeBuffer(bytesOf<qint32>({1 << 30, -(1 << 30), 7, 7, 7, 7}), QAudioFormat::Int32, 6)
            << QList<float>{normalised(QAudioFormat::Int32, qint32(1 << 30)), normalised(QAudioFormat::Int32, qint32(-(1 << 30)))};
    }

    void conversion()
    {
        QFETCH(QAudioBuffer, buffer);
        QFETCH(QList<float>, pcm);
        // The two values already in the list must still stand in front afterwards, which shows
        // that the function appends and does not overwrite.
        QList<float> result{9.0f, 9.0f};
        QVERIFY(appendAudioBuffer(result, buffer));
        QCOMPARE(result, (QList<float>{9.0f, 9.0f} + pcm));
    }

    // A file is decoded in many small buffers, and growing to the exact size each time would copy
    // all earlier samples again and again. From 8192 to 16,384,000 floats takes about 11
    // doublings, so fewer than 20 changes of capacity allow doubling but rule out growth per
    // buffer.
    void appendingGrowsGeometrically()
    {
        const QByteArray bytes(4096 * 2 * int(sizeof(float)), '\0');
        const QAudioBuffer buffer = makeBuffer(bytes, QAudioFormat::Float, 2);
        QList<float> pcm;
        int growths = 0;
        for (int i = 0; i < 2000; ++i) {
            const qsizetype capacity = pcm.capacity();
            QVERIFY(appendAudioBuffer(pcm, buffer));
            growths += pcm.capacity() != capacity ? 1 : 0;
        }
        QCOMPARE(pcm.size(), qsizetype(2000) * 4096 * 2);
        QVERIFY2(growths < 20, qPrintable(QString::number(growths)));
    }

    void lengthLimit_data()
    {
        QTest::addColumn<qint64>("framesSoFar");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<bool>("exceeds");
        // The limit is 1200 seconds of frames, 57,600,000 at 48 kHz. Reaching it is allowed, and
        // the next row goes one frame past it.
        QTest::newRow("exactly 20 minutes") << qint64(48000) * 1200 - 10 << qint64(10) << 48000 << false;
        QTest::newRow("one frame more") << qint64(48000) * 1200 - 10 << qint64(11) << 48000 << true;
        QTest::newRow("1 Hz, 1300 frames") << qint64(0) << qint64(1300) << 1 << true;
        // 2,000,000 x 1200 is 2.4 billion, more than a 32-bit int holds; a wrapped product would
        // be negative and reject this short input. The largest int rate tests the same at the
        // extreme.
        QTest::newRow("2 MHz does not wrap") << qint64(2'000'000) << qint64(1000) << 2'000'000 << false;
        QTest::newRow("4 GHz-ish does not wrap") << qint64(1) << qint64(1) << std::numeric_limits<int>::max() << false;
    }

    void lengthLimit()
    {
        QFETCH(qint64, framesSoFar);
        QFETCH(qint64, count);
        QFETCH(int, sampleRate);
        QFETCH(bool, exceeds);
        QCOMPARE(exceedsLengthLimit(framesSoFar, count, sampleRate), exceeds);
    }

    void pcmSource_data()
    {
        QTest::addColumn<bool>("loop");
        QTest::addColumn<QList<int>>("reads"); // bytes asked, one read each
        QTest::addColumn<QList<int>>("firstFloats"); // index of the first float each read returns, -1 for none
        QTest::addColumn<QList<int>>("sizes");
        // The source holds 8 floats, or 32 bytes. The first read takes floats 0 to 5; the second
        // starts at 6 and must carry on with 0 and 1 within the same call.
        QTest::newRow("across the end with loop") << true << QList<int>{24, 16} << QList<int>{0, 6} << QList<int>{24, 16};
        QTest::newRow("exactly the rest, then nothing") << false << QList<int>{32, 8} << QList<int>{0, -1} << QList<int>{32, 0};
        QTest::newRow("exactly the rest, then again with loop") << true << QList<int>{32, 8} << QList<int>{0, 0}
                                                               << QList<int>{32, 8};
        // 80 bytes are 20 floats, so one read has to go round the data two and a half times.
        QTest::newRow("short data repeated in one read") << true << QList<int>{80} << QList<int>{0} << QList<int>{80};
    }

    void pcmSource()
    {
        QFETCH(bool, loop);
        QFETCH(QList<int>, reads);
        QFETCH(QList<int>, firstFloats);
        QFETCH(QList<int>, sizes);
        // Each float equals its own index, so the value read tells which position it came from,
        // and modulo 8 gives the expected one after a wrap.
        const QList<float> pcm{0, 1, 2, 3, 4, 5, 6, 7};
        PcmSource source(&pcm, loop);
        // Without Unbuffered, QIODevice would read ahead into its own buffer, and the position and
        // bytesAvailable() would no longer follow the single reads.
        QVERIFY(source.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        QVERIFY(source.isSequential());
        for (int r = 0; r < reads.size(); ++r) {
            // A looping source reports one whole pass however much was read. Otherwise only the
            // read just before is subtracted, which is right for up to two reads; a row with three
            // would need a running total.
            QCOMPARE(source.bytesAvailable(), loop ? 32 : 32 - (r == 0 ? 0 : sizes.at(r - 1)));
            const QByteArray bytes = source.read(reads.at(r));
            QCOMPARE(bytes.size(), sizes.at(r));
            const auto *floats = reinterpret_cast<const float *>(bytes.constData());
            for (int i = 0; i < bytes.size() / 4; ++i)
                QCOMPARE(floats[i], float((firstFloats.at(r) + i) % 8));
        }
        // Looping over no data must return nothing at once, as a loop that waits for the request
        // to be filled would not end.
        const QList<float> empty;
        PcmSource nothing(&empty, true);
        QVERIFY(nothing.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        QCOMPARE(nothing.read(100).size(), 0);
    }

    void clockArithmetic_data()
    {
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<qint64>("unitsPerSecond");
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<qint64>("frames");
        QTest::newRow("sink after 1 s") << qint64(1'000'000) << qint64(1'000'000) << 48000 << qint64(48000);
        // 999 us at 48 kHz are 47.952 frames. The result is rounded down, so a frame counts only
        // once it has been played in full.
        QTest::newRow("sink after 999 us") << qint64(999) << qint64(1'000'000) << 48000 << qint64(47);
        QTest::newRow("elapsed 0.5 s") << qint64(500'000'000) << qint64(1'000'000'000) << 44100 << qint64(22050);
        const qint64 sixtyHours = qint64(60) * 3600;
        // Multiplying first would give about 1.04 x 10^19, beyond a signed 64-bit integer, so
        // whole seconds and the remainder have to be handled apart. The remainder of 999,999,999
        // ns adds 47999 frames, rounded down.
        QTest::newRow("elapsed 60 h") << sixtyHours * 1'000'000'000 + 999'999'999 << qint64(1'000'000'000) << 48000
                                      << sixtyHours * 48000 + 47999;
        QTest::newRow("sink 60 h at 768 kHz") << sixtyHours * 1'000'000 << qint64(1'000'000) << 768000
                                              << sixtyHours * 768000;
    }

    void clockArithmetic()
    {
        QFETCH(qint64, elapsed);
        QFETCH(qint64, unitsPerSecond);
        QFETCH(int, sampleRate);
        QFETCH(qint64, frames);
        QCOMPARE(framesInDuration(elapsed, unitsPerSecond, sampleRate), frames);
    }

    void ballistics()
    {
        LevelBallistics level;
        const double hop = 1024.0 / 48000;
        QCOMPARE(applyBallistics(level, 0.0, hop), 0.0); // a rise shows at once
        int frames = 0;
        double previous = 0.0;
        // The shown level falls by 1.4222 dB per hop, which is 66.7 dB per second. 60 / 1.4222 is
        // 42.2, so the floor is reached on call 43; that last step is cut short at -60 and is left
        // out of the step check.
        for (double shown = 0.0; shown > -60.0; ++frames) {
            shown = applyBallistics(level, -60.0, hop);
            if (shown > -60.0) {
                QVERIFY(std::abs(previous - shown - 1.4222) < 1e-3);
            }
            previous = shown;
        }
        QCOMPARE(frames, 43);
    }

    void pacerWithFakeClock()
    {
        // 10 s at 48 kHz: 469 frames.
        const qint64 n = 480000;
        // 480000 / 1024 is 468.75, rounded up because the last frame covers only part of a hop.
        const int frameCount = 469;
        FakeClock clock;
        PacerPosition position;
        QList<int> emitted;
        const auto emitFrame = [&emitted](int k) { emitted << k; };

        QVERIFY(!paceFrames(position, clock.framesPlayed(), frameCount, n, false, emitFrame));
        QCOMPARE(emitted, QList<int>{0});
        // A stall of one second: 47 frames due, 24 emitted, the rest passed over.
        emitted.clear();
        // Frame 46 is due at 47104 and frame 47 at 48128, so with the clock at 48000 frame 47 is
        // the next one. The cap of 24 per call keeps a stall from releasing a burst, and what
        // exceeds it is dropped, not sent late.
        clock.played = 48000;
        QVERIFY(!paceFrames(position, clock.framesPlayed(), frameCount, n, false, emitFrame));
        QCOMPARE(emitted.size(), 24);
        QCOMPARE(emitted.first(), 1);
        QCOMPARE(position.nextFrame, 47);
        // Frame by frame to the last, due at 468 x 1024; without loop the run ends in that tick.
        emitted.clear();
        bool ended = false;
        // The first turn starts at 49152, where frames 47 and 48 are both due; after that each
        // turn brings one. The check inside stops the test if the end is not reported by the time
        // the last frame is due.
        for (clock.played = 48 * 1024; !ended; clock.played += 1024) {
            QVERIFY(clock.played <= 468 * 1024);
            ended = paceFrames(position, clock.framesPlayed(), frameCount, n, false, emitFrame);
        }
        // The loop's increment still runs after the end was reported at 468 x 1024, hence one hop
        // more here.
        QCOMPARE(clock.played, 469 * 1024);
        QCOMPARE(emitted.size(), 468 - 47 + 1);
        QCOMPARE(emitted.last(), 468);
    }

    void pacerLoops()
    {
        const qint64 n = 480000;
        // Starts in pass 0 with all 469 frames already out. The next frame is due at the true end
        // of the audio, 480000, and not at 469 x 1024 = 480256; otherwise each pass would drift by
        // 256 frames.
        PacerPosition position{0, 469};
        QList<int> emitted;
        const auto emitFrame = [&emitted](int k) { emitted << k; };
        // Pass 2 begins at N.
        QVERIFY(!paceFrames(position, n - 1, 469, n, true, emitFrame));
        QVERIFY(emitted.isEmpty());
        QVERIFY(!paceFrames(position, n, 469, n, true, emitFrame));
        QCOMPARE(emitted, QList<int>{0});
        QCOMPARE(position.passIndex, 1);

        // A 1000-frame file: one frame, again every 1000 audio frames.
        PacerPosition shortFile;
        emitted.clear();
        // The clock goes in quarters of the file, so three of four calls must emit nothing. Frame
        // 0 comes at 0, 1000, 2000, 3000 and 4000.
        for (qint64 played = 0; played < 5000; played += 250)
            QVERIFY(!paceFrames(shortFile, played, 1, 1000, true, emitFrame));
        QCOMPARE(emitted, (QList<int>{0, 0, 0, 0, 0}));
        QCOMPARE(shortFile.passIndex, 5); // waiting for frame 0 of the sixth pass
    }

    void pacerJumpsOverALongStall()
    {
        // A short looping file after days of suspend: the first 24 frames as always, then straight to
        // the pass that holds the clock.
        PacerPosition position;
        int emitted = 0;
        // The first factor is a qint64, which keeps the whole product of 10^12 in 64 bits. That is
        // a billion passes, far too many to step through one at a time in a single tick.
        const qint64 played = qint64(1000) * 1000 * 1000 * 1000;
        QVERIFY(!paceFrames(position, played, 1, 1000, true, [&emitted](int) { ++emitted; }));
        QCOMPARE(emitted, 24);
        // The clock stands exactly at the start of pass 10^9, so that pass's only frame is already
        // due and the position moves on to the one after it.
        QCOMPARE(position.passIndex, played / 1000 + 1);
        QCOMPARE(position.nextFrame, 0);
        // Mid-file: the first frame not yet due.
        PacerPosition long10s;
        // The clock is 5000 frames into pass 1000. Frame 4 was due at 4096 and frame 5 follows at
        // 5120, so 5 is the next to wait for.
        QVERIFY(!paceFrames(long10s, 480000 * qint64(1000) + 5000, 469, 480000, true, [](int) {}));
        QCOMPARE(long10s.passIndex, 1000);
        QCOMPARE(long10s.nextFrame, 5);
    }
};

QTEST_GUILESS_MAIN(AudioAnalysisTest)
#include "tst_audioanalysis.moc"
