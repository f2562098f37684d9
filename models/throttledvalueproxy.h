#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "models/singlesignalmanager.h"

// Republishes a manager's current value at most once per interval: always the latest value, at the
// end of the period in which it arrived. A new source's value is published at once, so that the
// proxy never shows the previous source's value, or its own initial 0, as the new one's. Idle
// without a source. Does not own its source and lets go of it when the source is destroyed.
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

    SingleSignalManager *source() const { return m_source.data(); }
    void setSource(SingleSignalManager *source);
    int interval() const { return m_interval; }
    void setInterval(int milliseconds);
    double currentValue() const { return m_currentValue; }

    static constexpr int DefaultIntervalMs = 800;

signals:
    void sourceChanged();
    void intervalChanged();
    void currentValueChanged();

private slots:
    void onSourceValueChanged();
    void onTimerTick();
    void onSourceDestroyed();

private:
    QPointer<SingleSignalManager> m_source;
    int m_interval = DefaultIntervalMs;
    double m_currentValue = 0.0;
    double m_pending = 0.0;
    bool m_dirty = false;
    // A child, so that a test can find the period it ticks.
    QTimer m_timer {this};
};
