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
// Nothing is ever dropped while a coordinator is attached. When more than backlogLimitSamples samples
// wait for the log thread, the recording cannot keep up; that is reported (once until the backlog has
// shrunk to half) as a recording fault.
class RecordingFeed : public BatchSink
{
public:
    static constexpr qsizetype backlogLimitSamples = 500000;

    using Request = std::function<void(Log::LogManager &coordinator)>;
    using BacklogReport = std::function<void(const QString &instanceName, qsizetype waitingSamples)>;

    RecordingFeed();
    ~RecordingFeed() override;

    // From here on everything runs on coordinator's thread; before, batches and requests are not kept.
    void attach(Log::LogManager *coordinator);
    // Runs what waits at once; on the coordinator's thread (for its last turn).
    void drain();
    // Nothing runs any more.
    void close();
    // Called, on any thread, when the backlog passes its limit.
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
