#include "video/mediabackendwarmup.h"

#include <QAudioDevice>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QThread>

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
