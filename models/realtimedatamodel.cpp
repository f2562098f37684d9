/*
 * Feeds live values to views in two stages. Signals from the communication manager reach slots
 * that store the newest list of each instance, its state, and the rows and keys built from the
 * signal lists. The timer tick in updateTimeout then matches stored values to signals by index and
 * moves them into m_publishedValues, which the value getters read, so an arrived value becomes
 * readable only with the next tick. m_signalKeys and m_interfaceSignals are filled together and
 * must keep equal lengths per interface, since a tick walks both with one counter.
 */
#include "models/realtimedatamodel.h"

#include "com/commanager.h"
#include "models/signalreadingmodel.h"

#include <cmath>
#include <utility>

RealtimeDataModel *RealtimeDataModel::s_instance = nullptr;

RealtimeDataModel::RealtimeDataModel(QObject *parent)
    : RealtimeDataModel(&Com::ComManager::instance(), parent)
{}

RealtimeDataModel::RealtimeDataModel(Com::ComManager *comManager, QObject *parent)
    : QAbstractListModel(parent)
    , m_comManager(comManager)
{
    // Registers the object itself, which is why create() can discard the result of new; a later
    // construction takes over the place.
    s_instance = this;
    attach();
}

RealtimeDataModel::~RealtimeDataModel()
{
    // Only the object still registered clears the pointer; one that a later construction replaced
    // must leave its successor in place.
    if (s_instance == this)
        s_instance = nullptr;
}

void RealtimeDataModel::attach()
{
    m_updateTimer.setInterval(UpdateIntervalMs);
    connect(&m_updateTimer, &QTimer::timeout, this, &RealtimeDataModel::updateTimeout);
    if (m_comManager) {
        connect(m_comManager, &Com::ComManager::dataReceived, this, &RealtimeDataModel::onNewData);
        connect(m_comManager, &Com::ComManager::signalListChanged, this, &RealtimeDataModel::updateInterfaces);
        connect(m_comManager, &Com::ComManager::stateChanged, this, &RealtimeDataModel::setInterfaceState);
        connect(m_comManager, &Com::ComManager::comInstanceRemoved, this, &RealtimeDataModel::removeInterface);
        // States reached before the connections above were made send no further signal, so they
        // are fetched here.
        for (const QString &name : m_comManager->activeComInterfaceNames())
            m_connected.insert(name, m_comManager->comState(name) == Enums::ComState::Connected);
        updateInterfaces(m_comManager->signalLists());
    }
    m_updateTimer.start();
}

RealtimeDataModel *RealtimeDataModel::create(QQmlEngine *, QJSEngine *)
{
    if (!s_instance)
        new RealtimeDataModel(nullptr);
    return s_instance;
}

RealtimeDataModel *RealtimeDataModel::instance()
{
    return s_instance;
}

double RealtimeDataModel::getSignalValue(const QString &interfaceName, const QString &signalName) const
{
    return m_publishedValues.value(interfaceName + QLatin1Char('.') + signalName, 0.0);
}

bool RealtimeDataModel::hasSignalValue(const QString &interfaceName, const QString &signalName) const
{
    return m_publishedValues.contains(interfaceName + QLatin1Char('.') + signalName);
}

bool RealtimeDataModel::isInterfaceConnected(const QString &interfaceName) const
{
    return m_connected.value(interfaceName, false);
}

QStringList RealtimeDataModel::connectedInterfaces() const
{
    QStringList names;
    for (auto it = m_connected.cbegin(); it != m_connected.cend(); ++it) {
        if (it.value())
            names.append(it.key());
    }
    names.sort();
    return names;
}

void RealtimeDataModel::setInterfaceState(const QString &instanceName, Enums::ComState state)
{
    const bool connected = state == Enums::ComState::Connected;
    const bool wasConnected = isInterfaceConnected(instanceName);
    // Stored even when nothing changes: the entry tells onNewData that the state is known, so
    // values arriving after a reported stop do not turn the instance back to connected.
    m_connected.insert(instanceName, connected);
    if (connected != wasConnected)
        emit connectedInterfacesChanged();
}

void RealtimeDataModel::removeInterface(const QString &instanceName)
{
    m_latestValues.remove(instanceName);
    // For an unknown name take() yields false, so the signal goes out only when a connected
    // instance leaves. Its published values stay readable until updateInterfaces gets a map
    // without it.
    if (m_connected.take(instanceName))
        emit connectedInterfacesChanged();
}

DataSignal RealtimeDataModel::getSignal(const QString &interfaceName, const QString &signalName) const
{
    const auto it = m_interfaceSignals.constFind(interfaceName);
    if (it == m_interfaceSignals.constEnd())
        return {};
    for (const DataSignal &signal : *it) {
        if (signal.name() == signalName)
            return signal;
    }
    return {};
}

int RealtimeDataModel::rowCount(const QModelIndex &parent) const
{
    // A list has rows only under the invalid root index; a row itself has no children.
    return parent.isValid() ? 0 : int(m_interfaceNames.size());
}

QVariant RealtimeDataModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_interfaceNames.size())
        return {};
    const QString &name = m_interfaceNames.at(index.row());
    switch (role) {
    case InterfaceNameRole:
        return name;
    case SignalReadingModelRole:
        if (SignalReadingModel *model = m_readingModels.value(name))
            return QVariant::fromValue(model);
        return {};
    default:
        return {};
    }
}

QHash<int, QByteArray> RealtimeDataModel::roleNames() const
{
    return {{InterfaceNameRole, "interfacename"}, {SignalReadingModelRole, "signalreadingmodel"}};
}

void RealtimeDataModel::updateInterfaces(const QMap<QString, QList<ComSignalConfig>> &map)
{
    // Opened before the reading models are deleted, because data() hands out raw pointers to them
    // that views have to give up.
    beginResetModel();
    qDeleteAll(m_readingModels);
    m_readingModels.clear();
    m_interfaceSignals.clear();
    const QHash<QString, QStringList> previousKeys = std::exchange(m_signalKeys, {});
    QHash<QString, double> keptValues;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        QList<DataSignal> signalList;
        QStringList keys;
        signalList.reserve(it->size());
        keys.reserve(it->size());
        for (const ComSignalConfig &config : *it) {
            signalList.append(config.dataSignal);
            keys.append(it.key() + QLatin1Char('.') + config.dataSignal.name());
        }
        m_interfaceSignals.insert(it.key(), signalList);
        // Values reach the hub as a list in signal-list order: once the list is another, the
        // instance's values would land on other signals, so they go until it sends new ones.
        // (Values that came before the instance was listed at all are meant for this list.)
        const auto previous = previousKeys.constFind(it.key());
        // Order counts in this comparison: if the keys were a.x, a.y and are now a.y, a.x, a
        // stored list 1, 2 would give 1 to a.y, so it is removed. An unchanged list carries its
        // published values over.
        if (previous != previousKeys.constEnd() && *previous != keys) {
            m_latestValues.remove(it.key());
        } else {
            for (const QString &key : std::as_const(keys)) {
                const auto published = m_publishedValues.constFind(key);
                if (published != m_publishedValues.constEnd())
                    keptValues.insert(key, *published);
            }
        }
        m_signalKeys.insert(it.key(), keys);
    }
    // Instances that were listed and no longer are lose their values. One not listed before is
    // absent from previousKeys, so its early values wait for its first list.
    for (auto it = previousKeys.constBegin(); it != previousKeys.constEnd(); ++it) {
        if (!map.contains(it.key()))
            m_latestValues.remove(it.key());
    }
    m_publishedValues = std::move(keptValues);
    // QMap returns its keys sorted, so the rows follow the ascending order of the interface names.
    m_interfaceNames = map.keys();
    for (const QString &name : std::as_const(m_interfaceNames))
        m_readingModels.insert(name, new SignalReadingModel(this));
    endResetModel();
    emit interfacesChanged();
}

void RealtimeDataModel::onNewData(const QString &instanceName, const SignalValuesList &data)
{
    // Overwrites a list not yet published: of several arriving between two ticks, only the last is
    // seen.
    m_latestValues.insert(instanceName, data);
    m_dirty = true;
    if (!m_connected.contains(instanceName)) {
        m_connected.insert(instanceName, true);
        emit connectedInterfacesChanged();
    }
}

void RealtimeDataModel::updateTimeout()
{
    if (!m_dirty)
        return;

    QSet<QString> updatedKeys;
    updatedKeys.reserve(m_publishedValues.size());
    for (auto it = m_readingModels.constBegin(); it != m_readingModels.constEnd(); ++it) {
        const QList<DataSignal> signalList = m_interfaceSignals.value(it.key());
        const QStringList keys = m_signalKeys.value(it.key());
        const SignalValuesList latest = m_latestValues.value(it.key());
        QList<SignalReading> readings;
        readings.reserve(signalList.size());
        for (qsizetype i = 0; i < signalList.size(); ++i) {
            // With three signals and a list of 1.5, 2.0, the third row reads 0.0 while the
            // published table gets nothing for it. Values beyond the end of the signal list are
            // ignored.
            const double value = i < latest.size() ? latest.at(i) : 0.0;
            readings.append(SignalReading(signalList.at(i), value));
            // A signal the instance did not deliver has no value; it does not read as 0.
            if (i >= latest.size())
                continue;
            const QString &key = keys.at(i);
            const auto published = m_publishedValues.find(key);
            if (published != m_publishedValues.end()) {
                const double held = *published;
                // NaN does not equal itself, so without the second test a signal held at NaN would
                // be reported as changed on each tick that publishes.
                if (held == value || (std::isnan(held) && std::isnan(value)))
                    continue;
                *published = value;
            } else {
                m_publishedValues.insert(key, value);
            }
            updatedKeys.insert(key);
        }
        it.value()->setSignalReadingList(readings);
    }

    // Without rows there is nothing a view or graph could sample, and no valid range to announce.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {SignalReadingModelRole});
    emit signalsUpdated(updatedKeys);
    m_dirty = false;
}
