/*
 * Stands in for a real communication plug-in without opening any link: connecting and
 * disconnecting only record a state through setState(). The set of instance names is kept apart
 * from this, so connect() does not check that the instance was created.
 */
#include "securedfixturecom.h"

SecuredFixtureCom::SecuredFixtureCom(QObject *parent)
    : ComPluginInterface(parent)
{
}

QString SecuredFixtureCom::pluginType() const
{
    return QStringLiteral("Secured Fixture");
}

bool SecuredFixtureCom::createInstance(const QString &instanceName)
{
    // A name already in the set is no error: creating it twice still returns true and leaves one
    // entry.
    m_instances.insert(instanceName);
    return true;
}

bool SecuredFixtureCom::removeInstance(const QString &instanceName)
{
    // False if the name is not in the set, as on a second removal.
    return m_instances.remove(instanceName);
}

QList<ConfigFieldDescriptor> SecuredFixtureCom::getConfigFields() const
{
    return {
        {QStringLiteral("host"), QStringLiteral("Host"), QStringLiteral("text"), QStringLiteral("localhost"), {}},
        {QStringLiteral("password"), QStringLiteral("Password"), QStringLiteral("password"), QString(), {}},
        {QStringLiteral("token"), QStringLiteral("Token"), QStringLiteral("password"), QString(), {}},
    };
}

QList<DataSignal> SecuredFixtureCom::allSignals() const
{
    return {};
}

bool SecuredFixtureCom::isAvailable() const
{
    return true;
}

Enums::SignalDiscoveryMode SecuredFixtureCom::getSignalDiscoveryMode() const
{
    return Enums::SignalDiscoveryMode::AutoDiscover;
}

void SecuredFixtureCom::setSignalListFilePath(const QString &, const QString &)
{
}

void SecuredFixtureCom::connect(const QString &instanceName, const QVariantMap &configValues)
{
    // One property serves every instance, so a later connect overwrites it; disconnect() leaves it
    // readable.
    setProperty("lastConnectConfig", configValues);
    setState(instanceName, Enums::ComState::Connected);
}

void SecuredFixtureCom::disconnect(const QString &instanceName)
{
    setState(instanceName, Enums::ComState::DisConnected);
}
