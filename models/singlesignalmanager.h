#pragma once

#include "core/datasignal.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>

#include <memory>

class RealtimeDataModel;

// The live state of one signal shared by every dashboard widget that shows it: the current value,
// a fixed-capacity ring buffer of recent samples (values as 32-bit floats, times as seconds since
// the epoch), the metadata the hub lists for it, whether the hub lists it at all, whether a value
// of it has arrived and whether its interface is connected, so that a widget can tell a live value
// from a stale one and from none. Fed by the hub's signalsUpdated; obtained from
// SingleSignalManagerRegistry, which owns it.
class SingleSignalManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString interfaceName READ interfaceName CONSTANT)
    Q_PROPERTY(QString signalName READ signalName CONSTANT)
    // "interface.signal".
    Q_PROPERTY(QString displayName READ displayName CONSTANT)
    // Last value taken from the hub; the hub's value when the manager is created.
    Q_PROPERTY(double currentValue READ currentValue NOTIFY currentValueChanged)
    // The hub holds a value of the signal: one arrived under the signal's current list.
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY hasValueChanged)
    // The signal's interface is connected, so its value is live rather than the last one sent.
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
    // Samples held in the history.
    Q_PROPERTY(int sampleCount READ sampleCount NOTIFY historyChanged)
    // Size of the history; only grows.
    Q_PROPERTY(int capacity READ capacity NOTIFY capacityChanged)
    // The hub currently lists the signal.
    Q_PROPERTY(bool isLive READ isLive NOTIFY isLiveChanged)
    Q_PROPERTY(QString unit READ unit NOTIFY metadataChanged)
    Q_PROPERTY(double minValue READ minValue NOTIFY metadataChanged)
    Q_PROPERTY(double maxValue READ maxValue NOTIFY metadataChanged)
    // Type name of the signal's data type.
    Q_PROPERTY(QString dataType READ dataType NOTIFY metadataChanged)
    // ValueKind of the data type, as int.
    Q_PROPERTY(int valueKind READ valueKind NOTIFY metadataChanged)

public:
    // Listens to the hub when it is given; starts with capacity 0.
    SingleSignalManager(const QString &interfaceName, const QString &signalName, RealtimeDataModel *hub,
                        QObject *parent = nullptr);
    ~SingleSignalManager() override;

    QString interfaceName() const { return m_interfaceName; }
    QString signalName() const { return m_signalName; }
    QString displayName() const { return m_displayName; }
    double currentValue() const { return m_currentValue; }
    int sampleCount() const { return m_sampleCount; }
    int capacity() const { return m_capacity; }
    bool isLive() const { return m_isLive; }
    bool hasValue() const { return m_hasValue; }
    bool isConnected() const { return m_isConnected; }
    QString unit() const { return m_meta.unit(); }
    double minValue() const { return m_meta.minValue(); }
    double maxValue() const { return m_meta.maxValue(); }
    QString dataType() const;
    int valueKind() const;

    // The newest min(maxN, sampleCount) values, oldest first; empty for maxN < 1.
    Q_INVOKABLE QVariantList recentValues(int maxN) const;

    // Grows the history to at least n (at least 1) samples, keeping the held samples.
    void ensureCapacity(int n);
    // Copies the newest min(maxN, sampleCount) samples, oldest first, into values (and times when
    // not null); returns how many were copied.
    int copyLatest(float *values, int maxN, double *times) const;
    // Adds one sample, overwriting the oldest when full; nothing at capacity 0.
    void append(double value, double timeSeconds);

signals:
    void currentValueChanged();
    void historyChanged();
    void capacityChanged();
    void isLiveChanged();
    void hasValueChanged();
    void isConnectedChanged();
    void metadataChanged();

private slots:
    void onSignalsUpdated(const QSet<QString> &updatedKeys);
    void refreshMetadata();
    void refreshConnected();

private:
    void setHasValue(bool hasValue);
    int oldestIndex() const { return (m_writeIndex - m_sampleCount + m_capacity) % m_capacity; }

    QString m_interfaceName;
    QString m_signalName;
    QString m_key;
    QString m_displayName;
    QPointer<RealtimeDataModel> m_hub;
    DataSignal m_meta;
    bool m_isLive = false;
    bool m_hasValue = false;
    bool m_isConnected = false;
    std::unique_ptr<float[]> m_values;
    std::unique_ptr<double[]> m_times;
    int m_capacity = 0;
    int m_writeIndex = 0;
    int m_sampleCount = 0;
    double m_currentValue = 0.0;
};
