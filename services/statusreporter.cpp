#include "services/statusreporter.h"

#include "com/secretstore.h"
#include "services/networkinterface.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QSettings>
#include <QSysInfo>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <limits>
#include <utility>

namespace Status {

namespace {

const QString SettingsGroup = QStringLiteral("StatusReporter");

QString urlKey(const QString &id)
{
    return QStringLiteral("status_target_url_") + id;
}

QString headersKey(const QString &id)
{
    return QStringLiteral("status_target_headers_") + id;
}

// What a keyring manager shows for the target's two entries.
QString urlLabel(const QString &name)
{
    return SecretStore::entryLabel(QStringLiteral("status target %1").arg(name));
}

QString headersLabel(const QString &name)
{
    return SecretStore::entryLabel(QStringLiteral("status target %1 (headers)").arg(name));
}

// Header names with empty values: the stored and shown form of a target's headers.
QVariantMap namesOnly(const QVariantMap &headers)
{
    QVariantMap names;
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it)
        names.insert(it.key(), QString());
    return names;
}

} // namespace

StatusReporter *StatusReporter::instance()
{
    static StatusReporter reporter;
    return &reporter;
}

StatusReporter::StatusReporter(QObject *parent)
    : StatusReporter(new QtNetworkAdapter, &SecretStore::instance(), parent)
{
}

StatusReporter::StatusReporter(NetworkInterface *network, SecretStore *secrets, QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_secrets(secrets)
    , m_targetModel(new StatusTargetModel(this))
    , m_tickTimer(new QTimer(this))
    , m_readPatienceTimer(new QTimer(this))
    , m_completionContext(new QObject(this))
    , m_wallClock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    m_tickTimer->setInterval(TickIntervalMs);
    connect(m_tickTimer, &QTimer::timeout, this, &StatusReporter::onTick);
    m_readPatienceTimer->setSingleShot(true);
    m_readPatienceTimer->setInterval(KeyringReadPatienceMs);
    connect(m_readPatienceTimer, &QTimer::timeout, this, &StatusReporter::startWithoutPendingReads);
    m_uptimeClock.start();
}

StatusReporter::~StatusReporter()
{
    stop();
}

void StatusReporter::setStateSource(QObject *source)
{
    m_stateSource = source;
}

void StatusReporter::setWallClock(WallClock clock)
{
    m_wallClock = std::move(clock);
}

qint64 StatusReporter::now() const
{
    return m_wallClock();
}

void StatusReporter::stop()
{
    m_tickTimer->stop();
    m_readPatienceTimer->stop();
    delete m_completionContext;
    m_completionContext = nullptr;
    delete m_network;
    m_network = nullptr;
}

void StatusReporter::loadAndStartOnce()
{
    if (m_started)
        return;
    m_started = true;
    loadSettings();
}

// --- Properties ------------------------------------------------------------------------------

QAbstractItemModel *StatusReporter::targetsModel() const
{
    return m_targetModel;
}

int StatusReporter::targetCount() const
{
    return m_targetModel->rowCount();
}

int StatusReporter::activeTargetCount() const
{
    const auto &targets = m_targetModel->targets();
    return int(std::count_if(targets.cbegin(), targets.cend(), [](const StatusTarget &t) { return t.isActive(); }));
}

bool StatusReporter::anyFailing() const
{
    const auto &targets = m_targetModel->targets();
    return std::any_of(targets.cbegin(), targets.cend(),
                       [](const StatusTarget &t) { return t.isActive() && t.failing; });
}

QString StatusReporter::summaryText() const
{
    int active = 0;
    int smallestInterval = std::numeric_limits<int>::max();
    const StatusTarget *latest = nullptr;
    for (const StatusTarget &target : m_targetModel->targets()) {
        if (!target.isActive())
            continue;
        ++active;
        smallestInterval = std::min(smallestInterval, target.intervalMinutes);
        if (target.hasResult && (!latest || target.lastAttemptMs > latest->lastAttemptMs))
            latest = &target;
    }
    if (active == 0)
        return tr("No targets configured");
    QString text = tr("%n target(s), every %1 min", nullptr, active).arg(smallestInterval);
    if (latest) {
        text += QStringLiteral(" — last %1, %2")
                        .arg(QDateTime::fromMSecsSinceEpoch(latest->lastAttemptMs).toString(QStringLiteral("HH:mm:ss")),
                             latest->lastResultText);
    }
    return text;
}

bool StatusReporter::isTicking() const
{
    return m_tickTimer->isActive();
}

// --- Settings and keyring --------------------------------------------------------------------

void StatusReporter::loadSettings()
{
    QSettings settings;
    settings.beginGroup(SettingsGroup);
    m_enabled = settings.value(QStringLiteral("enabled"), false).toBool();
    QList<StatusTarget> targets = targetsFromJsonText(settings.value(QStringLiteral("targets")).toString());
    settings.endGroup();

    // Header values once kept in the settings move to the keyring.
    bool movedHeaderValues = false;
    for (StatusTarget &target : targets) {
        refreshUrlFields(target);
        for (auto it = target.headers.constBegin(); it != target.headers.constEnd(); ++it) {
            const QString value = it.value().toString();
            if (value.isEmpty())
                continue;
            m_headerValues[target.id].insert(it.key(), value);
            m_headersSetDuringRead[target.id].insert(it.key());
            m_headerWritesWaitingForRead.insert(target.id);
            movedHeaderValues = true;
        }
        target.headers = namesOnly(target.headers);
    }
    m_targetModel->setTargets(targets);
    if (movedHeaderValues)
        saveSettings();
    emit enabledChanged();
    emit targetsChanged();

    if (targets.isEmpty()) {
        startReporting();
        return;
    }
    m_pendingReads = 0;
    m_readPatienceTimer->start();
    for (const StatusTarget &target : targets)
        readStoredSecrets(target.id);
}

void StatusReporter::readStoredSecrets(const QString &id)
{
    if (!m_completionContext)
        return;
    m_pendingReads += 2;
    m_urlReadsOut.insert(id);
    m_headerReadsOut.insert(id);
    m_secrets->read(urlKey(id), m_completionContext, [this, id](const SecretStore::ReadResult &result) {
        onStoredUrlRead(id, result.value, result.error);
    });
    m_secrets->read(headersKey(id), m_completionContext, [this, id](const SecretStore::ReadResult &result) {
        onStoredHeadersRead(id, result.value, result.error);
    });
}

void StatusReporter::onStoredUrlRead(const QString &id, const std::optional<QString> &value, const QString &error)
{
    m_urlReadsOut.remove(id);
    StatusTarget *target = m_targetModel->find(id);
    if (value && !m_urlsSetDuringRead.contains(id)) {
        m_urls.insert(id, *value);
        if (target) {
            refreshUrlFields(*target);
            if (m_reporting) {
                // A late answer: reporting has started without it.
                target->nextDueMs = now() + target->intervalMs();
                updateTickTimer();
                emit targetsChanged();
            }
            refresh(id);
        }
    } else if (!value && !error.isEmpty()) {
        const QString name = target ? target->name : id;
        qWarning().noquote() << "StatusReporter: could not read the stored URL for" << name << ":" << error;
        raise(tr("Could not read the stored URL for \"%1\"").arg(name), Enums::NotificationSeverity::Error,
              tr("%1. Re-enter the URL in Settings → Notifications.").arg(error));
    }
    m_urlsSetDuringRead.remove(id);
    sendTestHeldForRead(id);
    finishOneRead();
}

void StatusReporter::onStoredHeadersRead(const QString &id, const std::optional<QString> &value,
                                         const QString &error)
{
    m_headerReadsOut.remove(id);
    StatusTarget *target = m_targetModel->find(id);
    if (value && target) {
        const QVariantMap stored = QJsonDocument::fromJson(value->toUtf8()).object().toVariantMap();
        const QSet<QString> keep = m_headersSetDuringRead.value(id);
        QVariantMap &values = m_headerValues[id];
        for (auto it = target->headers.constBegin(); it != target->headers.constEnd(); ++it) {
            if (!keep.contains(it.key()) && stored.contains(it.key()))
                values.insert(it.key(), stored.value(it.key()).toString());
        }
    } else if (!value && !error.isEmpty()) {
        const QString name = target ? target->name : id;
        qWarning().noquote() << "StatusReporter: could not read the stored headers for" << name << ":" << error;
        raise(tr("Could not read the stored headers for \"%1\"").arg(name), Enums::NotificationSeverity::Error,
              tr("%1. Re-enter the header values in Settings → Notifications.").arg(error));
    }
    m_headersSetDuringRead.remove(id);
    if (m_headerWritesWaitingForRead.remove(id) && target)
        writeHeadersNow(id);
    sendTestHeldForRead(id);
    finishOneRead();
}

void StatusReporter::sendTestHeldForRead(const QString &id)
{
    if (!m_urlReadsOut.contains(id) && !m_headerReadsOut.contains(id) && m_testsWaitingForRead.remove(id))
        sendTest(id);
}

void StatusReporter::finishOneRead()
{
    if (m_pendingReads > 0)
        --m_pendingReads;
    if (m_pendingReads == 0 && !m_reporting)
        startReporting();
}

void StatusReporter::startWithoutPendingReads()
{
    if (m_reporting || !m_started)
        return;
    qWarning("StatusReporter: the keyring has not answered every read; reporting starts without them");
    startReporting();
    const QSet<QString> waiting = std::exchange(m_testsWaitingForRead, {});
    for (const QString &id : waiting)
        sendTest(id);
}

void StatusReporter::storeHeaders(const QString &id)
{
    // While the start-up read is out, writing now would drop the values it has yet to bring.
    if (m_headerReadsOut.contains(id)) {
        m_headerWritesWaitingForRead.insert(id);
        return;
    }
    writeHeadersNow(id);
}

void StatusReporter::writeHeadersNow(const QString &id)
{
    if (!m_completionContext)
        return;
    const QVariantMap values = m_headerValues.value(id);
    QVariantMap nonEmpty;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (!it.value().toString().isEmpty())
            nonEmpty.insert(it.key(), it.value());
    }
    if (nonEmpty.isEmpty()) {
        m_secrets->remove(headersKey(id));
        return;
    }
    const QString text = QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(nonEmpty)).toJson(QJsonDocument::Compact));
    const StatusTarget *target = m_targetModel->find(id);
    const QString label = headersLabel(target ? target->name : id);
    m_secrets->write(headersKey(id), text, label, m_completionContext, [this, id](const QString &error) {
        if (error.isEmpty())
            return;
        qWarning().noquote() << "StatusReporter: failed to store the headers for" << id << ":" << error;
        raise(tr("Could not save the ping headers securely"), Enums::NotificationSeverity::Error, error);
    });
}

void StatusReporter::saveSettings()
{
    QSettings settings;
    settings.beginGroup(SettingsGroup);
    settings.setValue(QStringLiteral("enabled"), m_enabled);
    settings.setValue(QStringLiteral("targets"), targetsToJsonText(m_targetModel->targets()));
    settings.endGroup();
    settings.sync();
}

// --- Reporting -------------------------------------------------------------------------------

void StatusReporter::startReporting()
{
    m_readPatienceTimer->stop();
    m_reporting = true;
    const qint64 start = now();
    for (int row = 0; row < m_targetModel->rowCount(); ++row) {
        StatusTarget *target = m_targetModel->targetAt(row);
        target->retryPending = false;
        target->nextDueMs = start + target->intervalMs();
    }
    updateTickTimer();
    emit targetsChanged();
    if (!m_enabled)
        return;
    raise(tr("Status reporting started"), Enums::NotificationSeverity::Info, summaryText());
    QStringList activeIds;
    for (const StatusTarget &target : m_targetModel->targets()) {
        if (target.isActive())
            activeIds.append(target.id);
    }
    for (const QString &id : activeIds) {
        sendPing(id, PingEvent::Started, tr("Tandemix started"));
        if (StatusTarget *target = m_targetModel->find(id)) {
            target->retryPending = false;
            target->nextDueMs = now() + target->intervalMs();
        }
    }
}

void StatusReporter::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    saveSettings();
    updateTickTimer();
    emit enabledChanged();
    emit targetsChanged();
    if (!m_started)
        return;
    if (enabled) {
        raise(tr("Status reporting started"), Enums::NotificationSeverity::Info, summaryText());
        const qint64 start = now();
        for (int row = 0; row < m_targetModel->rowCount(); ++row) {
            StatusTarget *target = m_targetModel->targetAt(row);
            target->retryPending = false;
            target->nextDueMs = start + target->intervalMs();
        }
    } else {
        raise(tr("Status reporting stopped"), Enums::NotificationSeverity::Info, QString());
    }
}

void StatusReporter::updateTickTimer()
{
    const auto &targets = m_targetModel->targets();
    const bool mustRun = m_enabled && m_completionContext
            && std::any_of(targets.cbegin(), targets.cend(), [](const StatusTarget &t) { return t.isActive(); });
    if (mustRun && !m_tickTimer->isActive())
        m_tickTimer->start();
    else if (!mustRun && m_tickTimer->isActive())
        m_tickTimer->stop();
}

void StatusReporter::onTick()
{
    if (!m_enabled)
        return;
    const qint64 tickTime = now();
    QList<QPair<QString, bool>> due;
    for (const StatusTarget &target : m_targetModel->targets()) {
        if (!target.isActive() || target.inFlight || target.nextDueMs == 0 || target.nextDueMs > tickTime)
            continue;
        due.append({target.id, target.retryPending});
    }
    for (const auto &[id, retry] : due) {
        if (StatusTarget *target = m_targetModel->find(id))
            target->retryPending = false;
        sendPing(id, PingEvent::Heartbeat, retry ? tr("heartbeat (retry)") : tr("heartbeat"));
    }
}

PingFacts StatusReporter::currentFacts() const
{
    PingFacts facts;
    facts.appVersion = QCoreApplication::applicationVersion();
    facts.host = QSysInfo::machineHostName();
    facts.uptimeMs = m_uptimeClock.elapsed();
    facts.now = QDateTime::currentDateTime();
    if (m_stateSource) {
        facts.recording = m_stateSource->property("loggingEnabled").toBool();
        facts.comBusy = m_stateSource->property("anyComInterfaceIsBusy").toBool();
        facts.logBytes = totalLogBytes(m_stateSource->property("fileLogStats").toMap());
    }
    return facts;
}

QVariantMap StatusReporter::effectiveHeaders(const StatusTarget &target) const
{
    const QVariantMap values = m_headerValues.value(target.id);
    QVariantMap headers;
    for (auto it = target.headers.constBegin(); it != target.headers.constEnd(); ++it)
        headers.insert(it.key(), values.value(it.key(), QString()).toString());
    return headers;
}

void StatusReporter::sendPing(const QString &id, PingEvent event, const QString &message)
{
    StatusTarget *target = m_targetModel->find(id);
    if (!target)
        return;
    const QUrl url = pingUrl(m_urls.value(id), target->preset, event);
    if (!url.isValid() || url.host().isEmpty()) {
        applyResult(*target, event, false, tr("Invalid URL"));
        return;
    }
    const QVariantMap headers = effectiveHeaders(*target);
    const QString contentType = contentTypeFor(target->preset, headers);
    const QNetworkRequest request = buildPingRequest(url, contentType, headers, false);
    const QByteArray body = renderBody(target->bodyTemplate, contentType, templateVariables(event, message, currentFacts()));

    QNetworkReply *reply = nullptr;
    QNetworkAccessManager::Operation sent = QNetworkAccessManager::PostOperation;
    if (m_network && m_completionContext) {
        const QString method = target->method.toUpper();
        if (method == QLatin1String("GET")) {
            sent = QNetworkAccessManager::GetOperation;
            reply = m_network->get(request);
        } else if (method == QLatin1String("PUT")) {
            sent = QNetworkAccessManager::PutOperation;
            reply = m_network->put(request, body);
        } else {
            reply = m_network->post(request, body);
        }
    }
    if (!reply) {
        applyResult(*target, event, false, tr("Request could not be created"));
        return;
    }
    target->inFlight = true;
    refresh(id);
    saveSettings();
    connect(reply, &QNetworkReply::finished, m_completionContext,
            [this, id, event, reply, sent] { onPingFinished(id, event, reply, sent); });
}

void StatusReporter::onPingFinished(const QString &id, PingEvent event, QNetworkReply *reply,
                                    QNetworkAccessManager::Operation sent)
{
    reply->deleteLater();
    StatusTarget *target = m_targetModel->find(id);
    if (!target)
        return;
    const PingResult result = classifyReply(reply, sent);
    applyResult(*target, event, result.ok, result.text);
}

void StatusReporter::applyResult(StatusTarget &target, PingEvent event, bool ok, const QString &resultText)
{
    const qint64 finished = now();
    target.inFlight = false;
    target.hasResult = true;
    target.lastOk = ok;
    target.lastResultText = resultText;
    target.lastAttemptMs = finished;
    const QString detail = QStringLiteral("%1 — %2").arg(target.urlMasked, resultText);
    const QString id = target.id;
    const QString name = target.name;

    if (event == PingEvent::Test) {
        emit testCompleted(id, ok, resultText);
        if (ok)
            raise(tr("Test ping succeeded: %1").arg(name), Enums::NotificationSeverity::Success, detail);
        else
            raise(tr("Test ping failed: %1").arg(name), Enums::NotificationSeverity::Warning, detail);
    } else if (ok) {
        target.consecutiveFailures = 0;
        const bool recovered = target.failing;
        target.failing = false;
        target.retryPending = false;
        target.nextDueMs = finished + target.intervalMs();
        if (recovered)
            raise(tr("Ping recovered: %1").arg(name), Enums::NotificationSeverity::Success, detail);
    } else {
        ++target.consecutiveFailures;
        const bool firstFailure = !target.failing;
        target.failing = true;
        if (target.consecutiveFailures == 1) {
            target.retryPending = true;
            target.nextDueMs = finished + RetryDelayMs;
        } else {
            target.retryPending = false;
            target.nextDueMs = finished + target.intervalMs();
        }
        if (firstFailure)
            raise(tr("Ping failed: %1").arg(name), Enums::NotificationSeverity::Warning, detail);
    }
    // A handler of the signals above may have changed the list: look the target up again.
    refresh(id);
    saveSettings();
    emit targetsChanged();
}

void StatusReporter::refreshUrlFields(StatusTarget &target)
{
    const QString url = m_urls.value(target.id);
    target.hasUrl = !url.trimmed().isEmpty();
    target.urlMasked = maskedUrl(url);
}

void StatusReporter::refresh(const QString &id)
{
    m_targetModel->refreshRow(m_targetModel->indexOf(id));
}

void StatusReporter::raise(const QString &message, Enums::NotificationSeverity severity, const QString &detail)
{
    emit statusEvent(QStringLiteral("Status"), message, severity, detail);
}

// --- Invokables ------------------------------------------------------------------------------

QStringList StatusReporter::presetNames()
{
    return Status::presetNames();
}

QStringList StatusReporter::methodNames()
{
    return {QStringLiteral("POST"), QStringLiteral("GET"), QStringLiteral("PUT")};
}

QString StatusReporter::addTarget(int preset)
{
    if (preset < 0 || preset >= Status::presetNames().size())
        preset = 0;
    StatusTarget target;
    target.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    target.name = Status::presetNames().at(preset);
    target.enabled = true;
    target.preset = preset;
    target.method = defaultMethod(preset);
    target.bodyTemplate = defaultBodyTemplate(preset);
    target.intervalMinutes = defaultIntervalMinutes(preset);
    m_targetModel->addTarget(target);
    saveSettings();
    emit targetsChanged();
    return target.id;
}

void StatusReporter::removeTarget(const QString &id)
{
    if (!m_targetModel->removeTarget(id))
        return;
    m_urls.remove(id);
    m_headerValues.remove(id);
    m_headerWritesWaitingForRead.remove(id);
    m_testsWaitingForRead.remove(id);
    m_secrets->remove(urlKey(id));
    m_secrets->remove(headersKey(id));
    saveSettings();
    updateTickTimer();
    emit targetsChanged();
}

void StatusReporter::setTargetName(const QString &id, const QString &name)
{
    StatusTarget *target = m_targetModel->find(id);
    if (!target || target->name == name)
        return;
    target->name = name;
    m_secrets->relabel(urlKey(id), urlLabel(name));
    m_secrets->relabel(headersKey(id), headersLabel(name));
    refresh(id);
    saveSettings();
}

void StatusReporter::setTargetEnabled(const QString &id, bool enabled)
{
    StatusTarget *target = m_targetModel->find(id);
    if (!target || target->enabled == enabled)
        return;
    target->enabled = enabled;
    if (enabled) {
        target->retryPending = false;
        target->nextDueMs = now() + target->intervalMs();
    }
    refresh(id);
    saveSettings();
    updateTickTimer();
    emit targetsChanged();
}

void StatusReporter::setTargetPreset(const QString &id, int preset)
{
    StatusTarget *target = m_targetModel->find(id);
    if (!target || preset < 0 || preset >= Status::presetNames().size() || preset == target->preset)
        return;
    const int old = target->preset;
    const bool replaceBody = target->bodyTemplate.isEmpty() || target->bodyTemplate == defaultBodyTemplate(old);
    const bool replaceInterval = target->intervalMinutes == defaultIntervalMinutes(old);
    target->preset = preset;
    target->method = defaultMethod(preset);
    if (replaceBody)
        target->bodyTemplate = defaultBodyTemplate(preset);
    if (replaceInterval)
        target->intervalMinutes = defaultIntervalMinutes(preset);
    refresh(id);
    saveSettings();
    emit targetsChanged();
}

void StatusReporter::setTargetMethod(const QString &id, const QString &method)
{
    StatusTarget *target = m_targetModel->find(id);
    if (!target || target->method == method)
        return;
    target->method = method;
    refresh(id);
    saveSettings();
}

void StatusReporter::setTargetIntervalMinutes(const QString &id, int minutes)
{
    StatusTarget *target = m_targetModel->find(id);
    minutes = std::max(minutes, 1);
    if (!target || target->intervalMinutes == minutes)
        return;
    target->intervalMinutes = minutes;
    target->retryPending = false;
    target->nextDueMs = now() + target->intervalMs();
    refresh(id);
    saveSettings();
    emit targetsChanged();
}

void StatusReporter::setTargetBodyTemplate(const QString &id, const QString &bodyTemplate)
{
    StatusTarget *target = m_targetModel->find(id);
    if (!target || target->bodyTemplate == bodyTemplate)
        return;
    target->bodyTemplate = bodyTemplate;
    refresh(id);
    saveSettings();
}

void StatusReporter::setTargetHeader(const QString &id, const QString &key, const QString &value)
{
    StatusTarget *target = m_targetModel->find(id);
    if (!target || key.isEmpty())
        return;
    target->headers.insert(key, QString());
    m_headerValues[id].insert(key, value);
    if (m_headerReadsOut.contains(id))
        m_headersSetDuringRead[id].insert(key);
    refresh(id);
    saveSettings();
    storeHeaders(id);
}

void StatusReporter::removeTargetHeader(const QString &id, const QString &key)
{
    StatusTarget *target = m_targetModel->find(id);
    if (!target || !target->headers.contains(key))
        return;
    target->headers.remove(key);
    m_headerValues[id].remove(key);
    if (m_headerReadsOut.contains(id))
        m_headersSetDuringRead[id].insert(key);
    refresh(id);
    saveSettings();
    storeHeaders(id);
}

void StatusReporter::setTargetUrl(const QString &id, const QString &url)
{
    StatusTarget *target = m_targetModel->find(id);
    if (!target)
        return;
    const QString trimmed = url.trimmed();
    // An editor sends its field again when it only lost focus. The URL it was shown (empty while the
    // stored one is still being read) changes nothing: the target keeps its state and keyring entry.
    if (trimmed == m_urls.value(id))
        return;
    m_urls.insert(id, trimmed);
    if (m_urlReadsOut.contains(id))
        m_urlsSetDuringRead.insert(id);
    refreshUrlFields(*target);
    target->failing = false;
    target->consecutiveFailures = 0;
    target->retryPending = false;
    target->nextDueMs = now() + target->intervalMs();

    if (trimmed.isEmpty()) {
        m_secrets->remove(urlKey(id));
    } else if (m_completionContext) {
        m_secrets->write(urlKey(id), trimmed, urlLabel(target->name), m_completionContext, [this, id](const QString &error) {
            if (error.isEmpty())
                return;
            qWarning().noquote() << "StatusReporter: failed to store URL for" << id << ":" << error;
            raise(tr("Could not save the ping URL securely"), Enums::NotificationSeverity::Error, error);
        });
    }
    refresh(id);
    saveSettings();
    updateTickTimer();
    emit targetsChanged();
}

QString StatusReporter::targetUrl(const QString &id) const
{
    return m_urls.value(id);
}

void StatusReporter::sendTest(const QString &id)
{
    StatusTarget *target = m_targetModel->find(id);
    if (!target)
        return;
    // Sent before the keyring has answered, the test would go out without the stored URL or header
    // values: it waits for them (or for the read patience to run out).
    if (!m_reporting && (m_urlReadsOut.contains(id) || m_headerReadsOut.contains(id))) {
        m_testsWaitingForRead.insert(id);
        return;
    }
    if (!target->hasUrl) {
        emit testCompleted(id, false, tr("No URL set"));
        return;
    }
    sendPing(id, PingEvent::Test, tr("test ping from the settings page"));
}

// --- Shutdown --------------------------------------------------------------------------------

void StatusReporter::shutdown()
{
    m_tickTimer->stop();
    if (!m_enabled || !m_started || !m_network)
        return;
    QEventLoop loop;
    int waiting = 0;
    const QString message = tr("exited cleanly");
    const PingFacts facts = currentFacts();
    for (const StatusTarget &target : m_targetModel->targets()) {
        if (!target.isActive())
            continue;
        const QUrl url = pingUrl(m_urls.value(target.id), target.preset, PingEvent::ShuttingDown);
        if (!url.isValid())
            continue;
        const QVariantMap headers = effectiveHeaders(target);
        const QString contentType = contentTypeFor(target.preset, headers);
        const QByteArray body = renderBody(target.bodyTemplate, contentType,
                                           templateVariables(PingEvent::ShuttingDown, message, facts));
        QNetworkReply *reply = m_network->post(buildPingRequest(url, contentType, headers, true), body);
        if (!reply)
            continue;
        ++waiting;
        connect(reply, &QNetworkReply::finished, &loop, [reply, &waiting, &loop] {
            reply->deleteLater();
            if (--waiting == 0)
                loop.quit();
        });
    }
    if (waiting == 0)
        return;
    QTimer::singleShot(ShutdownWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace Status

void startStatusReporter(QObject *eventLog, QObject *application)
{
    Status::StatusReporter *reporter = Status::StatusReporter::instance();
    if (eventLog) {
        QObject::connect(reporter, &Status::StatusReporter::statusEvent, eventLog,
                         [eventLog](const QString &source, const QString &message,
                                    Enums::NotificationSeverity severity, const QString &detail) {
                             QMetaObject::invokeMethod(eventLog, "log", Q_ARG(QString, source),
                                                       Q_ARG(QString, message), Q_ARG(int, int(severity)),
                                                       Q_ARG(QString, detail));
                         });
    }
    reporter->loadAndStartOnce();
    if (auto *app = qobject_cast<QCoreApplication *>(application))
        QObject::connect(app, &QCoreApplication::aboutToQuit, reporter, [reporter] { reporter->shutdown(); });
}
