#pragma once

#include "mqttclient.h"
#include "mqttpayload.h"
#include "helpers/diagnosticlimiter.h"

#include "core/comsignalconfig.h"
#include "core/databatch.h"
#include "core/discovereditem.h"
#include "core/enums.h"
#include "core/rawframe.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <optional>

// Milliseconds before reconnect attempt `attempt` (0 for the first): 1 s doubled per attempt, capped
// at 30 s, then spread by +-20 % with u in [0, 1).
int mqttReconnectDelayMs(int attempt, double u);
// The sentence for a client error code at host:port, with the transport's detail when there is one.
QString mqttClientErrorText(int code, const QString &host, quint16 port, const QString &detail);
// Codes after which retrying cannot help (refused protocol, id or credentials, protocol violation).
bool mqttIsPermanentClientError(int code);
// The sentence for a failed TLS handshake with host:port, from the TLS library's reason: a peer
// certificate that could not be verified, or else a broker that did not answer TLS at all (a plain
// broker closes the link or answers in clear text).
QString mqttTlsFailureText(const QString &reason, const QString &host, quint16 port);

// The broker link of one MQTT instance, on the plug-in's manager thread. In data mode it subscribes
// to the exact topics of the instance's signals, gathers the values of up to 20 ms into one sample
// (retained values go out as latest values only), reports its states (waiting for data once
// subscribed; the first message makes it connected) and reconnects a link that was once up with an
// exponential back-off; in discovery mode it subscribes to "#" and offers every topic and numeric
// JSON leaf as a candidate signal. A port outside 1 to 65535 is refused before any connect.
class MqttConnection : public QObject
{
    Q_OBJECT

public:
    enum Mode { Idle = 0, Discovery = 1, Data = 2 };

    static constexpr int flushIntervalMs = 20;
    static constexpr int diagnosticWindowMs = 5000;
    static constexpr int discoveryLeafLimit = 200;

    MqttConnection(const QString &instanceName, QObject *parent = nullptr);
    // Drops pending values without emitting them and ends an open link without a state report.
    ~MqttConnection() override;

    void connectClient(const QVariantMap &configuration);
    void disconnectClient();
    void startDiscovery(const QVariantMap &configuration);
    void stopDiscovery();
    // Rebuilds the routes at once when no data link runs; a running data link keeps the routes and
    // value buffers it was started with until the next connectClient, so values never move to
    // another signal's position.
    void setSignalList(const QList<ComSignalConfig> &signalList);

    Mode mode() const { return m_mode; }
    // The millisecond clock of the discovery throttle: a monotonic one unless a test sets its own.
    void setMonotonicClock(std::function<qint64()> clock) { m_monotonicClock = std::move(clock); }

signals:
    void dataReceived(const QString &instanceName, const DataBatch &batch);
    void rawDataReceived(const QString &instanceName, const RawFrame &frame);
    void comStateChanged(const QString &instanceName, Enums::ComState state);
    void errorOccurred(const QString &instanceName, const QString &message);
    void diagnosticOccurred(const QString &instanceName, const QString &message,
                            Enums::NotificationSeverity severity);
    void discoveryItemFound(const QString &instanceName, const DiscoveredItem &item);
    void discoveryEnded(const QString &instanceName);

private slots:
    void onSubscriptionMessageReceived(const QString &topic, const QByteArray &payload, bool retained);
    void onClientConnected();
    void onClientStateChanged(MqttClient::ClientState state);
    void onErrorChanged(MqttClient::ClientError error);
    void handleLinkLost();
    void onReconnectTimer();
    void onTlsError(const QString &text);
    void flushPending();

private:
    QString applyConfig(const QVariantMap &configuration);
    void connectToBroker();
    void teardown();
    void wireClientSignals();
    void queueLinkLost();
    void handleDataMessage(const QString &topic, const QByteArray &payload, bool retained);
    void handleDiscoveryMessage(const QString &topic, const QByteArray &payload, bool retained);
    void emitDiscoveredItem(const QString &topic, const QString &path, const QString &previewText, bool retained,
                            qint64 nowMs);
    void resetBuffers();

    QString m_instanceName;
    MqttClient *m_client = nullptr;
    QStringList m_subscriptions;
    Mode m_mode = Idle;
    QString m_host;
    quint16 m_port = 1883;
    QTimer m_reconnectTimer;
    int m_reconnectAttempt = 0;
    bool m_linkEstablished = false;
    bool m_linkLostPending = false;
    int m_lastError = 0;
    bool m_useTls = false;
    QString m_caFile;
    QString m_sslErrorText;
    MqttRouteTable m_routes;
    std::optional<QList<ComSignalConfig>> m_deferredSignalList;
    QList<double> m_latestValues;
    QList<double> m_pendingValues;
    QList<bool> m_retainedFlags;
    int m_retainedCount = 0;
    quint8 m_qos = 0;
    QTimer m_flushTimer;
    QList<bool> m_pendingFlags;
    bool m_livePending = false;
    bool m_retainedPending = false;
    qint64 m_pendingTimestampUs = 0;
    // Topic -> monotonic milliseconds of the last handled discovery message.
    QHash<QString, qint64> m_discoveryLastSeen;
    std::function<qint64()> m_monotonicClock;
    DiagnosticLimiter m_diagnosticLimiter;
};
