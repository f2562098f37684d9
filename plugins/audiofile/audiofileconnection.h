#pragma once

#include "audiofileconfigdata.h"

#include "core/batchsink.h"
#include "core/databatch.h"
#include "core/displayfeed.h"
#include "core/enums.h"
#include "core/rawframe.h"

#include <QObject>
#include <QThread>

#include <memory>

class AudioFileWorker;

// One audio-file instance on the GUI thread: owns the thread "AudioFile-<name>" with its worker,
// starts and stops the worker with queued calls and adds the instance name to what it reports.
// Every sample goes to the batch tap from the worker's thread as it is made, for the recording; the
// worker's reports reach this thread through a DisplayFeed, in order and in bounded memory.
// Deleting it stops the worker and waits for the thread.
class AudioFileConnection : public QObject
{
    Q_OBJECT

public:
    AudioFileConnection(const QString &instanceName, std::shared_ptr<BatchTap> tap, QObject *parent = nullptr);
    ~AudioFileConnection() override;

    void start(const AudioFileConfigData &config);
    void stop();

signals:
    void ready(const QString &instanceName);
    void dataReceived(const QString &instanceName, const DataBatch &batch);
    // Batches that were recorded but not shown one by one (see DisplayFeed), to be counted.
    void framesUnshown(const QString &instanceName, quint64 frames, quint64 samples);
    void rawDataReceived(const QString &instanceName, const RawFrame &frame);
    void comStateChanged(const QString &instanceName, Enums::ComState state);
    void errorOccurred(const QString &instanceName, const QString &message);
    void diagnosticOccurred(const QString &instanceName, const QString &message, Enums::NotificationSeverity severity);

private:
    QString m_instanceName;
    DisplayFeed m_reports;
    QThread m_thread;
    AudioFileWorker *m_worker = nullptr;
};
