#include "audiofileconnection.h"

#include "audiofileworker.h"

#include <QDebug>

AudioFileConnection::AudioFileConnection(const QString &instanceName, std::shared_ptr<BatchTap> tap, QObject *parent)
    : QObject(parent)
    , m_instanceName(instanceName)
{
    m_thread.setObjectName(QStringLiteral("AudioFile-%1").arg(instanceName));
    m_worker = new AudioFileWorker;
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    QObject::connect(
        m_worker, &AudioFileWorker::sampleReady, m_worker,
        [tap = std::move(tap), instanceName](const DataSample &sample) {
            DataBatch batch;
            batch.instanceName = instanceName;
            batch.samples.append(sample);
            tap->take(instanceName, batch);
        },
        Qt::DirectConnection);
    QObject::connect(m_worker, &AudioFileWorker::sampleReady, this, [this](const DataSample &sample) {
        DataBatch batch;
        batch.instanceName = m_instanceName;
        batch.samples.append(sample);
        emit dataReceived(m_instanceName, batch);
    });
    QObject::connect(m_worker, &AudioFileWorker::rawFrameReady, this,
                     [this](const RawFrame &frame) { emit rawDataReceived(m_instanceName, frame); });
    QObject::connect(m_worker, &AudioFileWorker::ready, this, [this] { emit ready(m_instanceName); });
    QObject::connect(m_worker, &AudioFileWorker::comStateChanged, this,
                     [this](Enums::ComState state) { emit comStateChanged(m_instanceName, state); });
    QObject::connect(m_worker, &AudioFileWorker::errorOccurred, this,
                     [this](const QString &message) { emit errorOccurred(m_instanceName, message); });
    QObject::connect(m_worker, &AudioFileWorker::diagnosticOccurred, this,
                     [this](const QString &message, Enums::NotificationSeverity severity) {
                         emit diagnosticOccurred(m_instanceName, message, severity);
                     });
    m_thread.start(QThread::InheritPriority);
}

AudioFileConnection::~AudioFileConnection()
{
    if (!QMetaObject::invokeMethod(m_worker, "stop", Qt::BlockingQueuedConnection))
        qWarning() << "AudioFileConnection - cannot stop the worker of" << m_instanceName;
    m_thread.quit();
    m_thread.wait();
}

void AudioFileConnection::start(const AudioFileConfigData &config)
{
    if (!QMetaObject::invokeMethod(m_worker, "start", Qt::QueuedConnection, Q_ARG(AudioFileConfigData, config)))
        qWarning() << "AudioFileConnection - cannot start the worker of" << m_instanceName;
}

void AudioFileConnection::stop()
{
    if (!QMetaObject::invokeMethod(m_worker, "stop", Qt::QueuedConnection))
        qWarning() << "AudioFileConnection - cannot stop the worker of" << m_instanceName;
}
