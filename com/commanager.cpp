#include "com/commanager.h"

#include "com/cominterfacefactory.h"
#include "com/linknotifier.h"
#include "com/recordingfeed.h"
#include "core/cominterfacebase.h"
#include "core/monotonicclock.h"
#include "log/logmanager.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

namespace Com {

struct ComManager::FileStatsMailbox
{
    struct Notice
    {
        QVariantMap byInterface;
        qint64 totalBytes = 0;
    };

    QMutex mutex;
    // Null once the manager goes.
    ComManager *receiver = nullptr;
    // The notice on its way that later statistics may still replace; null when there is none.
    std::shared_ptr<Notice> open;
};

namespace {

constexpr QChar diagnosticKeySeparator(0x1F);

QList<DataSignal> dataSignalsOf(const QList<ComSignalConfig> &list)
{
    QList<DataSignal> signalList;
    signalList.reserve(list.size());
    for (const ComSignalConfig &config : list)
        signalList.append(config.dataSignal);
    return signalList;
}

} // namespace

ComManager::ComManager(QObject *parent)
    : ComManager(QString(), parent)
{
}

ComManager::ComManager(const QString &pluginSearchRoot, QObject *parent)
    : QObject(parent)
    , m_recordingFeed(std::make_shared<RecordingFeed>())
    , m_linkNotifier(new LinkNotifier(this))
    , m_diagnostics(5000)
{
    connect(m_linkNotifier, &LinkNotifier::notification, this, &ComManager::linkNotification);
    m_diagnostics.setReport([this](const QString &key, const QString &message, quint64 count) {
        reportDiagnosticSummary(key, message, count);
    });

    m_factory = new ComInterfaceFactory(this);
    m_factory->setSearchRoot(pluginSearchRoot);
    connect(m_factory, &ComInterfaceFactory::pluginsLoaded, this, &ComManager::onPluginsLoaded,
            Qt::QueuedConnection);
    m_factory->loadPlugins();
}

ComManager::~ComManager()
{
    if (m_fileStats) {
        QMutexLocker locker(&m_fileStats->mutex);
        m_fileStats->receiver = nullptr;
    }
    // The coordinator closes its recordings and stops the archive work in a bounded time as the log
    // thread ends. The thread is never terminated: that could cut a recording file in half, and a
    // QThread that still runs must not be destroyed, so one that outlasts every wait is let go.
    if (m_logThread && m_logThread->isRunning()) {
        m_logThread->quit();
        if (!m_logThread->wait(3000)) {
            qWarning() << "ComManager::~ComManager() - log thread did not finish within timeout, waiting for the "
                          "recordings to close";
            m_logThread->wait(10000);
        }
    }
    // Deleting a QThread that still runs aborts the process.
    if (m_logThread && m_logThread->isRunning()) {
        qWarning() << "ComManager::~ComManager() - log thread is still running, leaving it to the process exit";
        m_logThread->setParent(nullptr);
    } else {
        delete m_logThread;
    }
    m_logThread = nullptr;
    // Nothing may reach the coordinator once its thread has deleted it; the plug-in objects, which
    // still hold the feed, may still hand batches in.
    m_recordingFeed->close();
    m_logManager = nullptr;
    // The factory, a child, goes after this body and deletes the plug-in objects. Forget them first
    // so that nothing here refers to a deleted plug-in.
    m_instances.clear();
}

ComManager &ComManager::instance()
{
    static ComManager manager;
    return manager;
}

QStringList ComManager::comInterfaceNames() const
{
    return m_comInterfaceNames;
}

void ComManager::setComInterfaceNames(const QStringList &names)
{
    if (names == m_comInterfaceNames)
        return;
    m_comInterfaceNames = names;
    emit comInterfaceNamesChanged();
}

QStringList ComManager::activeComInterfaceNames() const
{
    return m_instances.keys();
}

QMap<QString, QList<ComSignalConfig>> ComManager::signalLists() const
{
    return m_signalLists;
}

bool ComManager::anyInterfaceIsBusy() const
{
    for (bool busy : m_busy) {
        if (busy)
            return true;
    }
    return false;
}

void ComManager::initializeLogging()
{
    if (m_logThread || m_logManager) {
        qWarning() << "ComManager::initializeLogging() - logging already initialized";
        return;
    }
    m_logThread = new QThread(this);
    m_logThread->setObjectName(QStringLiteral("tandemix-log"));
    connectLogCoordinator();
    m_logThread->start(QThread::InheritPriority);
}

// The coordinator lives on the log thread and is reached only through the recording feed, so that the
// batches the plug-ins hand in from their own threads and the requests made here arrive there in the
// order in which they were made: a change of the recording configuration, a signal list or a removal
// never overtakes a batch handed in before it, nor falls behind one handed in after it.
void ComManager::connectLogCoordinator()
{
    m_logManager = new Log::LogManager;
    m_logManager->moveToThread(m_logThread);
    m_recordingFeed->attach(m_logManager);
    RecordingFeed *feed = m_recordingFeed.get();
    // A backlog loses nothing: it is no recording failure, and it ends when the log thread caught up.
    m_recordingFeed->setBacklogReport([this](const RecordingFeed::Backlog &backlog) {
        QMetaObject::invokeMethod(
            this,
            [this, backlog] {
                if (backlog.behind)
                    emit recordingFellBehind(backlog.instanceName, backlog.waitingSamples);
                else
                    emit recordingCaughtUp(backlog.instanceName);
            },
            Qt::QueuedConnection);
    });

    connect(this, &ComManager::logConfigChanged, this, [feed](const LoggingConfig &config) {
        feed->request([config](Log::LogManager &coordinator) { coordinator.onLoggerConfigChanged(config); });
    });
    connect(this, &ComManager::archiveRetryRequested, this, [feed](const QString &logRoot, const QString &runId) {
        feed->request([logRoot, runId](Log::LogManager &coordinator) { coordinator.retryArchiving(logRoot, runId); });
    });
    connect(this, &ComManager::archivePendingRequested, this, [feed](const QString &logRoot) {
        feed->request([logRoot](Log::LogManager &coordinator) { coordinator.archivePendingRecordingsIn(logRoot); });
    });
    connect(this, &ComManager::archiveStopRequested, this,
            [feed] { feed->request([](Log::LogManager &coordinator) { coordinator.stopArchiving(); }); });
    connect(this, &ComManager::archiveResumeRequested, this,
            [feed] { feed->request([](Log::LogManager &coordinator) { coordinator.resumeArchiving(); }); });
    // What was handed in before the thread ends is recorded in its last turn; nothing after.
    connect(
        m_logThread, &QThread::finished, m_logThread,
        [feed = m_recordingFeed] {
            feed->drain();
            feed->close();
        },
        Qt::DirectConnection);
    connect(m_logThread, &QThread::finished, m_logManager, &QObject::deleteLater);
    connect(this, &ComManager::interfaceRegistered, this,
            [feed](const QString &instanceName, const QList<DataSignal> &dataSignals) {
                feed->request([instanceName, dataSignals](Log::LogManager &coordinator) {
                    coordinator.addInterface(instanceName, dataSignals);
                });
            });
    connect(this, &ComManager::comInstanceRemoved, this, [feed](const QString &instanceName) {
        feed->request([instanceName](Log::LogManager &coordinator) { coordinator.removeInterface(instanceName); });
    });

    // Only the latest statistics matter: however often the recordings grow while this thread is busy,
    // one notice waits for it. A notice of another kind closes it, so that later statistics never
    // overtake that notice.
    m_fileStats = std::make_shared<FileStatsMailbox>();
    m_fileStats->receiver = this;
    connect(
        m_logManager, &Log::LogManager::fileLogStatsChanged, m_logManager,
        [mailbox = m_fileStats](const QVariantMap &byInterface, qint64 totalBytes) {
            QMutexLocker locker(&mailbox->mutex);
            if (!mailbox->receiver)
                return;
            if (!mailbox->open) {
                auto notice = std::make_shared<FileStatsMailbox::Notice>();
                mailbox->open = notice;
                QMetaObject::invokeMethod(
                    mailbox->receiver,
                    [mailbox, notice] {
                        QMutexLocker locker(&mailbox->mutex);
                        if (mailbox->open == notice)
                            mailbox->open = nullptr;
                        const FileStatsMailbox::Notice latest = *notice;
                        ComManager *receiver = mailbox->receiver;
                        locker.unlock();
                        if (receiver)
                            emit receiver->fileLogStatsChanged(latest.byInterface, latest.totalBytes);
                    },
                    Qt::QueuedConnection);
            }
            mailbox->open->byInterface = byInterface;
            mailbox->open->totalBytes = totalBytes;
        },
        Qt::DirectConnection);
    const auto closeStats = [mailbox = m_fileStats] {
        QMutexLocker locker(&mailbox->mutex);
        mailbox->open = nullptr;
    };
    connect(m_logManager, &Log::LogManager::runStopped, m_logManager, closeStats, Qt::DirectConnection);
    connect(m_logManager, &Log::LogManager::archivingChanged, m_logManager, closeStats, Qt::DirectConnection);
    connect(m_logManager, &Log::LogManager::archiveFailed, m_logManager, closeStats, Qt::DirectConnection);
    connect(m_logManager, &Log::LogManager::runArchived, m_logManager, closeStats, Qt::DirectConnection);
    connect(m_logManager, &Log::LogManager::recordingFailed, m_logManager, closeStats, Qt::DirectConnection);
    connect(m_logManager, &Log::LogManager::runStopped, this, &ComManager::logRunStopped, Qt::QueuedConnection);
    connect(m_logManager, &Log::LogManager::archivingChanged, this, &ComManager::archivingChanged,
            Qt::QueuedConnection);
    connect(m_logManager, &Log::LogManager::archiveFailed, this, &ComManager::archiveFailed, Qt::QueuedConnection);
    connect(m_logManager, &Log::LogManager::archivedUnmarked, this, &ComManager::archivedUnmarked,
            Qt::QueuedConnection);
    connect(m_logManager, &Log::LogManager::runArchived, this, &ComManager::runArchived, Qt::QueuedConnection);
    connect(m_logManager, &Log::LogManager::recordingFailed, this, &ComManager::recordingFailed,
            Qt::QueuedConnection);
}

bool ComManager::isLoggingInitialized() const
{
    return m_logThread != nullptr;
}

void ComManager::setLogConfig(const LoggingConfig &config)
{
    emit logConfigChanged(config);
}

void ComManager::archivePendingRecordings(const QString &logRoot)
{
    emit archivePendingRequested(logRoot);
}

void ComManager::retryArchiving(const QString &logRoot, const QString &runId)
{
    emit archiveRetryRequested(logRoot, runId);
}

void ComManager::stopArchiving()
{
    emit archiveStopRequested();
}

void ComManager::resumeArchiving()
{
    emit archiveResumeRequested();
}

Result ComManager::createComInterface(const QString &instanceName, const QString &pluginType)
{
    if (m_instances.contains(instanceName)) {
        qWarning() << "Com interface with name" << instanceName << "already exists";
        return Result(false, QStringLiteral("Com interface with name %1 already exists").arg(instanceName));
    }
    ComInterfaceBase *plugin = m_factory->getPlugin(pluginType);
    if (!plugin || !plugin->createInstance(instanceName)) {
        qWarning() << "Failed to create interface of type" << pluginType;
        return Result(false, QStringLiteral("Failed to create interface of type"));
    }
    if (!m_signalLists.contains(instanceName))
        m_signalLists.insert(instanceName, {});
    m_busy.insert(instanceName, false);
    m_instances.insert(instanceName, plugin);

    const MonotonicClock &clock = MonotonicClock::instance();
    plugin->setClockAnchor(clock.anchorEpochUs, clock.anchorSteadyNs);
    connectPlugin(plugin);

    emit activeComInterfaceNamesChanged();
    return Result(true, QString());
}

void ComManager::connectPlugin(ComInterfaceBase *plugin)
{
    // One connection per plug-in object serves all its instances: every signal names its instance.
    if (m_connectedPlugins.contains(plugin))
        return;
    m_connectedPlugins.insert(plugin);
    connect(plugin, &QObject::destroyed, this, [this, plugin] { m_connectedPlugins.remove(plugin); });
    plugin->setBatchSink(m_recordingFeed);

    connect(plugin, &ComInterfaceBase::stateChanged, this, &ComManager::onComStateChanged);
    connect(plugin, &ComInterfaceBase::dataReceived, this, &ComManager::onDataReceived);
    connect(plugin, &ComInterfaceBase::rawDataReceived, this, &ComManager::onRawDataReceived);
    connect(plugin, &ComInterfaceBase::signalListChanged, this, &ComManager::onSignalListChanged);
    connect(plugin, &ComInterfaceBase::errorOccurred, this, &ComManager::onComInterfaceError);
    connect(plugin, &ComInterfaceBase::diagnosticOccurred, this, &ComManager::onComInterfaceDiagnostic);
    connect(plugin, &ComInterfaceBase::healthChanged, this, &ComManager::healthChanged);
    connect(plugin, &ComInterfaceBase::discoveryItemFound, this, &ComManager::onDiscoveryItemFound);
    connect(plugin, &ComInterfaceBase::discoveryEnded, this, &ComManager::discoveryEnded);
}

Result ComManager::removeComInterface(const QString &instanceName)
{
    if (!m_instances.contains(instanceName)) {
        qWarning() << "No com interface found with name" << instanceName;
        return Result(false, QStringLiteral("No com interface found with name %1").arg(instanceName));
    }
    if (m_busy.value(instanceName, false))
        return Result(false, QStringLiteral("%1 is active. Please disconnect before removing.").arg(instanceName));

    ComInterfaceBase *plugin = m_instances.take(instanceName);
    plugin->removeInstance(instanceName);
    emit comInstanceRemoved(instanceName);
    emit activeComInterfaceNamesChanged();
    setBusy(instanceName, false);
    m_busy.remove(instanceName);
    m_states.remove(instanceName);
    m_configInUse.forget(instanceName);
    m_signalLists.remove(instanceName);
    emit signalListChanged(m_signalLists);
    finishSignalFileRead(instanceName, false);
    m_linkNotifier->forget(instanceName);
    m_pendingDisconnect.remove(instanceName);
    return Result(true, QString());
}

void ComManager::connectInterface(const QVariantMap &configValues, const QString &instanceName,
                                  const QString &pluginType)
{
    if (!m_instances.contains(instanceName) && !createComInterface(instanceName, pluginType)) {
        emit stateChanged(instanceName, Enums::ComState::ConnectError);
        return;
    }
    // A connect still on its way has made the instance busy before its plug-in reports anything: a
    // second request (a double click, the status bar and the sessions page at once) is not passed on,
    // where the plug-in would only refuse it with a warning.
    const bool alreadyBusy = m_busy.value(instanceName, false);
    setBusy(instanceName, true);

    ComInterfaceBase *plugin = m_instances.value(instanceName);
    const Enums::ComState current =
            alreadyBusy ? m_states.value(instanceName, Enums::ComState::Connecting) : plugin->state(instanceName);
    if (alreadyBusy || current == Enums::ComState::Connecting || current == Enums::ComState::Connected
        || current == Enums::ComState::DisConnecting) {
        m_states.insert(instanceName, current);
        emit stateChanged(instanceName, current);
        return;
    }
    m_configInUse.record(instanceName, configValues, plugin->getConfigFields());
    m_states.insert(instanceName, Enums::ComState::Connecting);
    emit stateChanged(instanceName, Enums::ComState::Connecting);
    const QList<ComSignalConfig> signalList = m_signalLists.value(instanceName);
    if (!signalList.isEmpty())
        plugin->setSignalList(instanceName, signalList);
    plugin->connect(instanceName, configValues);
}

void ComManager::disConnect(const QString &instanceName)
{
    ComInterfaceBase *plugin = m_instances.value(instanceName);
    // An idle instance has nothing to stop and its plug-in would not answer: reporting
    // "DisConnecting" for it would leave that state standing.
    if (!plugin || !m_busy.value(instanceName, false))
        return;
    // Reported before the request: a plug-in may answer "DisConnected" within the call.
    m_states.insert(instanceName, Enums::ComState::DisConnecting);
    emit stateChanged(instanceName, Enums::ComState::DisConnecting);
    plugin->disconnect(instanceName);
}

void ComManager::disconnectAll()
{
    if (m_instances.isEmpty())
        return;
    m_disconnectingAll = true;
    m_pendingDisconnect.clear();
    // The busy flag, not only the last relayed state: an instance whose connect is still in flight has
    // not reported any state yet, but it will, and it must be stopped and waited for like the others.
    for (auto it = m_instances.cbegin(); it != m_instances.cend(); ++it) {
        if (m_busy.value(it.key(), false))
            m_pendingDisconnect.insert(it.key());
    }
    if (m_pendingDisconnect.isEmpty()) {
        m_disconnectingAll = false;
        emit allInterfacesDisconnected();
        return;
    }
    const QSet<QString> pending = m_pendingDisconnect;
    for (const QString &instanceName : pending) {
        if (ComInterfaceBase *plugin = m_instances.value(instanceName)) {
            m_states.insert(instanceName, Enums::ComState::DisConnecting);
            emit stateChanged(instanceName, Enums::ComState::DisConnecting);
            plugin->disconnect(instanceName);
        }
    }
}

void ComManager::startDiscovery(const QVariantMap &configValues, const QString &instanceName,
                                const QString &pluginType)
{
    if (!m_instances.contains(instanceName) && !createComInterface(instanceName, pluginType))
        return;
    m_instances.value(instanceName)->startDiscovery(instanceName, configValues);
}

void ComManager::stopDiscovery(const QString &instanceName)
{
    if (ComInterfaceBase *plugin = m_instances.value(instanceName))
        plugin->stopDiscovery(instanceName);
}

void ComManager::setSignalList(const QString &instanceName, const QList<ComSignalConfig> &list)
{
    m_signalLists.insert(instanceName, list);
    if (isLoggingInitialized())
        emit interfaceRegistered(instanceName, dataSignalsOf(list));
    if (ComInterfaceBase *plugin = m_instances.value(instanceName))
        plugin->setSignalList(instanceName, list);
    emit signalListChanged(m_signalLists);
}

Result ComManager::setSignalListFilePath(const QString &path, const QString &instanceName,
                                         const QString &pluginType)
{
    if (!m_instances.contains(instanceName)) {
        const Result created = createComInterface(instanceName, pluginType);
        if (!created)
            return created;
    }
    ComInterfaceBase *plugin = m_factory->getPlugin(pluginType);
    if (!plugin) {
        qWarning() << "Failed to retrieve interface of type" << pluginType;
        return Result(false, QStringLiteral("Failed to load interface of type %1").arg(pluginType));
    }
    // The plug-in may answer before the call returns: the read is recorded first.
    m_signalFileReads.insert(instanceName, path);
    plugin->setSignalListFilePath(path, instanceName);
    return Result(true, QString());
}

bool ComManager::isReadingSignalFile(const QString &instanceName) const
{
    return m_signalFileReads.contains(instanceName);
}

void ComManager::finishSignalFileRead(const QString &instanceName, bool accepted)
{
    const auto read = m_signalFileReads.constFind(instanceName);
    if (read == m_signalFileReads.cend())
        return;
    const QString path = read.value();
    m_signalFileReads.erase(read);
    emit signalFileRead(instanceName, path, accepted);
}

QVariantMap ComManager::getInterfaceStatistics(const QString &instanceName) const
{
    const ComInterfaceBase *plugin = m_instances.value(instanceName);
    if (!plugin)
        return {};
    const InterfaceStatistics statistics = plugin->statistics(instanceName);
    return {
        {QStringLiteral("framesReceived"), QVariant::fromValue<quint64>(statistics.framesReceived)},
        {QStringLiteral("samplesReceived"), QVariant::fromValue<quint64>(statistics.samplesReceived)},
        {QStringLiteral("framesDropped"), QVariant::fromValue<quint64>(statistics.framesDropped)},
        {QStringLiteral("msSinceLastFrame"), QVariant::fromValue<qint64>(statistics.msSinceLastFrame)},
        {QStringLiteral("lastDropReason"), statistics.lastDropReason},
    };
}

QList<ConfigFieldDescriptor> ComManager::configFieldsAsVariant(const QString &pluginType) const
{
    const ComInterfaceBase *plugin = m_factory->getPlugin(pluginType);
    if (!plugin) {
        qWarning() << "Failed to create interface of type" << pluginType;
        return {};
    }
    return plugin->getConfigFields();
}

int ComManager::getSignalDiscoveryMode(const QString &pluginType) const
{
    const ComInterfaceBase *plugin = m_factory->getPlugin(pluginType);
    if (!plugin) {
        qWarning() << "ComManager::getSignalDiscoveryMode - unknown plugin type:" << pluginType;
        return int(Enums::SignalDiscoveryMode::FileSchema);
    }
    return int(plugin->getSignalDiscoveryMode());
}

QList<ComSignalConfig> ComManager::getDefaultSignals(const QString &pluginType) const
{
    const ComInterfaceBase *plugin = m_factory->getPlugin(pluginType);
    if (!plugin) {
        qWarning() << "ComManager::getDefaultSignals - unknown plugin type:" << pluginType;
        return {};
    }
    return plugin->getDefaultSignals();
}

Enums::ComState ComManager::comState(const QString &instanceName) const
{
    return m_states.value(instanceName, Enums::ComState::DisConnected);
}

bool ComManager::isIdle(Enums::ComState state)
{
    return Enums::isIdle(state);
}

QStringList ComManager::fieldsAwaitingConnect(const QString &instanceName, const QString &pluginType,
                                              const QVariantMap &shownValues) const
{
    const ComInterfaceBase *plugin = m_instances.value(instanceName);
    if (!plugin || plugin->pluginType() != pluginType || isIdle(comState(instanceName)))
        return {};
    return m_configInUse.fieldsNotInUse(instanceName, shownValues, plugin->getConfigFields());
}

ComInterfaceBase *ComManager::getComInterface(const QString &instanceName) const
{
    return m_instances.value(instanceName);
}

ComInterfaceFactory *ComManager::factory() const
{
    return m_factory;
}

LinkNotifier *ComManager::linkNotifier() const
{
    return m_linkNotifier;
}

DiagnosticAggregator &ComManager::diagnosticAggregator()
{
    return m_diagnostics;
}

QThread *ComManager::logThread() const
{
    return m_logThread;
}

RecordingFeed &ComManager::recordingFeed() const
{
    return *m_recordingFeed;
}

void ComManager::setBusy(const QString &instanceName, bool busy)
{
    const bool changed = m_busy.value(instanceName, false) != busy;
    m_busy.insert(instanceName, busy);
    if (changed)
        emit anyInterfaceIsBusyChanged();
}

void ComManager::onPluginsLoaded()
{
    setComInterfaceNames(m_factory->pluginNames());
}

void ComManager::onDataReceived(const QString &instanceName, const DataBatch &batch)
{
    // A plug-in that taps its batches has handed this one to the recording already.
    if (!batch.samples.isEmpty()) {
        // Only plug-in objects are connected here; each plug-in has its own copy of the base's
        // meta-object, so qobject_cast would not know them.
        const auto *plugin = static_cast<const ComInterfaceBase *>(sender());
        if (!plugin || !plugin->tapsBatches())
            m_recordingFeed->takeBatch(instanceName, batch);
        emit batchReceived(instanceName, batch);
    }
    if (!batch.latestValues.isEmpty())
        emit dataReceived(instanceName, batch.latestValues);
    else if (!batch.samples.isEmpty())
        emit dataReceived(instanceName, batch.samples.constLast().values);
}

void ComManager::onRawDataReceived(const QString &instanceName, const RawFrame &frame)
{
    emit rawDataReceived(instanceName, frame);
}

void ComManager::onDiscoveryItemFound(const QString &instanceName, const DiscoveredItem &item)
{
    emit discoveryItemFound(instanceName, item);
}

void ComManager::onSignalListChanged(const QString &instanceName, const QList<ComSignalConfig> &signalList)
{
    if (isLoggingInitialized())
        emit interfaceRegistered(instanceName, dataSignalsOf(signalList));
    m_signalLists.insert(instanceName, signalList);
    emit signalListChanged(m_signalLists);
    finishSignalFileRead(instanceName, true);
}

void ComManager::onComInterfaceError(const QString &instanceName, const QString &message)
{
    emit errorOccurred(instanceName, message);
    finishSignalFileRead(instanceName, false);
    // Follow the state the plug-in itself reports: an instance that is still connected (or still
    // trying) stays busy, so it is neither removable nor skipped by disconnectAll. Only an instance
    // the plug-in holds idle is settled as ConnectError, so that a failed connect does not stay busy.
    const ComInterfaceBase *plugin = m_instances.value(instanceName);
    if (plugin && !Enums::isIdle(plugin->state(instanceName)))
        return;
    onComStateChanged(instanceName, Enums::ComState::ConnectError);
}

void ComManager::onComStateChanged(const QString &instanceName, Enums::ComState state)
{
    if (!m_instances.contains(instanceName))
        return;
    m_states.insert(instanceName, state);
    setBusy(instanceName, !Enums::isIdle(state));
    emit stateChanged(instanceName, state);
    m_linkNotifier->onStateChanged(instanceName, state);

    if (!m_disconnectingAll || !Enums::isIdle(state))
        return;
    if (!m_pendingDisconnect.isEmpty()) {
        if (!m_pendingDisconnect.remove(instanceName) || !m_pendingDisconnect.isEmpty())
            return;
    }
    m_disconnectingAll = false;
    emit allInterfacesDisconnected();
}

void ComManager::onComInterfaceDiagnostic(const QString &instanceName, const QString &message,
                                          Enums::NotificationSeverity severity)
{
    qWarning() << "ComManager::onComInterfaceDiagnostic -" << instanceName << ":" << message;
    const QString key = instanceName + diagnosticKeySeparator + message;
    m_severities.insert(key, severity);
    if (m_diagnostics.record(key, message))
        emit linkNotification(instanceName, message, severity);
    if (severity == Enums::NotificationSeverity::Error)
        finishSignalFileRead(instanceName, false);
}

void ComManager::reportDiagnosticSummary(const QString &key, const QString &message, quint64 count)
{
    const QString source = key.section(diagnosticKeySeparator, 0, 0);
    const Enums::NotificationSeverity severity = m_severities.value(key, Enums::NotificationSeverity::Warning);
    const QString text = QStringLiteral("%1 \u2014 and %2 more in the last %3s")
                             .arg(message, QString::number(count), QString::number(m_diagnostics.windowMs() / 1000));
    emit linkNotification(source, text, severity);
}

} // namespace Com
