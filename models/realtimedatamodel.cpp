#include "models/realtimedatamodel.h"

#include "com/commanager.h"
#include "models/signalreadingmodel.h"

#include <cmath>

RealtimeDataModel *RealtimeDataModel::s_instance = nullptr;

RealtimeDataModel::RealtimeDataModel(QObject *parent)
    : RealtimeDataModel(&Com::ComManager::instance(), parent)
{}

RealtimeDataModel::RealtimeDataModel(Com::ComManager *comManager, QObject *parent)
    : QAbstractListModel(parent)
    , m_comManager(comManager)
{
    s_instance = this;
    attach();
}

RealtimeDataModel::~RealtimeDataModel()
{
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
    beginResetModel();
    qDeleteAll(m_readingModels);
    m_readingModels.clear();
    m_publishedValues.clear();
    m_interfaceSignals.clear();
    m_signalKeys.clear();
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
        m_signalKeys.insert(it.key(), keys);
    }
    m_interfaceNames = map.keys();
    for (const QString &name : std::as_const(m_interfaceNames))
        m_readingModels.insert(name, new SignalReadingModel(this));
    endResetModel();
    emit interfacesChanged();
}

void RealtimeDataModel::onNewData(const QString &instanceName, const SignalValuesList &data)
{
    m_latestValues.insert(instanceName, data);
    m_dirty = true;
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
            const double value = i < latest.size() ? latest.at(i) : 0.0;
            readings.append(SignalReading(signalList.at(i), value));
            const QString &key = keys.at(i);
            const auto published = m_publishedValues.find(key);
            if (published != m_publishedValues.end()) {
                const double held = *published;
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

    emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {SignalReadingModelRole});
    emit signalsUpdated(updatedKeys);
    m_dirty = false;
}
