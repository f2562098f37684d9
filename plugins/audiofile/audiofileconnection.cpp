/*
 * Bridges the GUI thread and one worker thread. Commands go to the worker as calls queued on its
 * event loop, and its reports come back through the display feed, whose callbacks emit this
 * object's signals. Samples and raw frames are handled on the worker's thread first, where each
 * sample is offered to the tap before it is posted for display.
 */
#include "audiofileconnection.h"

#include "audiofileworker.h"

#include <QDebug>

AudioFileConnection::AudioFileConnection(const QString &instanceName, std::shared_ptr<BatchTap> tap, QObject *parent)
    : QObject(parent)
    , m_instanceName(instanceName)
    , m_reports(this,
                {[this](const QString &name, const DataBatch &batch) { emit dataReceived(name, batch); },
                 [this](const QString &name, quint64 frames, quint64 samples) { emit framesUnshown(name, frames, samples); },
                 [this](const QString &name, const RawFrame &frame) { emit rawDataReceived(name, frame); },
                 [](const QString &, quint64, const QString &) {}})
{
    m_thread.setObjectName(QStringLiteral("AudioFile-%1").arg(instanceName));
    // Created without a parent, since an object with a parent cannot move to another thread; the
    // finished signal disposes of it instead.
    m_worker = new AudioFileWorker;
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    // Runs directly on the worker's thread, so it captures its own copy of the name and a pointer
    // to the feed, not this object. The feed must therefore outlive the thread, which the
    // destructor ensures by waiting.
    QObject::connect(
        m_worker, &AudioFileWorker::sampleReady, m_worker,
        [tap = std::move(tap), feed = &m_reports, instanceName](const DataSample &sample) {
            DataBatch batch;
            batch.instanceName = instanceName;
            batch.samples.append(sample);
            // The tap comes first because its answer travels with the batch to the feed.
            const bool recorded = tap->take(instanceName, batch);
            feed->postBatch(instanceName, batch, recorded);
        },
        Qt::DirectConnection);
    QObject::connect(
        m_worker, &AudioFileWorker::rawFrameReady, m_worker,
        [feed = &m_reports, instanceName](const RawFrame &frame) { feed->postRawFrame(instanceName, frame); },
        Qt::DirectConnection);
    using Kind = DisplayFeed::Kind;
    m_reports.relay(m_worker, &AudioFileWorker::ready, [this] { emit ready(m_instanceName); }, Kind::Prompt);
    m_reports.relay(
        m_worker, &AudioFileWorker::comStateChanged,
        [this](Enums::ComState state) { emit comStateChanged(m_instanceName, state); }, Kind::Prompt);
    m_reports.relay(
        m_worker, &AudioFileWorker::errorOccurred,
        [this](const QString &message) { emit errorOccurred(m_instanceName, message); }, Kind::Prompt);
    m_reports.relay(
        m_worker, &AudioFileWorker::diagnosticOccurred,
        [this](const QString &message, Enums::NotificationSeverity severity) {
            emit diagnosticOccurred(m_instanceName, message, severity);
        },
        Kind::Prompt);
    // Started last, when every connection is in place, so no early report is lost.
    m_thread.start(QThread::InheritPriority);
}

AudioFileConnection::~AudioFileConnection()
{
    // Blocks until the worker's stop has run, which needs its event loop still running, hence
    // before quit(). Deleting this object from the worker's own thread would deadlock here.
    if (!QMetaObject::invokeMethod(m_worker, "stop", Qt::BlockingQueuedConnection))
        qWarning() << "AudioFileConnection - cannot stop the worker of" << m_instanceName;
    m_thread.quit();
    // A QThread must not be destroyed while running, and the worker's handlers still point into
    // the feed.
    m_thread.wait();
}

void AudioFileConnection::start(const AudioFileConfigData &config)
{
    // The configuration is copied into the queued call; starts and stops run in the order they
    // were posted.
    if (!QMetaObject::invokeMethod(m_worker, "start", Qt::QueuedConnection, Q_ARG(AudioFileConfigData, config)))
        qWarning() << "AudioFileConnection - cannot start the worker of" << m_instanceName;
}

void AudioFileConnection::stop()
{
    if (!QMetaObject::invokeMethod(m_worker, "stop", Qt::QueuedConnection))
        qWarning() << "AudioFileConnection - cannot stop the worker of" << m_instanceName;
}
