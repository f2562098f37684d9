/*
 * Keeps one configuration record per simulated instance and passes it on to a connection manager.
 * Signal lists, whether set directly or read from a file, are only stored in the record; they go
 * to the manager with the next connect. An instance in "Predictable" mode makes its own signals in
 * connect and turns other lists away. Besides the records, the plug-in keeps the list stored last,
 * whichever instance it was for, and answers allSignals from it.
 */
#include "simcom.h"

#include "simconfigparser.h"
#include "simconnectionmanager.h"

#include <QDebug>

namespace {

constexpr int DefaultSignalCount = 5;
constexpr int DefaultUpdateRate = 20;
constexpr double DefaultNoiseLevel = 1.0;


// "Low" and any text not known here both give 0, so an unknown word falls back to the lowest
// variation.
int variationFromText(const QString &text)
{
    if (text == QLatin1String("Medium"))
        return 1;
    if (text == QLatin1String("High"))
        return 2;
    return 0;
}

// Only the signal part is filled; the protocol parts stay as a new ComSignalConfig has them.
QList<ComSignalConfig> toComSignals(const QList<DataSignal> &dataSignals)
{
    QList<ComSignalConfig> result;
    result.reserve(dataSignals.size());
    for (const DataSignal &signal : dataSignals) {
        ComSignalConfig config;
        config.dataSignal = signal;
        result.append(config);
    }
    return result;
}

} // namespace

SimCom::SimCom(QObject *parent)
    : ManagedComPlugin(parent)
    , m_fileReader(this, [this](const QString &instanceName, const QList<ComSignalConfig> &comSignals) {
        auto it = m_instances.find(instanceName);
        // Tested when the answer arrives, not only when the read was requested, since the instance
        // may have been removed or switched to predictable signals while the file was being
        // parsed. Returning false keeps the reader from announcing the list.
        if (it == m_instances.end() || it->mode == QLatin1String("Predictable"))
            return false;
        acceptSignalList(*it, comSignals);
        return true;
    })
{
    // Queued calls between threads copy their arguments through Qt's meta-type system, so the
    // types are registered before the manager is started.
    qRegisterMetaType<RawFrame>("RawFrame");
    qRegisterMetaType<SimConfigData>("SimConfigData");
    startManager(new SimConnectionManager, QStringLiteral("SimConnectionManager"));
}

SimCom::~SimCom()
{
    stopManager();
    m_instances.clear();
}

QString SimCom::pluginType() const
{
    return QStringLiteral("Simulated");
}

bool SimCom::createInstance(const QString &instanceName)
{
    if (instanceName.isEmpty()) {
        qWarning() << "SimCom::createInstance() - empty instance name";
        return false;
    }
    if (m_instances.contains(instanceName)) {
        qWarning() << "SimCom::createInstance() - instance already exists:" << instanceName;
        return false;
    }
    SimConfigData config;
    config.instanceName = instanceName;
    // The record is stored before the manager is asked, so holdsInstance already answers true
    // during that call. If the manager refuses, the record is taken out again and the name is free
    // for another attempt.
    m_instances.insert(instanceName, config);

    const bool added = askManager("addConnection", config);
    if (!added) {
        m_instances.remove(instanceName);
        qWarning() << "SimCom::createInstance() - failed to create instance:" << instanceName;
    }
    return added;
}

bool SimCom::removeInstance(const QString &instanceName)
{
    if (!m_instances.contains(instanceName)) {
        qWarning() << "SimCom::removeInstance() - instance not found:" << instanceName;
        return false;
    }
    const bool removed = askManager("removeConnection", instanceName);
    // The record goes even when the manager reports a failure, so the name can be used again; the
    // caller learns of the failure from the return value.
    m_instances.remove(instanceName);
    // Drops a file read still under way. Otherwise an instance created again under the same name
    // would receive the list meant for the removed one.
    m_fileReader.forget(instanceName);
    if (!removed)
        qWarning() << "SimCom::removeInstance() - failed to remove instance:" << instanceName;
    setState(instanceName, Enums::ComState::DisConnected);
    return removed;
}

// The ranges and defaults repeat those that connect applies, so a change to either has to be made
// in both. connect also reads "mode" and "signalCount", which have no field here and take their
// defaults when the caller does not supply them.
QList<ConfigFieldDescriptor> SimCom::getConfigFields() const
{
    return {
        configField(QStringLiteral("updateRate"), QStringLiteral("Update Rate (Hz)"), QStringLiteral("slider"),
                    QStringLiteral("20"),
                    {{QStringLiteral("min"), 1},
                     {QStringLiteral("max"), 100},
                     {QStringLiteral("step"), 5.0},
                     {QStringLiteral("suffix"), QStringLiteral(" Hz")}}),
        configField(QStringLiteral("signalVariation"), QStringLiteral("Signal Variation"), QStringLiteral("combo"),
                    QStringLiteral("Low"),
                    {{QStringLiteral("model"),
                      QStringList{QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High")}}}),
        configField(QStringLiteral("noiseLevel"), QStringLiteral("Noise Level"), QStringLiteral("slider"),
                    QStringLiteral("1.0"),
                    {{QStringLiteral("min"), 0.0},
                     {QStringLiteral("max"), 5.0},
                     {QStringLiteral("step"), 0.5},
                     {QStringLiteral("decimals"), 1}}),
    };
}

QList<DataSignal> SimCom::allSignals() const
{
    return m_dataSignals;
}

QList<ComSignalConfig> SimCom::getDefaultSignals() const
{
    return toComSignals(SimConfigParser::realisticSignals());
}

// Stores the list in the instance's record and as the plug-in's latest list. The record and
// m_dataSignals get the bare signals, while m_signalList keeps the entries whole, protocol parts
// included. The manager is not told here.
void SimCom::acceptSignalList(SimConfigData &config, const QList<ComSignalConfig> &comSignals)
{
    // Only the signal part is simulated; protocol parts (the simulation part included) are ignored.
    QList<DataSignal> dataSignals;
    dataSignals.reserve(comSignals.size());
    for (const ComSignalConfig &comSignal : comSignals)
        dataSignals.append(comSignal.dataSignal);
    config.dataSignals = dataSignals;
    m_dataSignals = dataSignals;
    m_signalList = comSignals;
}

// Does nothing, without a message, for an unknown instance or one with predictable signals;
// setSignalListFilePath reports both cases.
void SimCom::setSignalList(const QString &instanceName, const QList<ComSignalConfig> &comSignals)
{
    auto it = m_instances.find(instanceName);
    if (it == m_instances.end() || it->mode == QLatin1String("Predictable"))
        return;
    acceptSignalList(*it, comSignals);
}

void SimCom::setSignalListFilePath(const QString &path, const QString &instanceName)
{
    auto it = m_instances.find(instanceName);
    if (it == m_instances.end()) {
        qWarning() << "SimCom::setSignalListFilePath() - instance not found:" << instanceName;
        emit errorOccurred(instanceName, QStringLiteral("Instance not found"));
        return;
    }
    // Refused before the file is queued, so the user gets a reason at once. The reader's callback
    // repeats the test for a mode that changes during the parse.
    if (it->mode == QLatin1String("Predictable")) {
        emit diagnosticOccurred(instanceName,
                                QStringLiteral("%1 simulates its predictable signals; the signal-list file %2 "
                                               "was not read")
                                        .arg(instanceName, path),
                                Enums::NotificationSeverity::Error);
        return;
    }
    m_fileReader.read(instanceName, path);
}

void SimCom::connect(const QString &instanceName, const QVariantMap &configValues)
{
    auto it = m_instances.find(instanceName);
    if (it == m_instances.end()) {
        qWarning() << "SimCom::connect() - instance not found:" << instanceName;
        emit errorOccurred(instanceName, QStringLiteral("Instance not found"));
        return;
    }
    // Changes are gathered in a copy that starts from the stored record, so settings that are
    // rejected below keep their earlier values.
    SimConfigData config = *it;

    // Every key is read first; an absent key means its default, not the previous value.
    const QString mode = configValues.value(QStringLiteral("mode"), QStringLiteral("Realistic")).toString();
    const int signalCount = configValues.value(QStringLiteral("signalCount"), DefaultSignalCount).toInt();
    const int updateRate = configValues.value(QStringLiteral("updateRate"), DefaultUpdateRate).toInt();
    const QString variation = configValues.value(QStringLiteral("signalVariation"), QStringLiteral("Low")).toString();
    const double noiseLevel = configValues.value(QStringLiteral("noiseLevel"), DefaultNoiseLevel).toDouble();

    config.mode = mode;
    // A value out of range is ignored and the stored one stays. An "updateRate" of 150 leaves the
    // previous rate in place, and so does a text that is no number, because toInt then gives 0.
    if (signalCount >= 1 && signalCount <= 20)
        config.signalCount = signalCount;
    if (updateRate >= 1 && updateRate <= 100)
        config.updateRate = updateRate;
    config.signalVariation = variationFromText(variation);
    if (noiseLevel >= 0.0 && noiseLevel <= 5.0)
        config.noiseLevel = noiseLevel;

    // In this mode the signals are made here and replace whatever list the record held, so they
    // are announced for the rest of the program to follow. In other modes the record keeps the
    // list it has, and nothing is announced.
    if (mode == QLatin1String("Predictable")) {
        config.dataSignals = SimConfigParser::predictableSignals(signalCount);
        m_dataSignals = config.dataSignals;
        m_signalList = toComSignals(config.dataSignals);
        emit signalListChanged(instanceName, m_signalList);
    }
    *it = config;

    // Queued, so this returns before the manager has acted; the outcome arrives later as a state
    // through applyManagerState. The call carries its own copy of the configuration, so later
    // changes to the record do not affect it.
    tellManager("connect", Qt::QueuedConnection, config);
}

void SimCom::disconnect(const QString &instanceName)
{
    if (!m_instances.contains(instanceName)) {
        qWarning() << "SimCom::disconnect() - instance not found:" << instanceName;
        return;
    }
    // Blocks until the manager has handled the call, unlike connect. It must not be called from
    // the manager's own thread, which would then wait for itself.
    tellManager("disconnect", Qt::BlockingQueuedConnection, instanceName);
}

bool SimCom::holdsInstance(const QString &instanceName) const
{
    return m_instances.contains(instanceName);
}

void SimCom::applyManagerState(const QString &instanceName, Enums::ComState state)
{
    setState(instanceName, state);
}
