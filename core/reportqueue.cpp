#include "core/reportqueue.h"

#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <atomic>
#include <iterator>
#include <vector>

using Report = std::function<void()>;

// Shared by the queue, the relaying connections and the queued calls in flight, so that a report
// made while the queue goes away finds it closed instead of freed.
struct ReportQueue::Core : std::enable_shared_from_this<ReportQueue::Core>
{
    QMutex mutex;
    QObject *receiver = nullptr;
    // Written under the mutex; read without it between the reports of a delivery.
    std::atomic<bool> closed = false;
    // Reports of the current turn of the reporting thread, not yet handed over.
    std::vector<Report> gathered;
    bool handOverPosted = false;
    // Receiver thread only: the reports of the deliveries that are running; a nested delivery
    // appends its own and continues them in order.
    std::vector<Report> running;
    std::size_t next = 0;

    // Every hand-over is a queued call of its own, so the reports keep their place among whatever
    // else the reporting thread queues to the receiver, as a queued connection would.
    void handOverLocked()
    {
        if (closed || gathered.empty())
            return;
        auto reports = std::make_shared<std::vector<Report>>();
        reports->swap(gathered);
        // Posted under the lock: the receiver cannot be closed and deleted in between.
        QMetaObject::invokeMethod(
            receiver, [self = shared_from_this(), reports] { self->deliver(std::move(*reports)); },
            Qt::QueuedConnection);
    }

    void handOver()
    {
        QMutexLocker locker(&mutex);
        handOverPosted = false;
        handOverLocked();
    }

    // Hands over at the end of the turn; also when the origin goes before its turn ended, since its
    // queued call is then destroyed without running.
    struct TurnEnd
    {
        explicit TurnEnd(std::shared_ptr<Core> queue)
            : core(std::move(queue))
        {}
        TurnEnd(const TurnEnd &) = delete;
        TurnEnd &operator=(const TurnEnd &) = delete;
        ~TurnEnd() { core->handOver(); }

        std::shared_ptr<Core> core;
    };

    void deliver(std::vector<Report> reports)
    {
        if (running.empty()) {
            running.swap(reports);
        } else {
            running.insert(running.end(), std::make_move_iterator(reports.begin()),
                           std::make_move_iterator(reports.end()));
        }
        while (next < running.size() && !closed) {
            const Report report = std::move(running[next++]);
            report();
        }
        running.clear();
        next = 0;
    }
};

ReportQueue::ReportQueue(QObject *receiver)
    : m_core(std::make_shared<Core>())
{
    m_core->receiver = receiver;
}

ReportQueue::~ReportQueue()
{
    QMutexLocker locker(&m_core->mutex);
    m_core->closed = true;
    m_core->gathered.clear();
}

void ReportQueue::handOver()
{
    m_core->handOver();
}

void ReportQueue::post(const std::shared_ptr<Core> &core, QObject *origin, Report report, Kind kind)
{
    QMutexLocker locker(&core->mutex);
    if (core->closed)
        return;
    if (core->gathered.empty())
        core->gathered.reserve(64);
    core->gathered.push_back(std::move(report));
    // A turn can only be waited for on the origin's own thread, and a long turn does not hold back
    // more than a bounded number of reports.
    if (kind == Kind::Prompt || core->gathered.size() >= ReportQueue::largestGathering
        || origin->thread() != QThread::currentThread()) {
        core->handOverLocked();
        return;
    }
    if (core->handOverPosted)
        return;
    core->handOverPosted = true;
    locker.unlock();
    auto turnEnd = std::make_shared<Core::TurnEnd>(core);
    QMetaObject::invokeMethod(
        origin, [turnEnd] {}, Qt::QueuedConnection);
}
