#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The one contract through which the logging views read recorded data. Requests return an id at
// once; the answer arrives later as a signal carrying that id, at most once, in request order. Ids
// start at 1 and grow with every request of any kind for the life of the source object. A cancelled
// request gets no answer. All times are microseconds since the epoch, UTC.
class LogDataSourceInterface : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(LogDataSourceInterface)
    QML_UNCREATABLE("Log data sources are created by LogAnalysisManager, not from QML.")
    Q_PROPERTY(qint64 rangeStartUs READ rangeStartUs NOTIFY metadataChanged)
    Q_PROPERTY(qint64 rangeEndUs READ rangeEndUs NOTIFY rangeEndChanged)
    Q_PROPERTY(QStringList signalNames READ signalNames NOTIFY metadataChanged)
    Q_PROPERTY(QVariantList gaps READ gaps NOTIFY metadataChanged)
    Q_PROPERTY(QVariantList segments READ segments NOTIFY metadataChanged)
    Q_PROPERTY(QVariantMap globalStats READ globalStats NOTIFY metadataChanged)
    Q_PROPERTY(int preferredCoalesceMs READ preferredCoalesceMs CONSTANT)
    Q_PROPERTY(QVariantMap signalUnits READ signalUnits NOTIFY metadataChanged)
    Q_PROPERTY(QVariantList interfaces READ interfaces NOTIFY metadataChanged)
    Q_PROPERTY(QStringList unreadableFiles READ unreadableFiles NOTIFY metadataChanged)

public:
    using QObject::QObject;

    /// Asks the source to load a data set. No value: accepted, `opened` or `openFailed` follows.
    /// A value: refused at once with that reason, and nothing is emitted. Not for QML (the manager
    /// is its only caller).
    virtual std::optional<QString> open(const QStringList &paths) = 0;
    Q_INVOKABLE virtual quint64 requestWindow(const QStringList &names, qint64 t0Us, qint64 t1Us, int maxPoints,
                                              qint64 originUs, qint64 unitUs) = 0;
    Q_INVOKABLE virtual quint64 requestOverview(const QStringList &names, qint64 t0Us, qint64 t1Us, int maxPoints,
                                                qint64 originUs, qint64 unitUs) = 0;
    Q_INVOKABLE virtual quint64 requestEvents(const QVariantMap &query, qint64 t0Us, qint64 t1Us) = 0;
    Q_INVOKABLE virtual void cancel(quint64 requestId) = 0;
    Q_INVOKABLE virtual void invalidateOverview() = 0;

    virtual qint64 rangeStartUs() const = 0;
    virtual qint64 rangeEndUs() const = 0;
    virtual QStringList signalNames() const = 0;
    virtual QVariantList gaps() const = 0;
    virtual QVariantList segments() const = 0;
    virtual QVariantMap globalStats() const = 0;
    virtual int preferredCoalesceMs() const = 0;
    virtual QVariantMap signalUnits() const { return {}; }
    virtual QVariantList interfaces() const { return {}; }
    /// Files of the data set that were left out because they cannot be read, one line each: the
    /// file name, ": " and the reason in words.
    virtual QStringList unreadableFiles() const { return {}; }

signals:
    void metadataChanged();
    void opened();
    void openFailed(const QString &reason);
    void rangeEndChanged();
    void windowReady(quint64 requestId, const QVariantMap &series, const QVariantMap &stats);
    void windowFailed(quint64 requestId, const QString &reason);
    void eventsReady(quint64 requestId, const QVariantList &events, const QVariantMap &summary);
    void eventsFailed(quint64 requestId, const QString &reason);
};

// Shared shapes of the answers.
namespace LogAnalysis {
/// {"min", "max", "count"}; min and max NaN when count is 0.
QVariantMap signalStatsMap(qint64 count, double min, double max);
/// {"min", "max", "count", "samples", "perSignal"}; min and max NaN when count is 0.
QVariantMap windowStatsMap(qint64 count, qint64 samples, const QVariantMap &perSignal, double min, double max);
} // namespace LogAnalysis
