#pragma once

#include "core/diagnosticlimiter.h"

#include <QString>

#include <functional>

namespace Com {

// Folds repeated diagnostics: the first report of a key is shown at once, repeats are counted and
// handed to `report` on the next tick of a repeating window timer. The folding is DiagnosticLimiter's;
// this adds a report that can be set after construction. Used on one thread only.
class DiagnosticAggregator
{
public:
    using ReportFunction = std::function<void(const QString &key, const QString &message, quint64 count)>;

    // Held keys beyond which a new key forces an early flush.
    static constexpr int maxHeldKeys = DiagnosticLimiter::maxHeldKeys;

    explicit DiagnosticAggregator(int windowMs = 5000);

    // Receives the summaries of keys that repeated since the last tick.
    void setReport(ReportFunction report);

    // The window between ticks, in milliseconds.
    int windowMs() const;

    // Records one report of the key; true when it is to be shown now (first report in the window).
    bool record(const QString &key, const QString &message);

    // One tick: summarises keys with repeats, drops keys without; stops the timer when nothing is held.
    void flush();

    // Whether the window timer runs (false while idle).
    bool isTicking() const;

    // Number of keys held in the current window.
    int heldKeyCount() const;

private:
    ReportFunction m_report;
    DiagnosticLimiter m_limiter;
};

} // namespace Com
