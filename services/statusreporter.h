#pragma once

#include "core/enums.h"
#include "services/statusping.h"
#include "services/statustarget.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>

class NetworkInterface;
class QAbstractItemModel;
class QTimer;
class SecretStore;

namespace Status {

// Tells user-configured monitoring endpoints that the program started, is alive and quits, and
// reports failures and recoveries to the event log. URLs and header values are credentials: they
// live in memory and in the keyring only, never in the settings file, a log line or an event.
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
    static constexpr int RetryDelayMs = 30000;
    static constexpr int ShutdownWaitMs = 3000;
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
    PingFacts currentFacts() const;
    QVariantMap effectiveHeaders(const StatusTarget &target) const;

    void loadSettings();
    void saveSettings();
    void startReporting();
    void updateTickTimer();
    void sendPing(const QString &id, PingEvent event, const QString &message);
    void onPingFinished(const QString &id, PingEvent event, QNetworkReply *reply, QNetworkAccessManager::Operation sent);
    void applyResult(StatusTarget &target, PingEvent event, bool ok, const QString &resultText);
    void refreshUrlFields(StatusTarget &target);
    void refresh(const QString &id);
    void raise(const QString &message, Enums::NotificationSeverity severity, const QString &detail);

    void readStoredSecrets(const QString &id);
    void onStoredUrlRead(const QString &id, const std::optional<QString> &value, const QString &error);
    void onStoredHeadersRead(const QString &id, const std::optional<QString> &value, const QString &error);
    void finishOneRead();
    void sendTestHeldForRead(const QString &id);
    void storeHeaders(const QString &id);
    void writeHeadersNow(const QString &id);

    NetworkInterface *m_network;
    SecretStore *m_secrets;
    StatusTargetModel *m_targetModel;
    QTimer *m_tickTimer;
    QTimer *m_readPatienceTimer;
    // Context of every network and keyring completion: deleted by stop(), so nothing arrives later.
    QObject *m_completionContext;
    QPointer<QObject> m_stateSource;
    WallClock m_wallClock;
    QElapsedTimer m_uptimeClock;

    QHash<QString, QString> m_urls;
    QHash<QString, QVariantMap> m_headerValues;
    // Set by the user while the start-up read of the same target was out: the late read keeps them.
    QSet<QString> m_urlsSetDuringRead;
    QHash<QString, QSet<QString>> m_headersSetDuringRead;
    QSet<QString> m_urlReadsOut;
    QSet<QString> m_headerReadsOut;
    QSet<QString> m_headerWritesWaitingForRead;
    // Test pings asked for while the target's stored URL or header values were still being read.
    QSet<QString> m_testsWaitingForRead;

    bool m_enabled = false;
    bool m_started = false;
    bool m_reporting = false;
    int m_pendingReads = 0;
};

} // namespace Status

/// Wires the process-wide status reporter: its events go to the event log's log(), it starts
/// once, and the application's aboutToQuit triggers its shutdown ping.
void startStatusReporter(QObject *eventLog, QObject *application);
