/*
 * Passes diagnostics through a rate limiter keyed by text, and forwards the limiter's summaries
 * with their count to a replaceable report function.
 */
#include "com/diagnosticaggregator.h"

namespace Com {

DiagnosticAggregator::DiagnosticAggregator(int windowMs)
    : m_limiter(windowMs, [this](const QString &key, const QString &message, quint64 count) {
        // Looked up at each call, so setReport may follow construction; until then summaries are
        // dropped.
        if (m_report)
            m_report(key, message, count);
    })
{
}

void DiagnosticAggregator::setReport(ReportFunction report)
{
    m_report = std::move(report);
}

int DiagnosticAggregator::windowMs() const
{
    return m_limiter.windowMs();
}

bool DiagnosticAggregator::record(const QString &key, const QString &message)
{
    return m_limiter.allow(key, message);
}

void DiagnosticAggregator::flush()
{
    m_limiter.flush();
}

bool DiagnosticAggregator::isTicking() const
{
    return m_limiter.isTicking();
}

int DiagnosticAggregator::heldKeyCount() const
{
    return m_limiter.heldKeyCount();
}

} // namespace Com
