/*
 * Answers open, window, overview and events requests from a recording held in memory. Each request
 * is described by one PendingRequest, and those still to be answered wait in m_queue, which
 * hasPendingRequests looks at, while m_timer paces the answers. The accessors for range, names,
 * gaps, segments and statistics hand out stored members and compute nothing. The session settings
 * are plain members too, so changing one does not by itself alter the samples already in m_times
 * and m_values.
 */
#pragma once

#include "logdatasourceinterface.h"
#include "parquetsessionmetadata.h"

#include <QHash>
#include <QTimer>

// A recorded-data source without files: opening generates a deterministic recording of four signals
// with one sampling gap and five spikes, and requests are answered from it on the GUI thread, one
// per tick of a timer whose interval is the simulated latency.
class MockLogSource : public LogDataSourceInterface
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Log data sources are created by LogAnalysisManager, not from QML.")
    Q_PROPERTY(qint64 sessionStartUs MEMBER m_sessionStartUs)
    Q_PROPERTY(qint64 sessionDurationUs MEMBER m_sessionDurationUs)
    Q_PROPERTY(double sampleRateHz MEMBER m_sampleRateHz)
    Q_PROPERTY(int simulatedLatencyMs READ simulatedLatencyMs WRITE setSimulatedLatencyMs NOTIFY simulatedLatencyMsChanged)

public:
    /// Opening refuses settings that would generate more samples than this.
    static constexpr qint64 maxSamples = 10'000'000;

    explicit MockLogSource(QObject *parent = nullptr);

    std::optional<QString> open(const QStringList &paths) override;
    quint64 requestWindow(const QStringList &names, qint64 t0Us, qint64 t1Us, int maxPoints, qint64 originUs,
                          qint64 unitUs) override;
    quint64 requestOverview(const QStringList &names, qint64 t0Us, qint64 t1Us, int maxPoints, qint64 originUs,
                            qint64 unitUs) override;
    quint64 requestEvents(const QVariantMap &query, qint64 t0Us, qint64 t1Us) override;
    void cancel(quint64 requestId) override;
    void invalidateOverview() override;

    // Both bounds are 0 and the lists and maps below are empty in a new object, so callers get
    // valid but empty answers before a recording exists.
    qint64 rangeStartUs() const override { return m_rangeStartUs; }
    qint64 rangeEndUs() const override { return m_rangeEndUs; }
    QStringList signalNames() const override { return m_signalNames; }
    QVariantList gaps() const override { return m_gaps; }
    QVariantList segments() const override { return m_segments; }
    QVariantMap globalStats() const override { return m_globalStats; }
    int preferredCoalesceMs() const override { return 16; }

    qint64 sessionStartUs() const { return m_sessionStartUs; }
    // Only stores the value, as do the next two setters. The property of the same name writes the
    // member directly, so a check added here would not see writes made through it.
    void setSessionStartUs(qint64 value) { m_sessionStartUs = value; }
    qint64 sessionDurationUs() const { return m_sessionDurationUs; }
    void setSessionDurationUs(qint64 value) { m_sessionDurationUs = value; }
    double sampleRateHz() const { return m_sampleRateHz; }
    void setSampleRateHz(double value) { m_sampleRateHz = value; }
    int simulatedLatencyMs() const { return m_simulatedLatencyMs; }
    void setSimulatedLatencyMs(int value);
    /// Whether requests wait to be answered.
    bool hasPendingRequests() const { return !m_queue.isEmpty(); }
    bool isTimerActive() const { return m_timer.isActive(); }

signals:
    // The session start, duration and sample rate have no such signal, so a QML binding to them is
    // not told of a change.
    void simulatedLatencyMsChanged();

private:
    enum class RequestKind { Open, Window, Overview, Events };
    // Has room for the parameters of all three request methods, so that one queue can hold
    // different kinds in order of arrival.
    struct PendingRequest
    {
        quint64 id = 0;
        RequestKind kind = RequestKind::Open;
        QStringList names;
        qint64 t0Us = 0;
        qint64 t1Us = 0;
        int maxPoints = 1;
        qint64 originUs = 0;
        // 1000000 microseconds, so the default unit is one second.
        qint64 unitUs = 1000000;
        QVariantMap query;
    };

    quint64 enqueueRequest(PendingRequest request);
    void onLatencyTimeout();
    void generate();
    void findGaps();
    double nextUniform();
    QVariantMap buildStats(const QStringList &names, qint64 t0, qint64 t1, bool perSignal) const;
    std::pair<qsizetype, qsizetype> indicesOf(qint64 t0Us, qint64 t1Us) const;
    void serveWindow(const PendingRequest &request);
    void serveOverview(const PendingRequest &request);
    void serveEvents(const PendingRequest &request);

    qint64 m_sessionStartUs = 0;
    qint64 m_sessionDurationUs = 300000000;
    // With the default duration, 300 s at 62.5 Hz makes about 18750 samples 16 ms apart. At this
    // rate maxSamples is reached after 160000 s.
    double m_sampleRateHz = 62.5;
    int m_simulatedLatencyMs = 0;

    QList<double> m_times;
    QHash<QString, QList<double>> m_values;
    QHash<QString, OverviewEntry> m_overviewCache;
    QStringList m_signalNames;
    qint64 m_rangeStartUs = 0;
    qint64 m_rangeEndUs = 0;
    QVariantList m_gaps;
    QVariantList m_segments;
    QVariantMap m_globalStats;
    qint64 m_gapThresholdUs = 0;
    QList<PendingRequest> m_queue;
    // Starts at 1, while a PendingRequest that was given no id holds 0.
    quint64 m_nextRequestId = 1;
    QTimer m_timer;
    // Every instance starts from the same state, which keeps the generated recording reproducible.
    quint32 m_random = 12345;
};
