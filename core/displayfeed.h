#pragma once

#include "core/databatch.h"
#include "core/rawframe.h"
#include "core/reportqueue.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>

class QTimer;

// Carries what a connection manager reports from its thread to the plug-in object on the GUI thread, in
// the order in which it was reported, in bounded memory however long the GUI thread is busy.
//
// A report of its own (a state, an error, a notice) keeps its place and is never left out. Between two
// such reports the batches, raw frames and drops of each instance are gathered: the drops as one count,
// the raw frames as the latest shownRawFrames, and the batches as they came while the GUI thread keeps
// up. When the batches are recorded elsewhere (the plug-in's batch tap has a sink), at most shownBatches
// of them are kept, later ones merged into the last kept, and at most shownSamples samples, the oldest
// left out; what is merged or left out is still counted (unshown), never lost to the counters.
//
// At most one delivery waits in the GUI thread's queue: a report posts one when none is on its way, and
// after a delivery of gathered data the next waits restIntervalMs, unless a report of its own comes.
// A report of its own made inside a blocking call has crossed, with everything before it, when the
// call returns.
class DisplayFeed
{
public:
    using Kind = ReportQueue::Kind;

    struct Handlers
    {
        std::function<void(const QString &instanceName, const DataBatch &batch)> batch;
        std::function<void(const QString &instanceName, quint64 frames, quint64 samples)> unshown;
        std::function<void(const QString &instanceName, const RawFrame &frame)> rawFrame;
        std::function<void(const QString &instanceName, quint64 count, const QString &reason)> drops;
    };

    static constexpr int restIntervalMs = 20;
    static constexpr qsizetype shownBatches = 64;
    static constexpr qsizetype shownSamples = 4096;
    static constexpr qsizetype shownRawFrames = 500;

    // Runs on the thread of receiver, which must outlive this feed; construct it on that thread.
    DisplayFeed(QObject *receiver, Handlers handlers);
    // Drops what has not run yet; a report made later is dropped too.
    ~DisplayFeed();

    DisplayFeed(const DisplayFeed &) = delete;
    DisplayFeed &operator=(const DisplayFeed &) = delete;

    // Connects the sender's signal so that every emission runs slot on the receiver's thread, in order,
    // as a report of its own (a Bulk one does not hurry the delivery).
    template<typename Sender, typename Base, typename... Args, typename Slot>
    void relay(Sender *sender, void (Base::*signal)(Args...), Slot slot, Kind kind)
    {
        static_assert(std::is_base_of_v<Base, Sender>, "the signal must belong to the sender");
        std::shared_ptr<Core> core = m_core;
        QObject::connect(
            sender, signal, sender,
            [core, slot, kind](const std::decay_t<Args> &...args) { post(core, [slot, args...] { slot(args...); }, kind); },
            Qt::DirectConnection);
    }

    // Any thread.
    void postBatch(const QString &instanceName, const DataBatch &batch, bool recordedElsewhere);
    void postRawFrame(const QString &instanceName, const RawFrame &frame);
    void postDrops(const QString &instanceName, quint64 count, const QString &reason);

private:
    struct Core;

    static void post(const std::shared_ptr<Core> &core, std::function<void()> report, Kind kind);

    std::shared_ptr<Core> m_core;
    QTimer *m_restTimer = nullptr;
};
