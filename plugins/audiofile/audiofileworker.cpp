/*
 * Turns one audio file into timed feature samples. start() sets up a decoder whose signals fill
 * m_pcm; the end of decoding triggers the analysis into m_frames and then the output, and a timer
 * sends out the frames that the playback clock has reached. m_pcm is complete before the analysis
 * and the sink read it. teardown() is the one way back to idle and clears m_running, so callers
 * that report the end of a run read that flag first.
 */
#include "audiofileworker.h"

#include "audioplayback.h"

#include "core/monotonicclock.h"

#include <QAudioDecoder>
#include <QAudioDevice>
#include <QAudioSink>
#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QMediaDevices>
#include <QUrl>
#include <QtMultimedia/qaudio.h>

#include <algorithm>

namespace {

// Frames the playing sink has processed.
class SinkClock : public PlaybackClock
{
public:
    SinkClock(const QAudioSink *sink, int sampleRate)
        : m_sink(sink)
        , m_sampleRate(sampleRate)
    {
    }
    qint64 framesPlayed() const override { return framesInDuration(m_sink->processedUSecs(), 1'000'000, m_sampleRate); }

private:
    const QAudioSink *m_sink;
    int m_sampleRate;
};

} // namespace

// The timer is a child of the worker, so moveToThread() on the worker takes it along. At 48 kHz a
// hop of 1024 frames lasts 21.3 ms, which gives about four ticks per feature frame.
AudioFileWorker::AudioFileWorker(QObject *parent)
    : QObject(parent)
    , m_pacer(this)
{
    m_pacer.setTimerType(Qt::PreciseTimer);
    m_pacer.setInterval(5);
    QObject::connect(&m_pacer, &QTimer::timeout, this, &AudioFileWorker::onPacerTick);
}

AudioFileWorker::~AudioFileWorker()
{
    teardown();
}

// Returns while decoding is still to come. Both file checks fail before Connecting is reported, so
// a missing file goes straight to ConnectError.
void AudioFileWorker::start(const AudioFileConfigData &config)
{
    teardown();
    m_config = config;
    if (m_config.audioFile.isEmpty()) {
        fail(tr("No audio file selected"));
        return;
    }
    if (!QFileInfo::exists(m_config.audioFile)) {
        fail(tr("Audio file not found: %1").arg(m_config.audioFile));
        return;
    }
    emit comStateChanged(Enums::ComState::Connecting);
    m_running = true;

    m_decoder = new QAudioDecoder(this);
    QAudioFormat format;
    format.setSampleFormat(QAudioFormat::Float);
    format.setChannelCount(2);
    format.setSampleRate(48000);
    m_decoder->setAudioFormat(format);
    m_decoder->setSource(QUrl::fromLocalFile(m_config.audioFile));
    QObject::connect(m_decoder, &QAudioDecoder::bufferReady, this, &AudioFileWorker::onBufferReady);
    QObject::connect(m_decoder, &QAudioDecoder::finished, this, &AudioFileWorker::onDecodeFinished);
    QObject::connect(m_decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), this,
                     &AudioFileWorker::onDecoderError);
    m_decoder->start();
}

void AudioFileWorker::onBufferReady()
{
    if (!m_decoder || !m_running)
        return;
    const QAudioBuffer buffer = m_decoder->read();
    if (!buffer.isValid())
        return;
    // The rate the decoder really delivers, not the requested 48000, governs the analysis, the
    // sink format and the clock.
    if (m_sampleRate == 0)
        m_sampleRate = buffer.format().sampleRate();
    const qint64 count = buffer.frameCount();
    if (buffer.format().channelCount() <= 0 || count <= 0)
        return;
    if (exceedsLengthLimit(frameCount(), count, m_sampleRate)) {
        fail(tr("Audio file is longer than %1 minutes").arg(MaxAudioMinutes));
        return;
    }
    if (m_pcm.isEmpty() && m_decoder->duration() > 0) {
        // One allocation for the whole file when its length is known: no copies while growing.
        // Bounded by 20 minutes at 48 kHz, whatever rate and duration the file claims.
        const qint64 expected = std::min<qint64>(m_decoder->duration(), qint64(MaxAudioMinutes) * 60 * 1000)
            * std::min(m_sampleRate, 48000) / 1000;
        // A 3 minute file at 48 kHz gives 8,640,000 expected frames; with 48,000 spare, 8,688,000
        // x 2 = 17,376,000 floats are reserved.
        m_pcm.reserve(qsizetype(expected + 48000) * 2);
    }
    appendAudioBuffer(m_pcm, buffer);
}

void AudioFileWorker::onDecoderError()
{
    if (!m_decoder || !m_running)
        return;
    fail(tr("Could not decode %1: %2").arg(QFileInfo(m_config.audioFile).fileName(), m_decoder->errorString()));
}

void AudioFileWorker::onDecodeFinished()
{
    if (!m_running)
        return;
    if (frameCount() == 0 || m_sampleRate <= 0) {
        fail(tr("No audio in %1").arg(QFileInfo(m_config.audioFile).fileName()));
        return;
    }
    m_frames = analyseAudioFeatures(m_pcm.constData(), frameCount(), m_sampleRate,
                                    m_config.bandLayout == BandLayout::ThirdOctave);
    if (m_decoder) {
        // This slot runs from the decoder's own signal, so the decoder is deleted later, and
        // disconnected first so that nothing it still emits reaches the worker.
        m_decoder->disconnect(this);
        m_decoder->deleteLater();
        m_decoder = nullptr;
    }
    emit ready();
    startOutput();
}

// Each path that sets up no sink leaves m_clock empty, and the fallback clock then paces the
// frames, so samples flow with or without sound.
void AudioFileWorker::startOutput()
{
    if (m_config.playback) {
        QAudioFormat format;
        format.setSampleFormat(QAudioFormat::Float);
        format.setChannelCount(2);
        format.setSampleRate(m_sampleRate);
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            emit diagnosticOccurred(tr("No audio output device - continuing without sound"),
                                    Enums::NotificationSeverity::Info);
        } else if (!device.isFormatSupported(format)) {
            emit diagnosticOccurred(tr("%1 cannot play %2 Hz float audio - continuing without sound")
                                        .arg(device.description())
                                        .arg(m_sampleRate),
                                    Enums::NotificationSeverity::Info);
        } else {
            m_sink = new QAudioSink(device, format, this);
            m_sink->setVolume(QAudio::convertVolume(m_config.volume / 100.0, QAudio::LogarithmicVolumeScale,
                                                    QAudio::LinearVolumeScale));
            m_source = new PcmSource(&m_pcm, m_config.loop, this);
            // The source must be open before the sink pulls from it, and m_pcm must stay unchanged
            // from here until teardown().
            m_source->open(QIODevice::ReadOnly);
            m_sink->start(m_source);
            m_clock = std::make_unique<SinkClock>(m_sink, m_sampleRate);
        }
    }
    if (!m_clock)
        m_clock = ElapsedClock::create(m_sampleRate);
    const int bands = int(bandCentreFrequencies(m_config.bandLayout == BandLayout::ThirdOctave).size());
    // Slots 0 to 3 serve the two levels and two peaks, band i uses slot 4 + i. The band count
    // follows the same layout flag as the analysis, so emitFrame() finds a slot for each band.
    m_ballistics.assign(std::size_t(4 + bands), LevelBallistics{});
    m_position = {};
    m_pacer.start();
    emit comStateChanged(Enums::ComState::WaitingForData);
}

void AudioFileWorker::onPacerTick()
{
    if (!m_clock || m_frames.isEmpty())
        return;
    const bool ended = paceFrames(m_position, m_clock->framesPlayed(), int(m_frames.size()), frameCount(),
                                  m_config.loop, [this](int k) { emitFrame(k); });
    if (!ended)
        return;
    const bool wasRunning = m_running;
    teardown();
    if (wasRunning)
        emit comStateChanged(Enums::ComState::DisConnected);
}

// Frames must come in playing order, since each ballistics slot carries its value from one call to
// the next.
void AudioFileWorker::emitFrame(int k)
{
    const FeatureFrame &frame = m_frames.at(k);
    const double hopSeconds = double(AudioHop) / m_sampleRate;
    QList<double> values;
    values.reserve(9 + frame.bandLevels.size());
    // The ninth value is the position in per cent: k = 100 with a hop of 1024 in a file of
    // 1,024,000 frames gives 10.
    values << applyBallistics(m_ballistics[0], frame.levelL, hopSeconds)
           << applyBallistics(m_ballistics[1], frame.levelR, hopSeconds)
           << applyBallistics(m_ballistics[2], frame.peakL, hopSeconds)
           << applyBallistics(m_ballistics[3], frame.peakR, hopSeconds) << frame.correlation << frame.centroidHz
           << frame.onsetStrength << (frame.beat ? 1.0 : 0.0)
           << double(k) * AudioHop * 100.0 / double(frameCount());
    for (qsizetype i = 0; i < frame.bandLevels.size(); ++i)
        values << applyBallistics(m_ballistics[std::size_t(4 + i)], frame.bandLevels.at(i), hopSeconds);

    DataSample sample;
    sample.timestamp = MonotonicClock::instance().nowUs();
    sample.values = values;
    emit sampleReady(sample);

    const QString text = QStringLiteral("t=%1s L=%2 R=%3 centroid=%4Hz onset=%5%6")
                             .arg(double(k) * AudioHop / m_sampleRate, 0, 'f', 2)
                             .arg(frame.levelL, 0, 'f', 1)
                             .arg(frame.levelR, 0, 'f', 1)
                             .arg(frame.centroidHz, 0, 'f', 0)
                             .arg(frame.onsetStrength, 0, 'f', 2)
                             .arg(frame.beat ? QStringLiteral(" BEAT") : QString());
    emit rawFrameReady(RawFrame{text.toUtf8(), QDateTime::currentMSecsSinceEpoch()});
}

// Stopping an idle worker reports nothing; DisConnected is emitted only for a run in progress.
void AudioFileWorker::stop()
{
    const bool wasRunning = m_running;
    teardown();
    if (wasRunning)
        emit comStateChanged(Enums::ComState::DisConnected);
}

// The order matters: the clock points to the sink, the sink pulls from the source and the source
// reads m_pcm, so each goes before what it depends on.
void AudioFileWorker::teardown()
{
    m_running = false;
    m_pacer.stop();
    m_clock.reset();
    if (m_sink) {
        m_sink->stop();
        delete m_sink;
        m_sink = nullptr;
    }
    delete m_source;
    m_source = nullptr;
    if (m_decoder) {
        // Disconnected first, so that stop() cannot call back into the worker; deleted later,
        // because a failure in a decoder slot gets here from the decoder's own signal.
        m_decoder->disconnect(this);
        m_decoder->stop();
        m_decoder->deleteLater();
        m_decoder = nullptr;
    }
    // Assigning an empty list gives the sample memory back, which clear() would keep as capacity.
    m_pcm = QList<float>();
    m_frames.clear();
    m_sampleRate = 0;
}

// Tears down before it emits, so that receivers meet a worker that is already idle; the message
// goes out ahead of the state.
void AudioFileWorker::fail(const QString &message)
{
    qWarning().noquote() << "AudioFileWorker -" << message;
    teardown();
    emit errorOccurred(message);
    emit comStateChanged(Enums::ComState::ConnectError);
}
