#pragma once

#include <QHash>
#include <QString>

#include <functional>

class QTimer;

// Keeps a repeated warning from flooding the user. The first occurrence of a key passes at once
// (`allow` answers true and the owner shows it); later occurrences of a held key are only counted,
// and once per window the limiter hands each key's count and latest text to the summary callback.
// A key without repeats in a window is forgotten, so its next occurrence passes again.
//
// A new key that finds maxHeldKeys or more keys held flushes first, which bounds a flood of distinct
// keys. Not thread-safe: create, use and destroy a limiter on one thread (its timer ticks there).
// The plug-ins fold their warnings with it, the communication manager the diagnostics of all
// interfaces (Com::DiagnosticAggregator).
class DiagnosticLimiter
{
public:
    // Called once per key and window that had repeats. The summary never passes the limiter again.
    using SummaryCallback =
        std::function<void(const QString &key, const QString &lastMessage, quint64 suppressedCount)>;

    // Held keys beyond which a new key forces an early flush.
    static constexpr int maxHeldKeys = 64;

    struct Entry
    {
        quint64 suppressedCount = 0;
        QString lastMessage;
    };

    DiagnosticLimiter(int windowMs, SummaryCallback onSummary);
    ~DiagnosticLimiter();
    DiagnosticLimiter(const DiagnosticLimiter &) = delete;
    DiagnosticLimiter &operator=(const DiagnosticLimiter &) = delete;

    // True: the owner emits message now. False: the occurrence was counted instead.
    bool allow(const QString &key, const QString &message);
    // Reports every key with repeats (and resets its count), forgets the quiet ones; run by the timer.
    void flush();
    // Forgets every key and count without reporting and stops the timer.
    void clear();

    // Number of keys held; for tests.
    int heldKeyCount() const { return m_entries.size(); }
    // Whether the window timer runs (false while no key is held).
    bool isTicking() const;
    // Window of the timer in milliseconds.
    int windowMs() const { return m_windowMs; }

    // The summary text the owners emit: "%1 (and %2 more)".
    static QString summaryText(const QString &lastMessage, quint64 suppressedCount);

private:
    QHash<QString, Entry> m_entries;
    QTimer *m_timer = nullptr;
    int m_windowMs = 0;
    SummaryCallback m_onSummary;
};
