#include "video/mediabackendwarmup.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QThread>
#include <QVideoSink>

QThread *MediaBackendWarmUp::s_thread = nullptr;

void MediaBackendWarmUp::start()
{
    if (s_thread)
        return;
    s_thread = QThread::create([] {
        // Asking for the device lists makes the back-end and its device watch; both are kept for the
        // process's lifetime.
        QMediaDevices::videoInputs();
        QMediaDevices::defaultAudioOutput();
        // A player wired as a video widget wires its own loads the GStreamer plug-ins of the stream
        // path (pipeline, sinks, audio output); a plug-in once loaded stays loaded, so the widget's
        // player finds them ready. Nothing is played.
        QMediaPlayer player;
        QAudioOutput audioOutput;
        audioOutput.setMuted(true);
        player.setAudioOutput(&audioOutput);
        QVideoSink videoSink;
        player.setVideoSink(&videoSink);
        player.setVideoSink(nullptr);
        player.setAudioOutput(nullptr);
    });
    s_thread->setObjectName(QStringLiteral("MediaBackendWarmUp"));
    s_thread->start(QThread::LowPriority);
}

void MediaBackendWarmUp::finish()
{
    if (!s_thread)
        return;
    s_thread->wait();
    delete s_thread;
    s_thread = nullptr;
}
