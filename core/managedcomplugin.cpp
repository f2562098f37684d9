/*
 * Runs one connection manager on a thread of its own and turns its reports into the plug-in's
 * signals and counters. The constructor gives the report feed its callbacks for batches, frames
 * counted but not shown, raw frames and drops. runManager() then starts the thread, and
 * stopManager() first disconnects the instances and then ends it. Reported states pass
 * holdsInstance() before applyManagerState(), so a derived class can filter or change them.
 */
#include "managedcomplugin.h"

#include "threadstop.h"

#include <QDebug>
#include <QThread>

ManagedComPlugin::ManagedComPlugin(QObject *parent)
    : ComPluginInterface(parent)
    , m_reports(this,
                {[this](const QString &instanceName, const DataBatch &batch) { emit dataReceived(instanceName, batch); },
                 [this](const QString &instanceName, quint64 frames, quint64 samples) {
                     countUnshownFrames(instanceName, frames, samples);
                 },
                 [this](const QString &instanceName, const RawFrame &frame) { emit rawDataReceived(instanceName, frame); },
                 [this](const QString &instanceName, quint64 count, const QString &reason) {
                     recordDrop(instanceName, reason, count);
                 }})
{
    setTapsBatches(true);
}

ManagedComPlugin::~ManagedComPlugin()
{
    // The derived part is already gone here, so its overrides no longer run; after a derived
    // destructor's own stopManager() this returns at once.
    stopManager();
}

bool ManagedComPlugin::isAvailable() const
{
    return true;
}

void ManagedComPlugin::runManager(QObject *manager, const QString &threadName, std::function<void()> initialize)
{
    m_manager = manager;
    m_managerThread = new QThread(this);
    m_managerThread->setObjectName(threadName);
    // Qt moves only an object without a parent. From here on the manager's queued slots run on the
    // new thread.
    manager->moveToThread(m_managerThread);
    // Queued, so initialize runs from the new thread's event loop and not inside the started
    // signal.
    QObject::connect(m_managerThread, &QThread::started, manager, std::move(initialize), Qt::QueuedConnection);
    QObject::connect(m_managerThread, &QThread::finished, manager, &QObject::deleteLater);
    m_managerThread->start(QThread::InheritPriority);
}

void ManagedComPlugin::stopManager()
{
    if (!m_managerThread)
        return;
    if (m_manager) {
        // Waits for the manager, so its event loop must still be running; called from the
        // manager's own thread this would deadlock.
        if (!QMetaObject::invokeMethod(m_manager, "disconnectAll", Qt::BlockingQueuedConnection))
            warnUncallable("disconnectAll");
        // Deleted by its thread's finished signal.
        m_manager = nullptr;
    }
    // Kept in a local because constData() points into it and must stay valid throughout
    // stopThread().
    const QByteArray owner = m_managerThread->objectName().toUtf8();
    stopThread(m_managerThread, owner.constData());
    m_managerThread->deleteLater();
    m_managerThread = nullptr;
}

bool ManagedComPlugin::holdsInstance(const QString &) const
{
    return true;
}

void ManagedComPlugin::applyManagerState(const QString &instanceName, Enums::ComState state)
{
    applyLinkState(instanceName, state);
}

void ManagedComPlugin::onManagerState(const QString &instanceName, Enums::ComState state)
{
    if (holdsInstance(instanceName))
        applyManagerState(instanceName, state);
}

void ManagedComPlugin::onManagerError(const QString &instanceName, const QString &message)
{
    const QByteArray where = QByteArray(metaObject()->className()) + "::onErrorOccurred() - instance:";
    qWarning() << where.constData() << instanceName << "error:" << message;
    emit errorOccurred(instanceName, message);
}

QByteArray ManagedComPlugin::callerName(const char *method) const
{
    // metaObject() is virtual, so the log names the derived plug-in class, not this base.
    return QByteArray(metaObject()->className()) + "::" + method + "()";
}

void ManagedComPlugin::reportUnknownInstance(const QString &instanceName, const char *method)
{
    qWarning() << callerName(method).constData() << "- instance not found:" << instanceName;
    emit errorOccurred(instanceName, QStringLiteral("Instance not found"));
}

void ManagedComPlugin::warnUncallable(const char *method) const
{
    const QString owner = m_managerThread ? m_managerThread->objectName() : QStringLiteral("connection manager");
    qWarning() << owner << "- cannot invoke" << method;
}
