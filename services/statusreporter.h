#pragma once

#include "core/enums.h"
#include "services/statusping.h"
#include "services/statuspingsender.h"
#include "services/statusschedule.h"
#include "services/statustarget.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class NetworkInterface;
class QAbstractItemModel;
class QTimer;
class SecretStore;

namespace Status {

class StatusTargetSecrets;

// Tells user-configured monitoring endpoints that the program started, is alive and quits, and
// reports failures and recoveries to the event log. The reporter keeps the targets (stored in the
// settings file), edits them for the settings page and runs the heartbeat schedule; the targets'
// URLs and header values are credentials and live in StatusTargetSecrets (memory and keyring only),
// and StatusPingSender puts each ping on the network.
// One process-wide instance; start-up wires it with startStatusReporter().
class StatusReporter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(QAbstractItemModel *targetsModel READ targetsModel CONSTANT)
    Q_PROPERTY(int targetCount READ targetCount NOTIFY targetsChanged)
    Q_PROPERTY(int activeTargetCount READ activeTargetCount NOTIFY targetsChanged)
    Q_PROPERTY(bool anyFailing READ anyFailing NOTIFY targetsChanged)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY targetsChanged)

public:
    using WallClock = std::function<qint64()>;

    static constexpr int TickIntervalMs = 10000;
    static constexpr int RetryDelayMs = Status::RetryDelayMs;
    static constexpr int ShutdownWaitMs = StatusPingSender::ShutdownWaitMs;
    /// Reporting starts after this long even when the keyring has not answered every read.
    static constexpr int KeyringReadPatienceMs = 10000;

    /// The process-wide instance, constructed on first use without parent.
    static StatusReporter *instance();

    explicit StatusReporter(QObject *parent = nullptr);
    /// Takes ownership of the network access; the secret store must outlive the reporter.
    StatusReporter(NetworkInterface *network, SecretStore *secrets, QObject *parent = nullptr);
    ~StatusReporter() override;

    /// The object whose properties "loggingEnabled", "anyComInterfaceIsBusy" and "fileLogStats"
    /// the ping bodies report.
    void setStateSource(QObject *source);
    /// Milliseconds since the epoch; replaced by tests.
    void setWallClock(WallClock clock);
    /// How long reporting waits for the keyring's start-up reads; shortened by tests.
    void setKeyringReadPatience(int ms);

    /// Loads the reporting settings and starts reporting; later calls do nothing.
    void loadAndStartOnce();
    /// Sends the shutdown ping to every active target and waits up to 3 s for the replies.
    void shutdown();
    /// Ends network access, timers and keyring completions; the reporter stays usable but sends nothing.
    void stop();

    /// One pass of the heartbeat schedule (the timer calls it every 10 s).
    void onTick();
    /// Starts reporting although keyring reads are still out (the patience timer calls it).
    void startWithoutPendingReads();
    bool isTicking() const;

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    QAbstractItemModel *targetsModel() const;
    int targetCount() const;
    int activeTargetCount() const;
    bool anyFailing() const;
    QString summaryText() const;

    Q_INVOKABLE static QStringList presetNames();
    Q_INVOKABLE static QStringList methodNames();
    Q_INVOKABLE QString addTarget(int preset);
    Q_INVOKABLE void removeTarget(const QString &id);
    Q_INVOKABLE void setTargetName(const QString &id, const QString &name);
    Q_INVOKABLE void setTargetEnabled(const QString &id, bool enabled);
    Q_INVOKABLE void setTargetPreset(const QString &id, int preset);
    Q_INVOKABLE void setTargetMethod(const QString &id, const QString &method);
    Q_INVOKABLE void setTargetIntervalMinutes(const QString &id, int minutes);
    Q_INVOKABLE void setTargetBodyTemplate(const QString &id, const QString &bodyTemplate);
    Q_INVOKABLE void setTargetHeader(const QString &id, const QString &key, const QString &value);
    Q_INVOKABLE void removeTargetHeader(const QString &id, const QString &key);
    Q_INVOKABLE void setTargetUrl(const QString &id, const QString &url);
    Q_INVOKABLE QString targetUrl(const QString &id) const;
    Q_INVOKABLE void sendTest(const QString &id);

signals:
    void enabledChanged();
    void targetsChanged();
    /// One event-log entry about reporting (switched on or off, ping results, keyring trouble).
    void statusEvent(const QString &source, const QString &message, Enums::NotificationSeverity severity,
                     const QString &detail);
    void testCompleted(const QString &id, bool ok, const QString &resultText);

private:
    qint64 now() const;

    void loadSettings();
    void saveSettings();
    void startReporting();
    void restartAllSchedules();
    void updateTickTimer();
    // Sends the target's "started" ping when reporting is on and the target is active.
    void sendStartedPing(const QString &id);
    void sendPing(const QString &id, PingEvent event, const QString &message);
    void applyResult(StatusTarget &target, PingEvent event, bool ok, const QString &resultText);
    void refreshUrlFields(StatusTarget &target);
    void refresh(const QString &id);
    void raise(const QString &message, Enums::NotificationSeverity severity, const QString &detail);

    void onStoredUrlRead(const QString &id);
    void onStoredSecretRead(const QString &id);

    StatusTargetModel *m_targetModel;
    StatusTargetSecrets *m_secrets;
    StatusPingSender *m_sender;
    QTimer *m_tickTimer;
    QTimer *m_readPatienceTimer;
    WallClock m_wallClock;

    // Test pings asked for while the target's stored URL or header values were still being read.
    QSet<QString> m_testsWaitingForRead;
    // Targets whose keyring reads were still out when reporting started without them: their started
    // ping goes out when the reads are in.
    QSet<QString> m_startedPingsWaitingForRead;

    bool m_enabled = false;
    bool m_started = false;
    bool m_reporting = false;
    int m_pendingReads = 0;
};

} // namespace Status

/// Wires the process-wide status reporter: its events go to the event log's log(), it starts
/// once, and the application's aboutToQuit triggers its shutdown ping.
void startStatusReporter(QObject *eventLog, QObject *application);
