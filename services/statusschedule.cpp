/*
 * Keeps the timing of one target's pings: a finished ping updates its result fields, failure
 * streak and due time, and the due check reads that time together with the flags.
 */
#include "services/statusschedule.h"

namespace Status {

void restartSchedule(StatusTarget &target, qint64 nowMs)
{
    target.retryPending = false;
    target.nextDueMs = nowMs + target.intervalMs();
}

bool isDue(const StatusTarget &target, qint64 nowMs)
{
    // A due time of 0 means not scheduled, so a fresh target never comes up here.
    return target.isActive() && !target.inFlight && target.nextDueMs != 0 && target.nextDueMs <= nowMs;
}

FailingChange recordPingResult(StatusTarget &target, PingEvent event, bool ok, const QString &resultText,
                               qint64 finishedMs)
{
    target.inFlight = false;
    target.hasResult = true;
    target.lastOk = ok;
    target.lastResultText = resultText;
    target.lastAttemptMs = finishedMs;
    if (event == PingEvent::Test)
        return FailingChange::None;

    if (ok) {
        target.consecutiveFailures = 0;
        const bool recovered = target.failing;
        target.failing = false;
        restartSchedule(target, finishedMs);
        return recovered ? FailingChange::Recovered : FailingChange::None;
    }
    ++target.consecutiveFailures;
    const bool firstFailure = !target.failing;
    target.failing = true;
    // Only the first failure in a row gets the short retry: failing at 100000 is due again at
    // 130000, and with a 15 minute interval a second failure then waits until 1030000.
    if (target.consecutiveFailures == 1) {
        target.retryPending = true;
        target.nextDueMs = finishedMs + RetryDelayMs;
    } else {
        restartSchedule(target, finishedMs);
    }
    return firstFailure ? FailingChange::StartedFailing : FailingChange::None;
}

} // namespace Status
