#pragma once

#include "services/statusping.h"
#include "services/statustarget.h"

namespace Status {

// When a target pings next and what the result of a ping does to its state. Pure functions of the
// target and the wall-clock time in milliseconds since the epoch; the reporter keeps the clock.

/// A failed heartbeat is tried once more after this long, then again at the target's interval.
inline constexpr int RetryDelayMs = 30000;

/// How a ping result changed whether the target is failing.
enum class FailingChange { None, Recovered, StartedFailing };

/// A fresh schedule: no retry pending, the next heartbeat one interval after nowMs.
void restartSchedule(StatusTarget &target, qint64 nowMs);

/// Whether the target's heartbeat is due at nowMs: active, not waiting for a reply, and scheduled.
bool isDue(const StatusTarget &target, qint64 nowMs);

/// Records the result of a ping that ended at finishedMs. A test ping leaves the schedule and the
/// failing state alone; a heartbeat, start or shutdown ping that failed is retried once after
/// RetryDelayMs, and every other result schedules the next heartbeat one interval later.
FailingChange recordPingResult(StatusTarget &target, PingEvent event, bool ok, const QString &resultText,
                               qint64 finishedMs);

} // namespace Status
