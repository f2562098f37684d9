/*
 * Runs the life of the status targets: it loads them, waits for their stored credentials, then
 * sends started, heartbeat, test and shutdown pings and turns the results into event-log entries.
 * loadSettings fills the target model and asks for the keyring reads; the last answer or the
 * patience timer leads to startReporting, and from then on onTick finds due targets. Scheduled and
 * test pings go through sendPing, and their results end in applyResult, which updates the target,
 * raises events and saves. Targets are passed around by id and looked up again after calls that
 * emit signals, because a handler may change the list. Header values and full URLs stay in
 * m_secrets; the model keeps header names and a masked URL.
 */
#include "services/statusreporter.h"

#include "com/secretstore.h"
#include "services/networkinterface.h"
#include "services/statustargetsecrets.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>
#include <QSettings>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <limits>
#include <utility>

namespace Status {

namespace {

const QString SettingsGroup = QStringLiteral("StatusReporter");

// Header names with empty values: the stored and shown form of a target's headers.
QVariantMap namesOnly(const QVariantMap &headers)
{
    QVariantMap names;
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it)
        names.insert(it.key(), QString());
    return names;
}

} // namespace

// The instance is created on the first call and has no parent, so it is destroyed at program exit,
// and its destructor then calls stop().
StatusReporter *StatusReporter::instance()
{
    static StatusReporter reporter;
    return &reporter;
}

StatusReporter::StatusReporter(QObject *parent)
    : StatusReporter(new QtNetworkAdapter, &SecretStore::instance(), parent)
{
}

// The order of the initialisers matters: m_secrets is given the model and m_sender is given
// m_secrets, so the members must stay declared in this order. Neither timer starts here.
// updateTickTimer decides when the heartbeat timer runs, and loadSettings starts the patience
// timer.
StatusReporter::StatusReporter(NetworkInterface *network, SecretStore *secrets, QObject *parent)
    : QObject(parent)
    , m_targetModel(new StatusTargetModel(this))
    , m_secrets(new StatusTargetSecrets(secrets, m_targetModel, this))
    , m_sender(new StatusPingSender(network, m_secrets, this))
    , m_tickTimer(new QTimer(this))
    , m_readPatienceTimer(new QTimer(this))
    , m_wallClock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    m_tickTimer->setInterval(TickIntervalMs);
    connect(m_tickTimer, &QTimer::timeout, this, &StatusReporter::onTick);
    m_readPatienceTimer->setSingleShot(true);
    m_readPatienceTimer->setInterval(KeyringReadPatienceMs);
    connect(m_readPatienceTimer, &QTimer::timeout, this, &StatusReporter::startWithoutPendingReads);
    connect(m_secrets, &StatusTargetSecrets::urlRead, this, &StatusReporter::onStoredUrlRead);
    connect(m_secrets, &StatusTargetSecrets::readFinished, this, &StatusReporter::onStoredSecretRead);
    connect(m_secrets, &StatusTargetSecrets::failed, this, [this](const QString &message, const QString &detail) {
        raise(message, Enums::NotificationSeverity::Error, detail);
    });
}

// Stopping comes first, while the members still exist. The child objects are deleted only later,
// by the QObject destructor, when the waiting sets and the clock are already gone, so a late
// completion must not reach this object.
StatusReporter::~StatusReporter()
{
    stop();
}

void StatusReporter::setStateSource(QObject *source)
{
    m_sender->setStateSource(source);
}

void StatusReporter::setWallClock(WallClock clock)
{
    m_wallClock = std::move(clock);
}

void StatusReporter::setKeyringReadPatience(int ms)
{
    m_readPatienceTimer->setInterval(ms);
}

qint64 StatusReporter::now() const
{
    return m_wallClock();
}

// After this the sender counts as stopped, which makes updateTickTimer keep the heartbeat timer
// off even when targets are edited or reporting is switched on later.
void StatusReporter::stop()
{
    m_tickTimer->stop();
    m_readPatienceTimer->stop();
    m_secrets->stop();
    m_sender->stop();
}

void StatusReporter::loadAndStartOnce()
{
    if (m_started)
        return;
    // Set before loading, because loadSettings emits signals and may start reporting within the
    // call. A handler that calls loadAndStartOnce again then returns at once, and setEnabled
    // already sees a started reporter.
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

// A target that is no longer active does not count, even if its failing flag is still set.
bool StatusReporter::anyFailing() const
{
    const auto &targets = m_targetModel->targets();
    return std::any_of(targets.cbegin(), targets.cend(),
                       [](const StatusTarget &t) { return t.isActive() && t.failing; });
}

// Shows the shortest interval among the active targets and the most recent attempt that has a
// result. Two active targets at 5 and 15 minutes give a count of 2 and "every 5 min". tr() fills
// in %n, and arg() then replaces %1. The starting maximum of int never reaches the text, since no
// active target means an early return.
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

// --- Settings and start-up reads -------------------------------------------------------------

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
            // The value is handed to m_secrets before namesOnly drops it from the target below;
            // the other way round it would be lost.
            m_secrets->adoptHeaderValueFromSettings(target.id, it.key(), value);
            movedHeaderValues = true;
        }
        target.headers = namesOnly(target.headers);
    }
    // The model must be filled before saveSettings, which writes what the model holds. By now the
    // headers carry names only, so this save also removes the old values from the settings.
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
    // Started before the reads are issued: if they are all answered within the loop,
    // startReporting stops the timer again. Started afterwards, it would keep running for nothing.
    m_readPatienceTimer->start();
    for (const StatusTarget &target : targets) {
        if (m_secrets->isStopped())
            break;
        // Each target counts for two readFinished signals, so three targets give 6. The count is
        // raised before read(), so that an answer arriving inside that call is subtracted instead
        // of being ignored by the check for a positive count in onStoredSecretRead.
        m_pendingReads += 2;
        m_secrets->read(target.id);
    }
}

// Before reporting starts, only the URL fields and the row change, since startReporting sets the
// schedules of all targets. Afterwards the target gets its own due time, one full interval from
// now.
void StatusReporter::onStoredUrlRead(const QString &id)
{
    StatusTarget *target = m_targetModel->find(id);
    if (!target)
        return;
    refreshUrlFields(*target);
    if (m_reporting) {
        // A late answer: reporting has started without it.
        target->nextDueMs = now() + target->intervalMs();
        updateTickTimer();
        emit targetsChanged();
    }
    refresh(id);
}

// Work waiting for a target is released only when isReading says that none of its reads is out, so
// the first of two answers may release nothing. remove() returns true only if the id was in the
// set, so a waiting ping goes out once. Answers that come after the patience timer still lower the
// count, but m_reporting prevents a second start.
void StatusReporter::onStoredSecretRead(const QString &id)
{
    if (!m_secrets->isReading(id) && m_testsWaitingForRead.remove(id))
        sendTest(id);
    if (!m_secrets->isReading(id) && m_startedPingsWaitingForRead.remove(id))
        sendStartedPing(id);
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
    // This must come before the waiting tests are sent, because it sets m_reporting. Without that,
    // sendTest would put an id whose read is still out straight back into the waiting set.
    startReporting();
    // The set is emptied before the loop, so handlers of testCompleted can cause changes to it
    // without disturbing the iteration.
    const QSet<QString> waiting = std::exchange(m_testsWaitingForRead, {});
    for (const QString &id : waiting)
        sendTest(id);
}

// Writes the whole target list each time, after edits and also after pings and their results.
// sync() puts it on disk at once.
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

void StatusReporter::restartAllSchedules()
{
    // The clock is read once, so all targets are scheduled from the same moment.
    const qint64 start = now();
    for (int row = 0; row < m_targetModel->rowCount(); ++row)
        restartSchedule(*m_targetModel->targetAt(row), start);
}

void StatusReporter::startReporting()
{
    m_readPatienceTimer->stop();
    // Set even when reporting is disabled: the start-up phase is over, and tests no longer wait
    // for the keyring. If the user enables reporting later, setEnabled restarts the schedules but
    // sends no started pings.
    m_reporting = true;
    restartAllSchedules();
    updateTickTimer();
    emit targetsChanged();
    if (!m_enabled)
        return;
    raise(tr("Status reporting started"), Enums::NotificationSeverity::Info, summaryText());
    // The ids are copied first, because a ping that cannot go out is reported at once through
    // signals, and a handler may add or remove targets during the loop.
    QStringList ids;
    for (const StatusTarget &target : m_targetModel->targets())
        ids.append(target.id);
    for (const QString &id : ids) {
        // A target whose keyring read is still out gets its started ping once the read is in.
        if (m_secrets->isReading(id))
            m_startedPingsWaitingForRead.insert(id);
        else
            sendStartedPing(id);
    }
}

// Checks the conditions again, because a ping that waited for the keyring may find its target
// removed or inactive, or reporting switched off.
void StatusReporter::sendStartedPing(const QString &id)
{
    const StatusTarget *target = m_targetModel->find(id);
    if (!m_enabled || !target || !target->isActive())
        return;
    sendPing(id, PingEvent::Started, tr("Tandemix started"));
    // The schedule restarts after the ping, so the next heartbeat is timed from here. The target
    // is looked up again because sendPing may have emitted signals.
    if (StatusTarget *pinged = m_targetModel->find(id))
        restartSchedule(*pinged, now());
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
    // Switching on starts the schedules from now. After an hour switched off, a target with a 5
    // minute interval is therefore not treated as an hour overdue.
    if (enabled) {
        raise(tr("Status reporting started"), Enums::NotificationSeverity::Info, summaryText());
        restartAllSchedules();
    } else {
        raise(tr("Status reporting stopped"), Enums::NotificationSeverity::Info, QString());
    }
}

// Starts or stops the timer only when its state has to change. Calling start() on a running QTimer
// begins its interval again, so frequent edits would otherwise keep pushing the next tick back.
void StatusReporter::updateTickTimer()
{
    const auto &targets = m_targetModel->targets();
    const bool mustRun = m_enabled && !m_sender->isStopped()
            && std::any_of(targets.cbegin(), targets.cend(), [](const StatusTarget &t) { return t.isActive(); });
    if (mustRun && !m_tickTimer->isActive())
        m_tickTimer->start();
    else if (!mustRun && m_tickTimer->isActive())
        m_tickTimer->stop();
}

// Due times are checked only on ticks, 10 s apart, so a heartbeat can go out a little late: one
// due at 12:00:03 with ticks at 12:00:00 and 12:00:10 leaves at 12:00:10.
void StatusReporter::onTick()
{
    if (!m_enabled)
        return;
    const qint64 tickTime = now();
    // Collects ids and retry flags before sending anything, since sendPing may emit signals that
    // change the list. The flag is copied because it is cleared before the message that depends on
    // it is chosen.
    QList<QPair<QString, bool>> due;
    for (const StatusTarget &target : m_targetModel->targets()) {
        if (isDue(target, tickTime))
            due.append({target.id, target.retryPending});
    }
    for (const auto &[id, retry] : due) {
        if (StatusTarget *target = m_targetModel->find(id))
            target->retryPending = false;
        sendPing(id, PingEvent::Heartbeat, retry ? tr("heartbeat (retry)") : tr("heartbeat"));
    }
}

// A ping has two ways to finish. If send() returns a result, nothing went out and it is applied
// immediately; otherwise the target is marked as in flight until the completion applies the reply.
void StatusReporter::sendPing(const QString &id, PingEvent event, const QString &message)
{
    StatusTarget *target = m_targetModel->find(id);
    if (!target)
        return;
    const std::optional<PingResult> unsent =
            m_sender->send(*target, event, message, [this, id, event](const PingResult &result) {
                // The completion holds the id and not the pointer, because the target may be
                // removed while the reply is on its way. The result is then dropped.
                if (StatusTarget *answered = m_targetModel->find(id))
                    applyResult(*answered, event, result.ok, result.text);
            });
    if (unsent) {
        applyResult(*target, event, unsent->ok, unsent->text);
        return;
    }
    target->inFlight = true;
    refresh(id);
    saveSettings();
}

void StatusReporter::applyResult(StatusTarget &target, PingEvent event, bool ok, const QString &resultText)
{
    const FailingChange change = recordPingResult(target, event, ok, resultText, now());
    // Detail, id and name are copied before any signal is emitted, since the target reference may
    // be invalid once a handler has changed the list. The detail uses the masked URL, so the full
    // one does not reach the event log.
    const QString detail = QStringLiteral("%1 — %2").arg(target.urlMasked, resultText);
    const QString id = target.id;
    const QString name = target.name;

    // A test always reports its outcome. Other pings raise an event only when recordPingResult
    // reports a change, so a target that simply stays failing does not fill the log.
    if (event == PingEvent::Test) {
        emit testCompleted(id, ok, resultText);
        if (ok)
            raise(tr("Test ping succeeded: %1").arg(name), Enums::NotificationSeverity::Success, detail);
        else
            raise(tr("Test ping failed: %1").arg(name), Enums::NotificationSeverity::Warning, detail);
    } else if (change == FailingChange::Recovered) {
        raise(tr("Ping recovered: %1").arg(name), Enums::NotificationSeverity::Success, detail);
    } else if (change == FailingChange::StartedFailing) {
        raise(tr("Ping failed: %1").arg(name), Enums::NotificationSeverity::Warning, detail);
    }
    // A handler of the signals above may have changed the list: look the target up again.
    refresh(id);
    saveSettings();
    emit targetsChanged();
}

// Derives the fields from the URL held by m_secrets, so a new URL must be stored there first. A
// URL of nothing but spaces counts as not set.
void StatusReporter::refreshUrlFields(StatusTarget &target)
{
    const QString url = m_secrets->url(target.id);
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

// A preset outside the list, such as -1, becomes preset 0. The new target has no URL yet, and the
// schedule and timer are left alone here; setTargetUrl takes care of both. The returned id is what
// the other setters need.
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
    // Forgets pings that were waiting for this target's reads. A reply still on its way finds no
    // target in sendPing's completion and is ignored.
    m_testsWaitingForRead.remove(id);
    m_startedPingsWaitingForRead.remove(id);
    m_secrets->remove(id);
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
    m_secrets->relabel(id, name);
    refresh(id);
    saveSettings();
}

void StatusReporter::setTargetEnabled(const QString &id, bool enabled)
{
    StatusTarget *target = m_targetModel->find(id);
    if (!target || target->enabled == enabled)
        return;
    target->enabled = enabled;
    if (enabled)
        restartSchedule(*target, now());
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
    // Both comparisons need the old preset, so they come before it is overwritten. Only values
    // still at the old default are replaced: if that default is 5 minutes, a target at 5 takes the
    // new default, while one set to 7 keeps 7. The method is replaced in either case.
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
    // Limits the value before comparing it: 0 or -5 becomes 1, and a target already at 1 minute is
    // then left unchanged.
    minutes = std::max(minutes, 1);
    if (!target || target->intervalMinutes == minutes)
        return;
    target->intervalMinutes = minutes;
    restartSchedule(*target, now());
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
    // Only the name goes into the model, and so into the settings file; the value is passed to
    // m_secrets below. An existing header with the same name is kept as a single entry.
    target->headers.insert(key, QString());
    refresh(id);
    saveSettings();
    m_secrets->setHeader(id, key, value);
}

void StatusReporter::removeTargetHeader(const QString &id, const QString &key)
{
    StatusTarget *target = m_targetModel->find(id);
    if (!target || !target->headers.contains(key))
        return;
    target->headers.remove(key);
    refresh(id);
    saveSettings();
    m_secrets->removeHeader(id, key);
}

void StatusReporter::setTargetUrl(const QString &id, const QString &url)
{
    StatusTarget *target = m_targetModel->find(id);
    if (!target)
        return;
    const QString trimmed = url.trimmed();
    // An editor sends its field again when it only lost focus. The URL it was shown (empty while the
    // stored one is still being read) changes nothing: the target keeps its state and keyring entry.
    if (trimmed == m_secrets->url(id))
        return;
    m_secrets->setUrl(id, trimmed);
    refreshUrlFields(*target);
    // Earlier failures belong to the old URL, so the new one starts with a clean count and a fresh
    // schedule.
    target->failing = false;
    target->consecutiveFailures = 0;
    restartSchedule(*target, now());
    refresh(id);
    saveSettings();
    updateTickTimer();
    emit targetsChanged();
}

QString StatusReporter::targetUrl(const QString &id) const
{
    return m_secrets->url(id);
}

// Does not look at m_enabled or the target's own switch, so a target can be tested while reporting
// is off.
void StatusReporter::sendTest(const QString &id)
{
    StatusTarget *target = m_targetModel->find(id);
    if (!target)
        return;
    // Sent before the keyring has answered, the test would go out without the stored URL or header
    // values: it waits for them (or for the read patience to run out).
    if (!m_reporting && m_secrets->isReading(id)) {
        m_testsWaitingForRead.insert(id);
        return;
    }
    // Must follow the waiting check: during start-up, hasUrl may be false only because the stored
    // URL has not been read yet. The answer comes through testCompleted alone, without an
    // event-log entry.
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
    if (!m_enabled || !m_started)
        return;
    m_sender->sendShutdownPings(m_targetModel->targets());
}

} // namespace Status

// Meant to be called once: connections to lambdas are not merged, so a second call would log each
// event twice and run shutdown twice. Without an event log, reporting still runs.
void startStatusReporter(QObject *eventLog, QObject *application)
{
    Status::StatusReporter *reporter = Status::StatusReporter::instance();
    if (eventLog) {
        QObject::connect(reporter, &Status::StatusReporter::statusEvent, eventLog,
                         [eventLog](const QString &source, const QString &message,
                                    Enums::NotificationSeverity severity, const QString &detail) {
                             // log is found by name at run time, so it must be a slot or invokable
                             // method taking two strings, an int and a string. A mismatch shows up
                             // only as a failed call, not when compiling.
                             QMetaObject::invokeMethod(eventLog, "log", Q_ARG(QString, source),
                                                       Q_ARG(QString, message), Q_ARG(int, int(severity)),
                                                       Q_ARG(QString, detail));
                         });
    }
    // Runs after the event log is connected, because loading can raise "Status reporting started"
    // within this call, for example when reporting is enabled and the target list is empty.
    reporter->loadAndStartOnce();
    if (auto *app = qobject_cast<QCoreApplication *>(application))
        QObject::connect(app, &QCoreApplication::aboutToQuit, reporter, [reporter] { reporter->shutdown(); });
}
