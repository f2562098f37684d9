/*
 * Keeps a table of managers keyed by interface and signal name, so that requests for the same
 * signal share one history. A request either finds the manager and grows its history, or creates
 * one fed by the hub taken at construction.
 */
#include "models/singlesignalmanagerregistry.h"

#include "models/realtimedatamodel.h"
#include "models/singlesignalmanager.h"

#include <QJSEngine>

SingleSignalManagerRegistry::SingleSignalManagerRegistry(QObject *parent)
    : QObject(parent)
    , m_hub(RealtimeDataModel::instance())
{
    if (!m_hub)
        qWarning() << Q_FUNC_INFO << "RealtimeDataModel::instance() is null; managers will not receive data";
}

SingleSignalManagerRegistry::~SingleSignalManagerRegistry() = default;

SingleSignalManager *SingleSignalManagerRegistry::manager(const QString &interfaceName, const QString &signalName,
                                                          int minCapacity)
{
    if (interfaceName.isEmpty() || signalName.isEmpty())
        return nullptr;
    // Asking for 100 slots and later for 300 grows the shared history to 300; a smaller request
    // afterwards leaves it there.
    const int capacity = minCapacity < 1 ? DefaultCapacity : minCapacity;
    const QPair<QString, QString> key(interfaceName, signalName);
    if (SingleSignalManager *existing = m_managers.value(key)) {
        existing->ensureCapacity(capacity);
        return existing;
    }
    // The registry is the parent and deletes the manager, so the table can hold plain pointers.
    auto *created = new SingleSignalManager(interfaceName, signalName, m_hub.data(), this);
    created->ensureCapacity(capacity);
    // Keeps the QML engine's garbage collector from deleting an object that the table still points
    // to.
    QJSEngine::setObjectOwnership(created, QJSEngine::CppOwnership);
    m_managers.insert(key, created);
    return created;
}

SingleSignalManager *SingleSignalManagerRegistry::manager(const QString &interfaceName, const QString &signalName)
{
    return manager(interfaceName, signalName, DefaultCapacity);
}
