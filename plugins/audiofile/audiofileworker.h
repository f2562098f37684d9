#pragma once

#include "audiofeatures.h"
#include "audiofileconfigdata.h"
#include "audiopacing.h"

#include "core/datasample.h"
#include "core/enums.h"
#include "core/rawframe.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

class PcmSource;
class PlaybackClock;
class QAudioDecoder;
class QAudioSink;

// Plays one audio file on the instance's own thread: decodes it whole into stereo floats, analyses
// it once into one feature frame per hop, plays it (or, without sound, runs a wall clock) and emits
// each frame as a sample when the clock reaches it, with a short text as raw frame. Loops or stops
// at the end of the file.
class AudioFileWorker : public QObject
{
    Q_OBJECT

public:
    explicit AudioFileWorker(QObject *parent = nullptr);
    ~AudioFileWorker() override;

public slots:
    void start(const AudioFileConfigData &config);
    void stop();

signals:
    void ready();
    void comStateChanged(Enums::ComState state);
    void sampleReady(const DataSample &sample);
    void rawFrameReady(const RawFrame &frame);
    void errorOccurred(const QString &message);
    void diagnosticOccurred(const QString &message, Enums::NotificationSeverity severity);

private slots:
    void onBufferReady();
    void onDecodeFinished();
    void onDecoderError();
    void onPacerTick();

private:
    void startOutput();
    void emitFrame(int k);
    void teardown();
    void fail(const QString &message);
    qint64 frameCount() const { return m_pcm.size() / 2; }

    AudioFileConfigData m_config;
    QAudioDecoder *m_decoder = nullptr;
    QAudioSink *m_sink = nullptr;
    PcmSource *m_source = nullptr;
    std::unique_ptr<PlaybackClock> m_clock;
    QList<float> m_pcm;
    int m_sampleRate = 0;
    QList<FeatureFrame> m_frames;
    std::vector<LevelBallistics> m_ballistics;
    QTimer m_pacer;
    PacerPosition m_position;
    bool m_running = false;
};
