#include "com/recordingfeed.h"

#include "log/logmanager.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>

#include <utility>
#include <vector>

namespace Com {

namespace {

struct Item
{
    RecordingFeed::Request request;
    qsizetype samples = 0;
};

} // namespace

struct RecordingFeed::Core : std::enable_shared_from_this<RecordingFeed::Core>
{
    mutable QMutex mutex;
    Log::LogManager *coordinator = nullptr;
    bool closed = false;
    bool posted = false;
    std::vector<Item> items;
    qsizetype waitingSamples = 0;
    bool backlogReported = false;
    BacklogReport backlogReport;

    void add(Item item, const QString &instanceName)
    {
        QMutexLocker locker(&mutex);
        if (closed || !coordinator)
            return;
        waitingSamples += item.samples;
        items.push_back(std::move(item));
        if (!backlogReported && waitingSamples > backlogLimitSamples) {
            backlogReported = true;
            if (backlogReport)
                backlogReport(instanceName, waitingSamples);
        }
        if (posted)
            return;
        posted = true;
        QMetaObject::invokeMethod(
            coordinator, [self = shared_from_this()] { self->deliver(); }, Qt::QueuedConnection);
    }

    // Coordinator thread. Runs what was handed in up to now; what comes meanwhile posts a turn of its
    // own, so that the log thread's timers still run under a steady stream.
    void deliver()
    {
        std::vector<Item> taken;
        Log::LogManager *target = nullptr;
        {
            QMutexLocker locker(&mutex);
            posted = false;
            if (closed || !coordinator || items.empty())
                return;
            taken.swap(items);
            target = coordinator;
        }
        qsizetype done = 0;
        for (const Item &item : taken) {
            item.request(*target);
            done += item.samples;
        }
        QMutexLocker locker(&mutex);
        if (closed)
            return;
        waitingSamples -= done;
        if (backlogReported && waitingSamples < backlogLimitSamples / 2)
            backlogReported = false;
    }
};

RecordingFeed::RecordingFeed()
    : m_core(std::make_shared<Core>())
{
}

RecordingFeed::~RecordingFeed()
{
    close();
}

void RecordingFeed::attach(Log::LogManager *coordinator)
{
    QMutexLocker locker(&m_core->mutex);
    m_core->coordinator = coordinator;
}

void RecordingFeed::drain()
{
    m_core->deliver();
}

void RecordingFeed::close()
{
    QMutexLocker locker(&m_core->mutex);
    m_core->closed = true;
    m_core->items.clear();
    m_core->waitingSamples = 0;
    m_core->backlogReport = nullptr;
}

void RecordingFeed::setBacklogReport(BacklogReport report)
{
    QMutexLocker locker(&m_core->mutex);
    m_core->backlogReport = std::move(report);
}

void RecordingFeed::request(Request request)
{
    m_core->add({std::move(request), 0}, QString());
}

void RecordingFeed::takeBatch(const QString &instanceName, const DataBatch &batch)
{
    m_core->add({[instanceName, batch](Log::LogManager &coordinator) { coordinator.onBatchReceived(instanceName, batch); },
                 batch.samples.size()},
                instanceName);
}

void RecordingFeed::holdInstance(const QString &instanceName)
{
    request([instanceName](Log::LogManager &coordinator) { coordinator.holdInterface(instanceName); });
}

void RecordingFeed::releaseInstance(const QString &instanceName)
{
    request([instanceName](Log::LogManager &coordinator) { coordinator.releaseInterface(instanceName); });
}

qsizetype RecordingFeed::waitingSamples() const
{
    QMutexLocker locker(&m_core->mutex);
    return m_core->waitingSamples;
}

} // namespace Com
