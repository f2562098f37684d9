#pragma once

#include "core/batchsink.h"

#include <QString>

#include <functional>
#include <memory>

namespace Log {
class LogManager;
}

namespace Com {

// The one way into the recording coordinator on the log thread. The batches of the plug-ins come from the
// threads that make them and the requests of the communication manager (configuration, signal lists,
// removals) from the GUI thread; all run on the log thread in the order in which they were handed in, so
// a request keeps its place among the batches, and no batch waits for the GUI thread.
//
// Batches of one instance that follow each other are handed over together: the samples of a batch join
// those of the one before while the log thread has not taken it, so handing in a batch costs the same
// however many wait, and allocates nothing of its own but now and then a larger list.
//
// Nothing is ever dropped while a coordinator is attached. When more than backlogLimitSamples samples
// wait for the log thread, the recording falls behind: nothing is lost yet, but what waits is held in
// memory. That is reported once, and again when the backlog has shrunk to half (caught up).
class RecordingFeed : public BatchSink
{
public:
    static constexpr qsizetype backlogLimitSamples = 500000;

    using Request = std::function<void(Log::LogManager &coordinator)>;

    // A change of the backlog: behind when it passed its limit with a batch of instanceName, caught up
    // when it shrank to half again (instanceName is then the one named when it fell behind).
    struct Backlog
    {
        QString instanceName;
        qsizetype waitingSamples = 0;
        bool behind = false;
    };
    using BacklogReport = std::function<void(const Backlog &backlog)>;

    // A batch joins the one before it while that holds fewer samples than this.
    static constexpr qsizetype joinedSamplesLimit = 4096;

    RecordingFeed();
    ~RecordingFeed() override;

    // From here on everything runs on coordinator's thread; before, batches and requests are not kept.
    void attach(Log::LogManager *coordinator);
    // Runs what waits at once; on the coordinator's thread (for its last turn).
    void drain();
    // Nothing runs any more.
    void close();
    // Called when the backlog passes its limit (on the thread that handed the batch in) and when it
    // has caught up (on the coordinator's thread), in that order; under the feed's lock, so it must
    // only post.
    void setBacklogReport(BacklogReport report);

    // Runs request on the coordinator's thread after everything handed in before it.
    void request(Request request);

    void takeBatch(const QString &instanceName, const DataBatch &batch) override;
    void holdInstance(const QString &instanceName) override;
    void releaseInstance(const QString &instanceName) override;

    // Samples handed in and not yet run.
    qsizetype waitingSamples() const;

private:
    struct Core;
    std::shared_ptr<Core> m_core;
};

} // namespace Com
