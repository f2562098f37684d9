// Backend: interfaces, connection and discovery.
#include "app/backend.h"

#include "com/commanager.h"
#include "com/comsecrets.h"
#include "com/secretstore.h"
#include "core/signalconfigmaps.h"
#include "storage/databaselockwatch.h"
#include "storage/sqlitedataaccess.h"
#include "storage/writequeue.h"

#include <QDebug>
#include <QJSValue>
#include <QJsonValue>
#include <QPointer>

namespace {

// Each instance's list as one ComSignalConfigList in a QVariant (see Backend::signalConfigsChanged).
QVariantMap configListsOf(const QMap<QString, QList<ComSignalConfig>> &lists)
{
    QVariantMap configLists;
    // An interface with an empty list still gets an entry, so a receiver can tell it from an
    // interface that is absent from the map.
    for (auto it = lists.constBegin(); it != lists.constEnd(); ++it)
        configLists.insert(it.key(), QVariant::fromValue(ComSignalConfigList{it.value()}));
    return configLists;
}

} // namespace

Result Backend::setSignalListFilePath(const QString &path, const QString &instanceName, const QString &pluginType)
{
    return m_comManager->setSignalListFilePath(path, instanceName, pluginType);
}

bool Backend::isReadingSignalFile(const QString &instanceName) const
{
    return m_comManager->isReadingSignalFile(instanceName);
}

// The caller passes the field values but not the signals, which are loaded from storage for this
// session and interface. The connection itself is started from the callback, once the secrets in
// the field values have been resolved.
void Backend::connect(const QVariantMap &configFieldIdValueMap, const QString &instanceName,
                      const QString &pluginType, int sessionId)
{
    const QList<ComSignalConfig> storedSignals = m_dataAccess->loadSignalList(sessionId, instanceName);
    const int mode = m_comManager->getSignalDiscoveryMode(pluginType);
    // Just the FileSchema mode needs stored signals up front. In the other modes an empty list is
    // passed on and the connection goes ahead.
    if (mode == int(Enums::SignalDiscoveryMode::FileSchema) && storedSignals.isEmpty()) {
        notify(instanceName, QStringLiteral("No signals configured. Add signals before connecting."),
               Enums::NotificationSeverity::Warning);
        return;
    }
    // The manager gets the list before the secrets are resolved, so it is in place when
    // connectInterface runs. If resolving fails, the list stays set although no connection is
    // attempted.
    m_comManager->setSignalList(instanceName, storedSignals);

    // The names are captured by value because the callback must not depend on this method's
    // reference parameters still being alive when it runs.
    withResolvedSecrets(configFieldIdValueMap, instanceName, pluginType, sessionId,
                        [this, instanceName, pluginType](const QVariantMap &config) {
                            m_comManager->connectInterface(config, instanceName, pluginType);
                        });
}

void Backend::disConnect(const QString &instanceName)
{
    m_comManager->disConnect(instanceName);
}

void Backend::disconnectAll()
{
    m_comManager->disconnectAll();
}

// Takes the same path through withResolvedSecrets as connect, but neither loads nor requires a
// stored signal list, so discovery can start for an interface that has no signals yet.
void Backend::startDiscovery(const QVariantMap &configFieldIdValueMap, const QString &instanceName,
                             const QString &pluginType, int sessionId)
{
    withResolvedSecrets(configFieldIdValueMap, instanceName, pluginType, sessionId,
                        [this, instanceName, pluginType](const QVariantMap &config) {
                            m_comManager->startDiscovery(config, instanceName, pluginType);
                        });
}

void Backend::stopDiscovery(const QString &instanceName)
{
    m_comManager->stopDiscovery(instanceName);
}

Enums::ComState Backend::getComStateForInterface(const QString &instanceName) const
{
    return m_comManager->comState(instanceName);
}

QStringList Backend::fieldsAwaitingConnect(const QString &instanceName, const QString &pluginType,
                                           const QVariantMap &shownValues) const
{
    return m_comManager->fieldsAwaitingConnect(instanceName, pluginType, shownValues);
}

QVariantMap Backend::getComHealthForInterface(const QString &instanceName) const
{
    return m_comManager->getInterfaceStatistics(instanceName);
}

// Flattens each descriptor into a map with fixed keys. passwordFieldIds passes these same maps to
// ComSecrets, so a renamed key affects more than the callers that display the fields.
QVariantList Backend::getConfigFieldsAsVariant(const QString &pluginType) const
{
    QVariantList fields;
    for (const ConfigFieldDescriptor &field : m_comManager->configFieldsAsVariant(pluginType)) {
        fields.append(QVariantMap{{QStringLiteral("id"), field.id},
                                  {QStringLiteral("label"), field.label},
                                  {QStringLiteral("type"), field.type},
                                  {QStringLiteral("defaultValue"), field.defaultValue},
                                  {QStringLiteral("options"), field.options}});
    }
    return fields;
}

int Backend::getSignalDiscoveryMode(const QString &pluginType) const
{
    return m_comManager->getSignalDiscoveryMode(pluginType);
}

QVariantList Backend::getDefaultSignals(const QString &pluginType) const
{
    QVariantList list;
    for (const ComSignalConfig &config : m_comManager->getDefaultSignals(pluginType))
        list.append(comSignalConfigToVariant(config));
    return list;
}

// Converts the maps to typed configurations and then shares storeInterfaceSignals with
// saveInterfaceSignalConfigs, so both entry points filter, queue and report failures alike.
Result Backend::saveInterfaceSignals(int sessionId, const QString &instanceName, const QVariantList &signalList)
{
    QList<ComSignalConfig> toStore;
    for (const QVariant &entry : signalList)
        toStore.append(variantToComSignalConfig(entry.toMap()));
    return storeInterfaceSignals(sessionId, instanceName, toStore);
}

// Accepts three shapes: the packed ComSignalConfigList that signalConfigs hands out, a plain QList
// of configurations, and a generic list whose elements are configurations. The exact meta type
// decides, so the typed shapes are tested before the element-by-element fallback.
Result Backend::saveInterfaceSignalConfigs(int sessionId, const QString &instanceName, const QVariant &configs)
{
    // From QML the list arrives wrapped in the script value that carried it.
    const QVariant list = configs.metaType() == QMetaType::fromType<QJSValue>() ? configs.value<QJSValue>().toVariant()
                                                                                 : configs;
    if (list.metaType() == QMetaType::fromType<ComSignalConfigList>())
        return storeInterfaceSignals(sessionId, instanceName, list.value<ComSignalConfigList>().configs);
    if (list.metaType() == QMetaType::fromType<QList<ComSignalConfig>>())
        return storeInterfaceSignals(sessionId, instanceName, list.value<QList<ComSignalConfig>>());
    // The script engine hands a list of unknown values back element by element.
    QList<ComSignalConfig> configsInList;
    const QVariantList elements = list.toList();
    configsInList.reserve(elements.size());
    for (const QVariant &element : elements) {
        // One element of another type rejects the whole list. Nothing has been stored at this
        // point, so a list with two good entries and one bad one leaves the stored signals as they
        // were.
        if (element.metaType() != QMetaType::fromType<ComSignalConfig>()) {
            qWarning() << "Backend::saveInterfaceSignalConfigs - not a signal configuration list:" << list.typeName()
                       << element.typeName();
            return Result::failure(QStringLiteral("The signal list of %1 was not saved.").arg(instanceName));
        }
        configsInList.append(element.value<ComSignalConfig>());
    }
    return storeInterfaceSignals(sessionId, instanceName, configsInList);
}

// Drops unnamed signals and keeps the order of the rest: from "A", "" and "B", the list saved is
// "A", "B". The returned result can be a success while the write is still waiting, see saveOrWait.
Result Backend::storeInterfaceSignals(int sessionId, const QString &instanceName,
                                     const QList<ComSignalConfig> &signalList)
{
    QList<ComSignalConfig> toStore;
    toStore.reserve(signalList.size());
    for (const ComSignalConfig &config : signalList) {
        if (config.dataSignal.name().isEmpty()) {
            qWarning() << "Backend::saveInterfaceSignals - skipping signal with empty name";
            continue;
        }
        toStore.append(config);
    }
    // The save captures its own copy of the filtered list because it may run from the write queue
    // after this method has returned. The check is built from that same filtered list, not from
    // the caller's, so it matches what is written.
    const Result saved = saveOrWait(
            tr("The signal list of %1").arg(instanceName),
            [this, sessionId, instanceName, toStore] { return m_dataAccess->saveSignalList(sessionId, instanceName, toStore); },
            StoredCheck::signalList(sessionId, instanceName, toStore));
    // A save that was put in the queue counts as a success here, so the error notification is for
    // writes that were tried and failed without a database lock.
    if (!saved.isSuccess())
        notify(instanceName, saved.message(), Enums::NotificationSeverity::Error);
    return saved;
}

// Tries the save at once when the way is free and otherwise hands it to the write queue. The save
// function may be called more than once, so it must be repeatable and own the data it uses.
Result Backend::saveOrWait(const QString &what, const std::function<Result()> &save, const StoredCheck &check)
{
    const DatabaseLockWatch *lockWatch = DatabaseLockWatch::instance();
    WriteQueue *writeQueue = WriteQueue::instance();
    // Earlier writes that still wait also rule out a direct save. Otherwise a new list could be
    // stored first and then be overwritten by an older one from the queue.
    if (writeQueue->waitingCount() == 0 && !lockWatch->isBlocked()) {
        const Result saved = save();
        // The lock is checked again after the attempt, since it may have appeared in the meantime.
        // A failure without a lock is returned with its own message, while a failure during a lock
        // falls through to the queue.
        if (saved.isSuccess() || !lockWatch->isBlocked())
            return saved;
    }
    writeQueue->write(this, what, [save] { return save().isSuccess(); }, check);
    // Success means accepted for writing, not stored. The message tells the two apart.
    return Result::success(tr("%1 waits for the database.").arg(what));
}

// Never kept for later: the interface's list is shown (and the defaults given) again once the
// database answers, so nothing of the user's waits in the quit question.
QVariantMap Backend::storeDefaultSignals(int sessionId, const QString &instanceName, const QString &pluginType)
{
    const QList<ComSignalConfig> defaults = m_comManager->getDefaultSignals(pluginType);
    // The lambda captures by reference, so it may only be used while this call is running. It must
    // not be moved to a queued write in this form.
    const bool stored = WriteQueue::instance()->writeNow(
            tr("The default signals of %1").arg(instanceName),
            [&] { return m_dataAccess->saveSignalList(sessionId, instanceName, defaults).isSuccess(); },
            WriteQueue::Maker::Program);
    // At most one of the two flags is true. A write that failed under a lock gives stored false
    // and held true; a failure for another reason gives false for both.
    return {{QStringLiteral("stored"), stored},
            {QStringLiteral("held"), !stored && DatabaseLockWatch::instance()->isBlocked()}};
}

QVariantList Backend::loadInterfaceSignals(int sessionId, const QString &instanceName)
{
    QVariantList list;
    for (const ComSignalConfig &config : m_dataAccess->loadSignalList(sessionId, instanceName))
        list.append(comSignalConfigToVariant(config));
    return list;
}

// The signals are loaded first, as the argument, so readAnswer is entered after the read has
// already been tried.
QVariantMap Backend::readInterfaceSignals(int sessionId, const QString &instanceName)
{
    return DatabaseLockWatch::readAnswer(QStringLiteral("signals"), loadInterfaceSignals(sessionId, instanceName));
}

bool Backend::anyComInterfaceIsBusy() const
{
    return m_comManager->anyInterfaceIsBusy();
}

// Searches the lists last published by onComSignalListChanged, not the database. An unknown
// interface or signal name gives an invalid QVariant, and with duplicate names the first one in
// the list is returned.
QVariant Backend::getDataSignal(const QString &interfaceName, const QString &signalName) const
{
    const auto it = m_signalLists.constFind(interfaceName);
    if (it == m_signalLists.constEnd())
        return QVariant();
    for (const DataSignal &signal : *it) {
        if (signal.name() == signalName)
            return QVariant::fromValue(signal);
    }
    return QVariant();
}

// Common step of connect and startDiscovery. The continuation receives the resolved configuration,
// and it is skipped when resolving reports an error, which the user then sees as a notification
// for this interface.
void Backend::withResolvedSecrets(const QVariantMap &configFieldIdValueMap, const QString &instanceName,
                                  const QString &pluginType, int sessionId,
                                  std::function<void(const QVariantMap &)> then)
{
    ComSecrets::resolve(configFieldIdValueMap, sessionId, instanceName, passwordFieldIds(pluginType),
                        SecretStore::instance(), this,
                        [this, instanceName, then = std::move(then)](const QVariantMap &config, const QString &error) {
                            if (!error.isEmpty()) {
                                notify(instanceName, error, Enums::NotificationSeverity::Error);
                                return;
                            }
                            then(config);
                        });
}

void Backend::reportSecretStoreFailure(const QString &instanceName, const QString &message)
{
    qWarning().noquote() << "Backend::reportSecretStoreFailure -" << instanceName << message;
    notify(instanceName, message, Enums::NotificationSeverity::Error);
}

void Backend::reportUnopenedLink(const QString &text)
{
    // A link belongs to no interface, so a fixed source name takes the place of the instance name.
    notify(QStringLiteral("Links"), text, Enums::NotificationSeverity::Warning);
}

QStringList Backend::passwordFieldIds(const QString &pluginType) const
{
    return ComSecrets::passwordFieldIds(getConfigFieldsAsVariant(pluginType));
}

// Replaces the cached signals with the new lists and publishes the lists in two forms: as one map
// per signal, and as packed configurations.
void Backend::onComSignalListChanged(const QMap<QString, QList<ComSignalConfig>> &lists)
{
    // The incoming map is the complete state. Without clearing, getDataSignal would go on finding
    // signals of interfaces that are no longer in it.
    m_signalLists.clear();
    QVariantMap published;
    for (auto it = lists.constBegin(); it != lists.constEnd(); ++it) {
        QList<DataSignal> dataSignals;
        QVariantList maps;
        for (const ComSignalConfig &config : it.value()) {
            dataSignals.append(config.dataSignal);
            maps.append(comSignalConfigToVariant(config));
        }
        m_signalLists.insert(it.key(), dataSignals);
        published.insert(it.key(), maps);
    }
    // Both signals are emitted after the cache is complete, so a directly connected slot that
    // calls getDataSignal already finds the new lists.
    emit signalListChanged(published);
    emit signalConfigsChanged(configListsOf(lists));
}

// Gives the current lists in the same form as signalConfigsChanged, for a reader that has not
// received that signal yet. It asks the manager because m_signalLists keeps just the data signal
// of each configuration.
QVariantMap Backend::signalConfigs() const
{
    return configListsOf(m_comManager->signalLists());
}

void Backend::onComDiscoveryItemFound(const QString &instanceName, const DiscoveredItem &item)
{
    emit discoveryItemFound(instanceName, discoveredItemToVariant(item));
}

void Backend::onComInterfaceNamesChanged()
{
    // The member is updated before the signal, so that a slot reading the names in response gets
    // the new ones.
    m_comInterfaceNames = m_comManager->comInterfaceNames();
    emit comInterfaceNamesChanged();
}
