#pragma once

#include <QObject>
#include <QPointer>

#include "models/singlesignalmanager.h"

// Republishes a manager's current value at most once per interval: always the latest value, on the
// first tick after it arrived. A new source's value is published at once, so that the proxy never
// shows the previous source's value, or its own initial 0, as the new one's. The ticks are shared:
// one timer per interval serves every proxy of that interval that holds a value to publish, so that
// many widgets on one dashboard change in the same frame, and a proxy without news wakes nothing.
// Idle without a source. Does not own its source and lets go of it when the source is destroyed.
class ThrottledValueProxy : public QObject
{
    Q_OBJECT
    // The manager whose value is throttled; may be null.
    Q_PROPERTY(SingleSignalManager *source READ source WRITE setSource NOTIFY sourceChanged)
    // Publication period in milliseconds.
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    // The value last published.
    Q_PROPERTY(double currentValue READ currentValue NOTIFY currentValueChanged)

public:
    explicit ThrottledValueProxy(QObject *parent = nullptr);
    ~ThrottledValueProxy() override;

    SingleSignalManager *source() const { return m_source.data(); }
    void setSource(SingleSignalManager *source);
    int interval() const { return m_interval; }
    void setInterval(int milliseconds);
    double currentValue() const { return m_currentValue; }

    // Publishes the pending value; called by the shared tick of the proxy's interval.
    void publishPending();

    static constexpr int DefaultIntervalMs = 800;

signals:
    void sourceChanged();
    void intervalChanged();
    void currentValueChanged();

private slots:
    void onSourceValueChanged();
    void onSourceDestroyed();

private:
    // Marks the source's value as pending and waits for the next tick of the interval.
    void markPending(double value);
    void dropPending();

    QPointer<SingleSignalManager> m_source;
    int m_interval = DefaultIntervalMs;
    double m_currentValue = 0.0;
    double m_pending = 0.0;
    bool m_dirty = false;
};
