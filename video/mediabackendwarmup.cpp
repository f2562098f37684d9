#include "video/mediabackendwarmup.h"

#include "video/mediabackendcheck.h"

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
        // Starts GStreamer and reads its registry, the slow part of the first use.
        const bool playable = MediaBackendCheck::unavailableReason().isEmpty();
        // Asking for the device lists makes the back-end and its device watch; both are kept for the
        // process's lifetime. They need no plug-in of the stream path.
        QMediaDevices::videoInputs();
        QMediaDevices::defaultAudioOutput();
        // Where the player's elements are missing, no player is made here or anywhere else.
        if (!playable)
            return;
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
