/*
 * Follows one signal of the hub: hub notifications come in through three slots, and change signals
 * go out to whoever shows the value. A value update goes through onSignalsUpdated, which reads the
 * new value from the hub, puts it in a ring buffer and then announces it. The buffer has no slots
 * until ensureCapacity has been called, and updates are ignored until then. Readers take the
 * newest samples through copyLatest or recentValues, which unroll the ring into time order.
 */
#include "models/singlesignalmanager.h"

#include "core/monotonicclock.h"
#include "models/realtimedatamodel.h"

#include <algorithm>
#include <cmath>

SingleSignalManager::SingleSignalManager(const QString &interfaceName, const QString &signalName,
                                         RealtimeDataModel *hub, QObject *parent)
    : QObject(parent)
    , m_interfaceName(interfaceName)
    , m_signalName(signalName)
    , m_key(interfaceName + QLatin1Char('.') + signalName)
    , m_displayName(m_key)
    , m_hub(hub)
{
    if (hub) {
        connect(hub, &RealtimeDataModel::signalsUpdated, this, &SingleSignalManager::onSignalsUpdated);
        connect(hub, &RealtimeDataModel::interfacesChanged, this, &SingleSignalManager::refreshMetadata);
        connect(hub, &RealtimeDataModel::connectedInterfacesChanged, this, &SingleSignalManager::refreshConnected);
        // A manager made after the value arrived starts from it, not from 0.
        m_hasValue = hub->hasSignalValue(interfaceName, signalName);
        m_currentValue = hub->getSignalValue(interfaceName, signalName);
        m_isConnected = hub->isInterfaceConnected(interfaceName);
    }
    // The connections above only report later changes, so the list the hub already holds is read
    // once here. Without a hub this does nothing.
    refreshMetadata();
}

SingleSignalManager::~SingleSignalManager() = default;

QString SingleSignalManager::dataType() const
{
    return dataTypeToString(m_meta.dataType());
}

int SingleSignalManager::valueKind() const
{
    return int(defaultValueKindForDataType(m_meta.dataType()));
}

void SingleSignalManager::onSignalsUpdated(const QSet<QString> &updatedKeys)
{
    // The key must match the hub's "interface.signal" form exactly. At capacity 0 the whole update
    // is skipped, current value included.
    if (updatedKeys.isEmpty() || !updatedKeys.contains(m_key) || !m_hub || m_capacity == 0)
        return;
    const double value = m_hub->getSignalValue(m_interfaceName, m_signalName);
    setHasValue(true);
    // The process clock never runs backwards, so the history stays in time order.
    append(value, double(MonotonicClock::instance().nowUs()) / 1e6);
    // NaN on either side counts as a change, so a run of NaN values is announced each time.
    if (value != m_currentValue || std::isnan(value) || std::isnan(m_currentValue)) {
        m_currentValue = value;
        emit currentValueChanged();
    }
    // Sent even when the value repeats, since a new sample was stored either way.
    emit historyChanged();
}

void SingleSignalManager::setHasValue(bool hasValue)
{
    if (hasValue == m_hasValue)
        return;
    m_hasValue = hasValue;
    emit hasValueChanged();
}

void SingleSignalManager::refreshConnected()
{
    // A hub that is gone counts as not connected.
    const bool connected = m_hub && m_hub->isInterfaceConnected(m_interfaceName);
    if (connected == m_isConnected)
        return;
    m_isConnected = connected;
    emit isConnectedChanged();
}

void SingleSignalManager::refreshMetadata()
{
    if (!m_hub)
        return;
    // A new signal list may have dropped the value (another list, or the interface is gone).
    setHasValue(m_hub->hasSignalValue(m_interfaceName, m_signalName));
    const DataSignal found = m_hub->getSignal(m_interfaceName, m_signalName);
    // An empty name in the returned signal is taken to mean that the hub does not list it.
    const bool live = !found.name().isEmpty();
    if (live != m_isLive) {
        m_isLive = live;
        emit isLiveChanged();
    }
    // NaN limits compare unequal and so count as a change.
    const bool changed = found.name() != m_meta.name() || !(found.minValue() == m_meta.minValue())
        || !(found.maxValue() == m_meta.maxValue()) || found.dataType() != m_meta.dataType();
    if (changed) {
        m_meta = found;
        emit metadataChanged();
    }
}

void SingleSignalManager::append(double value, double timeSeconds)
{
    if (m_capacity == 0)
        return;
    m_values[m_writeIndex] = float(value);
    m_times[m_writeIndex] = timeSeconds;
    // The index wraps to the slot that holds the oldest sample once the ring is full. With
    // capacity 4, the fifth sample overwrites slot 0 and the count stays at 4.
    m_writeIndex = (m_writeIndex + 1) % m_capacity;
    m_sampleCount = std::min(m_sampleCount + 1, m_capacity);
}

void SingleSignalManager::ensureCapacity(int n)
{
    n = std::max(n, 1);
    if (m_capacity >= n)
        return;
    std::unique_ptr<float[]> values(new float[size_t(n)]());
    std::unique_ptr<double[]> times(new double[size_t(n)]());
    // The samples are unrolled so that the oldest lands in slot 0. A plain copy would break the
    // order, because the wrap point moves with the capacity. Both new arrays exist before the old
    // ones are released.
    if (m_sampleCount > 0) {
        const int oldest = oldestIndex();
        for (int i = 0; i < m_sampleCount; ++i) {
            const int from = (oldest + i) % m_capacity;
            values[i] = m_values[from];
            times[i] = m_times[from];
        }
    }
    m_values = std::move(values);
    m_times = std::move(times);
    m_capacity = n;
    // Writing goes on right after the copied samples: a full ring of 256 grown to 512 continues at
    // slot 256.
    m_writeIndex = m_sampleCount % n;
    emit capacityChanged();
}

int SingleSignalManager::copyLatest(float *values, int maxN, double *times) const
{
    if (!values || maxN < 1 || m_sampleCount == 0)
        return 0;
    const int n = std::min(maxN, m_sampleCount);
    // With capacity 8, write index 3 and n = 5, first is 6, so slots 6 and 7 are copied, then 0 to
    // 2. Adding the capacity keeps the left side of the modulo from going negative.
    const int first = (m_writeIndex - n + m_capacity) % m_capacity;
    // At most two contiguous runs: up to the end of the buffer, then from its start.
    const int firstRun = std::min(n, m_capacity - first);
    std::copy_n(m_values.get() + first, firstRun, values);
    std::copy_n(m_values.get(), n - firstRun, values + firstRun);
    if (times) {
        std::copy_n(m_times.get() + first, firstRun, times);
        std::copy_n(m_times.get(), n - firstRun, times + firstRun);
    }
    return n;
}

QVariantList SingleSignalManager::recentValues(int maxN) const
{
    QVariantList list;
    if (maxN < 1 || m_sampleCount == 0)
        return list;
    const int n = std::min(maxN, m_sampleCount);
    const int first = (m_writeIndex - n + m_capacity) % m_capacity;
    list.reserve(n);
    for (int i = 0; i < n; ++i)
        list.append(double(m_values[(first + i) % m_capacity]));
    return list;
}
