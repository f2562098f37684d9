#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// A single-shot timer for coalescing requests, on a QTimer of its own. The QML Timer ticks with the
// animation driver, which the threaded render loop advances once per rendered frame: where frames are
// slow, a 50 ms Timer fires a whole frame late. Starting one that runs already keeps its deadline.
class CoalesceTimer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)

public:
    explicit CoalesceTimer(QObject *parent = nullptr) : QObject(parent)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            emit runningChanged();
            emit triggered();
        });
    }

    int interval() const { return m_timer.interval(); }
    void setInterval(int milliseconds)
    {
        if (milliseconds == m_timer.interval())
            return;
        m_timer.setInterval(milliseconds);
        emit intervalChanged();
    }
    bool isRunning() const { return m_timer.isActive(); }

    Q_INVOKABLE void start()
    {
        if (m_timer.isActive())
            return;
        m_timer.start();
        emit runningChanged();
    }
    Q_INVOKABLE void stop()
    {
        if (!m_timer.isActive())
            return;
        m_timer.stop();
        emit runningChanged();
    }

signals:
    void intervalChanged();
    void runningChanged();
    void triggered();

private:
    QTimer m_timer;
};
