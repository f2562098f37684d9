#include "com/diagnosticaggregator.h"

#include <QList>
#include <QTimer>

namespace Com {

DiagnosticAggregator::DiagnosticAggregator(int windowMs)
    : m_windowMs(windowMs)
{
}

DiagnosticAggregator::~DiagnosticAggregator()
{
    delete m_flushTimer;
}

void DiagnosticAggregator::setReport(ReportFunction report)
{
    m_report = std::move(report);
}

int DiagnosticAggregator::windowMs() const
{
    return m_windowMs;
}

bool DiagnosticAggregator::record(const QString &key, const QString &message)
{
    auto it = m_entries.find(key);
    if (it != m_entries.end()) {
        ++it->count;
        it->lastMessage = message;
        return false;
    }
    if (m_entries.size() >= maxHeldKeys)
        flush();
    m_entries.insert(key, Entry{0, message});
    if (!m_flushTimer) {
        m_flushTimer = new QTimer;
        m_flushTimer->setInterval(m_windowMs);
        QObject::connect(m_flushTimer, &QTimer::timeout, m_flushTimer, [this] { flush(); });
    }
    if (!m_flushTimer->isActive())
        m_flushTimer->start();
    return true;
}

void DiagnosticAggregator::flush()
{
    struct Summary
    {
        QString key;
        QString message;
        quint64 count;
    };
    QList<Summary> summaries;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->count > 0) {
            summaries.append({it.key(), it->lastMessage, it->count});
            it->count = 0;
            ++it;
        } else {
            it = m_entries.erase(it);
        }
    }
    if (m_entries.isEmpty() && m_flushTimer)
        m_flushTimer->stop();
    // Reported after the table is settled: a receiver may record the next diagnostic right away.
    if (m_report) {
        for (const Summary &summary : std::as_const(summaries))
            m_report(summary.key, summary.message, summary.count);
    }
}

bool DiagnosticAggregator::isTicking() const
{
    return m_flushTimer && m_flushTimer->isActive();
}

int DiagnosticAggregator::heldKeyCount() const
{
    return m_entries.size();
}

} // namespace Com
