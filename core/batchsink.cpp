/*
 * Forwards batches, holds and releases to a replaceable sink, copying the shared pointer under the
 * mutex and calling the sink after unlocking, so a sink replaced meanwhile lives until the call
 * returns.
 */
#include "core/batchsink.h"

#include <QMutexLocker>

void BatchTap::setSink(std::shared_ptr<BatchSink> sink)
{
    QMutexLocker locker(&m_mutex);
    m_sink = std::move(sink);
}

bool BatchTap::isAttached() const
{
    QMutexLocker locker(&m_mutex);
    return m_sink != nullptr;
}

std::shared_ptr<BatchSink> BatchTap::sink() const
{
    QMutexLocker locker(&m_mutex);
    return m_sink;
}

bool BatchTap::take(const QString &instanceName, const DataBatch &batch) const
{
    const std::shared_ptr<BatchSink> target = sink();
    // False means only that no sink was installed, not that a sink refused the batch.
    if (!target)
        return false;
    target->takeBatch(instanceName, batch);
    return true;
}

void BatchTap::hold(const QString &instanceName) const
{
    if (const std::shared_ptr<BatchSink> target = sink())
        target->holdInstance(instanceName);
}

void BatchTap::release(const QString &instanceName) const
{
    if (const std::shared_ptr<BatchSink> target = sink())
        target->releaseInstance(instanceName);
}
