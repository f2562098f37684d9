#pragma once

#include <QObject>

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>

// Carries what objects on one thread report to an object on another thread, in the order in which it
// was reported, with few queued calls.
//
// Bulk reports (samples, raw frames, counted drops) that one turn of the reporting thread's event loop
// makes are gathered and cross in one queued call when that turn ends (a turn that gathers
// largestGathering of them sends them at once and gathers anew). A prompt report (a state, an
// error, a notice) sends what was gathered and itself at once, so it never waits for the turn to end,
// and one made inside a blocking call has crossed, with everything before it, when the call returns.
// No report overtakes another, whatever their kinds, and each crossing keeps its place among the other
// queued calls to the receiver as a queued connection would.
class ReportQueue
{
public:
    enum class Kind { Bulk, Prompt };

    // Most reports that wait for the end of a turn.
    static constexpr std::size_t largestGathering = 1024;

    // The reports run on the thread of receiver, which must outlive this queue.
    explicit ReportQueue(QObject *receiver);
    // Drops what has not run yet; a report made later is dropped too.
    ~ReportQueue();

    ReportQueue(const ReportQueue &) = delete;
    ReportQueue &operator=(const ReportQueue &) = delete;

    // Connects the sender's signal so that every emission runs slot, a callable taking copies of the
    // signal's arguments, on the receiver's thread as a report of the given kind.
    template<typename Sender, typename Base, typename... Args, typename Slot>
    void relay(Sender *sender, void (Base::*signal)(Args...), Slot slot, Kind kind)
    {
        static_assert(std::is_base_of_v<Base, Sender>, "the signal must belong to the sender");
        std::shared_ptr<Core> core = m_core;
        QObject::connect(
            sender, signal, sender,
            [core, sender, slot, kind](const std::decay_t<Args> &...args) {
                post(core, sender, [slot, args...] { slot(args...); }, kind);
            },
            Qt::DirectConnection);
    }

    // Sends what was gathered so far without waiting for the end of the turn; any thread.
    void handOver();

private:
    struct Core;

    static void post(const std::shared_ptr<Core> &core, QObject *origin, std::function<void()> report, Kind kind);

    std::shared_ptr<Core> m_core;
};
