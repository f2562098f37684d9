#include "com/recordingfeed.h"

#include "log/logmanager.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>

#include <utility>
#include <vector>

namespace Com {

namespace {

// A request of the communication manager, or else consecutive batches of one instance joined in one.
struct Item
{
    RecordingFeed::Request request;
    QString instanceName;
    DataBatch batch;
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
    // The instance named when the backlog passed its limit; empty while it is not behind.
    QString behindInstance;
    BacklogReport backlogReport;

    void addRequest(Request request)
    {
        QMutexLocker locker(&mutex);
        if (closed || !coordinator)
            return;
        items.push_back({std::move(request), QString(), DataBatch()});
        postTurn();
    }

    void addBatch(const QString &instanceName, const DataBatch &batch)
    {
        QMutexLocker locker(&mutex);
        if (closed || !coordinator)
            return;
        Item *last = items.empty() ? nullptr : &items.back();
        const bool joins = last && !last->request && last->instanceName == instanceName;
        if (joins && last->batch.samples.size() < joinedSamplesLimit) {
            last->batch.samples.append(batch.samples);
        } else if (joins) {
            // A backlog forms: the next list takes its full size at once rather than growing (and
            // copying) step by step into memory that has never been touched.
            items.push_back({Request(), instanceName, DataBatch{batch.instanceName, {}, {}}});
            items.back().batch.samples.reserve(joinedSamplesLimit);
            items.back().batch.samples.append(batch.samples);
        } else {
            items.push_back({Request(), instanceName, batch});
        }
        waitingSamples += batch.samples.size();
        if (behindInstance.isEmpty() && waitingSamples > backlogLimitSamples) {
            behindInstance = instanceName;
            if (backlogReport)
                backlogReport({instanceName, waitingSamples, true});
        }
        postTurn();
    }

    // Under the lock.
    void postTurn()
    {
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
            if (item.request) {
                item.request(*target);
            } else {
                target->onBatchReceived(item.instanceName, item.batch);
                done += item.batch.samples.size();
            }
        }
        taken.clear(); // the samples go before the lock is taken
        QMutexLocker locker(&mutex);
        if (closed)
            return;
        waitingSamples -= done;
        if (!behindInstance.isEmpty() && waitingSamples < backlogLimitSamples / 2) {
            const QString instanceName = std::exchange(behindInstance, QString());
            if (backlogReport)
                backlogReport({instanceName, waitingSamples, false});
        }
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
    m_core->behindInstance.clear();
    m_core->backlogReport = nullptr;
}

void RecordingFeed::setBacklogReport(BacklogReport report)
{
    QMutexLocker locker(&m_core->mutex);
    m_core->backlogReport = std::move(report);
}

void RecordingFeed::request(Request request)
{
    m_core->addRequest(std::move(request));
}

void RecordingFeed::takeBatch(const QString &instanceName, const DataBatch &batch)
{
    m_core->addBatch(instanceName, batch);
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
