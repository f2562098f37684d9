#pragma once

#include "core/databatch.h"

#include <QMutex>
#include <QString>

#include <memory>

// Takes every batch of a plug-in object's instances for the recording, on the thread that made it, so
// that what is recorded never waits for the GUI thread. The host installs one on each plug-in object;
// every operation may be called from any thread, and the calls of one thread keep their order.
class BatchSink
{
public:
    virtual ~BatchSink() = default;

    // A batch of the instance, in the order in which the instance made its batches.
    virtual void takeBatch(const QString &instanceName, const DataBatch &batch) = 0;
    // The instance's batches from here on follow a signal list that is being settled on the GUI thread:
    // they wait until releaseInstance, which comes once that list has been handed on.
    virtual void holdInstance(const QString &instanceName) = 0;
    virtual void releaseInstance(const QString &instanceName) = 0;
};

// A plug-in object's hold on the sink the host installed, shared with the threads that make batches.
// Compiled alike into the host and every plug-in.
class BatchTap
{
public:
    void setSink(std::shared_ptr<BatchSink> sink);
    // Whether a sink is installed: then the recording has every batch, and the GUI side may leave out
    // what it cannot show.
    bool isAttached() const;
    // Hands the batch to the sink; false when there is none.
    bool take(const QString &instanceName, const DataBatch &batch) const;
    void hold(const QString &instanceName) const;
    void release(const QString &instanceName) const;

private:
    std::shared_ptr<BatchSink> sink() const;

    mutable QMutex m_mutex;
    std::shared_ptr<BatchSink> m_sink;
};
