/*
 * Keeps a table of keys already let through and counts their repeats. The first held key starts a
 * repeating timer, whose flush turns the counts into summaries, drops quiet keys and stops the
 * timer once the table is empty.
 */
#include "diagnosticlimiter.h"

#include <QList>
#include <QTimer>

DiagnosticLimiter::DiagnosticLimiter(int windowMs, SummaryCallback onSummary)
    : m_windowMs(windowMs)
    , m_onSummary(std::move(onSummary))
{
}

DiagnosticLimiter::~DiagnosticLimiter()
{
    delete m_timer;
}

bool DiagnosticLimiter::allow(const QString &key, const QString &message)
{
    if (!m_entries.isEmpty()) {
        const auto it = m_entries.find(key);
        if (it != m_entries.end()) {
            ++it->suppressedCount;
            it->lastMessage = message;
            return false;
        }
    }
    // Flushing before the insert keeps the new key, whose count is zero, from being erased at
    // once. Keys with repeats survive the flush, so 64 busy keys grow to 65.
    if (m_entries.size() >= maxHeldKeys)
        flush();
    m_entries.insert(key, Entry{0, message});
    if (!m_timer) {
        // Created on first use, so the timer belongs to the calling thread, which needs a running
        // event loop for it to tick.
        m_timer = new QTimer;
        m_timer->setInterval(m_windowMs);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { flush(); }, Qt::DirectConnection);
    }
    if (!m_timer->isActive())
        m_timer->start();
    return true;
}

bool DiagnosticLimiter::isTicking() const
{
    return m_timer && m_timer->isActive();
}

void DiagnosticLimiter::flush()
{
    struct Summary
    {
        QString key;
        QString lastMessage;
        quint64 count;
    };
    // The table is settled before any callback runs, so an owner reacting to a summary
    // (even by clearing the limiter) never meets a half-updated table.
    QList<Summary> summaries;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->suppressedCount > 0) {
            summaries.append({it.key(), it->lastMessage, it->suppressedCount});
            // A reported key stays for another window: 3 repeats give a summary now, and a quiet
            // next window erases the key.
            it->suppressedCount = 0;
            ++it;
        } else {
            it = m_entries.erase(it);
        }
    }
    if (m_entries.isEmpty() && m_timer)
        m_timer->stop();
    if (!m_onSummary)
        return;
    for (const Summary &summary : summaries)
        m_onSummary(summary.key, summary.lastMessage, summary.count);
}

void DiagnosticLimiter::clear()
{
    m_entries.clear();
    if (m_timer)
        m_timer->stop();
}

QString DiagnosticLimiter::summaryText(const QString &lastMessage, quint64 suppressedCount)
{
    return QStringLiteral("%1 (and %2 more)").arg(lastMessage).arg(suppressedCount);
}
