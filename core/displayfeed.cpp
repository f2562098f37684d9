/*
 * Gathers reports under a mutex and plays them back on the receiver's thread. A post appends a
 * report of its own or adds to the stretch at the end of the list, then asks wakeLocked for a
 * queued delivery. deliver takes the whole list and runs it without the lock, after which a rest
 * timer spaces out the next round. Queued calls and relays share ownership of Core and can outlast
 * the feed, so the closed flag stops late work.
 */
#include "core/displayfeed.h"

#include <QMutex>
#include <QMutexLocker>
#include <QTimer>

#include <atomic>
#include <deque>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// What one instance reported between two reports of their own.
struct Gathered
{
    QList<DataBatch> batches;
    // Per kept batch, how many batches were merged into it (itself included).
    QList<quint64> framesIn;
    // Must equal the sum of the sample counts in batches, because the trimming below compares it
    // with the limit.
    qsizetype samples = 0;
    quint64 unshownFrames = 0;
    quint64 unshownSamples = 0;
    std::deque<RawFrame> rawFrames;
    quint64 drops = 0;
    QString dropReason;

    void addBatch(const DataBatch &batch, bool bounded)
    {
        // With 64 batches held, the next bounded one is merged into the last, whose framesIn goes
        // from 1 to 2. Trimming can remove batches at the front and so free places again.
        if (!bounded || batches.size() < DisplayFeed::shownBatches || batches.isEmpty()) {
            batches.append(batch);
            framesIn.append(1);
        } else {
            DataBatch &last = batches.last();
            last.samples.append(batch.samples);
            last.latestValues = batch.latestValues;
            ++framesIn.last();
        }
        samples += batch.samples.size();
        // The limit is applied only when a bounded batch arrives, but then it trims all batches
        // gathered so far, unbounded ones included.
        if (!bounded)
            return;
        // The newest samples stay: they hold the latest values.
        while (samples > DisplayFeed::shownSamples && batches.size() > 1) {
            // Example: 5000 samples are 904 over the limit. A first batch of 500 goes whole, its
            // frames and samples counted as unshown; the next, if larger than 404, loses its 404
            // oldest samples and remains a shown frame.
            const qsizetype excess = samples - DisplayFeed::shownSamples;
            DataBatch &first = batches.first();
            if (first.samples.size() <= excess) {
                unshownFrames += framesIn.takeFirst();
                unshownSamples += quint64(first.samples.size());
                samples -= first.samples.size();
                batches.removeFirst();
            } else {
                first.samples.remove(0, excess);
                unshownSamples += quint64(excess);
                samples -= excess;
            }
        }
        // Reached when a single batch exceeds the limit alone: of 5000 samples the newest 4096
        // stay and 904 count as unshown.
        if (samples > DisplayFeed::shownSamples) {
            DataBatch &only = batches.first();
            const qsizetype excess = samples - DisplayFeed::shownSamples;
            only.samples.remove(0, excess);
            unshownSamples += quint64(excess);
            samples -= excess;
        }
    }
};

struct Stretch
{
    std::vector<std::pair<QString, Gathered>> instances;

    // The reference holds only until another instance is added, since emplace_back may move the
    // entries; callers use it at once under the lock.
    Gathered &of(const QString &instanceName)
    {
        for (auto &entry : instances) {
            if (entry.first == instanceName)
                return entry.second;
        }
        instances.emplace_back(instanceName, Gathered());
        return instances.back().second;
    }
};

// A report of its own, or a stretch of gathered data.
struct Entry
{
    // One of the two must be set: deliver dereferences stretch whenever report is empty.
    std::function<void()> report;
    std::shared_ptr<Stretch> stretch;
};

} // namespace

struct DisplayFeed::Core : std::enable_shared_from_this<DisplayFeed::Core>
{
    // Idle means no delivery is due, Posted that a queued call is on its way, Resting that the
    // timer will bring the next one.
    enum class Wake { Idle, Posted, Resting };

    QMutex mutex;
    QObject *receiver = nullptr;
    Handlers handlers;
    std::atomic<bool> closed = false;
    std::vector<Entry> entries;
    Wake wake = Wake::Idle;
    // Receiver thread only.
    QTimer *restTimer = nullptr;
    std::vector<Entry> running;
    // Index of the next entry in running; a member, so that a nested deliver continues where the
    // outer one stands.
    std::size_t next = 0;

    Stretch &currentStretchLocked()
    {
        // A report of its own at the end closes the stretch before it. Data posted later opens a
        // new one and so cannot overtake that report.
        if (entries.empty() || !entries.back().stretch)
            entries.push_back({{}, std::make_shared<Stretch>()});
        return *entries.back().stretch;
    }

    void wakeLocked(bool prompt)
    {
        // A posted delivery will take everything added until it runs. During the rest, gathered
        // data and Bulk reports wait for the timer, and only a Prompt report posts at once.
        if (closed || wake == Wake::Posted || (wake == Wake::Resting && !prompt))
            return;
        wake = Wake::Posted;
        QMetaObject::invokeMethod(
            receiver, [self = shared_from_this()] { self->deliver(); }, Qt::QueuedConnection);
    }

    void deliver()
    {
        std::vector<Entry> taken;
        {
            QMutexLocker locker(&mutex);
            if (closed)
                return;
            // Swapped out under the lock and run after its release, so a handler that posts to
            // this feed does not deadlock.
            taken.swap(entries);
            // An empty round after the rest returns to Idle, which lets the next post wake the
            // receiver without delay.
            wake = taken.empty() ? Wake::Idle : Wake::Resting;
            if (!taken.empty() && restTimer)
                restTimer->start();
        }
        if (taken.empty())
            return;
        // A report that runs a nested delivery (an event loop of its own) has the later reports run
        // after the ones still waiting here.
        if (running.empty()) {
            running.swap(taken);
        } else {
            running.insert(running.end(), std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
        }
        while (next < running.size() && !closed) {
            // Moved out first, because a nested delivery can grow or clear running while this
            // entry is still executing. After a nested call has cleared it, the outer loop finds
            // next at 0 and nothing left.
            const Entry entry = std::move(running[next++]);
            if (entry.report)
                entry.report();
            else
                deliverStretch(*entry.stretch);
        }
        running.clear();
        next = 0;
    }

    // Plays back instance by instance: counts, then batches, then raw frames. The order in which
    // these kinds were mixed within a stretch is not kept.
    void deliverStretch(const Stretch &stretch)
    {
        for (const auto &[instanceName, gathered] : stretch.instances) {
            // Example: 2 unshown frames and framesIn of 1 and 3 give 2 + 0 + 2 = 4; with the two
            // batches shown, all 6 frames are accounted for.
            quint64 merged = gathered.unshownFrames;
            for (quint64 frames : gathered.framesIn)
                merged += frames - 1;
            if (merged > 0 || gathered.unshownSamples > 0)
                handlers.unshown(instanceName, merged, gathered.unshownSamples);
            if (gathered.drops > 0)
                handlers.drops(instanceName, gathered.drops, gathered.dropReason);
            for (const DataBatch &batch : gathered.batches) {
                if (closed)
                    return;
                handlers.batch(instanceName, batch);
            }
            for (const RawFrame &frame : gathered.rawFrames) {
                if (closed)
                    return;
                handlers.rawFrame(instanceName, frame);
            }
        }
    }
};

DisplayFeed::DisplayFeed(QObject *receiver, Handlers handlers)
    : m_core(std::make_shared<Core>())
    , m_restTimer(new QTimer)
{
    m_core->receiver = receiver;
    m_core->handlers = std::move(handlers);
    m_restTimer->setSingleShot(true);
    m_restTimer->setInterval(restIntervalMs);
    m_core->restTimer = m_restTimer;
    // Weak, so the timer's connection does not keep Core alive.
    std::weak_ptr<Core> core = m_core;
    QObject::connect(m_restTimer, &QTimer::timeout, m_restTimer, [core] {
        if (const std::shared_ptr<Core> feed = core.lock())
            feed->deliver();
    });
}

DisplayFeed::~DisplayFeed()
{
    {
        // Taking the lock waits for a post in progress; later ones see closed and no longer touch
        // the receiver.
        QMutexLocker locker(&m_core->mutex);
        m_core->closed = true;
        m_core->entries.clear();
        m_core->restTimer = nullptr;
    }
    delete m_restTimer;
}

void DisplayFeed::post(const std::shared_ptr<Core> &core, std::function<void()> report, Kind kind)
{
    QMutexLocker locker(&core->mutex);
    if (core->closed)
        return;
    core->entries.push_back({std::move(report), nullptr});
    core->wakeLocked(kind == Kind::Prompt);
}

void DisplayFeed::postBatch(const QString &instanceName, const DataBatch &batch, bool recordedElsewhere)
{
    QMutexLocker locker(&m_core->mutex);
    if (m_core->closed)
        return;
    m_core->currentStretchLocked().of(instanceName).addBatch(batch, recordedElsewhere);
    m_core->wakeLocked(false);
}

void DisplayFeed::postRawFrame(const QString &instanceName, const RawFrame &frame)
{
    QMutexLocker locker(&m_core->mutex);
    if (m_core->closed)
        return;
    std::deque<RawFrame> &frames = m_core->currentStretchLocked().of(instanceName).rawFrames;
    frames.push_back(frame);
    // The oldest frame is dropped without being counted: the 501st pushes out the first.
    if (qsizetype(frames.size()) > shownRawFrames)
        frames.pop_front();
    m_core->wakeLocked(false);
}

void DisplayFeed::postDrops(const QString &instanceName, quint64 count, const QString &reason)
{
    QMutexLocker locker(&m_core->mutex);
    if (m_core->closed)
        return;
    Gathered &gathered = m_core->currentStretchLocked().of(instanceName);
    // Counts add up but only the latest reason stays: 3 drops, then 2 with another reason, are
    // reported as 5 with the second.
    gathered.drops += count;
    gathered.dropReason = reason;
    m_core->wakeLocked(false);
}
