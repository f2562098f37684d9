#include "models/throttledvalueproxy.h"

#include "models/singlesignalmanager.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// The tick of one interval. It runs while proxies wait on it and stops after a tick that found
// none, so a steady stream of values keeps an even beat.
class ProxyTicker : public QObject
{
public:
    explicit ProxyTicker(int interval)
        : QObject(QCoreApplication::instance())
    {
        m_timer.setInterval(interval);
        connect(&m_timer, &QTimer::timeout, this, &ProxyTicker::tick);
    }

    // The ticker of the interval, made on first use; null without an application object.
    static ProxyTicker *forInterval(int interval)
    {
        static QHash<int, QPointer<ProxyTicker>> tickers;
        QPointer<ProxyTicker> &ticker = tickers[interval];
        if (!ticker && QCoreApplication::instance())
            ticker = new ProxyTicker(interval);
        return ticker;
    }

    void add(ThrottledValueProxy *proxy)
    {
        m_waiting.append(proxy);
        if (!m_timer.isActive())
            m_timer.start();
    }

    void remove(ThrottledValueProxy *proxy)
    {
        m_waiting.removeOne(proxy);
        // A proxy that goes away while the tick runs (its widget closed by another's change) is
        // skipped.
        std::replace(m_due.begin(), m_due.end(), proxy, static_cast<ThrottledValueProxy *>(nullptr));
    }

private:
    void tick()
    {
        if (m_waiting.isEmpty()) {
            m_timer.stop();
            return;
        }
        // Proxies that get a value while the tick runs wait for the next one.
        m_due = std::exchange(m_waiting, {});
        for (qsizetype i = 0; i < m_due.size(); ++i) {
            if (ThrottledValueProxy *proxy = m_due.at(i))
                proxy->publishPending();
        }
        m_due.clear();
    }

    // A child, so that a test can find the beat of an interval.
    QTimer m_timer {this};
    QList<ThrottledValueProxy *> m_waiting;
    QList<ThrottledValueProxy *> m_due;
};

} // namespace

ThrottledValueProxy::ThrottledValueProxy(QObject *parent)
    : QObject(parent)
{
}

ThrottledValueProxy::~ThrottledValueProxy()
{
    dropPending();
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
        // The new source's value shows at once: a value held for the previous source is dropped.
        dropPending();
        m_pending = 0.0;
        m_currentValue = source->currentValue();
        emit currentValueChanged();
    } else {
        dropPending();
        m_pending = 0.0;
    }
    emit sourceChanged();
}

void ThrottledValueProxy::setInterval(int milliseconds)
{
    if (milliseconds == m_interval)
        return;
    const bool dirty = m_dirty;
    dropPending();
    m_interval = milliseconds;
    if (dirty)
        markPending(m_pending);
    emit intervalChanged();
}

void ThrottledValueProxy::onSourceValueChanged()
{
    if (m_source)
        markPending(m_source->currentValue());
}

void ThrottledValueProxy::markPending(double value)
{
    m_pending = value;
    if (m_dirty)
        return;
    if (ProxyTicker *ticker = ProxyTicker::forInterval(m_interval)) {
        m_dirty = true;
        ticker->add(this);
    }
}

void ThrottledValueProxy::dropPending()
{
    if (!m_dirty)
        return;
    m_dirty = false;
    if (ProxyTicker *ticker = ProxyTicker::forInterval(m_interval))
        ticker->remove(this);
}

void ThrottledValueProxy::publishPending()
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
    dropPending();
    m_pending = 0.0;
    emit sourceChanged();
}
