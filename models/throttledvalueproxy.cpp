#include "models/throttledvalueproxy.h"

#include "models/singlesignalmanager.h"

ThrottledValueProxy::ThrottledValueProxy(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(m_interval);
    connect(&m_timer, &QTimer::timeout, this, &ThrottledValueProxy::onTimerTick);
}

void ThrottledValueProxy::setSource(SingleSignalManager *source)
{
    if (source == m_source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        connect(source, &SingleSignalManager::currentValueChanged, this, &ThrottledValueProxy::onSourceValueChanged);
        connect(source, &QObject::destroyed, this, &ThrottledValueProxy::onSourceDestroyed);
        m_pending = 0.0;
        m_dirty = false;
        m_timer.start();
        m_currentValue = source->currentValue();
        emit currentValueChanged();
    } else {
        m_timer.stop();
        m_pending = 0.0;
        m_dirty = false;
    }
    emit sourceChanged();
}

void ThrottledValueProxy::setInterval(int milliseconds)
{
    if (milliseconds == m_interval)
        return;
    m_interval = milliseconds;
    m_timer.setInterval(milliseconds);
    emit intervalChanged();
}

void ThrottledValueProxy::onSourceValueChanged()
{
    if (!m_source)
        return;
    m_pending = m_source->currentValue();
    m_dirty = true;
}

void ThrottledValueProxy::onTimerTick()
{
    if (!m_dirty)
        return;
    m_dirty = false;
    m_currentValue = m_pending;
    emit currentValueChanged();
}

void ThrottledValueProxy::onSourceDestroyed()
{
    // As if the source had been set to null: the published value stays, the proxy goes idle.
    m_timer.stop();
    m_pending = 0.0;
    m_dirty = false;
    emit sourceChanged();
}
