/*
 * A communication plug-in without any device behind it. Calls from the host that act on an
 * instance, and the clock anchor, are appended to m_calls as text, which a test collects with
 * takeCalls; the const queries return fixed answers and leave no line. States change through
 * setInstanceState, so a connect stays unanswered until the test reports its outcome.
 */
#include "testcom.h"
#include "tests/support/testsignals.h"

#include <QFileInfo>

TestCom::TestCom()
{
    setObjectName(QStringLiteral(TEST_COM_TAG));
}

QString TestCom::pluginType() const
{
    return QStringLiteral(TEST_COM_TYPE);
}

bool TestCom::createInstance(const QString &instanceName)
{
    // Recorded before the checks, so a refused creation shows up in the list as well.
    m_calls.append(QStringLiteral("createInstance:") + instanceName);
    if (instanceName.isEmpty() || instanceName.startsWith(QLatin1String("refuse")) || m_instances.contains(instanceName))
        return false;
    m_instances.insert(instanceName);
    return true;
}

bool TestCom::removeInstance(const QString &instanceName)
{
    m_calls.append(QStringLiteral("removeInstance:") + instanceName);
    // False for a name that was never created or is already removed.
    return m_instances.remove(instanceName);
}

QList<ConfigFieldDescriptor> TestCom::getConfigFields() const
{
    ConfigFieldDescriptor host;
    host.id = QStringLiteral("host");
    host.label = QStringLiteral("Host");
    host.type = QStringLiteral("text");
    ConfigFieldDescriptor password;
    password.id = QStringLiteral("password");
    password.label = QStringLiteral("Password");
    password.type = QStringLiteral("password");
    return {host, password};
}

QList<DataSignal> TestCom::allSignals() const
{
    return {};
}

bool TestCom::isAvailable() const
{
    return true;
}

Enums::SignalDiscoveryMode TestCom::getSignalDiscoveryMode() const
{
    return Enums::SignalDiscoveryMode::HybridDiscover;
}

static ComSignalConfig signalNamed(const QString &name)
{
    return TestSignals::SignalForm().range(0.0, 1.0).config(name);
}

QList<ComSignalConfig> TestCom::getDefaultSignals() const
{
    // Named after the build, so that a caller can tell which plug-in answered.
    return {signalNamed(QStringLiteral("default " TEST_COM_TAG))};
}

void TestCom::setClockAnchor(qint64 anchorEpochUs, qint64 anchorSteadyNs)
{
    m_calls.append(QStringLiteral("setClockAnchor"));
    // The base class still gets the anchor; recording the call must not replace its work.
    ComPluginInterface::setClockAnchor(anchorEpochUs, anchorSteadyNs);
}

QStringList TestCom::takeCalls()
{
    // Hands over the list and leaves an empty one, so two takes never return the same call.
    return std::exchange(m_calls, {});
}

void TestCom::setInstanceState(const QString &instanceName, Enums::ComState state)
{
    setState(instanceName, state);
}

void TestCom::setSignalListFilePath(const QString &path, const QString &instanceName)
{
    m_calls.append(QStringLiteral("setSignalListFilePath:%1:%2").arg(instanceName, path));
    // Emitted before the call returns, so the host has the list by then. "/data/pressure.json"
    // gives one signal named "pressure".
    emit signalListChanged(instanceName, {signalNamed(QFileInfo(path).baseName())});
}

void TestCom::setSignalList(const QString &instanceName, const QList<ComSignalConfig> &comSignals)
{
    // Records the number of signals and not their names: two signals for "dev" give
    // "setSignalList:dev:2".
    m_calls.append(QStringLiteral("setSignalList:%1:%2").arg(instanceName).arg(comSignals.size()));
}

void TestCom::connect(const QString &instanceName, const QVariantMap &configValues)
{
    // Of the configuration, the host value alone is recorded; without one the line ends in a
    // colon, as in "connect:dev:". No state is set here.
    m_calls.append(QStringLiteral("connect:%1:%2").arg(instanceName, configValues.value(QStringLiteral("host")).toString()));
}

void TestCom::disconnect(const QString &instanceName)
{
    m_calls.append(QStringLiteral("disconnect:") + instanceName);
}

void TestCom::startDiscovery(const QString &instanceName, const QVariantMap &)
{
    m_calls.append(QStringLiteral("startDiscovery:") + instanceName);
}

void TestCom::stopDiscovery(const QString &instanceName)
{
    m_calls.append(QStringLiteral("stopDiscovery:") + instanceName);
}
