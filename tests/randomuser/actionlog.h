#pragma once

// The last actions of the random user, kept so that a failure can say what led to it. The same text
// stands ready, rendered, for a crash: a handler for the fatal signals writes it with write(2) alone,
// as a signal handler may, and then hands the signal on to the handler that was there before.

#include <QDebug>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

class ActionLog
{
public:
    static constexpr int Kept = 30;

    explicit ActionLog(quint32 seed)
        : m_seed(seed)
    {
    }

    /// Notes an action before it is carried out, so that a crash during it names it last.
    void begin(const QString &action)
    {
        ++m_count;
        m_last.append(QStringLiteral("%1 %2").arg(m_count, 6).arg(action));
        while (m_last.size() > Kept)
            m_last.removeFirst();
        renderForCrash();
        if (m_echo)
            qInfo().noquote() << m_last.constLast();
    }

    /// Prints each action as it begins, too.
    void setEcho(bool echo) { m_echo = echo; }

    int count() const { return m_count; }
    quint32 seed() const { return m_seed; }

    /// The report of a failure: the seed to replay it with and the last actions, oldest first.
    QString report(const QString &failure) const
    {
        // In one pass: the failure and the actions quote typed text, which may hold "%1".
        return QStringLiteral("random user: %1\n  seed %2 after %3 actions; replay with TANDEMIX_RANDOM_USER_SEED=%2\n"
                              "  the last actions, the newest last:\n    %4\n")
            .arg(failure, QString::number(m_seed), QString::number(m_count), m_last.join(QStringLiteral("\n    ")));
    }

    /// Writes the rendered report on SIGSEGV, SIGABRT, SIGBUS, SIGFPE and SIGILL, then lets the
    /// handler installed before (Qt Test's, which names the test function) deal with the signal.
    void installCrashReport()
    {
        s_current = this;
        renderForCrash();
        for (int signal : FatalSignals) {
            struct sigaction action {};
            action.sa_handler = &ActionLog::onFatalSignal;
            sigemptyset(&action.sa_mask);
            sigaction(signal, &action, &s_previous[signal]);
        }
    }

    ~ActionLog()
    {
        if (s_current != this)
            return;
        for (int signal : FatalSignals)
            sigaction(signal, &s_previous[signal], nullptr);
        s_current = nullptr;
    }

private:
    static constexpr int FatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
    static constexpr size_t BufferSize = 16384;

    // Two buffers: the handler reads the one last completed while the next is written.
    void renderForCrash()
    {
        if (s_current != this)
            return;
        const int next = 1 - s_ready.load();
        const QByteArray text = report(QStringLiteral("the program crashed")).toUtf8();
        const size_t length = std::min<size_t>(size_t(text.size()), BufferSize);
        std::memcpy(s_buffers[next].data(), text.constData(), length);
        s_lengths[next] = length;
        s_ready.store(next);
    }

    static void onFatalSignal(int signal)
    {
        const int ready = s_ready.load();
        const char *text = s_buffers[ready].data();
        size_t left = s_lengths[ready];
        while (left > 0) {
            const ssize_t written = ::write(STDERR_FILENO, text, left);
            if (written <= 0)
                break;
            text += written;
            left -= size_t(written);
        }
        sigaction(signal, &s_previous[signal], nullptr);
        raise(signal);
    }

    quint32 m_seed = 0;
    int m_count = 0;
    bool m_echo = false;
    QStringList m_last;

    static inline ActionLog *s_current = nullptr;
    static inline std::array<std::array<char, BufferSize>, 2> s_buffers {};
    static inline std::array<size_t, 2> s_lengths {};
    static inline std::atomic<int> s_ready {0};
    static inline struct sigaction s_previous[NSIG] {};
};
